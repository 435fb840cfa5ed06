/*
 * Moves an unreadable file to a free name in its own folder, so that earlier kept copies survive
 * too.
 */
#include "app/foundation/KeepAside.h"

namespace KeepAside
{
    juce::File renameUnreadableFile (const juce::File& file)
    {
        const auto keptAside = file.getSiblingFile (file.getFileName() + ".corrupt").getNonexistentSibling (false);
        return file.moveFileTo (keptAside) ? keptAside : juce::File();
    }
}
