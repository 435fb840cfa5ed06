#pragma once

#include <juce_core/juce_core.h>

// How export files reach their place: written whole under a temporary sibling name, then renamed
// over the requested file in one step, so a failed export never damages or removes an old file.
namespace ExportFiles
{
    /** The output's file name followed by ".tmp-" and a new uuid: the name of its temporary sibling
        (formats that need two temporaries add their own extensions). */
    juce::String temporaryName (const juce::File& outputFile);

    /** Renames the finished file over the output. On failure deletes the finished file and sets
        `error` to the reason. */
    bool moveIntoPlace (const juce::File& finished, const juce::File& outputFile, juce::String& error);

    /** A file stream that remembers a failed write or flush in `failedFlag`, even after an audio
        writer that owns the stream has deleted it: a full disk must fail the export, not leave a
        cut file in place. */
    class CheckedFileStream : public juce::FileOutputStream
    {
    public:
        CheckedFileStream (const juce::File& target, bool& failedFlag);
        ~CheckedFileStream() override;

        bool write (const void* data, size_t numBytes) override;

    private:
        bool& failed;
    };
}
