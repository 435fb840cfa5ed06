/*
 * Hosts the video preview and stops playback before it hides on close, then tells its owner.
 */
#include "main/VideoPreviewWindow.h"

#include "main/VideoPreviewContent.h"

VideoPreviewWindow::VideoPreviewWindow (const juce::String& title, juce::Colour background)
    : EditorWindow (title, background, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
}

// The empty override keeps inherited handling of activation from running.
void VideoPreviewWindow::activeWindowStatusChanged() {}

void VideoPreviewWindow::closeButtonPressed()
{
    // A hidden preview decodes nothing: it follows the transport again once shown.
    stopVideo();
    setVisible (false);
    if (onClose)
        onClose();
}

void VideoPreviewWindow::stopVideo()
{
    // Missing content, other content or an unfinished load is passed over.
    if (auto* content = dynamic_cast<VideoPreviewContent*> (getContentComponent()); content != nullptr && content->isLoaded())
        content->getVideo().stop();
}
