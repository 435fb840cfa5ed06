#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ProgramWindows
{
    /** The component of the framework's window whose native handle is `window`, or null (a hosted
        plug-in's own window, a window manager's frame). */
    inline juce::Component* componentOf (juce::pointer_sized_uint window)
    {
        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i); (juce::pointer_sized_uint) peer->getNativeHandle() == window)
                return &peer->getComponent();
        return nullptr;
    }
}
