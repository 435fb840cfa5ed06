/*
 * Lists the known plug-ins, most used first, and puts the chosen instrument, or the built-in
 * synth, on the track selected in the main window. Data flows from the host's known list into the
 * sorted array plugins, and from there into filteredRows, which holds positions in that array and
 * is what the list box shows. Sorting or replacing plugins makes those positions stale, so
 * rebuildFilteredRows has to follow. Each plug-in assignment raises a usage count that is written
 * to an XML file and used at the next refresh. Project changes go through the owner's edit call.
 */
#include "settings/PluginListComponent.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/AtomicFile.h"
#include "app/foundation/L10n.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/Theme.h"
#include "main/InstrumentSelection.h"
#include "main/MainComponent.h"
#include "model/InstrumentAssignment.h"
#include "settings/SettingsUi.h"

#include <algorithm>

namespace
{
    constexpr const char* kUsageFileName = "plugin-usage.xml";
    constexpr const char* kUsageRootTag = "PluginUsage";
    constexpr const char* kUsageEntryTag = "Plugin";
    // Item ids start at 1 because a juce::ComboBox uses 0 for "nothing selected".
    constexpr int kAllKinds = 1, kInstrumentsOnly = 2, kEffectsOnly = 3;
    constexpr int kPluginRowHeight = 52;

    /** Plug-ins installed for 32-bit Windows hosts never load here. */
    bool isThirtyTwoBitWindowsPlugin (const juce::PluginDescription& d)
    {
        // Looks for the folder name anywhere in the path, in any letter case; an identifier
        // without it passes.
        return d.fileOrIdentifier.containsIgnoreCase ("Program Files (x86)");
    }

    juce::String sortKey (const juce::PluginDescription& d)
    {
        // The maker comes first, so equally used plug-ins group by maker: "Acme" and "Pad" give
        // "acme pad". With no maker the key starts with a space and sorts ahead of letters.
        return (d.manufacturerName + " " + d.name).toLowerCase();
    }

    void styleButton (juce::TextButton& button, juce::Colour background, juce::Colour text)
    {
        button.setColour (juce::TextButton::buttonColourId, background);
        button.setColour (juce::TextButton::textColourOffId, text);
        button.setColour (juce::TextButton::textColourOnId, text);
    }

    juce::Rectangle<int> takePluginListRow (juce::Rectangle<int>& row, int width)
    {
        // Shrinks the caller's row as it cuts, so successive calls move to the right, and a call
        // whose result is dropped leaves a gap. Asking for 170 from a row 100 wide yields 100 and
        // leaves nothing for the next call.
        return row.removeFromLeft (juce::jmin (width, row.getWidth()));
    }
}

//==============================================================================
juce::File PluginListComponent::usageFile()
{
    return AppBrand::appDataRoot().getChildFile (kUsageFileName);
}

void PluginListComponent::loadUsageCounts (const juce::File& file, UsageCounts& counts)
{
    // 16 << 20 is 16,777,216 bytes; the shift is done in int, where it still fits.
    constexpr juce::int64 kMaxUsageFileBytes = 16 << 20;
    if (! file.existsAsFile())
        return;
    const auto xml = juce::parseXML (RegularFile::readText (file, kMaxUsageFileBytes));
    // Text that does not parse gives a null pointer, and either failure leaves counts as the
    // caller passed it.
    if (xml == nullptr || xml->getTagName() != kUsageRootTag)
        return;

    for (auto* entry : xml->getChildWithTagNameIterator (kUsageEntryTag))
    {
        const auto id = entry->getStringAttribute ("id");
        const auto count = entry->getIntAttribute ("count", 0);
        // Entries are added to what the map already holds, and if an id occurs twice the later
        // entry wins. A missing count reads as 0 and is dropped here.
        if (id.isNotEmpty() && count > 0)
            counts.set (id, count);
    }
}

