#pragma once

#include "audio/FakeAudioDevice.h"
#include "main/MainComponent.h"
#include "support/TestSupport.h"
#include "support/TickGaps.h"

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

    /** True once the song is published to the workers and its processors are rebuilt. */
    inline bool settled (MainComponent& main)
    {
        return ! main.isRebuildInProgress() && main.isSongTextPublished();
    }

    /** The longest gap of the window's thread from `action` until what it handed the workers is
        done. */
    inline double longestGapOf (MainComponent& main, const std::function<void()>& action)
    {
        TestSupport::TickGaps gaps;
        TestSupport::pumpMessagesUntil ([&gaps] { return gaps.ticks >= 3; }, 10000);
        action();
        TestSupport::pumpMessagesUntil ([&] { return gaps.ticks >= 6 && settled (main); }, 300000);
        return gaps.longest;
    }
}
