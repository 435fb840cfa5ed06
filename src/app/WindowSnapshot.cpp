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

        bool isBox (juce::Component* window)
        {
            return dynamic_cast<juce::AlertWindow*> (window) != nullptr;
        }

        bool isDialogOrBox (juce::Component* window)
        {
            return dynamic_cast<juce::DialogWindow*> (window) != nullptr || isBox (window);
        }

        /** The window with every visible dialog and alert box drawn over it where it stands on the
            screen: dialogs first, then the boxes, which open over them. */
        juce::Image withDialogsOver (juce::Component& window)
        {
            auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
            juce::Graphics g (image);
            for (const bool boxes : { false, true })
            {
                for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                {
                    auto* other = juce::TopLevelWindow::getTopLevelWindow (i);
                    if (other == nullptr || other == &window || ! other->isVisible() || ! isDialogOrBox (other) || isBox (other) != boxes)
                        continue;
                    const auto at = other->getScreenPosition() - window.getScreenPosition();
                    g.drawImageAt (other->createComponentSnapshot (other->getLocalBounds(), true, 1.0f), at.x, at.y);
                }
            }
            return image;
        }
    }

    bool writePng (juce::Component& component, const juce::File& target)
    {
        return writeImage (component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f), target);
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

    int saveOpenWindows (const juce::File& target, juce::Component* mainComponent)
    {
        const auto count = juce::TopLevelWindow::getNumTopLevelWindows();

        if (mainComponent == nullptr)
        {
            for (int i = count; --i >= 0;)
            {
                if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                {
                    if (! writePng (*dialog, target))
                        return 0;
                    logSaved (target);
                    return 1;
                }
            }
        }

        int written = 0;
        juce::Component* mainWindow = nullptr;
        if (mainComponent != nullptr)
        {
            mainWindow = mainComponent->getTopLevelComponent();
            if (writeImage (withDialogsOver (*mainWindow), target))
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
