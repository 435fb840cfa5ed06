#pragma once

#include "audio/FakeAudioDevice.h"
#include "main/MainComponent.h"
#include "support/TestSupport.h"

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
}
