// libFuzzer target: what the lane-score chain (which tries all four parsers) makes of arbitrary reply
// text, applied to a copy of the default song. The song must stay valid: applied and skipped
// actions add up, every value stays within what its file holds (tracks an action added join the
// first tab, as when the panel merges), and a save and load gives the same song back.

#include "FuzzChecks.h"

#include "ai/apply/SuggestionApplier.h"

using namespace FuzzChecks;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const int kProjectPpqs[] = { 480, 960, 96 };
    const auto suggestions = ReplyParsers::parseAssistantContent (textOf (data, size), Format::laneScore,
                                                                        kProjectPpqs[size % 3]);
    if (suggestions.empty())
        return 0;

    static const MusicProject defaultSong;
    auto song = defaultSong;
    SuggestionApplier applier ({}, size % 2 == 0);
    const auto result = applier.apply (song, suggestions);
    if (result.applied + result.skipped != (int) suggestions.size())
        fail ("applied and skipped do not add up to the actions");

    song.ensureTabsExist();
    expectSavesAndLoads (song);
    return 0;
}
