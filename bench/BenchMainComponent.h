#pragma once

#include "audio/FakeAudioDevice.h"
#include "main/MainComponent.h"
#include "support/TestSupport.h"
#include "support/TickGaps.h"

#include <ctime>
#include <functional>
#include <memory>

namespace BenchMainComponent
{
    /** The options of the real main component without an audio device or its warning. */
    inline MainComponent::Options options()
    {
        MainComponent::Options options;
        options.audioDeviceType = std::make_unique<FakeAudioDeviceType>();
        options.warnWithoutAudioOutput = false;
        return options;
    }

    /** The real main component without an audio device or its warning, holding `song`, once the
        engine's rebuild for that song is done. */
    inline std::unique_ptr<MainComponent> withSong (MusicProject song)
    {
        auto main = std::make_unique<MainComponent> (options());
        main->getProject() = std::move (song);
        main->projectChanged();
        TestSupport::pumpMessagesUntil ([&main] { return ! main->isRebuildInProgress(); }, 60000);
        return main;
    }

    /** Puts `main` on the desktop in a window of its own with the pointer over it, as when the user
        works in the window: what the window draws counts then, and where the pointer is comes from
        the window's own notices rather than from the X server. */
    inline void showWithThePointerOver (MainComponent& main)
    {
        main.setBounds (40, 40, 1400, 900);
        main.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        main.setVisible (true);
        juce::Desktop::setMousePosition (main.getScreenBounds().getCentre());
        TestSupport::pumpMessagesUntil ([&main]
        {
            return main.isParentOf (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());
        }, 20000);
    }

    /** True once the song is published to the workers and its processors are rebuilt. */
    inline bool settled (MainComponent& main)
    {
        return ! main.isRebuildInProgress() && main.isSongTextPublished();
    }

    /** What the window's thread went through from an action until what it handed the workers
        was done: its longest gap, the processor time it used itself, and the time it all took. */
    struct WindowThreadSpan
    {
        double longestGapMs = 0.0, processorMs = 0.0, totalMs = 0.0;
    };

    /** The processor time the calling thread has used, in ms. */
    inline double threadProcessorMs()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
    }

    /** The window's thread from `action` until what it handed the workers is done (message thread). */
    inline WindowThreadSpan spanOf (MainComponent& main, const std::function<void()>& action)
    {
        TestSupport::TickGaps gaps;
        TestSupport::pumpMessagesUntil ([&gaps] { return gaps.ticks >= 3; }, 10000);
        const auto startedCpu = threadProcessorMs();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        action();
        TestSupport::pumpMessagesUntil ([&] { return gaps.ticks >= 6 && settled (main); }, 300000);
        return { gaps.longest, threadProcessorMs() - startedCpu, juce::Time::getMillisecondCounterHiRes() - started };
    }

    /** The longest gap of the window's thread from `action` until what it handed the workers is
        done. */
    inline double longestGapOf (MainComponent& main, const std::function<void()>& action)
    {
        return spanOf (main, action).longestGapMs;
    }
}
