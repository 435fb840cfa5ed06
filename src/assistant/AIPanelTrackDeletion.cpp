// AIPanelComponent: the delete_track tool. The deletion waits for the user's confirmation (unless
// the safety mode is direct), so it finds its track again by id when it finally runs.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/L10n.h"
#include "main/MainComponent.h"

#include <algorithm>

namespace
{
    bool deletionListsTrack (const std::vector<int>& indices, int index)
    {
        return std::find (indices.begin(), indices.end(), index) != indices.end();
    }

    juce::String refusalOutsideActiveTab()
    {
        return L10n::text ("delete_track: refusing to delete a track outside the active tab in alpha.",
                           "delete_track: アルファ版ではアクティブタブ外のトラックは削除できません。");
    }

    /** The deletion a confirmation runs. The panel is alive whenever it runs: the confirmation
        checks that before it calls. */
    struct TrackDeletion
    {
        AIPanelComponent* panel;
        juce::String trackId, reference, name;

        void operator()() const { panel->deleteTrackNow (trackId, reference, name); }
    };
}

void AIPanelComponent::executeDeleteTrackTool (const juce::var& args)
{
    if (args.getDynamicObject() == nullptr)
    {
        addChatMessage ("error", L10n::text ("delete_track: invalid arguments.", "delete_track: 引数が無効です。"));
        return;
    }

    const auto reference = args.getProperty ("trackId", {}).toString().trim();
    if (reference.isEmpty())
    {
        addChatMessage ("error", L10n::text ("delete_track: trackId is required.", "delete_track: trackIdが必要です。"));
        return;
    }

    const auto index = findTrackIndexByRef (reference);
    if (index < 0)
    {
        addChatMessage ("error", L10n::withSuffix ("delete_track: track not found: ", "delete_track: トラックが見つかりません: ", reference));
        return;
    }

    const auto& song = mainComponent.getProject();
    if (! deletionListsTrack (song.getActiveTabTrackIndices(), index))
    {
        addChatMessage ("error", refusalOutsideActiveTab());
        return;
    }

    const auto& track = song.tracks[(size_t) index];
    confirmDestructiveAiAction ("Confirm AI Delete Action",
                                "AI is about to delete these tracks:\n\n" + track.name
                                    + "\n\nYou can undo this from history. To run without confirmation, set AI Apply Mode to Direct in Settings.",
                                TrackDeletion { this, track.id, reference, track.name });
}

void AIPanelComponent::deleteTrackNow (const juce::String& trackId, const juce::String& reference, const juce::String& name)
{
    auto& song = mainComponent.getProject();

    // The id alone names the track when there was one: the reference ("2", "Bass") may name
    // another track by now.
    int index = -1;
    if (trackId.isNotEmpty())
    {
        for (size_t i = 0; i < song.tracks.size(); ++i)
            if (song.tracks[i].id == trackId)
                index = (int) i;
    }
    else
    {
        index = findTrackIndexByRef (reference);
    }

    if (! juce::isPositiveAndBelow (index, (int) song.tracks.size()))
    {
        addChatMessage ("error", L10n::withSuffix ("delete_track: track no longer exists: ", "delete_track: トラックが存在しません: ", reference));
        return;
    }
    if (! deletionListsTrack (song.getActiveTabTrackIndices(), index))
    {
        addChatMessage ("error", refusalOutsideActiveTab());
        return;
    }

    noteAiBackup (mainComponent.captureAIPreApplyBackup ("ai-tool-delete-track"));
    song.ensureTabsExist();
    const auto activeTab = song.tabs.empty() ? 0 : juce::jlimit (0, (int) song.tabs.size() - 1, song.activeTabIndex);

    // A track other tabs list too leaves only the active tab. The fan-out moves the selection off a
    // track the tab no longer shows.
    const auto tabsListingIt = std::count_if (song.tabs.begin(), song.tabs.end(),
                                              [index] (const ProjectTab& tab) { return deletionListsTrack (tab.trackIndices, index); });
    if (tabsListingIt > 1)
    {
        mainComponent.edit ("chat-delete-track", [index, activeTab] (MusicProject& target)
        {
            auto& listed = target.tabs[(size_t) activeTab].trackIndices;
            listed.erase (std::remove (listed.begin(), listed.end(), index), listed.end());
        });
        addChatMessage ("system", "Removed track from the active tab only: " + name);
        return;
    }

    mainComponent.edit ("chat-delete-track", [index] (MusicProject& target) { target.removeTrackAt (index); });
    addChatMessage ("system", "Deleted track: " + name);
}
