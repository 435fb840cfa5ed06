// InspectorComponent: the insert-effect chains of the tracks and of the master bus, edited on both
// sides at once (the song's slot i is always the processor's slot i), and the selected track's
// slot rows.
#include "mixing/InspectorComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "audio/EffectSlotLoad.h"
#include "audio/HostedPlugin.h"
#include "audio/PluginHost.h"
#include "audio/TrackProcessor.h"
#include "main/MainComponent.h"
#include "mixing/InsertSlotStatus.h"

namespace
{
    // Every plug-in the interface loads gets this block size; the strip prepares it again for its own.
    constexpr int kLoadBlockSize = 512;

    // The rate of the open audio device, used to create a newly chosen track effect. With no
    // device open, or one that reports no rate yet, the answer is 44100, so a plug-in is not asked
    // to load at zero.
    double deviceSampleRate (AudioEngine& engine)
    {
        if (auto* device = engine.getDeviceManager().getCurrentAudioDevice())
            if (device->getCurrentSampleRate() > 0.0)
                return device->getCurrentSampleRate();
        return 44100.0;
    }

    // The engine's own rate, used when the slots already in a track chain are loaded again. It
    // falls back to 44100 in the same way while the engine reports zero or less.
    double stripSampleRate (AudioEngine& engine)
    {
        return engine.getSampleRate() > 0.0 ? engine.getSampleRate() : 44100.0;
    }

    /** The effect an add-effect menu's answer names, or null: no choice, a stale item, or the Plugin
        Manager item (which opens the manager). */
    const juce::PluginDescription* chosenEffect (int chosenId, const juce::Array<juce::PluginDescription>& plugins,
                                                 int managerItemId, PluginHost& host, juce::Component* parent)
    {
        if (chosenId <= 0)
            return nullptr;
        // This test has to come before the size test below: a manager id beyond the last plug-in
        // would otherwise count as stale and the dialog would not open.
        if (chosenId == managerItemId)
        {
            host.showPluginManagerDialog (parent);
            return nullptr;
        }
        if (chosenId > plugins.size())
            return nullptr;
        // Menu ids start at 1, because 0 means the menu was dismissed: id 3 names plugins[2]. The
        // pointer leads into the caller's array and is good only as long as that array lives
        // unchanged.
        return &plugins.getReference (chosenId - 1);
    }

    // What setChain takes, as two lists of equal length: entry i of both belongs to slot i of the
    // song. A null plug-in is an empty place, kept so that the later indices still match.
    struct ChainParts
    {
        std::vector<std::shared_ptr<HostedPlugin>> plugins;
        std::vector<bool> bypass;
    };

    /** Loads the first `count` slots afresh from their ids and saved states. A slot whose plug-in
        is missing, an instrument or fails stays in the song with an empty place in the chain; a
        slot found under another identifier is stored by that identifier from now on. */
    void reloadSlots (PluginHost& host, std::vector<TrackFxSlot>& slots, size_t count, double sampleRate, ChainParts& parts)
    {
        // count must not exceed slots.size(), as nothing here checks it. The caller may pass less
        // than the whole chain when it already holds the last plug-in itself.
        for (size_t i = 0; i < count; ++i)
        {
            auto& slot = slots[i];
            auto loaded = EffectSlotLoad::load (host, slot, sampleRate, kLoadBlockSize);
            // The slots belong to the song, so this writes to the song. It comes before the
            // HostedPlugin is made, which therefore gets the new identifier as well.
            if (loaded.identifier.isNotEmpty())
                slot.pluginId = loaded.identifier;
            if (loaded.outcome != EffectSlotLoad::Outcome::loaded)
                loaded.instance.reset();

            // One entry is pushed for each slot, loaded or not. Skipping a failed slot would shift
            // the ones after it, and bypass, editor and remove would then act on the wrong effect.
            parts.plugins.push_back (loaded.instance != nullptr
                                         ? std::make_shared<HostedPlugin> (std::move (loaded.instance), slot.pluginId.trim(), slot.state)
                                         : nullptr);
            parts.bypass.push_back (slot.bypass);
        }
    }

    // Finds the track's present index from its id, or -1 when it is gone. Code that runs after a
    // menu or a rebuild keeps the id, since an index may mean another track by then.
    int indexOfTrack (const MusicProject& song, const juce::String& trackId)
    {
        for (size_t i = 0; i < song.tracks.size(); ++i)
            if (song.tracks[i].id == trackId)
                return (int) i;
        return -1;
    }

