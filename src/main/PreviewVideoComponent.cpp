/*
 * Plays a video's pictures against a clock while a worker thread does the opening and decoding.
 * load() posts a file to the Decoder, whose outcome comes back through handleAsyncUpdate(), and
 * only then are pictures asked for. During play the timer works out the position from elapsed time
 * and requests the picture there. Each request or result has a single slot that newer values
 * overwrite, so a slow decoder skips pictures instead of falling behind.
 */
#include "main/PreviewVideoComponent.h"

#include "main/LibavVideoReader.h"

#include <optional>

namespace
{
    constexpr int kFramesPerSecond = 30;
    constexpr int kStopTimeoutMs = 10000;
    // Pictures are scaled down on the worker to what the preview window can show at most.
    constexpr int kMaxPictureWidth = 1920;
    constexpr int kMaxPictureHeight = 1080;

    // A picture within both limits is returned as it is; a larger one keeps its proportions. For
    // example 3840 x 2160 gives a scale of 0.5 and becomes 1920 x 1080.
    juce::Image fittedForPreview (const juce::Image& picture)
    {
        if (picture.getWidth() <= kMaxPictureWidth && picture.getHeight() <= kMaxPictureHeight)
            return picture;
        const auto scale = juce::jmin ((double) kMaxPictureWidth / picture.getWidth(),
                                       (double) kMaxPictureHeight / picture.getHeight());
        // A very long, thin picture could round down to zero on one side, so each side keeps at
        // least one pixel.
        return picture.rescaled (juce::jmax (1, (int) (picture.getWidth() * scale)),
                                 juce::jmax (1, (int) (picture.getHeight() * scale)),
                                 juce::Graphics::mediumResamplingQuality);
    }
}

/** The worker: it takes the latest open and picture requests, does the slow work and tells the
    component through its async updater. Requests and results pass under one lock. */
class PreviewVideoComponent::Decoder : public juce::Thread
{
public:
    struct OpenResult
    {
        juce::Result result = juce::Result::ok();
        double durationSeconds = 0.0;
    };

    struct Picture
    {
        juce::Image image;
        double seconds = 0.0;
    };

    // The thread starts in the constructor's body, when all members it uses have been built.
    explicit Decoder (juce::AsyncUpdater& owner) : juce::Thread ("Brindlestave Video Preview"), updater (owner)
    {
        startThread();
    }

    ~Decoder() override
    {
        // Wakes the worker if it waits and gives it up to ten seconds to finish the step it is in;
        // it must end before the reader and the lock are destroyed.
        stopThread (kStopTimeoutMs);
    }

    /** Any thread. */
    void requestOpen (const juce::File& file)
    {
        {
            const juce::ScopedLock sl (lock);
            pendingOpen = file;
            // Whatever is still queued or undelivered belongs to the previous file, so it goes in
            // the same locked step that posts the new one.
            pendingPicture.reset();
            openResult.reset();
            picture.reset();
        }
        notify();
    }

    /** Any thread; only the latest request is decoded. */
    void requestPicture (double seconds)
    {
        {
            const juce::ScopedLock sl (lock);
            // Overwrites a time the worker has not taken yet: if 1.0 and 1.033 arrive during one
            // decode, only 1.033 is decoded next.
            pendingPicture = seconds;
        }
        notify();
    }

    // Empties the slot as it reads it, so an outcome is delivered once; none when a newer open
    // request has cleared it.
    std::optional<OpenResult> takeOpenResult()
    {
        const juce::ScopedLock sl (lock);
        return std::exchange (openResult, std::nullopt);
    }

