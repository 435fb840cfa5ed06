#pragma once

#include "main/EditorWindow.h"

#include <functional>

/** The silent "Video Preview" window that follows the transport; its close button hides it. */
class VideoPreviewWindow : public EditorWindow
{
public:
    VideoPreviewWindow (const juce::String& title, juce::Colour background);

    std::function<void()> onClose;

    /** Stops the video, when one is loaded (the window shown or not): the transport stopped. */
    void stopVideo();

    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE (VideoPreviewWindow)
};
