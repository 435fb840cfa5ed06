#pragma once

namespace juce { class Component; }

/** Where a window or box the program opens beside its main window goes: at its size, its frame
    centred over the whole window it belongs to (that window's frame included, not only the
    component asking), with or without a window manager, also a window the window manager has not
    framed yet (X11FrameExtents). */
namespace WindowPlacement
{
    /** Gives `window` (a top-level window, shown or not) `width` × `height` of its own area (its
        content and any title bar of its own) and puts it there, inside the user area of the
        display holding the owner. Without an owner: the primary display's centre. Message thread. */
    void centreOver (juce::Component& window, const juce::Component* owner, int width, int height);

    /** The same at the window's present size: a window whose content changed its size. */
    void recentreOver (juce::Component& window, const juce::Component* owner);

    /** Centres a box (a message box, a question, a progress box) at its present size over the
        window it opens over: the front modal window beside it (the settings, the plug-in manager),
        else the active window, else the program's largest window shown (the main window). Every
        box passes here just before it is shown (X11WindowMapping), whoever made it, so a box the
        framework opens with no window to belong to stands where the user looks too. */
    void centreBox (juce::Component& box);
}