bool PluginListComponent::saveUsageCounts (const juce::File& file, const UsageCounts& counts)
{
    juce::XmlElement root (kUsageRootTag);
    for (UsageCounts::Iterator it (counts); it.next();)
    {
        auto* entry = root.createNewChildElement (kUsageEntryTag);
        entry->setAttribute ("id", it.getKey());
        entry->setAttribute ("count", it.getValue());
    }
    // The folder may not exist on the first save. If it cannot be created, && skips the write and
    // the result is false.
    return file.getParentDirectory().createDirectory() && AtomicFile::writeText (file, root.toString());
}

// Orders by kind, then use, then name: an instrument used 3 times comes before one never used, and
// an effect used 9 times still follows both.
void PluginListComponent::sortPlugins (juce::Array<juce::PluginDescription>& list, const UsageCounts& counts)
{
    // Counts and names are worked out once per plug-in, not once per comparison.
    struct Entry
    {
        bool instrument;
        int count;
        juce::String key;
        // Position in the unsorted list, which therefore must stay untouched until every
        // description has been copied out.
        int index;
    };
    std::vector<Entry> entries;
    entries.reserve ((size_t) list.size());
    for (int i = 0; i < list.size(); ++i)
    {
        const auto& d = list.getReference (i);
        // An id that is not in the map reads as 0, so plug-ins that were never assigned need no
        // entry.
        entries.push_back ({ d.isInstrument, counts[d.createIdentifierString()], sortKey (d), i });
    }

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
    {
        if (a.instrument != b.instrument)
            return a.instrument;
        if (a.count != b.count)
            return a.count > b.count;
        // Entries that also share this key may land in either order, since std::sort is not
        // stable.
        return a.key < b.key;
    });

    juce::Array<juce::PluginDescription> sorted;
    sorted.ensureStorageAllocated (list.size());
    for (const auto& entry : entries)
        sorted.add (list.getReference (entry.index));
    list.swapWith (sorted);
}

//==============================================================================
PluginListComponent::PluginListComponent (MainComponent& mainComponent)
    : owner (mainComponent)
{
    // The counts must be in place before refreshPlugins at the end of the constructor, which sorts
    // by them.
    loadUsageCounts (usageFile(), usageCounts);

    titleLabel.setText (L10n::text ("Plugins", "プラグイン"), juce::dontSendNotification);
    SettingsUi::stylePageTitle (titleLabel);
    countLabel.setText (L10n::text ("0 items", "0 件"), juce::dontSendNotification);
    SettingsUi::styleStatusLabel (countLabel);
    selectedTrackLabel.setText (L10n::text ("Selected: None", "選択中: なし"), juce::dontSendNotification);
    SettingsUi::styleStatusLabel (selectedTrackLabel);

    searchEditor.setTextToShowWhenEmpty (L10n::text ("Search by plugin name, maker, or type...",
                                                     "プラグイン名、メーカー、種類で検索..."),
                                         Theme::textTertiary);
    SettingsUi::styleTextEditor (searchEditor, {});
    searchEditor.addListener (this);

    kindFilter.addItem (L10n::text ("All", "すべて"), kAllKinds);
    kindFilter.addItem (L10n::text ("Instruments", "インストゥルメント"), kInstrumentsOnly);
    kindFilter.addItem (L10n::text ("Effects", "エフェクト"), kEffectsOnly);
    kindFilter.setColour (juce::ComboBox::backgroundColourId, Theme::field);
    kindFilter.setColour (juce::ComboBox::textColourId, Theme::textBright);
    kindFilter.setColour (juce::ComboBox::outlineColourId, Theme::outlineSoft);
    // Chosen silently; the first filter pass comes from refreshPlugins, once the list has been
    // filled.
    kindFilter.setSelectedId (kAllKinds, juce::dontSendNotification);
    kindFilter.onChange = [this] { rebuildFilteredRows(); };

    listBox.setModel (this);
    listBox.setRowHeight (kPluginRowHeight);
    listBox.setColour (juce::ListBox::backgroundColourId, Theme::bgEditor);
    listBox.setColour (juce::ListBox::outlineColourId, Theme::outlineSoft);
    listBox.setOutlineThickness (1);

    refreshButton.setButtonText (L10n::text ("Refresh", "更新"));
    styleButton (refreshButton, Theme::buttonSecondaryBg, Theme::buttonSecondaryText);
    refreshButton.onClick = [this] { refreshPlugins(); };
    assignButton.setButtonText (L10n::text ("Assign to Selected Track", "選択トラックに割り当て"));
    styleButton (assignButton, Theme::buttonPrimaryBg, Theme::buttonPrimaryText);
    assignButton.onClick = [this] { assignSelectedPluginToTrack(); };
    builtInButton.setButtonText (L10n::text ("Use Built-in Synth", "内蔵シンセを使う"));
    styleButton (builtInButton, Theme::buttonSecondaryBg, Theme::buttonSecondaryText);
    builtInButton.onClick = [this] { assignBuiltInSynth(); };

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &countLabel, &selectedTrackLabel, &searchEditor,
                                                                 &kindFilter, &listBox, &refreshButton, &builtInButton, &assignButton })
        addAndMakeVisible (child);

    refreshPlugins();
}

