/*
 * Shows one video file above a caption strip and tracks how its loading went. The constructor
 * starts the load, and loadFinished then settles the flags, the duration and the caption that
 * paint and the getters rely on.
 */
#include "main/VideoPreviewContent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"

VideoPreviewContent::VideoPreviewContent (const juce::File& fileToShow) : file (fileToShow)
{
    addAndMakeVisible (video);

    infoLabel.setFont (Theme::fontOptions (12.0f));
    infoLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.7f));
    infoLabel.setJustificationType (juce::Justification::centredLeft);
    infoLabel.setText (file.getFileName(), juce::dontSendNotification);
    addAndMakeVisible (infoLabel);

    // Started last, when the caption already holds the file name that a failure replaces.
    video.load (file, [this] (const juce::Result& result) { loadFinished (result); });
}

void VideoPreviewContent::loadFinished (const juce::Result& result)
{
    loading = false;
    loaded = result.wasOk();
    if (loaded)
        durationSeconds = video.getVideoDuration();
    else
        infoLabel.setText (L10n::text ("Error: ", "エラー: ") + result.getErrorMessage(), juce::dontSendNotification);
    repaint();

    // Comes last so that a handler already finds the flags and the duration set; a failed load
    // doesn't call it.
    if (loaded && onLoaded)
        onLoaded (durationSeconds);
}

void VideoPreviewContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0a0a0e));

    // Nothing is said while the worker is still opening the file.
    if (loaded || loading)
        return;
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.setFont (Theme::fontOptions (13.0f));
    g.drawText (L10n::text ("No video loaded", "動画が読み込まれていません"), getLocalBounds(), juce::Justification::centred);
}

void VideoPreviewContent::resized()
{
    auto area = getLocalBounds();
    // In a content only 10 pixels high the caption takes all 10 and the video gets none.
    auto strip = area.removeFromBottom (juce::jmin (getHeight(), 22));
    infoLabel.setBounds (strip.reduced (4, 0));
    video.setBounds (area);
}
