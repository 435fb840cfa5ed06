#include "assistant/ActiveTabScope.h"

#include "app/foundation/L10n.h"

namespace ActiveTabScope
{
    MusicProject makeActiveTabScopedProject (const MusicProject& source, const std::vector<int>& indices)
    {
        MusicProject scoped (source);
        scoped.tracks.clear();

        ProjectTab tab;
        if (! source.tabs.empty())
            tab = source.tabs[(size_t) juce::jlimit (0, (int) source.tabs.size() - 1, source.activeTabIndex)];
        else
            tab.name = L10n::tabName (1);
        tab.trackIndices.clear();

        for (auto index : indices)
        {
            if (index < 0 || index >= (int) source.tracks.size())
                continue;
            tab.trackIndices.push_back ((int) scoped.tracks.size());
            scoped.tracks.push_back (source.tracks[(size_t) index]);
        }

        scoped.tabs = { tab };
        scoped.activeTabIndex = 0;
        return scoped;
    }
}
