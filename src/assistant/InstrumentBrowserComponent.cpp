// InstrumentBrowserComponent: its controls, the catalogue, the laid-out rows and applying a row.
// The list's mouse handling and painting are in InstrumentBrowserList.cpp.
#include "assistant/InstrumentBrowserComponent.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/Theme.h"
#include "audio/PluginHost.h"
#include "main/InstrumentSelection.h"
#include "main/MainComponent.h"

#include <BinaryData.h>

#include <algorithm>
#include <iterator>
#include <map>

namespace
{
    // Both names are compiled in and refreshEntries picks one through L10n::text; the picture is
    // found by its resource name in embeddedPicture.
    struct GmFamily
    {
        const char* english;
        const char* japanese;   // UTF-8
        const char* icon;       // embedded picture
    };

    // The General MIDI families in program order: family f holds programs 8f to 8f + 7.
    constexpr GmFamily kGmFamilies[] = {
        { "Piano", "ピアノ", "instr_piano_png" },
        { "Chromatic Percussion", "クロマチック打楽器", "instr_chromatic_png" },
        { "Organ", "オルガン", "instr_organ_png" },
        { "Guitar", "ギター", "instr_guitar_png" },
        { "Bass", "ベース", "instr_bass_png" },
        { "Strings", "ストリングス", "instr_strings_png" },
        { "Ensemble", "アンサンブル", "instr_ensemble_png" },
        { "Brass", "ブラス", "instr_brass_png" },
        { "Reed", "リード", "instr_reed_png" },
        { "Pipe", "パイプ", "instr_pipe_png" },
        { "Synth Lead", "シンセリード", "instr_synthlead_png" },
        { "Synth Pad", "シンセパッド", "instr_synthpad_png" },
        { "Synth Effects", "シンセ効果音", "instr_synthfx_png" },
        { "Ethnic", "民族楽器", "instr_ethnic_png" },
        { "Percussive", "打楽器", "instr_percussive_png" },
        { "Sound Effects", "効果音", "instr_soundfx_png" },
    };

    // Row heights in pixels. rebuildVisibleRows adds them up to place the rows, and the painting
    // and hit testing work from the y and height it stores.
    constexpr int kHeaderHeight = 30, kBannerHeight = 88, kItemHeight = 26, kThumbItemHeight = 52, kListEndGap = 8;

    /** An embedded picture by resource name; null when there is none. */
    juce::Image embeddedPicture (const char* resourceName)
    {
        int size = 0;
        // getNamedResource fills in size. The image cache can hand back the already decoded
        // picture when refreshEntries asks for it again. A null result makes rebuildVisibleRows
        // leave out the banner row.
        if (const auto* data = BinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
            return juce::ImageCache::getFromMemory (data, size);
        return {};
    }

    // The "GM" tag has effects beyond display: ensureThumbLoaded looks for no picture and
    // paintItem reserves no badge space for such an item.
    InstrumentBrowserComponent::Item builtInItem (const juce::String& name, const MusicInstrument& instrument)
    {
        InstrumentBrowserComponent::Item item;
        item.name = name;
        item.tag = "GM";
        item.instrument = instrument;
        return item;
    }

    InstrumentBrowserComponent::Item pluginItem (const juce::PluginDescription& description)
    {
        InstrumentBrowserComponent::Item item;
        item.name = description.name;
        // Each format whose name does not contain VST3 is tagged VST2, and the kind on the next
        // line follows from this tag.
        item.tag = description.pluginFormatName.containsIgnoreCase ("VST3") ? "VST3" : "VST2";
        item.instrument.kind = item.tag == "VST3" ? "vst3" : "vst";
        // The preset doubles as the key of the thumbnail: ensureThumbLoaded passes it to
        // thumbnailFileFor.
        item.instrument.preset = description.name;
        const auto identifier = description.createIdentifierString();
        // The file or identifier stands in when no identifier string can be made, so pluginId is
        // filled from whichever of the two is there.
        item.instrument.pluginId = identifier.isNotEmpty() ? identifier : description.fileOrIdentifier;
        item.instrument.midiChannel = 1;
        return item;
    }

    /** The group a plug-in is listed under: its maker, or "VST" when the scan named none. */
    juce::String makerOf (const juce::PluginDescription& description)
    {
        // Trimming comes first, so a maker name made of blanks also ends up in the "VST" group.
        const auto maker = description.manufacturerName.trim();
        return maker.isEmpty() || maker == "(quick scan)" ? juce::String ("VST") : maker;
    }
}

InstrumentBrowserComponent::InstrumentBrowserComponent (MainComponent& owner) : mainComponent (owner)
{
    searchBox.setTextToShowWhenEmpty (L10n::text ("Search instruments...", "インストゥルメントを検索..."), Theme::textFaint);
    searchBox.setFont (Theme::fontOptions (14.0f, 0));
    searchBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff141416));
    searchBox.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
    searchBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::white.withAlpha (0.08f));
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accentLight.withAlpha (0.4f));
    // Each edit lays the rows out again. The expanded flags are left alone, so clearing the text
    // brings back the earlier view.
    searchBox.onTextChange = [this] { rebuildVisibleRows(); };
    searchBox.setComponentID ("instrumentSearchBox");
    addAndMakeVisible (searchBox);

    // False keeps ownership here: content is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (8);
    viewport.setComponentID ("instrumentViewport");
    addAndMakeVisible (viewport);
}

