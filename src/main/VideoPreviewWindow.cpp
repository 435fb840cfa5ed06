#include "main/VideoPreviewWindow.h"

#include "main/VideoPreviewContent.h"

VideoPreviewWindow::VideoPreviewWindow (const juce::String& title, juce::Colour background)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
}

void VideoPreviewWindow::activeWindowStatusChanged() {}

void VideoPreviewWindow::closeButtonPressed()
{
    setVisible (false);
    if (onClose)
        onClose();
}

void VideoPreviewWindow::stopVideo()
{
    if (auto* content = dynamic_cast<VideoPreviewContent*> (getContentComponent());
        content != nullptr && isVisible() && content->isLoaded())
        content->getVideo().stop();
}
