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

        juce::Image snapshotOf (juce::Component& component)
        {
            return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        }

        /** The window with the pop-ups over it (menus, tooltips): each is a desktop window of its own. */
        juce::Image snapshotWithPopups (juce::Component& window)
        {
            auto image = snapshotOf (window);
            juce::Graphics g (image);
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
            {
                auto* popup = desktop.getComponent (i);
                if (popup == &window || ! popup->isVisible() || dynamic_cast<juce::TopLevelWindow*> (popup) != nullptr)
                    continue;
                const auto offset = popup->getScreenPosition() - window.getScreenPosition();
                g.drawImageAt (snapshotOf (*popup), offset.x, offset.y);
            }
            return image;
        }

        /** The newest dialog window, or an alert box opened over one (such as a dialog's form). */
        juce::Component* frontDialog()
        {
            juce::Component* alertInFront = nullptr;
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            {
                auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
                if (dynamic_cast<juce::DialogWindow*> (window) != nullptr)
                    return alertInFront != nullptr ? alertInFront : window;
                if (alertInFront == nullptr && dynamic_cast<juce::AlertWindow*> (window) != nullptr && window->isVisible())
                    alertInFront = window;
            }
            return nullptr;
        }

        bool writeImage (const juce::Image& image, const juce::File& target)
        {
            target.deleteFile();
            juce::FileOutputStream stream (target, 32768);
            if (! stream.openedOk())
                return false;

            juce::PNGImageFormat png;
            return png.writeImageToStream (image, stream);
        }
    }

    bool writePng (juce::Component& component, const juce::File& target)
    {
        return writeImage (snapshotOf (component), target);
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
            if (writeImage (snapshotWithPopups (*mainWindow), target))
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