InstrumentBrowserComponent::~InstrumentBrowserComponent()
{
    // content is declared after viewport and so is destroyed first; detaching it here means the
    // viewport no longer refers to it by then.
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void InstrumentBrowserComponent::refreshEntries()
{
    // The categories are built from nothing below, so their expanded flags are saved by displayed
    // name first.
    std::map<juce::String, bool> wasExpanded;
    for (const auto& category : categories)
        wasExpanded[category.name] = category.expanded;
    // Has to be read before the clear, after which the list would look empty on each refresh.
    const bool firstRefresh = categories.empty();
    categories.clear();

    auto& host = mainComponent.getPluginHost();
    // The stored plug-in list is loaded only while the host knows no types; otherwise the list in
    // memory is used as it is.
    if (host.knownPluginList.getNumTypes() == 0)
        host.loadPluginList();
    const bool vst2Available = host.isVST2HostAvailable();
    auto plugins = host.getInstrumentPlugins();
    // Sorting before the grouping keeps each maker's items in name order. Names equal apart from
    // case stay in the order the host gave.
    std::stable_sort (plugins.begin(), plugins.end(), [] (const juce::PluginDescription& a, const juce::PluginDescription& b)
    {
        return a.name.compareIgnoreCase (b.name) < 0;
    });

    // Makers whose names differ only in case share a group, headed by the last one's spelling.
    std::map<juce::String, Category> makers;
    for (const auto& description : plugins)
    {
        // VST2 plug-ins are left out of the catalogue while the host reports no VST2 support.
        if (InstrumentSelection::isVst2Format (description.pluginFormatName) && ! vst2Available)
            continue;
        const auto maker = makerOf (description);
        auto& group = makers[maker.toLowerCase()];
        group.name = maker;
        group.items.push_back (pluginItem (description));
    }
    // The map is ordered by lower-case maker name, so the makers come out alphabetically, ahead of
    // the drums and the General MIDI families.
    for (auto& maker : makers)
        categories.push_back (std::move (maker.second));

    Category drums;
    drums.name = L10n::text ("Drums", "ドラム");
    drums.icon = embeddedPicture ("instr_drums_png");
    drums.items.push_back (builtInItem (InstrumentSelection::kDrumPreset, InstrumentSelection::makeBuiltInDrumChoice()));
    categories.push_back (std::move (drums));

    for (int family = 0; family < (int) std::size (kGmFamilies); ++family)
    {
        Category category;
        category.name = L10n::text (kGmFamilies[family].english, kGmFamilies[family].japanese);
        category.icon = embeddedPicture (kGmFamilies[family].icon);
        // Family 3, the guitars, covers programs 24 to 31. Program numbers count from 0 here.
        for (int program = family * 8; program < family * 8 + 8; ++program)
            category.items.push_back (builtInItem (InstrumentSelection::gmProgramName (program),
                                                   InstrumentSelection::makeBuiltInInstrumentChoice (program)));
        categories.push_back (std::move (category));
    }

    // With no plug-ins listed, the first refresh opens Drums and Piano; otherwise makers take the
    // first places. On later refreshes a category not seen before starts collapsed.
    for (size_t i = 0; i < categories.size(); ++i)
    {
        auto& category = categories[i];
        if (firstRefresh)
            category.expanded = i < 2;
        else
            category.expanded = wasExpanded.count (category.name) > 0 && wasExpanded[category.name];
    }

    // These are positions in the old categories and rows, which would point at other entries after
    // the rebuild.
    selectedCategory = selectedItem = -1;
    hoverRow = -1;
    rebuildVisibleRows();
}

// Turns categories into a flat list of rows stacked from y = 0. An expanded Drums category with
// its picture at the top has its header at 0, banner at 30 and item at 118, and the next header
// follows at 144. Row indices held from before the call may then mean other rows.
void InstrumentBrowserComponent::rebuildVisibleRows()
{
    rows.clear();
    const auto text = searchBox.getText().trim();
    const bool searching = text.isNotEmpty();

    int y = 0;
    for (int c = 0; c < (int) categories.size(); ++c)
    {
        auto& category = categories[(size_t) c];
        std::vector<int> matches;
        // Only item names are searched, so typing a maker or family name finds nothing unless an
        // item's name contains it.
        for (int i = 0; i < (int) category.items.size(); ++i)
            if (! searching || category.items[(size_t) i].name.containsIgnoreCase (text))
                matches.push_back (i);
        if (searching && matches.empty())
            continue;

        rows.push_back ({ VisRow::headerRow, c, -1, y, kHeaderHeight });
        y += kHeaderHeight;
        // A search shows matches in collapsed categories too, without changing their flags.
        if (! searching && ! category.expanded)
            continue;

        if (category.icon.isValid())
        {
            rows.push_back ({ VisRow::bannerRow, c, -1, y, kBannerHeight });
            y += kBannerHeight;
        }
        for (auto i : matches)
        {
            auto& item = category.items[(size_t) i];
            // The row height depends on whether a picture exists, so it must be loaded before the
            // height is chosen. Items of collapsed categories are not reached, and their files
            // stay unread until they are shown.
            ensureThumbLoaded (item);
            const auto height = item.thumb.isValid() ? kThumbItemHeight : kItemHeight;
            rows.push_back ({ VisRow::itemRow, c, i, y, height });
            y += height;
        }
    }

    // The width follows the viewport but stays at 50 or more, enough for the Apply button's left
    // edge not to go below zero.
    content.setSize (juce::jmax (50, viewport.getMaximumVisibleWidth()), y + kListEndGap);
    content.repaint();
}

//==============================================================================
int InstrumentBrowserComponent::rowAtY (int y) const
{
    // The bottom edge belongs to the next row: y = 30 after a 30 pixel header is already the
    // following row. The gap at the end of the list gives -1.
    for (int i = 0; i < (int) rows.size(); ++i)
        if (y >= rows[(size_t) i].y && y < rows[(size_t) i].y + rows[(size_t) i].height)
            return i;
    return -1;
}

const InstrumentBrowserComponent::Item* InstrumentBrowserComponent::itemForRow (int row) const
{
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row].kind != VisRow::itemRow)
        return nullptr;
    const auto& visible = rows[(size_t) row];
    // Points into categories, so it must not be kept across refreshEntries, which replaces the
    // items.
    return &categories[(size_t) visible.category].items[(size_t) visible.item];
}

