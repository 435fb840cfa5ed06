#pragma once

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

/** The functions of the system's libavformat, libavcodec, libswscale and libavutil that video
    decoding calls, loaded when the first video is read: the libraries pull in about a hundred
    others, which every start of the program would otherwise map and relocate, video or not.

    The libraries are the versions the program was built against (their major version in the
    file name); they stay loaded until the program ends. */
struct LibavLibraries
{
    decltype (&::av_dict_free) dictFree;
    decltype (&::av_dict_set) dictSet;
    decltype (&::av_frame_alloc) frameAlloc;
    decltype (&::av_frame_free) frameFree;
    decltype (&::av_frame_move_ref) frameMoveRef;
    decltype (&::av_frame_unref) frameUnref;
    decltype (&::av_log_set_level) logSetLevel;
    decltype (&::av_packet_alloc) packetAlloc;
    decltype (&::av_packet_free) packetFree;
    decltype (&::av_packet_unref) packetUnref;
    decltype (&::av_pix_fmt_desc_get) pixFmtDescGet;
    decltype (&::av_read_frame) readFrame;
    decltype (&::av_rescale_q) rescaleQ;
    decltype (&::av_seek_frame) seekFrame;
    decltype (&::av_strerror) strerror;
    decltype (&::avcodec_alloc_context3) codecAllocContext;
    decltype (&::avcodec_find_decoder) codecFindDecoder;
    decltype (&::avcodec_flush_buffers) codecFlushBuffers;
    decltype (&::avcodec_free_context) codecFreeContext;
    decltype (&::avcodec_open2) codecOpen;
    decltype (&::avcodec_parameters_to_context) codecParametersToContext;
    decltype (&::avcodec_receive_frame) codecReceiveFrame;
    decltype (&::avcodec_send_packet) codecSendPacket;
    decltype (&::avformat_close_input) formatCloseInput;
    decltype (&::avformat_find_stream_info) formatFindStreamInfo;
    decltype (&::avformat_open_input) formatOpenInput;
    decltype (&::sws_freeContext) swsFreeContext;
    decltype (&::sws_getCachedContext) swsGetCachedContext;
    decltype (&::sws_scale) swsScale;

    /** The functions, loaded by the first call on any thread (with the libraries' console
        messages silenced); nullptr when a library or a function is missing. */
    static const LibavLibraries* get();
};
