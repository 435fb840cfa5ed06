// InspectorComponent: the ways into the built-in effect editors and the insert-effect plug-ins.

#include "mixing/InspectorComponent.h"

#include "app/foundation/L10n.h"
#include "audio/PluginHost.h"
#include "main/MainComponent.h"

// Opens the editor windows of the built-in effects and runs the menus that offer insert plug-ins.
// An editor request ends in openInSlot, which swaps the window held in that kind's slot for one
// built on a track index, where -1 means the master. An insert request takes the list of effect
// plug-ins, numbers the menu items from it and hands that same list back with the chosen number.
// Menus and message boxes answer later, on a turn when the inspector may be gone, so their
// callbacks reach it through a SafePointer.
template <typename Window>
void InspectorComponent::openInSlot (std::unique_ptr<Window>& slot, int trackIndex, const juce::String& title)
{
    // A window is never reused: the next open gives a fresh one at its default size.
    slot.reset();
    slot = std::make_unique<Window> (owner, trackIndex);
    // An empty title, as the track editors pass, leaves the window the name its own constructor
    // gave it.
    if (title.isNotEmpty())
        slot->setName (title);
    slot->setVisible (true);
    slot->toFront (true);
}

void InspectorComponent::showEQEditorForSelectedTrack()
{
    // With no track selected nothing is opened, and an editor already open stays as it is.
    if (hasSelectedTrack())
        openInSlot (eqWindow, owner.getSelectedTrackIndex(), {});
}

void InspectorComponent::showCompEditorForSelectedTrack()
{
    if (hasSelectedTrack())
        openInSlot (compWindow, owner.getSelectedTrackIndex(), {});
}

void InspectorComponent::showReverbEditorForSelectedTrack()
{
    if (hasSelectedTrack())
        openInSlot (reverbWindow, owner.getSelectedTrackIndex(), {});
}

void InspectorComponent::showDelayEditorForSelectedTrack()
{
    if (hasSelectedTrack())
        openInSlot (delayWindow, owner.getSelectedTrackIndex(), {});
}

void InspectorComponent::showMasterEQEditor()
{
    // Needs no selected track, as -1 takes the place of a track index. A track's EQ window that is
    // open gives way to this one.
    openInSlot (eqWindow, -1, L10n::text ("Master EQ", "マスターEQ"));
}

void InspectorComponent::showMasterCompEditor()
{
    openInSlot (compWindow, -1, L10n::text ("Master Comp", "マスターコンプ"));
}

juce::PopupMenu InspectorComponent::buildAddEffectMenu (const juce::StringArray& pluginNames, const juce::String& header)
{
    juce::PopupMenu menu;
    menu.addSectionHeader (header);
    // Item ids start at 1 because a JUCE menu reports 0 when it is dismissed. With three names the
    // plug-ins get 1 to 3 and the manager item below gets 4.
    for (int k = 0; k < pluginNames.size(); ++k)
        menu.addItem (k + 1, pluginNames[k]);
    menu.addSeparator();
    menu.addItem (pluginNames.size() + 1, L10n::text ("Scan / Plugin Manager…", "スキャン / プラグインマネージャ…"));
    return menu;
}

void InspectorComponent::showNoEffectPluginsBox()
{
    juce::Component::SafePointer<InspectorComponent> safe (this);
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::InfoIcon)
                             .withTitle (L10n::text ("No Effect Plugins", "エフェクトが見つかりません"))
                             .withMessage (L10n::text ("Effect plugins need to be scanned first. Open the Plugin Manager to scan (you can also add custom plugin folders there).",
                                                       "エフェクトは先にスキャンが必要です。プラグインマネージャを開いてスキャンしてください（カスタムのプラグインフォルダもそこで追加できます）。"))
                             .withButton (L10n::text ("Open Plugin Manager", "プラグインマネージャを開く"))
                             .withButton (L10n::text ("Cancel", "キャンセル"));
    juce::AlertWindow::showAsync (options, [safe] (int result)
    {
        // Any result but 1, or an inspector deleted while the box was open, leaves the manager
        // closed.
        if (result == 1 && safe != nullptr)
            safe->owner.getPluginHost().showPluginManagerDialog (safe.getComponent());
    });
}

void InspectorComponent::addFxPlugin()
{
    if (! hasSelectedTrack())
        return;

    // The track's id, not its index: a track removed while the menu is open must not shift the
    // insert onto its neighbour.
    const auto trackId = owner.getProject().tracks[(size_t) owner.getSelectedTrackIndex()].id;
    // The inspector's own button carries its menu; a press elsewhere (the effects page's "+") opens
    // it where the pointer is.
    auto options = juce::PopupMenu::Options();
    if (addEffectButton.isShowing() && addEffectButton.isMouseOver (true))
        options = options.withTargetComponent (&addEffectButton);
    // The inspector arrives as a parameter, so this lambda needs no pointer to it that could
    // dangle.
    showAddEffectMenu ("Insert Effect Plugin", options,
                       [trackId] (InspectorComponent& inspector, int chosen, const juce::Array<juce::PluginDescription>& plugins, int managerItemId)
    {
        inspector.handleAddEffectChoice (chosen, plugins, trackId, managerItemId);
    });
}

void InspectorComponent::showAddEffectMenu (const juce::String& header, juce::PopupMenu::Options options, AddEffectAnswer onAnswer)
{
    // Held as a copy and captured by the menu callback, so a chosen id still fits the list the
    // menu was built from: id 2 is plugins[1].
    const auto plugins = owner.getPluginHost().getEffectPlugins();
    if (plugins.isEmpty())
    {
        showNoEffectPluginsBox();
        return;
    }

    juce::StringArray names;
    for (const auto& plugin : plugins)
        names.add (plugin.name);
    // Must stay equal to the id buildAddEffectMenu gives its last item, since the answer
    // recognises the manager entry by this number.
    const int managerItemId = plugins.size() + 1;
    // Without a target the menu opens where the mouse was last pressed.
    if (options.getTargetComponent() == nullptr && options.getTargetScreenArea().isEmpty())
        options = options.withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (
            juce::Desktop::getInstance().getMainMouseSource().getLastMouseDownPosition().roundToInt()));
    juce::Component::SafePointer<InspectorComponent> safe (this);
    // A dismissed menu calls onAnswer too, with 0, so each answer has to cope with that value.
    buildAddEffectMenu (names, header).showMenuAsync (options, [safe, plugins, managerItemId, onAnswer = std::move (onAnswer)] (int chosen)
    {
        if (safe != nullptr)
            onAnswer (*safe, chosen, plugins, managerItemId);
    });
}