PluginListComponent::~PluginListComponent()
{
    // Both children hold a pointer to this object and are destroyed only after this body has run,
    // so they are detached first.
    searchEditor.removeListener (this);
    listBox.setModel (nullptr);
}

//==============================================================================
void PluginListComponent::refreshPlugins()
{
    // A copy taken under the list's own lock: a scan may add to the list meanwhile.
    plugins = owner.getPluginHost().knownPluginList.getTypes();
    // Sorting has to come before rebuildFilteredRows, which records positions in the sorted array.
    // No scan starts here; the list is only read again.
    sortPlugins (plugins, usageCounts);
    refreshSelectedTrackLabel();
    rebuildFilteredRows();
}

// Runs after a refresh, a change of kind and each edit of the search text. It starts from the
// whole array every time, so loosening a filter brings rows back.
void PluginListComponent::rebuildFilteredRows()
{
    filteredRows.clear();
    refreshSelectedTrackLabel();

    const auto query = searchEditor.getText().trim().toLowerCase();
    const auto kind = kindFilter.getSelectedId();
    for (int i = 0; i < plugins.size(); ++i)
    {
        const auto& d = plugins.getReference (i);
        if (isThirtyTwoBitWindowsPlugin (d))
            continue;
        if ((kind == kInstrumentsOnly && ! d.isInstrument) || (kind == kEffectsOnly && d.isInstrument))
            continue;
        // The query is matched as one piece of text, not word by word. For "Pad" by "Acme" in
        // category "Synth" the searched text is "pad acme synth": "acme s" is found, "acme pad" is
        // not.
        if (query.isNotEmpty() && ! (d.name + " " + d.manufacturerName + " " + d.category).toLowerCase().contains (query))
            continue;
        filteredRows.push_back (i);
    }

    listBox.updateContent();
    listBox.repaint();
    // The total is taken before any filter, the folder check included: five plug-ins with one
    // under "Program Files (x86)" show "4 / 5 items".
    countLabel.setText (juce::String ((int) filteredRows.size()) + " / " + juce::String (plugins.size())
                            + L10n::text (" items", " 件"),
                        juce::dontSendNotification);
    // Comes last because the selected row may have gone with the filtering.
    updateButtonStates();
}

void PluginListComponent::refreshSelectedTrackLabel()
{
    const auto& tracks = owner.getProject().tracks;
    const auto index = owner.getSelectedTrackIndex();
    // The index can be negative or, after tracks were removed, past the end; both count as no
    // selection.
    if (index >= 0 && index < (int) tracks.size())
    {
        const auto& track = tracks[(size_t) index];
        selectedTrackLabel.setText (L10n::text ("Selected: ", "選択中: ") + track.name + " ["
                                        + (track.role.isNotEmpty() ? track.role : juce::String ("other")) + "]",
                                    juce::dontSendNotification);
    }
    else
    {
        selectedTrackLabel.setText (L10n::text ("Selected: None", "選択中: なし"), juce::dontSendNotification);
    }
}

// Checks both ends of the range, so the assign methods must pass it before they index the
// project's tracks.
bool PluginListComponent::hasSelectedTrack() const
{
    const auto index = owner.getSelectedTrackIndex();
    return index >= 0 && index < (int) owner.getProject().tracks.size();
}

