#include "model/LibraryFile.h"

#include "app/foundation/KeepAside.h"

#include "model/ProjectManager.h"
#include "app/foundation/SafeJson.h"

namespace LibraryFile
{
    juce::var read (const juce::File& file, const std::function<bool (const juce::var&)>& isUsable)
    {
        if (! file.existsAsFile())
            return {};

        auto content = SafeJson::parse (file.loadFileAsString());
        if (isUsable (content))
            return content;

        const auto keptAside = KeepAside::renameUnreadableFile (file);
        if (keptAside != juce::File())
            juce::Logger::writeToLog ("[Library] Kept an unreadable file aside as " + keptAside.getFileName());
        return {};
    }

    bool write (const juce::File& file, const juce::var& content)
    {
        return file.getParentDirectory().createDirectory()
            && ProjectManager::atomicWriteTextFile (file, SafeJson::toString (content));
    }
}
