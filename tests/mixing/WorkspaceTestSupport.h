#pragma once

#include "model/ProjectUndoManager.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

// The workspace pages as the floating windows hold them: a page of the real main component in a
// window of its own, at the size a test needs, driven through the window's peer.
namespace WorkspaceTestSupport
{
    template <class Page>
    struct PageWindow
    {
        template <typename... Args>
        PageWindow (MainComponent& main, int width, int height, Args... args) : page (main, args...)
        {
            page.setSize (width, height);
            if (UiTestSupport::HeadlessMain::windowsAvailable())
            {
                page.addToDesktop (0);
                page.setVisible (true);
            }
        }

        ~PageWindow()
        {
            if (page.isOnDesktop())
                page.removeFromDesktop();
        }

        Page page;
    };

    /** The number of undo steps the song holds. */
    inline int undoSteps (MainComponent& main)
    {
        return main.getProject().getUndoManager()->getHistory().getUndoDescriptions().size();
    }

    /** A change the song holds but the transport learns only from a change fan-out (the transport
        is put on another tempo first, so a test can mark again after a fan-out). */
    constexpr float kFanOutTempo = 133.0f;
    inline void markForFanOut (MainComponent& main)
    {
        main.getTransport().setTempoBpm (kFanOutTempo - 1.0f);
        main.getProject().tempoBpm = kFanOutTempo;
    }
    inline bool fannedOut (MainComponent& main)      { return main.getTransport().getTempoBpm() == kFanOutTempo; }
}

