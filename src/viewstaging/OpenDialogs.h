#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The dialogs a view's staging opened, found again to fill them in.
namespace OpenDialogs
{
    /** The content of the newest open dialog window whose content is a Content, or null. */
    template <typename Content>
    Content* findContent()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (auto* content = dynamic_cast<Content*> (dialog->getContentComponent()))
                    return content;
        return nullptr;
    }
}
