#pragma once

#include "main/PreviewVideoComponent.h"

#include <functional>

/** What the "Video Preview" window shows: the silent video over a one-line label with the file's
    name (or why it could not be read). The file opens on a worker when the content is built. */
class VideoPreviewContent : public juce::Component
{
public:
    explicit VideoPreviewContent (const juce::File& file);

    /** Called once the file was opened, with the video's length in seconds. */
    std::function<void (double durationSeconds)> onLoaded;

    PreviewVideoComponent& getVideo() noexcept        { return video; }
    const juce::Label& getInfoLabel() const noexcept  { return infoLabel; }
    const juce::File& getFile() const noexcept        { return file; }
    bool isLoading() const noexcept                   { return loading; }
    bool isLoaded() const noexcept                    { return loaded; }
    double getDurationSeconds() const noexcept        { return durationSeconds; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void loadFinished (const juce::Result& result);

    PreviewVideoComponent video;
    juce::Label infoLabel;
    juce::File file;
    bool loading = true, loaded = false;
    double durationSeconds = 0.0;

    JUCE_DECLARE_NON_COPYABLE (VideoPreviewContent)
};
