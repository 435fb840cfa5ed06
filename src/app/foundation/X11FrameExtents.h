#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** How large a frame the window manager puts around a window of the program. It says so on the
    window once it has framed it; before, nothing tells the program, and a window placed then with
    no frame reckoned stands lower and further right than it should by the frame's top and left
    (the window manager takes the place asked for as that of the frame's corner), or off-centre
    by half the frame. A window manager reckons the frame of a window not framed yet when asked. */
namespace X11FrameExtents
{
    /** The frame (in the display's pixels) around `window`, a window of the program: the one the
        window manager gave it, else, for a window it has not framed yet, the one it answers it will
        give it, waited for a moment (once for each style of window: a later window of that style
        takes the answer given for the first). None without a window manager, or when it does not
        answer. Message thread. */
    std::optional<juce::BorderSize<int>> of (juce::pointer_sized_uint window);
}