    // The box is asynchronous: the call returns at once and the caller carries on without waiting
    // for the user.
    void showLoadFailed (const juce::String& pluginName, const juce::String& reason)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                L10n::text ("Load Failed", "読み込み失敗"),
                                                L10n::text ("Could not load ", "読み込めませんでした: ") + pluginName + ":\n" + reason);
    }

    void showEffectNotLoaded()
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                L10n::text ("Effect Not Loaded", "エフェクト未ロード"),
                                                L10n::text ("This effect could not be loaded. Rescan it in the Plugin Manager and try again.",
                                                            "このエフェクトを読み込めませんでした。プラグインマネージャで再スキャンしてからお試しください。"));
    }

    void showSlotEditor (PluginHost& host, const std::shared_ptr<HostedPlugin>& plugin, const juce::String& title)
    {
        // A null plug-in is the empty place of a slot that did not load, so there is no instance
        // to open an editor for.
        if (plugin == nullptr)
        {
            showEffectNotLoaded();
            return;
        }
        host.showPluginEditor (&plugin->getInstance(), title, {}, {});
    }

    /** The strip of the track at the index, when it runs this song's track (a rebuild may still be due). */
    TrackProcessor* stripOfTrack (MainComponent& main, int trackIndex)
    {
        return main.getAudioEngine().stripOf (main.getProject(), trackIndex);
    }

    // The title of the editor window: the slot's name, its identifier when the name is empty, or
    // "FX" when the index lies outside the chain.
    juce::String slotTitle (const std::vector<TrackFxSlot>& chain, int slot)
    {
        if (! juce::isPositiveAndBelow (slot, (int) chain.size()))
            return "FX";
        const auto& s = chain[(size_t) slot];
        return s.pluginName.isNotEmpty() ? s.pluginName : s.pluginId;
    }
}

//==============================================================================
// Track chains.

void InspectorComponent::handleAddEffectChoice (int chosenId, const juce::Array<juce::PluginDescription>& plugins,
                                                const juce::String& trackId, int managerItemId)
{
    auto& host = owner.getPluginHost();
    const auto* chosen = chosenEffect (chosenId, plugins, managerItemId, host, this);
    if (chosen == nullptr)
        return;

    const auto& description = *chosen;
    juce::String error;
    // Loading comes before any change, so a plug-in that fails leaves the song, the running chain
    // and the open editors as they were.
    auto instance = host.loadPlugin (description, deviceSampleRate (owner.getAudioEngine()), kLoadBlockSize, error);
    if (instance == nullptr)
    {
        showLoadFailed (description.name, error);
        return;
    }

    // The menu stayed open while the song went on changing: a track that left takes nothing.
    const int trackIndex = indexOfTrack (owner.getProject(), trackId);
    if (trackIndex < 0)
        return;

    TrackFxSlot slot;
    slot.pluginId = description.createIdentifierString();
    slot.pluginName = description.name;

    // A JUCE editor must not outlive its processor, and setChain below replaces the running
    // plug-ins, so the editor windows go first.
    host.closeAllPluginEditors();
    // Null when no strip runs this track. The song still gets the slot, but the running chain is
    // left alone and the instance loaded above goes unused.
    auto* strip = stripOfTrack (owner, trackIndex);
    // The running plug-ins' settings go into the song first: the earlier slots load from them.
    if (strip != nullptr)
        owner.capturePluginProgramStateFromProcessors();

    // The lambda captures locals by reference and moves the instance out, so it has to run before
    // edit returns. The rows rebuilt afterwards also count on the slot being in the song by then.
    owner.edit ("insert effect", [&] (MusicProject& song)
    {
        auto& chain = song.tracks[(size_t) trackIndex].fxChain;
        chain.push_back (slot);
        if (strip != nullptr)
        {
            ChainParts parts;
            // The new slot is already at the end of the chain and its plug-in is already loaded,
            // so it is left out here. With three effects before, the chain now has four slots: 0
            // to 2 are reloaded, and the instance is appended as number 3.
            reloadSlots (host, chain, chain.size() - 1, stripSampleRate (owner.getAudioEngine()), parts);
            parts.plugins.push_back (std::make_shared<HostedPlugin> (std::move (instance), slot.pluginId.trim()));
            parts.bypass.push_back (false);
            strip->getPluginChain().setChain (std::move (parts.plugins), parts.bypass);
        }
    });
    rebuildFxUI();
}

