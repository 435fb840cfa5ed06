#pragma once

#include "audio/MeteredCompressor.h"
#include "audio/ThreeBandEqualiser.h"

class MusicProject;

/** The last stage of the mix: master EQ, master compressor with its gain-reduction meter and
    make-up gain, and the master volume, over channels 0 and 1. It follows the song's settings by
    itself: each block compares them with the ones it was set up from and recomputes only what
    changed, without allocating. The engine and the offline renderer each own one. */
class MasterBusProcessor
{
public:
    MasterBusProcessor();

    /** No block running: prepares for the device rate and block size (a rate of 1000 Hz or less
        counts as 44100 Hz). Channels beyond two are never processed. */
    void prepare (double sampleRate, int blockSize, int numChannels = 2);

    /** Stores the settings and computes the three bands from them. */
    void rebuildEQ (const TrackEQParams& params);

    /** The song's master settings, on their own: the engine publishes them apart from the song, so
        that a master fader or editor moved live does not copy the song. */
    struct Settings
    {
        TrackEQParams eq;
        TrackCompParams comp;
        float volume = 1.0f;

        static Settings of (const MusicProject& song);
    };

    /** Audio thread: processes one block in place with these settings. */
    void apply (juce::AudioBuffer<float>& buffer, const Settings& settings);

    /** Smoothed compressor gain reduction in dB (0..60), for the master meter. */
    float getGainReductionDb() const noexcept { return compressor.getGainReductionDb(); }

    bool isPrepared() const noexcept { return prepared; }

private:
    void setCompressor (const TrackCompParams& params);

    double sampleRate = 44100.0;
    bool prepared = false;
    ThreeBandEqualiser equaliser;
    MeteredCompressor compressor;
    TrackCompParams compParams;
};
