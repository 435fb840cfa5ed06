// libFuzzer target: arbitrary bytes as a Standard MIDI File the user imports. The import either
// refuses the file with a reason, or gives a song that saves and loads back unchanged.

#include "FuzzChecks.h"

#include "main/InstrumentSelection.h"
#include "main/MidiFileImport.h"

using namespace FuzzChecks;

// The import names a track after its General MIDI program through the instrument pickers' table,
// which lives with the interface this build leaves out; the names are not what is fuzzed.
juce::String InstrumentSelection::gmProgramName (int program)
{
    return "Program " + juce::String (program);
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto file = juce::File::createTempFile (".mid");
    if (! file.replaceWithData (data, size))
        fail ("the input could not be written");

    MusicProject song;
    juce::String summary, error;
    if (! importMidiAsProject (file, song, summary, error))
    {
        if (error.isEmpty())
            fail ("a refused MIDI file gave no reason");
        return 0;
    }

    expectSavesAndLoads (song);
    return 0;
}