// Removes an effect by taking its slot out of the song and loading the remaining ones afresh.
// Removing slot 1 of three makes the old slot 2 the new slot 1, with its plug-in built again from
// the state captured just before.
void InspectorComponent::removeFxSlot (int slot)
{
    if (! hasSelectedTrack())
        return;
    const int trackIndex = owner.getSelectedTrackIndex();
    // The click arrives on a later turn of the message loop, so the row's index may no longer
    // exist in the chain.
    if (! juce::isPositiveAndBelow (slot, (int) owner.getProject().tracks[(size_t) trackIndex].fxChain.size()))
        return;

    auto& host = owner.getPluginHost();
    host.closeAllPluginEditors();
    auto* strip = stripOfTrack (owner, trackIndex);
    // Must happen while the plug-ins still run and the indices still match: after the clear there
    // is nothing left to read, and the reload would bring back older settings.
    if (strip != nullptr)
        owner.capturePluginProgramStateFromProcessors();
    owner.edit ("remove effect", [&] (MusicProject& song)
    {
        // The strip lets go of its old plug-ins before the remaining ones are created again from
        // the song.
        if (strip != nullptr)
            strip->getPluginChain().clear();

        auto& chain = song.tracks[(size_t) trackIndex].fxChain;
        chain.erase (chain.begin() + slot);
        if (strip != nullptr)
        {
            ChainParts parts;
            reloadSlots (host, chain, chain.size(), stripSampleRate (owner.getAudioEngine()), parts);
            strip->getPluginChain().setChain (std::move (parts.plugins), parts.bypass);
        }
    });
    rebuildFxUI();
}

// Flips the flag in the song and in the running strip without reloading a plug-in, so no state has
// to be captured and open editors can stay.
void InspectorComponent::toggleFxBypass (int slot)
{
    if (! hasSelectedTrack())
        return;
    const int trackIndex = owner.getSelectedTrackIndex();
    auto& chain = owner.getProject().tracks[(size_t) trackIndex].fxChain;
    if (! juce::isPositiveAndBelow (slot, (int) chain.size()))
        return;

    // The flag is changed through chain, taken from the owner's project beforehand, and not
    // through the lambda's argument. The code thus relies on edit working on that same project
    // object.
    owner.edit ("effect on/off", [&] (MusicProject&)
    {
        const bool bypass = ! chain[(size_t) slot].bypass;
        chain[(size_t) slot].bypass = bypass;
        // Without a strip only the song changes. A later reload passes slot.bypass on to the
        // chain, so the choice is not lost.
        if (auto* strip = stripOfTrack (owner, trackIndex))
            strip->setFxBypass (slot, bypass);
    });
    rebuildFxUI();
}

void InspectorComponent::openFxEditor (int slot)
{
    if (hasSelectedTrack())
        openInsertEditor (owner.getProject().tracks[(size_t) owner.getSelectedTrackIndex()].id, slot, true);
}

// Opens the editor of a slot in a track chain or, with an empty track id, in the master chain. If
// the song's plug-ins are not running yet, it asks for a rebuild and calls itself again with
// allowRebuild false, so one click leads to one rebuild at most.
void InspectorComponent::openInsertEditor (const juce::String& trackId, int slot, bool allowRebuild)
{
    const auto& song = owner.getProject();
    auto& engine = owner.getAudioEngine();
    const bool master = trackId.isEmpty();
    const int trackIndex = master ? -1 : indexOfTrack (song, trackId);
    if (! master && trackIndex < 0)
        return;
    // Both branches are const vectors of the song, so this is a reference and not a copy. It is
    // used only within this call; the deferred call looks the chain up again.
    const auto& chain = master ? song.masterFxChain : song.tracks[(size_t) trackIndex].fxChain;
    if (! juce::isPositiveAndBelow (slot, (int) chain.size()))
        return;
    // Between a song's load and its rebuild the strips are the song before's: this song's slot
    // opens once its own plug-ins run, as the instrument's editor does.
    const bool running = master ? engine.masterStripOf (song) != nullptr : engine.stripOf (song, trackIndex) != nullptr;
    if (! running && allowRebuild)
    {
        // The callback keeps the id and slot by value and the inspector through a SafePointer,
        // since the inspector may be deleted, or the track removed, before the rebuild is done.
        owner.rebuildProcessorsAsync ([safe = juce::Component::SafePointer<InspectorComponent> (this), trackId, slot]
        {
            if (safe != nullptr)
                safe->openInsertEditor (trackId, slot, false);
        });
        return;
    }
    // For the master chain trackIndex is -1 here. A null plug-in ends in the "not loaded" message,
    // which is also how a second attempt without a running plug-in finishes.
    showSlotEditor (owner.getPluginHost(), engine.runningInsertOf (song, trackIndex, slot), slotTitle (chain, slot));
}

