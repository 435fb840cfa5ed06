/*
 * Opens the four libav shared libraries at run time, looks up each function by its C name and
 * hands out one table of pointers for the whole program. The first call of get() runs the loader;
 * its result, a full table or null, is kept, so later calls neither load nor retry. The table is
 * all or nothing: a caller that has checked it for null once may call through any member.
 */
#include "main/LibavLibraries.h"

#include <dlfcn.h>

#include <memory>
#include <string>

namespace
{
    // Each library by the major version of the headers the program was built with.
    std::string libavSharedObjectName (const char* library, int majorVersion)
    {
        // For example, "avutil" with major version 58 gives "libavutil.so.58". Another major
        // version may lay out its structures differently from the headers compiled in here.
        return std::string ("lib") + library + ".so." + std::to_string (majorVersion);
    }

    // Has no destructor that closes the handle: the pointers copied into the table must stay valid
    // after the loaders in loadLibav are gone.
    class LibraryLoader
    {
    public:
        /** Opens the library; false when it is missing. */
        bool open (const std::string& name)
        {
            // RTLD_NOW makes a library with unresolved symbols fail here, not at some later call;
            // RTLD_LOCAL keeps its symbols from resolving those of libraries loaded afterwards.
            handle = ::dlopen (name.c_str(), RTLD_NOW | RTLD_LOCAL);
            return handle != nullptr;
        }

        /** Sets `function` to the library's function of that name; false when it has none. */
        template <typename Function>
        bool find (Function& function, const char* name)
        {
            // The cast takes its signature from the table's member, so the compiler cannot notice
            // a name that belongs to another function.
            function = reinterpret_cast<Function> (::dlsym (handle, name));
            return function != nullptr;
        }

    private:
        void* handle = nullptr;
    };

    std::unique_ptr<LibavLibraries> loadLibav()
    {
        LibraryLoader util, scale, codec, format;
        if (! util.open (libavSharedObjectName ("avutil", LIBAVUTIL_VERSION_MAJOR))
            || ! scale.open (libavSharedObjectName ("swscale", LIBSWSCALE_VERSION_MAJOR))
            || ! codec.open (libavSharedObjectName ("avcodec", LIBAVCODEC_VERSION_MAJOR))
            || ! format.open (libavSharedObjectName ("avformat", LIBAVFORMAT_VERSION_MAJOR)))
            return nullptr;

        auto functions = std::make_unique<LibavLibraries>();
        auto& f = *functions;
        // The chain stops at the first missing name and leaves the later members null. A member
        // added to the table needs its lookup here too.
        const bool complete = util.find (f.dictFree, "av_dict_free") && util.find (f.dictSet, "av_dict_set")
                           && util.find (f.frameAlloc, "av_frame_alloc") && util.find (f.frameFree, "av_frame_free")
                           && util.find (f.frameMoveRef, "av_frame_move_ref") && util.find (f.frameUnref, "av_frame_unref")
                           && util.find (f.logSetLevel, "av_log_set_level") && util.find (f.pixFmtDescGet, "av_pix_fmt_desc_get")
                           && util.find (f.rescaleQ, "av_rescale_q") && util.find (f.strerror, "av_strerror")
                           && codec.find (f.packetAlloc, "av_packet_alloc") && codec.find (f.packetFree, "av_packet_free")
                           && codec.find (f.packetUnref, "av_packet_unref")
                           && codec.find (f.codecAllocContext, "avcodec_alloc_context3")
                           && codec.find (f.codecFindDecoder, "avcodec_find_decoder")
                           && codec.find (f.codecFlushBuffers, "avcodec_flush_buffers")
                           && codec.find (f.codecFreeContext, "avcodec_free_context") && codec.find (f.codecOpen, "avcodec_open2")
                           && codec.find (f.codecParametersToContext, "avcodec_parameters_to_context")
                           && codec.find (f.codecReceiveFrame, "avcodec_receive_frame")
                           && codec.find (f.codecSendPacket, "avcodec_send_packet")
                           && format.find (f.readFrame, "av_read_frame") && format.find (f.seekFrame, "av_seek_frame")
                           && format.find (f.formatCloseInput, "avformat_close_input")
                           && format.find (f.formatFindStreamInfo, "avformat_find_stream_info")
                           && format.find (f.formatOpenInput, "avformat_open_input")
                           && scale.find (f.swsFreeContext, "sws_freeContext")
                           && scale.find (f.swsGetCachedContext, "sws_getCachedContext") && scale.find (f.swsScale, "sws_scale");
        if (! complete)
            return nullptr;

        // The libraries would otherwise write their complaints about damaged files to the console.
        f.logSetLevel (AV_LOG_QUIET);
        return functions;
    }
}

const LibavLibraries* LibavLibraries::get()
{
    // The language runs this once even when several threads arrive together; the others wait for
    // it. A null result is kept as well.
    static const auto functions = loadLibav();
    return functions.get();
}
