#pragma once

#include "app/foundation/AtomicFile.h"

#include <juce_core/juce_core.h>

#include <functional>

// The one-line JSON files of the user's libraries in the data folder (recent files, instrument
// templates, recent instruments, plug-in collections).
namespace LibraryFile
{
    /** The JSON held by `file`, or a void var when the file is missing or unusable. A file that
        exists but does not hold JSON that `isUsable` accepts is first renamed to "<name>.corrupt"
        (or an unused variant of that), so the fresh file written afterwards never erases the
        user's only copy. */
    juce::var read (const juce::File& file, const std::function<bool (const juce::var&)>& isUsable);

    /** Creates the file's folder when missing and writes `content` as one line of JSON, atomically. */
    bool write (const juce::File& file, const juce::var& content);
    /** write() under a ticket taken when the content was captured (AtomicFile): a superseded
        write counts as done. */
    bool write (const juce::File& file, const juce::var& content, AtomicFile::WriteTicket ticket);
}