//==============================================================================
// The master chain.

void InspectorComponent::addMasterFxPlugin()
{
    // The answer handler captures nothing and is handed the inspector as an argument, so it holds
    // no pointer of its own while the menu is open.
    showAddEffectMenu ("Insert Master Effect", {},
                       [] (InspectorComponent& inspector, int chosen, const juce::Array<juce::PluginDescription>& plugins, int managerItemId)
    {
        inspector.handleAddMasterEffectChoice (chosen, plugins, managerItemId);
    });
}

// Unlike the track version, this does not load the plug-in itself: it adds the slot, lets the
// engine rebuild the master chain from the song, and then looks whether the new place was filled.
void InspectorComponent::handleAddMasterEffectChoice (int chosenId, const juce::Array<juce::PluginDescription>& plugins,
                                                      int managerItemId)
{
    auto& host = owner.getPluginHost();
    const auto* chosen = chosenEffect (chosenId, plugins, managerItemId, host, this);
    if (chosen == nullptr)
        return;

    const auto& description = *chosen;
    auto& engine = owner.getAudioEngine();
    auto& song = owner.getProject();
    host.closeAllPluginEditors();
    // The rebuild works from the song, so the running effects' settings have to be stored there
    // before the chain changes.
    engine.captureMasterFxState (song);

    TrackFxSlot slot;
    slot.pluginId = description.createIdentifierString();
    slot.pluginName = description.name;
    owner.edit ("insert effect", [&] (MusicProject& edited)
    {
        edited.masterFxChain.push_back (slot);
        engine.rebuildMasterFxChain (edited);
    });
    // song refers to the owner's project, so its size already includes the new slot: two effects
    // before give size 3 and index 2. With plug-in hosting disabled an empty place is expected and
    // brings no warning.
    const int added = (int) song.masterFxChain.size() - 1;

    // The slot stays (it can be removed), but an effect that makes no sound must not pass for one.
    if (owner.isPluginHostingEnabled() && engine.getMasterFxProcessor().getPluginChain().getSlot (added) == nullptr)
        showLoadFailed (description.name, L10n::text ("The plugin is missing or could not be loaded.",
                                                      "プラグインが見つからないか、読み込めませんでした。"));
}

void InspectorComponent::removeMasterFx (int slot)
{
    auto& song = owner.getProject();
    if (! juce::isPositiveAndBelow (slot, (int) song.masterFxChain.size()))
        return;

    auto& engine = owner.getAudioEngine();
    owner.getPluginHost().closeAllPluginEditors();
    // Capturing precedes the erase because song slots and running slots still have the same
    // indices at this point.
    engine.captureMasterFxState (song);
    owner.edit ("remove effect", [&] (MusicProject& edited)
    {
        edited.masterFxChain.erase (edited.masterFxChain.begin() + slot);
        engine.rebuildMasterFxChain (edited);
    });
}

// Switches the effect in the song and in the running master chain at the same index. The slot rows
// show only the selected track's chain, so they need no rebuild.
void InspectorComponent::toggleMasterFxBypass (int slot)
{
    auto& chain = owner.getProject().masterFxChain;
    if (! juce::isPositiveAndBelow (slot, (int) chain.size()))
        return;

    owner.edit ("effect on/off", [&] (MusicProject&)
    {
        const bool bypass = ! chain[(size_t) slot].bypass;
        chain[(size_t) slot].bypass = bypass;
        owner.getAudioEngine().getMasterFxProcessor().setFxBypass (slot, bypass);
    });
}

void InspectorComponent::openMasterFxEditor (int slot)
{
    openInsertEditor ({}, slot, true);
}

//==============================================================================
// Slot rows.