juce::Rectangle<int> InstrumentBrowserComponent::applyButtonBoundsForRow (int row) const
{
    if (itemForRow (row) == nullptr)
        return {};
    const auto& visible = rows[(size_t) row];
    // Centred in the row with 6 pixels free at the right: an item row at y = 118, 26 high, has its
    // button at y = 121. Painting and clicking both use this rectangle.
    return { content.getWidth() - 50, visible.y + (visible.height - 20) / 2, 44, 20 };
}

void InstrumentBrowserComponent::applyRowToSelectedTrack (int row)
{
    // Copied first: the assignment refreshes views, which may rebuild the rows.
    if (const auto* item = itemForRow (row))
        mainComponent.applyInstrumentToTrack (mainComponent.getSelectedTrackIndex(), MusicInstrument (item->instrument));
}

//==============================================================================
juce::File InstrumentBrowserComponent::thumbnailFileFor (const juce::String& preset)
{
    return AppBrand::instrumentThumbnailFile (preset);
}

void InstrumentBrowserComponent::ensureThumbLoaded (Item& item)
{
    // Built-in sounds have no editor, so no picture of one.
    if (item.thumbTried || item.tag == "GM")
        return;
    // Set before the file is opened, so a missing picture is not looked for at each layout.
    // refreshEntries makes new items and thereby allows another try.
    item.thumbTried = true;
    if (const auto stream = RegularFile::openStream (thumbnailFileFor (item.instrument.preset)))
        item.thumb = juce::ImageFileFormat::loadFrom (*stream);
}

void InstrumentBrowserComponent::setHoverRow (int row)
{
    // Hovering within one row would otherwise repaint the whole list at each mouse move.
    if (row == hoverRow)
        return;
    hoverRow = row;
    content.repaint();
}

//==============================================================================
void InstrumentBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarker);
}

void InstrumentBrowserComponent::resized()
{
    auto area = getLocalBounds().reduced (10, 8);
    searchBox.setBounds (area.removeFromTop (juce::jmin (32, area.getHeight())));
    area.removeFromTop (8);
    viewport.setBounds (area);
    // Runs after the viewport has its new bounds, because the list takes its width from them.
    rebuildVisibleRows();
}
