#include "app/WindowSnapshot.h"

namespace WindowSnapshot
{
    namespace
    {
        juce::File numberedSibling (const juce::File& target, int number)
        {
            return target.getSiblingFile (target.getFileNameWithoutExtension() + "-" + juce::String (number)
                                          + target.getFileExtension());
        }

        void logSaved (const juce::File& target)
        {
            juce::Logger::writeToLog ("[Debug] UI snapshot saved: " + target.getFullPathName());
        }

        /** The newest dialog window, or an alert box opened over one (such as a dialog's form). */
        juce::Component* frontDialog()
        {
            const auto count = juce::TopLevelWindow::getNumTopLevelWindows();
            juce::Component* alertInFront = nullptr;
            for (int i = count; --i >= 0;)
            {
                auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
                if (dynamic_cast<juce::DialogWindow*> (window) != nullptr)
                    return alertInFront != nullptr ? alertInFront : window;
                if (alertInFront == nullptr && dynamic_cast<juce::AlertWindow*> (window) != nullptr && window->isVisible())
                    alertInFront = window;
            }
            return nullptr;
        }
    }

    bool writePng (juce::Component& component, const juce::File& target)
    {
        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);

        target.deleteFile();
        juce::FileOutputStream stream (target, 32768);
        if (! stream.openedOk())
            return false;

        juce::PNGImageFormat png;
        return png.writeImageToStream (image, stream);
    }

    int saveOpenWindows (const juce::File& target, juce::Component* mainComponent)
    {
        const auto count = juce::TopLevelWindow::getNumTopLevelWindows();

        if (auto* dialog = frontDialog())
        {
            if (! writePng (*dialog, target))
                return 0;
            logSaved (target);
            return 1;
        }

        int written = 0;
        juce::Component* mainWindow = nullptr;
        if (mainComponent != nullptr)
        {
            mainWindow = mainComponent->getTopLevelComponent();
            if (writePng (*mainWindow, target))
            {
                logSaved (target);
                written = 1;
            }
        }

        for (int i = count; --i >= 0;)
        {
            auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
            if (window == nullptr || window == mainWindow || ! window->isVisible())
                continue;

            if (written == 0)
            {
                if (writePng (*window, target))
                {
                    logSaved (target);
                    written = 1;
                }
            }
            else if (writePng (*window, numberedSibling (target, written + 1)))
            {
                ++written;
            }
        }

        if (written == 0)
            juce::Logger::writeToLog ("[Debug] UI snapshot: no window found.");
        return written;
    }
}
