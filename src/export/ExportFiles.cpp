/*
 * Names temporary export files, moves finished ones over the output, and provides a stream that
 * reports write errors through a flag owned by its creator.
 */
#include "export/ExportFiles.h"

#include "export/ExportMessages.h"
#include "app/foundation/AtomicFile.h"

namespace ExportFiles
{
    juce::String temporaryName (const juce::File& outputFile)
    {
        return outputFile.getFileName() + ".tmp-" + juce::Uuid().toString();
    }

    bool moveIntoPlace (const juce::File& finished, const juce::File& outputFile, juce::String& error)
    {
        if (AtomicFile::replaceWith (finished, outputFile))
            return true;

        // An output that still exists means replacing it failed; otherwise the move itself did.
        error = outputFile.exists() ? L10n::ExportMsg::couldNotReplaceOutput() : L10n::ExportMsg::couldNotMoveExport();
        finished.deleteFile();
        return false;
    }

    //==============================================================================
    CheckedFileStream::CheckedFileStream (const juce::File& target, bool& failedFlag)
        : juce::FileOutputStream (target, 16384), failed (failedFlag)
    {
    }

    CheckedFileStream::~CheckedFileStream()
    {
        // Up to 16384 bytes may still be buffered, so a full disk can first show here, where no
        // return value can report it.
        flush();
        if (getStatus().failed())
            failed = true;
    }

    bool CheckedFileStream::write (const void* data, size_t numBytes)
    {
        const bool ok = juce::FileOutputStream::write (data, numBytes);
        failed = failed || ! ok;
        return ok;
    }
}