// Translates the list box row through filteredRows into plugins. The pointer refers into that
// array and is valid only until the array is replaced or reordered; null means no usable row.
const juce::PluginDescription* PluginListComponent::selectedDescription() const
{
    const auto row = listBox.getSelectedRow();
    if (row < 0 || row >= (int) filteredRows.size())
        return nullptr;
    return &plugins.getReference (filteredRows[(size_t) row]);
}

void PluginListComponent::updateButtonStates()
{
    // Effects leave the button enabled; assignSelectedPluginToTrack turns them down with a message
    // that says where they belong.
    assignButton.setEnabled (selectedDescription() != nullptr && owner.getSelectedTrackIndex() >= 0);
    builtInButton.setEnabled (owner.getSelectedTrackIndex() >= 0);
}

// Works on the current selection, for the button and the double-click alike. All checks come
// before the first change, so a refused assignment alters neither the counts nor the project.
void PluginListComponent::assignSelectedPluginToTrack()
{
    const auto* selected = selectedDescription();
    if (selected == nullptr)
        return;

    if (! hasSelectedTrack())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, L10n::text ("No Track Selected", "トラック未選択"),
                                                L10n::text ("Select a track on the main screen first.",
                                                            "先にメイン画面でトラックを選択してください。"));
        return;
    }

    // A copy, because the pointer would dangle if plugins were replaced during the calls below.
    const auto d = *selected;
    if (! d.isInstrument)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, L10n::text ("Effect Plugin", "エフェクトプラグイン"),
                                                L10n::text ("Choose an instrument plugin for the track here. Effects can be added from the Effects screen.",
                                                            "ここではトラック用のインストゥルメントプラグインを選択してください。エフェクトはエフェクト画面から追加できます。"));
        return;
    }

    const auto id = d.createIdentifierString();
    // An unknown id reads as 0, so the first assignment stores 1. The rows keep their order until
    // the next refreshPlugins, so the list does not jump under the mouse.
    usageCounts.set (id, usageCounts[id] + 1);
    saveUsageCounts (usageFile(), usageCounts);

    const auto trackIndex = owner.getSelectedTrackIndex();
    // The lambda holds d by reference and so must not outlive this call; the track index is copied
    // into it.
    owner.edit ("edit", [&d, trackIndex] (MusicProject& song)
    {
        auto& track = song.tracks[(size_t) trackIndex];
        InstrumentAssignment::assign (track, InstrumentSelection::withPlugin (track.instrument, d), InstrumentAssignment::Role::keep);
    });
    owner.setPluginHostingEnabled (true);

    const auto trackName = owner.getProject().tracks[(size_t) trackIndex].name;
    // The count label doubles as a status line here; the next rebuildFilteredRows puts the item
    // count back.
    countLabel.setText (L10n::text ("Assigned: ", "割り当て: ") + d.name + " -> " + trackName, juce::dontSendNotification);
    refreshSelectedTrackLabel();
}

// Changes the existing instrument in place instead of building a new one, and leaves the usage
// counts and the plug-in hosting switch alone.
void PluginListComponent::assignBuiltInSynth()
{
    if (! hasSelectedTrack())
        return;

    const auto trackIndex = owner.getSelectedTrackIndex();
    owner.edit ("edit", [trackIndex] (MusicProject& song)
    {
        auto& instrument = song.tracks[(size_t) trackIndex].instrument;
        instrument.kind = MusicInstrument::kBuiltInKind;
        // An empty description takes the place of the plug-in; the program name and index are then
        // reset so that neither still points to one of its programs.
        instrument.changePlugin ({});
        instrument.preset = "Built-in Synth";
        instrument.pluginProgramName.clear();
        instrument.pluginProgramIndex = -1;
        instrument.midiChannel = 1;
    });
    countLabel.setText (L10n::text ("Assigned: Built-in Synth -> ", "割り当て: 内蔵シンセ -> ") + owner.getProject().tracks[(size_t) trackIndex].name,
                        juce::dontSendNotification);
    refreshSelectedTrackLabel();
}

