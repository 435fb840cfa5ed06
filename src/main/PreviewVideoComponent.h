#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A silent video player for previews (JUCE's video component has no backend here). A worker
    thread of its own opens the file and decodes the picture at the play position through
    LibavVideoReader; the message thread only asks for pictures and draws the latest one, fitted
    and centred (nothing where there is no picture yet). Message thread, except where noted. */
class PreviewVideoComponent : public juce::Component,
                              private juce::AsyncUpdater,
                              private juce::Timer
{
public:
    PreviewVideoComponent();
    ~PreviewVideoComponent() override;

    /** Starts opening the file; `onDone` gets the outcome on the message thread later (a failure
        with the reason). A load started before is forgotten. */
    void load (const juce::File& file, std::function<void (const juce::Result&)> onDone);
    bool isVideoOpen() const noexcept                 { return open; }
    /** Seconds; 0 while nothing is open or when the file does not say. */
    double getVideoDuration() const noexcept          { return durationSeconds; }

    /** Moves to a time in seconds (clamped into the video) and shows the picture there. */
    void setPlayPosition (double seconds);
    double getPlayPosition() const;
    /** Runs the picture on from the play position in real time, up to the end of the video. */
    void play();
    void stop();
    bool isPlaying() const noexcept                   { return playing; }

    /** The picture on show; invalid before the first one arrived. */
    const juce::Image& getCurrentFrame() const noexcept { return frame; }
    /** The time (seconds) of the picture on show; negative before the first one arrived. */
    double getCurrentFrameTime() const noexcept       { return frameSeconds; }

    void paint (juce::Graphics&) override;

private:
    class Decoder;

    void handleAsyncUpdate() override;
    void timerCallback() override;
    void requestFrameAt (double seconds);

    std::unique_ptr<Decoder> decoder;
    std::function<void (const juce::Result&)> onLoaded;
    bool open = false, playing = false;
    double durationSeconds = 0.0;
    double positionSeconds = 0.0, positionSetAtMs = 0.0;
    juce::Image frame;
    double frameSeconds = -1.0;

    JUCE_DECLARE_NON_COPYABLE (PreviewVideoComponent)
};