void InspectorComponent::rebuildFxUI()
{
    // The rows are made anew instead of updated, because each button has its slot index built in.
    // The buttons leave the component before the rows that own them are destroyed.
    for (auto& row : fxSlotRows)
        for (auto* button : { &row->bypass, &row->name, &row->remove })
            removeChildComponent (button);
    fxSlotRows.clear();

    if (hasSelectedTrack())
    {
        const auto& chain = owner.getProject().tracks[(size_t) owner.getSelectedTrackIndex()].fxChain;
        juce::Component::SafePointer<InspectorComponent> safe (this);
        // A click rebuilds the rows: the action runs on a later turn, once the clicked button has
        // finished with its own click.
        const auto later = [safe] (void (InspectorComponent::*action) (int), int index)
        {
            // The index is fixed when the row is built. The actions check it against the chain
            // again, which covers a second click queued before the rows were rebuilt.
            return [safe, action, index]
            {
                juce::MessageManager::callAsync ([safe, action, index]
                {
                    if (safe != nullptr)
                        (safe.getComponent()->*action) (index);
                });
            };
        };

        for (size_t i = 0; i < chain.size(); ++i)
        {
            const auto& slot = chain[i];
            auto row = std::make_unique<FxSlotUI>();
            const auto bypassed = slot.bypass;
            const auto missing = InsertSlotStatus::isMissing (owner, owner.getSelectedTrackIndex(), (int) i);
            const auto name = slot.pluginName.isNotEmpty() ? slot.pluginName : slot.pluginId;

            // A slot without its plug-in keeps its switch (the song keeps it) but never reads as on.
            row->bypass.setButtonText (bypassed ? L10n::text ("Off", "オフ") : missing ? juce::String ("-") : L10n::text ("On", "オン"));
            row->bypass.setColour (juce::TextButton::buttonColourId, bypassed || missing ? Theme::zinc800 : Theme::cyan600);
            row->bypass.setTooltip (bypassed ? L10n::text ("Click to turn on", "クリックしてオン")
                                             : L10n::text ("Click to turn off", "クリックしてオフ"));
            row->name.setButtonText (missing ? InsertSlotStatus::missingText() + ": " + name : name);
            row->name.setColour (juce::TextButton::buttonColourId, Theme::bgDarker);
            row->remove.setColour (juce::TextButton::buttonColourId, Theme::zinc800);

            const auto nameColour = missing ? Theme::rose500 : bypassed ? Theme::textSecondary : Theme::textPrimary;
            // Both text colours are set alike, so a button's toggle state cannot alter the colour
            // chosen here. A missing plug-in takes precedence over a bypassed one for the name.
            for (auto [button, text] : { std::pair { &row->bypass, Theme::textSecondary }, std::pair { &row->name, nameColour },
                                         std::pair { &row->remove, Theme::textSecondary } })
            {
                button->setColour (juce::TextButton::textColourOffId, text);
                button->setColour (juce::TextButton::textColourOnId, text);
            }

            row->bypass.onClick = later (&InspectorComponent::toggleFxBypass, (int) i);
            row->name.onClick = later (&InspectorComponent::openFxEditor, (int) i);
            row->remove.onClick = later (&InspectorComponent::removeFxSlot, (int) i);
            for (auto* button : { &row->bypass, &row->name, &row->remove })
                addAndMakeVisible (button);
            // The parent component keeps plain pointers to the buttons. Holding each row through a
            // unique_ptr keeps their addresses fixed while the vector grows.
            fxSlotRows.push_back (std::move (row));
        }
    }
    // New buttons have no bounds yet, so a layout pass must follow. It runs with no track selected
    // too, when the row list is empty.
    resized();
}

// Places the rows from the top, 30 pixels each with a gap of 6. In an area 100 high, two rows
// leave 28, so a third is hidden; it would need 102.
void InspectorComponent::layoutFxSlotRows (juce::Rectangle<int> area)
{
    for (auto& row : fxSlotRows)
    {
        // The width limit keeps the name readable: the switch, the remove button and the gaps take
        // 98 pixels, which leaves at least 42 of 140.
        const bool fits = area.getHeight() >= 30 && area.getWidth() >= 140;
        for (auto* button : { &row->bypass, &row->name, &row->remove })
            button->setVisible (fits && ! railMode);
        // The loop goes on instead of stopping, so that the remaining rows get hidden as well. The
        // area no longer shrinks, so none of them can fit again.
        if (! fits)
            continue;

        auto r = area.removeFromTop (30);
        area.removeFromTop (juce::jmin (6, area.getHeight()));
        row->bypass.setBounds (r.removeFromLeft (56));
        r.removeFromLeft (6);
        row->remove.setBounds (r.removeFromRight (30));
        r.removeFromRight (6);
        row->name.setBounds (r);
    }
}
