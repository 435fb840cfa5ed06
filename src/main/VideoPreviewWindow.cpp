#include "main/VideoPreviewWindow.h"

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
