/*
 * Paints components into images in memory and stores them as PNG files. saveOpenWindows() builds
 * one combined picture of the main window with the dialogs, boxes and pop-ups over it, then goes
 * through the remaining visible windows and writes them singly. Both public functions end in
 * writeImage(), so their files are replaced the same way. The window lists are read live from
 * JUCE, with no state kept between calls.
 */
#include "app/WindowSnapshot.h"

#include "app/foundation/AtomicFile.h"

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

        /** The component painted as its window's own paints are, through its look's renderer. */
        juce::Image snapshotOf (juce::Component& component)
        {
            // An empty component gives a null image, which drawOver() then draws as nothing.
            if (component.getLocalBounds().isEmpty())
                return {};
            // A window that is not opaque keeps its alpha channel, so what lies beneath shows
            // through its clear parts in the combined picture. The image starts cleared, as a
            // component need not paint its whole area.
            juce::Image image (component.isOpaque() ? juce::Image::RGB : juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
            const auto context = component.getLookAndFeel().createGraphicsContext (image, {}, image.getBounds());
            juce::Graphics g (*context);
            // The flag ignores the component's own alpha level, so a window caught while fading is
            // painted at full strength.
            component.paintEntireComponent (g, true);
            return image;
        }

        bool isBox (juce::Component* window)
        {
            return dynamic_cast<juce::AlertWindow*> (window) != nullptr;
        }

        bool isDialogOrBox (juce::Component* window)
        {
            // An AlertWindow is not a DialogWindow in JUCE, so it needs its own test.
            return dynamic_cast<juce::DialogWindow*> (window) != nullptr || isBox (window);
        }

        void drawOver (juce::Graphics& g, juce::Component& window, juce::Component& other)
        {
            // A window at (100, 80) and a dialog at (340, 200) give the offset (240, 120).
            // Whatever reaches past the window's edge is clipped.
            const auto offset = other.getScreenPosition() - window.getScreenPosition();
            g.drawImageAt (snapshotOf (other), offset.x, offset.y);
        }

        /** The window with what stands over it drawn in where it stands on the screen: the dialog
            windows, then the alert boxes, which open over them, then the pop-ups (menus, tooltips),
            each a desktop window of its own. */
        juce::Image snapshotWithWindowsOver (juce::Component& window)
        {
            auto image = snapshotOf (window);
            juce::Graphics g (image);
            // Two passes over the same list, dialogs first: a box lands on top of a dialog
            // whatever their order in the list.
            for (const bool boxes : { false, true })
            {
                for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                {
                    auto* other = juce::TopLevelWindow::getTopLevelWindow (i);
                    if (other != nullptr && other != &window && other->isVisible() && isDialogOrBox (other) && isBox (other) == boxes)
                        drawOver (g, window, *other);
                }
            }

            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
            {
                auto* popup = desktop.getComponent (i);
                // Top-level windows are left out here: dialogs and boxes are already drawn, and
                // other windows get a file of their own instead.
                if (popup != &window && popup->isVisible() && dynamic_cast<juce::TopLevelWindow*> (popup) == nullptr)
                    drawOver (g, window, *popup);
            }
            return image;
        }

        bool writeImage (const juce::Image& image, const juce::File& target)
        {
            // Whole or not at all: whoever waits for the file never reads half a picture.
            juce::MemoryOutputStream bytes;
            juce::PNGImageFormat png;
            // Encoded in memory first, so a failed encoding leaves the target untouched.
            return png.writeImageToStream (image, bytes) && AtomicFile::writeData (target, bytes.getMemoryBlock());
        }
    }

    bool writePng (juce::Component& component, const juce::File& target)
    {
        return writeImage (snapshotOf (component), target);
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

        // Counts the files and numbers them too: after the main picture at the target it is 1, so
        // the next window goes to "-2". A failed write leaves it unchanged and its number goes to
        // the next window; while it is 0, the next window tries the target itself.
        int written = 0;
        juce::Component* mainWindow = nullptr;
        if (mainComponent != nullptr)
        {
            mainWindow = mainComponent->getTopLevelComponent();
            if (writeImage (snapshotWithWindowsOver (*mainWindow), target))
                written = 1;
        }

        for (int i = count; --i >= 0;)
        {
            auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
            // The count was read before any painting; if the list has shrunk since, an index past
            // its end gives null.
            if (window == nullptr || window == mainWindow || ! window->isVisible())
                continue;

            if (written == 0)
            {
                if (writePng (*window, target))
                    written = 1;
            }
            else if (writePng (*window, numberedSibling (target, written + 1)))
            {
                ++written;
            }
        }

        // Logged once every picture is on disk: a reader may take them all when it sees the line.
        if (written == 0)
            juce::Logger::writeToLog ("[Debug] UI snapshot: no window found.");
        else
            logSaved (target);
        return written;
    }
}