    std::optional<Picture> takePicture()
    {
        const juce::ScopedLock sl (lock);
        return std::exchange (picture, std::nullopt);
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::optional<juce::File> fileToOpen;
            std::optional<double> pictureTime;
            {
                // Both requests are taken under the lock, but the slow work below runs without it,
                // so the message thread never waits for a decode.
                const juce::ScopedLock sl (lock);
                fileToOpen = std::exchange (pendingOpen, std::nullopt);
                pictureTime = std::exchange (pendingPicture, std::nullopt);
            }

            // An open goes before a picture. With neither, the worker sleeps until notify(); a
            // notify that comes just before the wait stays signalled, so the request is not
            // missed.
            if (fileToOpen.has_value())
                openFile (*fileToOpen);
            else if (pictureTime.has_value())
                decodePicture (*pictureTime);
            else
                wait (-1);
        }
    }

    void openFile (const juce::File& file)
    {
        OpenResult outcome;
        juce::String error;
        if (reader.open (file, error))
            outcome.durationSeconds = reader.getDurationMs() / 1000.0;
        else
            outcome.result = juce::Result::fail (error);

        {
            const juce::ScopedLock sl (lock);
            // A newer file asked for meanwhile makes this outcome stale.
            if (pendingOpen.has_value())
                return;
            openResult = outcome;
        }
        updater.triggerAsyncUpdate();
    }

    void decodePicture (double seconds)
    {
        // No file is open before the first load or after a failed one; a read that fails below
        // likewise leaves the last picture on show.
        if (! reader.isOpen())
            return;

        juce::Image image;
        juce::String error;
        if (! reader.readFrameAt (seconds * 1000.0, image, error))
            return;

        image = fittedForPreview (image);
        {
            const juce::ScopedLock sl (lock);
            // A file asked for during the decode makes this picture one of the old file, so it is
            // dropped.
            if (pendingOpen.has_value())
                return;
            picture = Picture { image, seconds };
        }
        updater.triggerAsyncUpdate();
    }

    juce::AsyncUpdater& updater;
    LibavVideoReader reader;   // worker thread only

    juce::CriticalSection lock;
    std::optional<juce::File> pendingOpen;
    std::optional<double> pendingPicture;
    std::optional<OpenResult> openResult;
    std::optional<Picture> picture;
};

PreviewVideoComponent::PreviewVideoComponent()
    : decoder (std::make_unique<Decoder> (static_cast<juce::AsyncUpdater&> (*this)))
{
    setInterceptsMouseClicks (false, false);
}

PreviewVideoComponent::~PreviewVideoComponent()
{
    // The worker may still trigger an update: it goes first.
    decoder.reset();
    cancelPendingUpdate();
}

void PreviewVideoComponent::load (const juce::File& file, std::function<void (const juce::Result&)> onDone)
{
    // Ends the timer while the old file's duration still holds; the fields are reset after it.
    stop();
    // Stays false until the worker reports success, which keeps requestFrameAt() and play() idle
    // meanwhile.
    open = false;
    durationSeconds = 0.0;
    positionSeconds = 0.0;
    frame = {};
    frameSeconds = -1.0;
    onLoaded = std::move (onDone);
    decoder->requestOpen (file);
    repaint();
}

void PreviewVideoComponent::setPlayPosition (double seconds)
{
    // Until a file is open the duration is 0, so any time given before then becomes 0.
    positionSeconds = juce::jlimit (0.0, juce::jmax (0.0, durationSeconds), seconds);
    // Restarts the clock from the new position, so a jump during play runs on from there.
    positionSetAtMs = juce::Time::getMillisecondCounterHiRes();
    requestFrameAt (positionSeconds);
}

double PreviewVideoComponent::getPlayPosition() const
{
    if (! playing)
        return positionSeconds;
    // With a base of 2.0 s set 1500 ms ago the position is 3.5 s, or the duration if that is less.
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - positionSetAtMs) / 1000.0;
    return juce::jmin (positionSeconds + elapsed, durationSeconds);
}

void PreviewVideoComponent::play()
{
    if (! open || playing)
        return;
    positionSetAtMs = juce::Time::getMillisecondCounterHiRes();
    playing = true;
    startTimerHz (kFramesPerSecond);
}

void PreviewVideoComponent::stop()
{
    if (! playing)
        return;
    // Must be read before playing is cleared, as getPlayPosition() counts the elapsed time only
    // while playing.
    positionSeconds = getPlayPosition();
    playing = false;
    stopTimer();
}

void PreviewVideoComponent::timerCallback()
{
    // The picture at the end is requested before the stop, so play finishes on it.
    const auto position = getPlayPosition();
    requestFrameAt (position);
    if (position >= durationSeconds)
        stop();
}

void PreviewVideoComponent::requestFrameAt (double seconds)
{
    if (open)
        decoder->requestPicture (seconds);
}

void PreviewVideoComponent::handleAsyncUpdate()
{
    if (auto outcome = decoder->takeOpenResult())
    {
        open = outcome->result.wasOk();
        durationSeconds = outcome->durationSeconds;
        // Shows a picture at once, without waiting for play() or a seek.
        if (open)
            requestFrameAt (positionSeconds);
        // The callback is moved out before it runs, so it can call load() with a new one without
        // that being lost.
        if (auto callback = std::exchange (onLoaded, nullptr))
        {
            // The callback may delete this component; the members below are touched only if it
            // still exists.
            const juce::Component::SafePointer<PreviewVideoComponent> self (this);
            callback (outcome->result);
            if (self == nullptr)
                return;
        }
    }

    if (auto picture = decoder->takePicture())
    {
        frame = picture->image;
        frameSeconds = picture->seconds;
        repaint();
    }
}

void PreviewVideoComponent::paint (juce::Graphics& g)
{
    if (frame.isValid())
        g.drawImage (frame, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}
