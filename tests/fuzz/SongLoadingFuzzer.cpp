// libFuzzer target: arbitrary bytes as a song file. A file either fails to load, leaving the song as
// it was, or loads into a song that saves and loads back unchanged.

#include "FuzzChecks.h"

using namespace FuzzChecks;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const MusicProject defaultSong;
    static const auto defaultText = defaultSong.toJson();

    auto song = defaultSong;
    if (! song.fromJson (textOf (data, size)))
    {
        if (song.toJson() != defaultText)
            fail ("a failed load changed the song");
        return 0;
    }

    expectSavesAndLoads (song);
    return 0;
}
