#include "model/LibraryFile.h"

#include "app/foundation/KeepAside.h"
#include "app/foundation/RegularFile.h"

#include "model/ProjectManager.h"
#include "app/foundation/SafeJson.h"

namespace
{
    // No library comes near it; a larger file is no library.
    constexpr juce::int64 kMaxLibraryFileBytes = 64 << 20;
}

namespace LibraryFile
{
    juce::var read (const juce::File& file, const std::function<bool (const juce::var&)>& isUsable)
    {
        if (! file.existsAsFile())
            return {};

        // A file that is not regular (a pipe) or too large reads as empty, and is kept aside.
        auto content = SafeJson::parse (RegularFile::readText (file, kMaxLibraryFileBytes));
        if (isUsable (content))
            return content;

        const auto keptAside = KeepAside::renameUnreadableFile (file);
        if (keptAside != juce::File())
            juce::Logger::writeToLog ("[Library] Kept an unreadable file aside as " + keptAside.getFileName());
        return {};
    }

    bool write (const juce::File& file, const juce::var& content)
    {
        return write (file, content, ProjectManager::reserveWriteTicket());
    }

    bool write (const juce::File& file, const juce::var& content, AtomicFile::WriteTicket ticket)
    {
        return file.getParentDirectory().createDirectory()
            && ProjectManager::atomicWriteTextFile (file, SafeJson::toString (content), ticket);
    }
}