//==============================================================================
int PluginListComponent::getNumRows()
{
    return (int) filteredRows.size();
}

void PluginListComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int, bool rowIsSelected)
{
    // JUCE may ask for rows beyond the last one to fill the empty part of the list; those stay
    // blank.
    if (row < 0 || row >= (int) filteredRows.size())
        return;
    const auto& d = plugins.getReference (filteredRows[(size_t) row]);

    if (rowIsSelected)
        g.fillAll (SettingsUi::selectedRow.withAlpha (0.24f));

    const auto badge = d.isInstrument ? SettingsUi::instBadge : SettingsUi::fxBadge;
    const auto badgeWidth = d.isInstrument ? 66 : 50;
    g.setColour (badge.withAlpha (0.25f));
    g.fillRoundedRectangle (8.0f, 6.0f, (float) badgeWidth, 18.0f, 4.0f);
    // The badge colours are too dark to read as text on the row: its text is drawn light.
    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (13.0f, 1));
    g.drawText (d.isInstrument ? "INST" : "FX", 8, 8, badgeWidth, 20, juce::Justification::centred);

    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (15.0f, 1));
    // Text starts at 84, clear of the wider badge, which ends at 8 + 66 = 74. A width of width -
    // 92 leaves 8 free on the right.
    g.drawText (d.name, 84, 8, width - 92, 20, juce::Justification::centredLeft, true);

    auto detail = d.manufacturerName;
    if (detail.isNotEmpty())
        detail += " | ";
    // Gives "Acme | Synth", for example; without a maker the separator goes too, and without a
    // category the kind stands in.
    detail += d.category.isNotEmpty() ? d.category
                                      : (d.isInstrument ? L10n::text ("Instrument", "インストゥルメント") : L10n::text ("Effect", "エフェクト"));
    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (14.0f, 0));
    g.drawText (detail, 84, 28, width - 92, 18, juce::Justification::centredLeft, true);
}

void PluginListComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // The assignment reads the list box's selection, so the clicked row has to be made the only
    // selected one first.
    listBox.selectRow (row, false, true);
    assignSelectedPluginToTrack();
}

void PluginListComponent::selectedRowsChanged (int)
{
    updateButtonStates();
}

void PluginListComponent::textEditorTextChanged (juce::TextEditor&)
{
    rebuildFilteredRows();
}

//==============================================================================
void PluginListComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarker);
    g.setColour (Theme::outlineSoft);
    // The half-pixel inset puts the one-pixel line on pixel centres: at a width of 100 it runs
    // from 0.5 to 99.5. jmax keeps the size from going negative while the component is still
    // empty.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, getWidth() - 1), (float) juce::jmax (0, getHeight() - 1), 6.0f, 1.0f);
}

// Fixed heights and margins take 184 in all (36 + 30 + 10 + 48 + 10 + 50), and the list gets the
// rest: 416 at a height of 600.
void PluginListComponent::resized()
{
    auto area = getLocalBounds().reduced (18);
    auto row = area.removeFromTop (30);
    titleLabel.setBounds (takePluginListRow (row, 220));
    countLabel.setBounds (takePluginListRow (row, 180));
    selectedTrackLabel.setBounds (row);

    area.removeFromTop (10);
    row = area.removeFromTop (48);
    kindFilter.setBounds (takePluginListRow (row, 170));
    takePluginListRow (row, 10);
    searchEditor.setBounds (row);

    area.removeFromTop (10);
    // The button row is cut off before the list takes the remainder; in a low window it gets what
    // is left, and the list shrinks to nothing first.
    auto bottom = area.removeFromBottom (juce::jmin (50, area.getHeight()));
    listBox.setBounds (area);
    refreshButton.setBounds (takePluginListRow (bottom, 100));
    takePluginListRow (bottom, 10);
    builtInButton.setBounds (takePluginListRow (bottom, 170));
    takePluginListRow (bottom, 10);
    // The row needs 100 + 10 + 170 + 10 + 260 = 550; when it is narrower, this last button gives
    // way first.
    assignButton.setBounds (takePluginListRow (bottom, 260));
}
