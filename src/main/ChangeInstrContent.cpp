/*
 * Lets the user pick a track's instrument, or the plug-in for a track still to be added, from a
 * searchable list. All rows stay in one vector, and the filter keeps the indices of those that
 * match the tab and the search text, so a list row reaches its description through both. Button,
 * double-click and Return share one path: a built-in sound is assigned directly, a plug-in from a
 * posted message, and the dialog closes once the processors are rebuilt. A background scan may
 * replace the rows while the window is open.
 */
#include "main/ChangeInstrContent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "audio/BackgroundPluginScan.h"
#include "audio/PluginHost.h"
#include "main/InstrumentSelection.h"
#include "main/MainComponent.h"
#include "main/SkippedPluginFiles.h"
#include "main/WindowClosing.h"
#include "model/InstrumentAssignment.h"
#include "model/TrackLookup.h"

#include <algorithm>
#include <exception>
#include <set>

namespace
{
    // Milliseconds between the finished rebuild and the opening of the plug-in's editor.
    constexpr int kEditorOpenDelayMs = 600;

    // Makes identifiers, paths and search text comparable whatever their case or outer spaces: "
    // Piano " becomes "piano". Both sides of a comparison have to go through it, or be lowered in
    // another way.
    juce::String lowerTrimmed (const juce::String& text)
    {
        return text.trim().toLowerCase();
    }

    /** Two descriptions with the same key name the same plug-in: the identifier string tells
        apart the instruments of one bundle. */
    juce::String deduplicationKey (const juce::PluginDescription& description)
    {
        return lowerTrimmed (description.createIdentifierString());
    }

    // Dresses a built-in sound as a plug-in description, so that filtering, painting and selection
    // handle one row type. The format name tells it apart from real plug-ins, and fileOrIdentifier
    // carries the choice id that performAssign recognises and assignBuiltIn decodes.
    juce::PluginDescription builtInRow (const juce::String& name, const juce::String& choiceId, const MusicInstrument& choice)
    {
        juce::PluginDescription row;
        row.name = name;
        row.pluginFormatName = ChangeInstrContent::kBuiltInFormat;
        row.fileOrIdentifier = choiceId;
        row.manufacturerName = L10n::text ("Built-in MIDI sound", "内蔵MIDI音源");
        row.category = InstrumentSelection::familyName (choice);
        row.isInstrument = true;
        return row;
    }

    juce::String badgeText (const juce::String& format)
    {
        if (format == ChangeInstrContent::kBuiltInFormat)
            return "GM";
        const auto shown = format.isEmpty() ? juce::String ("Plugin") : format;
        // VST3 is tested first because "VST3" also contains "VST" and would otherwise get the VST2
        // badge. An empty format has become "Plugin" by now and falls through to "PLUG".
        if (shown.containsIgnoreCase ("VST3"))
            return "VST3";
        if (shown.containsIgnoreCase ("VST"))
            return "VST2";
        return "PLUG";
    }

    // Joins the parts that are present: manufacturer "Maker", category "Synth" and version "1.2"
    // give "Maker  |  Synth  v1.2". Without category and version only the manufacturer, or its
    // placeholder, is left.
    juce::String detailText (const juce::PluginDescription& row)
    {
        auto detail = row.manufacturerName.isEmpty() ? L10n::text ("Unknown manufacturer", "メーカー不明") : row.manufacturerName;
        if (row.category.isNotEmpty())
        {
            detail << "  |  ";
            if (row.category.equalsIgnoreCase ("Instrument"))
                detail << L10n::text ("Instrument", "インストゥルメント");
            else
                detail << row.category;
        }
        if (row.version.isNotEmpty())
            detail << "  v" << row.version;
        return detail;
    }

    void showAssignmentError (const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                L10n::text ("Instrument Assignment Error", "インストゥルメント割り当てエラー"),
                                                message);
    }
}

//==============================================================================
std::vector<juce::PluginDescription> ChangeInstrContent::buildRows (PluginHost& host, bool pluginsOnly)
{
    // The saved list is read only when the host knows no plug-in yet, so the entries already in
    // memory are kept.
    if (host.knownPluginList.getNumTypes() == 0)
        host.loadPluginList();

    const bool vst2Hosting = host.isVST2HostAvailable();
    std::vector<juce::PluginDescription> rows;
    std::set<juce::String> keys;
    const auto add = [&rows, &keys] (const juce::PluginDescription& description)
    {
        // insert reports true for a new key only, so of several descriptions with the same key the
        // first one the host returned becomes the row.
        if (keys.insert (deduplicationKey (description)).second)
            rows.push_back (description);
    };

    // Every instrument a bundle holds is a row of its own. A file is listed once its scan told
    // what it holds: an effect never shows up here as an instrument.
    for (const auto& description : host.getInstrumentPlugins())
        if (vst2Hosting || ! InstrumentSelection::isVst2Format (description.pluginFormatName))
            add (description);

    // Orders by manufacturer and then name, ignoring case; rows that compare equal keep the host's
    // order. It has to run before the built-in sounds are appended, or they would be mixed in
    // among the plug-ins.
    std::stable_sort (rows.begin(), rows.end(), [] (const auto& a, const auto& b)
    {
        return (a.manufacturerName + " " + a.name).compareIgnoreCase (b.manufacturerName + " " + b.name) < 0;
    });

    if (! pluginsOnly)
    {
        // The drum kit comes first, then programs 0 to 127 in number order: 129 built-in rows.
        // They skip the duplicate check, which serves the plug-ins only.
        rows.push_back (builtInRow (InstrumentSelection::kDrumPreset, InstrumentSelection::kDrumChoiceId,
                                    InstrumentSelection::makeBuiltInDrumChoice()));
        for (int program = 0; program < 128; ++program)
            rows.push_back (builtInRow (InstrumentSelection::gmProgramName (program), InstrumentSelection::gmChoiceId (program),
                                        InstrumentSelection::makeBuiltInInstrumentChoice (program)));
    }
    return rows;
}

juce::StringArray ChangeInstrContent::filesNeverScanned (PluginHost& host)
{
    // Takes every known type, not just the instruments: a file that holds only effects counts as
    // scanned and is not looked at again each time the window opens.
    std::set<juce::String> known;
    for (const auto& description : host.knownPluginList.getTypes())
        known.insert (lowerTrimmed (description.fileOrIdentifier));

    const bool vst2Hosting = host.isVST2HostAvailable();
    // Files listed here have no entry in the known list under their path, are not on the skip
    // list, and are of a format the host can load. VST2 files are left out without VST2 hosting,
    // since scanning them could not add a row.
    juce::StringArray files;
    // A file on the skip list crashed or hung its scan: it is never scanned again.
    for (const auto& entry : host.listAllPluginFilesFast())
        if ((vst2Hosting || ! InstrumentSelection::isVst2Format (entry.format)) && known.count (lowerTrimmed (entry.path)) == 0
            && ! host.isOnScanSkipList (entry.path))
            files.add (entry.path);
    return files;
}

// The counterpart of filesNeverScanned for files on the skip list. The same VST2 test applies, so
// the note shown to the user does not mention files that could not be hosted anyway.
juce::StringArray ChangeInstrContent::filesSkipped (PluginHost& host)
{
    const bool vst2Hosting = host.isVST2HostAvailable();
    juce::StringArray files;
    for (const auto& entry : host.listAllPluginFilesFast())
        if ((vst2Hosting || ! InstrumentSelection::isVst2Format (entry.format)) && host.isOnScanSkipList (entry.path))
            files.add (entry.path);
    return files;
}

//==============================================================================
ChangeInstrContent::ChangeInstrContent (MainComponent& main, int track, bool forNewTrack,
                                        std::vector<juce::PluginDescription> rows)
    : owner (&main), trackIndex (track), allRows (std::move (rows)), newTrack (forNewTrack)
{
    // The track is remembered by its id because its index may change while the window is open;
    // trackIndexNow looks the index up again when it is needed. A track still to be added has no
    // id to remember.
    if (! newTrack && juce::isPositiveAndBelow (track, (int) main.getProject().tracks.size()))
        trackId = main.getProject().tracks[(size_t) track].id;

    setLookAndFeel (&look);

    titleLabel.setComponentID ("title");
    titleLabel.setText (newTrack ? L10n::text ("Select VST Instrument", "VSTインストゥルメントを選択")
                                 : L10n::text ("Select Instrument", "インストゥルメントを選択"),
                        juce::dontSendNotification);
    titleLabel.setFont (Theme::fontOptions (22.0f, 1));
    titleLabel.setColour (juce::Label::textColourId, Theme::textBright);
    addAndMakeVisible (titleLabel);

    countLabel.setComponentID ("count");
    countLabel.setFont (juce::Font (13.0f));
    countLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    addAndMakeVisible (countLabel);

    pluginTab.setComponentID ("pluginTab");
    pluginTab.setButtonText ("VST");
    builtInTab.setComponentID ("builtInTab");
    builtInTab.setButtonText (L10n::text ("Built-in", "内蔵音源"));
    for (auto* tab : { &pluginTab, &builtInTab })
    {
        // The buttons do not keep a toggle state of their own: builtInMode alone says which tab is
        // active, and updateTabColours shows it.
        tab->setClickingTogglesState (false);
        DialogLookAndFeel::setStyle (*tab, DialogLookAndFeel::Style::secondary);
        tab->setColour (juce::TextButton::textColourOffId, Theme::textSecondary);
        addChildComponent (*tab);
        // For a new track the tabs stay hidden and builtInMode stays false, so only plug-in rows
        // can be reached.
        tab->setVisible (! newTrack);
    }
    pluginTab.onClick = [this] { setBuiltInMode (false); };
    builtInTab.onClick = [this] { setBuiltInMode (true); };

    const auto& project = main.getProject();
    // Opens on the tab that holds the track's present instrument, so that filterList can find and
    // select it.
    builtInMode = ! newTrack && isTrackValid()
               && project.tracks[(size_t) trackIndex].instrument.kind == MusicInstrument::kBuiltInKind;
    updateTabColours();

    searchBox.setComponentID ("search");
    searchBox.setTextToShowWhenEmpty (newTrack ? L10n::text ("Search VST instruments...", "VSTインストゥルメントを検索...")
                                               : L10n::text ("Search instruments...", "インストゥルメントを検索..."),
                                      Theme::textDim);
    searchBox.setColour (juce::TextEditor::backgroundColourId, Theme::field);
    searchBox.setColour (juce::TextEditor::outlineColourId, Theme::outline);
    searchBox.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
    searchBox.setFont (Theme::fontOptions (15.0f));
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.setIndents (12, 0);
    searchBox.addListener (this);
    // Escape still closes the window while the search box has the focus.
    searchBox.setEscapeAndReturnKeysConsumed (false);
    addAndMakeVisible (searchBox);

    list.setComponentID ("list");
    list.setModel (this);
    list.setRowHeight (kRowHeight);
    list.setColour (juce::ListBox::backgroundColourId, Theme::bgDarkest);
    list.setColour (juce::ListBox::outlineColourId, Theme::outline);
    addAndMakeVisible (list);

    selectButton.setComponentID ("select");
    selectButton.setButtonText (L10n::text ("Select", "選択"));
    DialogLookAndFeel::setStyle (selectButton, DialogLookAndFeel::Style::secondary);
    selectButton.setColour (juce::TextButton::buttonColourId, Theme::bgSection);
    selectButton.setColour (juce::TextButton::textColourOffId, Theme::textBright);
    // Stays disabled until filterList has selected a row and updateSelection enables it.
    selectButton.setEnabled (false);
    selectButton.onClick = [this] { performAssign (list.getSelectedRow()); };
    addAndMakeVisible (selectButton);

    cancelButton.setComponentID ("cancel");
    cancelButton.setButtonText (L10n::text ("Cancel", "キャンセル"));
    DialogLookAndFeel::setStyle (cancelButton, DialogLookAndFeel::Style::neutral);
    cancelButton.setColour (juce::TextButton::buttonColourId, Theme::bgPanel);
    cancelButton.setColour (juce::TextButton::textColourOffId, Theme::textSecondary);
    cancelButton.onClick = [this] { close (0); };
    addAndMakeVisible (cancelButton);

    statusLabel.setComponentID ("status");
    statusLabel.setFont (Theme::fontOptions (14.0f));
    statusLabel.setColour (juce::Label::textColourId, Theme::accentLight);
    statusLabel.setJustificationType (juce::Justification::centred);
    // Added hidden: the label takes up room in the layout only while showStatus has made it
    // visible.
    addChildComponent (statusLabel);

    // Sized first, so that the initial selection is scrolled into a list that has its height.
    setSize (kWidth, kHeight);
    filterList();
    // Comes last because it may show a status line at once, which needs the finished layout and
    // the rows.
    checkFilesNeverScanned();
}

// The look is a member and is destroyed before the Component base, so the component has to let go
// of it first.
ChangeInstrContent::~ChangeInstrContent()
{
    setLookAndFeel (nullptr);
}

// For a new track only the main component has to exist. Otherwise the track has to be in the
// project still, as it may have been removed since the window opened. Callers check this before
// they use trackIndexNow as an array index.
bool ChangeInstrContent::isTrackValid() const
{
    return owner != nullptr && (newTrack || trackIndexNow() >= 0);
}

// Gives -1 when the main component or the track is gone. For a new track it returns the stored
// index, which names the track only after applyDescAndClose has appended it.
int ChangeInstrContent::trackIndexNow() const
{
    if (newTrack)
        return trackIndex;
    return owner != nullptr ? TrackLookup::indexOfId (owner->getProject(), trackId) : -1;
}

//==============================================================================
juce::String ChangeInstrContent::currentInstrumentId() const
{
    if (newTrack || ! isTrackValid())
        return {};
    const auto& instrument = owner->getProject().tracks[(size_t) trackIndexNow()].instrument;
    // A plug-in is named by its stored id, a built-in sound by the choice id that builtInRow put
    // into fileOrIdentifier, so filterList can look for either kind in the rows.
    if (instrument.kind != MusicInstrument::kBuiltInKind)
        return instrument.pluginId.trim();
    return InstrumentSelection::isDrumChoice (instrument) ? juce::String (InstrumentSelection::kDrumChoiceId)
                                                          : InstrumentSelection::gmChoiceId (instrument.gmProgram);
}

// Rebuilds visibleRows from the tab and the search text, then selects a row. It has to run after
// every change to allRows, builtInMode or the search text, because the indices in visibleRows are
// valid only for the rows they were made from.
void ChangeInstrContent::filterList()
{
    const auto query = lowerTrimmed (searchBox.getText());
    visibleRows.clear();
    for (int i = 0; i < (int) allRows.size(); ++i)
    {
        const auto& row = allRows[(size_t) i];
        // A row passes when its kind equals the tab's: both built-in or both plug-in.
        if ((row.pluginFormatName == kBuiltInFormat) != builtInMode)
            continue;
        // The text may stand anywhere in the name, manufacturer, category or format, so "vst3"
        // lists all the rows of that format.
        if (query.isNotEmpty() && ! row.name.toLowerCase().contains (query)
            && ! row.manufacturerName.toLowerCase().contains (query) && ! row.category.toLowerCase().contains (query)
            && ! row.pluginFormatName.toLowerCase().contains (query))
            continue;
        visibleRows.push_back (i);
    }

    // The list reads its row count from visibleRows, so it is told only after the vector is
    // complete.
    list.updateContent();
    list.repaint();
    countLabel.setText (juce::String ((int) visibleRows.size())
                            + (visibleRows.size() == 1 ? L10n::text (" instrument", " 件のインストゥルメント")
                                                       : L10n::text (" instruments", " 件のインストゥルメント")),
                        juce::dontSendNotification);

    if (visibleRows.empty())
    {
        list.deselectAllRows();
        updateSelection (-1);
        return;
    }

    // While a search is typed the first hit is selected, so Return takes the top match. With an
    // empty search box the track's present instrument is selected instead, or the first row if it
    // is not listed.
    int toSelect = 0;
    if (query.isEmpty())
    {
        const auto current = currentInstrumentId();
        for (int i = 0; i < (int) visibleRows.size(); ++i)
        {
            const auto& row = allRows[(size_t) visibleRows[(size_t) i]];
            // Three spellings are accepted: the full identifier string, the file or choice id, and
            // the plain name. A built-in sound matches through fileOrIdentifier. The first match
            // in list order wins.
            if (row.createIdentifierString().equalsIgnoreCase (current) || row.fileOrIdentifier.equalsIgnoreCase (current)
                || row.name.equalsIgnoreCase (current))
            {
                toSelect = i;
                break;
            }
        }
    }
    list.selectRow (toSelect, false, true);
    list.scrollToEnsureRowIsOnscreen (toSelect);
    // Called directly as well, because the list sends no selection change when this row number was
    // selected already, although another instrument may now stand there.
    updateSelection (toSelect);
}

void ChangeInstrContent::updateSelection (int row)
{
    selectButton.setEnabled (row >= 0 && row < (int) visibleRows.size());
    selectButton.setButtonText (L10n::text ("Select", "選択"));
}

void ChangeInstrContent::setBuiltInMode (bool builtIn)
{
    // A click on the active tab changes nothing, so the selected row and the scroll position are
    // kept.
    if (builtInMode == builtIn)
        return;
    builtInMode = builtIn;
    updateTabColours();
    filterList();
}

void ChangeInstrContent::updateTabColours()
{
    const auto paintTab = [] (juce::TextButton& tab, bool active)
    {
        tab.setColour (juce::TextButton::buttonColourId, active ? Theme::accentBright.withAlpha (0.35f) : Theme::bgPanel);
        tab.setColour (juce::TextButton::textColourOffId, active ? Theme::textBright : Theme::textSecondary);
    };
    paintTab (pluginTab, ! builtInMode);
    paintTab (builtInTab, builtInMode);
}

//==============================================================================
void ChangeInstrContent::performAssign (int row)
{
    // Starts the assignment for a list row. The row may be -1 when nothing is selected, for
    // instance on Return in the search box with no hits.
    if (row < 0 || row >= (int) visibleRows.size())
        return;
    // A copy, because a finished scan replaces allRows and the plug-in path below uses the
    // description in a later message.
    const auto description = allRows[(size_t) visibleRows[(size_t) row]];
    // The flag is needed besides the disabled controls: filterList, run by a tab click or a
    // finished scan, enables the Select button again while an assignment is under way.
    if (busy.load())
        return;
    if (! isTrackValid())
    {
        close (0);
        return;
    }

    // Tested before the plug-in steps, since a built-in row only looks like a plug-in description
    // and must not reach the plug-in host.
    if (InstrumentSelection::isBuiltInChoiceId (description.fileOrIdentifier))
    {
        assignBuiltIn (description);
        return;
    }

    // buildRows leaves such rows out, but the constructor takes rows from its caller, so the test
    // is made again here. The window stays open for another choice.
    if (InstrumentSelection::isVst2Format (description.pluginFormatName) && ! owner->getPluginHost().isVST2HostAvailable())
    {
        restoreControls();
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                L10n::text ("VST2 Not Available", "VST2は利用できません"),
                                                L10n::text ("This build cannot load VST2 plug-ins. Use a VST3 version of the instrument or rebuild with the VST2 SDK enabled.",
                                                            "このビルドではVST2プラグインを読み込めません。VST3版の音源を使うか、VST2 SDKを有効にしてビルドしてください。"));
        return;
    }

    showBusy (L10n::text ("Loading plugin...", "プラグインを読み込んでいます..."));
    // Posting the work lets the message loop run in between, which gives the busy line a chance to
    // be drawn. The window may be gone when the message arrives, hence the safe pointer.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<ChangeInstrContent> (this), description]
    {
        if (safeThis != nullptr)
            safeThis->applyDescAndClose (description);
    });
}

// Assigns a built-in sound to an existing track. The caller has just checked the track, so the
// index is used without another test. An exception brings the controls back and shows an error,
// and the window stays open.
void ChangeInstrContent::assignBuiltIn (const juce::PluginDescription& row)
{
    try
    {
        const auto instrument = InstrumentSelection::decodeBuiltInChoiceId (row.fileOrIdentifier);
        const auto index = trackIndexNow();
        // Closing with 1 counts as a successful choice, though the project is not edited.
        if (InstrumentAssignment::sameSound (owner->getProject().tracks[(size_t) index].instrument, instrument))
        {
            // The sound the track has already: nothing to take back, nothing to rebuild.
            owner->setSelectedTrackIndex (index);
            close (1);
            return;
        }

        showBusy (L10n::text ("Switching to the built-in synth...", "内蔵シンセに切り替えています..."));
        // Refers to the local instrument, so the edit has to run before editThenRebuild returns;
        // only the completion callback may come later.
        const auto assign = [index, &instrument] (MusicProject& song)
        {
            InstrumentAssignment::assign (song.tracks[(size_t) index], instrument, InstrumentAssignment::Role::followInstrument);
        };
        // The completion callback holds the main component and the dialog separately: the track is
        // selected even if the dialog has gone by then.
        owner->editThenRebuild ("change instrument", assign,
                                [main = owner, safeThis = juce::Component::SafePointer<ChangeInstrContent> (this), index]
        {
            if (main != nullptr)
                main->setSelectedTrackIndex (index);
            if (safeThis != nullptr)
                safeThis->close (1);
        });
    }
    catch (const std::exception& error)
    {
        restoreControls();
        juce::Logger::writeToLog ("builtin instrument assign failed: " + juce::String (error.what()));
        showAssignmentError (L10n::text ("Could not switch to the built-in synth.", "内蔵シンセへ切り替えられませんでした。")
                             + "\n\n" + error.what());
    }
    catch (...)
    {
        restoreControls();
        juce::Logger::writeToLog ("builtin instrument assign failed with unknown error.");
        showAssignmentError (L10n::text ("An unexpected error prevented switching to the built-in synth.",
                                         "予期しないエラーにより、内蔵シンセへ切り替えられませんでした。"));
    }
}

void ChangeInstrContent::applyDescAndClose (const juce::PluginDescription& row)
{
    // Time has passed since performAssign checked the track, and it may have been removed in
    // between.
    if (! isTrackValid())
    {
        close (0);
        return;
    }

    // Brings the stored index up to date, because the edit and the completion callback below both
    // work with it.
    if (! newTrack)
        trackIndex = trackIndexNow();

    try
    {
        auto& main = *owner;
        auto& host = main.getPluginHost();
        const auto description = row;
        host.knownPluginList.addType (description);
        host.savePluginList();

        auto& project = main.getProject();
        const auto assign = [&description] (MusicTrack& track)
        {
            InstrumentAssignment::assign (track, InstrumentSelection::withPlugin (track.instrument, description),
                                          InstrumentAssignment::Role::keep);
        };
        // The number is one past the active tab's track count: with three tracks there, the new
        // one is "Instrument 4".
        if (newTrack)
        {
            // The track and its instrument are one step: an Undo takes back both.
            auto track = main.newTrack (L10n::text ("Instrument ", "インストゥルメント ")
                                            + juce::String (project.getActiveTabTrackIndices().size() + 1),
                                        "melody", {});
            // The instrument is set before the track is appended, which is what makes both part of
            // the same step.
            assign (track);
            if (! main.appendTrack (std::move (track), "add track"))
            {
                close (0);
                return;
            }
            // The new track is the last one: with five tracks after the append its index is 4.
            trackIndex = (int) project.tracks.size() - 1;
        }

        // Switched on before the rebuild is requested, so that the rebuild starts with hosting
        // enabled.
        if (! main.isPluginHostingEnabled())
            main.setPluginHostingEnabled (true);

        // Runs when the rebuild is done, perhaps after the dialog or the main component has gone.
        // It therefore holds safe pointers and its own copy of the index; after close it uses
        // nothing that belongs to the dialog.
        const auto onRebuilt = [safeMain = owner, safeThis = juce::Component::SafePointer<ChangeInstrContent> (this),
                                index = trackIndex]
        {
            if (safeMain != nullptr)
                safeMain->setSelectedTrackIndex (index);
            if (safeThis != nullptr)
                safeThis->close (1);
            if (safeMain == nullptr)
                return;

            // The main component is checked again when the timer fires, as it can disappear during
            // the delay.
            juce::Timer::callAfterDelay (kEditorOpenDelayMs, [safeMain, index]
            {
                if (safeMain != nullptr)
                    safeMain->openPluginEditorForTrack (index, true, true);
            });
            auto& tracks = safeMain->getProject().tracks;
            // The project may have changed during the rebuild, so the index is checked before the
            // instrument is recorded as recently used.
            if (index >= 0 && index < (int) tracks.size())
            {
                safeMain->getRecentInstruments().recordUsage (tracks[(size_t) index].instrument);
                safeMain->getRecentInstruments().saveToAppData();
            }
        };
        // A new track is in the project already through appendTrack, so only the processors are
        // rebuilt. For an existing track the edit and the rebuild go together, and the edit uses
        // the local assign, so it too has to run before the call returns.
        if (newTrack)
            main.rebuildProcessorsAsync (onRebuilt);
        else
            main.editThenRebuild ("change instrument",
                                  [this, &assign] (MusicProject& song) { assign (song.tracks[(size_t) trackIndex]); }, onRebuilt);
    }
    catch (...)
    {
        restoreControls();
    }
}

// Called once, at the end of the constructor. With nothing left to scan it goes straight to the
// notes; otherwise it starts a background scan, and filesChecked continues when that ends.
void ChangeInstrContent::checkFilesNeverScanned()
{
    auto& host = owner->getPluginHost();
    const auto files = filesNeverScanned (host);
    if (files.isEmpty())
    {
        explainWhatIsNotListed();
        return;
    }

    auto folders = host.getRecommendedVST3Folders();
    // VST2 folders are searched only where the host could load what is found there.
    if (host.isVST2HostAvailable())
        folders.addPath (host.getRecommendedVST2Folders());
    // The callback ignores its arguments, because filesChecked builds the rows anew from the
    // host's list.
    const auto started = BackgroundPluginScan::start (host, folders, nullptr,
        [safeThis = juce::Component::SafePointer<ChangeInstrContent> (this)] (int, juce::StringArray)
        {
            if (safeThis != nullptr)
                safeThis->filesChecked();
        }, false);
    // A refused start means no callback to this window, so the rows stay as they are until it is
    // opened again.
    if (! started)
    {
        showStatus (L10n::text ("A plug-in scan is running: the instruments it finds are listed the next time this window opens.",
                                "プラグインのスキャン中です。見つかったインストゥルメントは次にこのウィンドウを開いたときに表示されます。"));
        return;
    }

    showStatus (L10n::text ("Looking for instruments in ", "スキャンしていない ") + juce::String (files.size())
                + (files.size() == 1 ? L10n::text (" plug-in file never scanned...", " 個のプラグインファイルからインストゥルメントを探しています...")
                                     : L10n::text (" plug-in files never scanned...", " 個のプラグインファイルからインストゥルメントを探しています...")));
}

void ChangeInstrContent::filesChecked()
{
    if (owner == nullptr)
        return;

    // The row the user chose meanwhile stays chosen among the new rows.
    const auto selected = list.getSelectedRow();
    // Read before allRows is replaced, since the indices in visibleRows refer to the old rows. The
    // identifier string still finds the plug-in if new rows have moved it.
    const auto chosenId = juce::isPositiveAndBelow (selected, (int) visibleRows.size())
                            ? allRows[(size_t) visibleRows[(size_t) selected]].createIdentifierString()
                            : juce::String();
    allRows = buildRows (owner->getPluginHost(), newTrack);
    // Selects its default row first; the loop below then moves the selection back to the chosen
    // row. If that row is no longer listed, the default stays.
    filterList();
    for (int i = 0; chosenId.isNotEmpty() && i < (int) visibleRows.size(); ++i)
        if (allRows[(size_t) visibleRows[(size_t) i]].createIdentifierString() == chosenId)
        {
            list.selectRow (i);
            updateSelection (i);
            break;
        }

    // An assignment under way keeps its own status line.
    if (! busy.load())
    {
        // The scan message is hidden and its room given back to the list before any notes are
        // shown, as there may be none.
        statusLabel.setVisible (false);
        resized();
        explainWhatIsNotListed();
    }
}

void ChangeInstrContent::explainWhatIsNotListed()
{
    juce::StringArray notes;
    // Looks at all rows, not the visible ones, so a search without hits or the built-in tab does
    // not bring up this note.
    const bool anyPlugin = std::any_of (allRows.begin(), allRows.end(),
                                        [] (const auto& row) { return row.pluginFormatName != kBuiltInFormat; });
    if (! anyPlugin)
        notes.add (L10n::text ("No instrument plug-ins were found (effects are not listed here). ",
                               "インストゥルメントのプラグインが見つかりません（エフェクトはここに表示されません）。")
                   + (newTrack ? L10n::text ("For the built-in sounds, cancel and choose \"Built-in Synth\".",
                                             "内蔵音源を使うには、キャンセルして「内蔵シンセ」を選んでください。")
                               : L10n::text ("The built-in sounds are under \"Built-in\".",
                                             "内蔵音源は「内蔵音源」にあります。")));
    if (owner != nullptr)
        if (const auto skipped = filesSkipped (owner->getPluginHost()); ! skipped.isEmpty())
            notes.add (SkippedPluginFiles::describe (skipped));
    // With nothing to explain the status line is left as it is, so a caller that wants it gone has
    // to hide it first.
    if (! notes.isEmpty())
        showStatus (notes.joinIntoString ("\n"));
}

// The label is made visible before resized runs, because the layout reserves room only for a
// visible label, and works out its height from the text set here.
void ChangeInstrContent::showStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setVisible (true);
    resized();
    repaint();
}

void ChangeInstrContent::showBusy (const juce::String& status)
{
    // Set before the controls are disabled and cleared by restoreControls. Cancel is disabled too,
    // so an assignment once begun is not cancelled from here.
    busy = true;
    for (auto* control : std::initializer_list<juce::Component*> { &selectButton, &cancelButton, &list, &searchBox })
        control->setEnabled (false);
    showStatus (status);
}

void ChangeInstrContent::restoreControls()
{
    busy = false;
    // Select comes back only if a row is selected, unlike the other controls, which are always
    // enabled again.
    selectButton.setEnabled (list.getSelectedRow() >= 0);
    for (auto* control : std::initializer_list<juce::Component*> { &cancelButton, &list, &searchBox })
        control->setEnabled (true);
    statusLabel.setVisible (false);
    resized();
}

// Ends the enclosing dialog: 1 means an instrument was chosen, 0 that the user cancelled, the
// track had gone or it could not be added.
void ChangeInstrContent::close (int result)
{
    WindowClosing::exitEnclosingDialog (*this, result);
}

//==============================================================================
void ChangeInstrContent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarker);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (10.0f), 8.0f, 1.0f);

    // Drawn behind the children, which paint after their parent. The two extra pixels above and
    // below leave a rim visible around the search box and the list.
    for (auto* wellOwner : std::initializer_list<juce::Component*> { &searchBox, &list })
    {
        const auto well = wellOwner->getBounds().toFloat().expanded (0.0f, 2.0f);
        g.setColour (Theme::bgDarkest);
        g.fillRoundedRectangle (well, 7.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawRoundedRectangle (well, 7.0f, 1.0f);
    }
}

void ChangeInstrContent::resized()
{
    auto area = getLocalBounds().reduced (22, 16);
    // Both helpers cut the requested height down to what is left, so in a very low window the
    // later parts become empty.
    const auto top = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    const auto bottom = [&area] (int height) { return area.removeFromBottom (juce::jmin (height, area.getHeight())); };

    titleLabel.setBounds (top (34));
    top (6);
    countLabel.setBounds (top (22));
    top (12);
    // Hidden tabs take no room: the parts above the list use 180 pixels with them and 132 without.
    if (pluginTab.isVisible())
    {
        auto tabs = top (38);
        pluginTab.setBounds (tabs.removeFromLeft (140));
        tabs.removeFromLeft (8);
        builtInTab.setBounds (tabs.removeFromLeft (140));
        top (10);
    }
    searchBox.setBounds (top (46));
    top (12);

    // Taken from the bottom before the status line, which therefore sits above the buttons. The
    // list gets what remains, so its bounds are set last.
    auto buttons = bottom (56);
    cancelButton.setBounds (buttons.removeFromRight (126).withHeight (juce::jmin (44, buttons.getHeight())));
    buttons.removeFromRight (10);
    selectButton.setBounds (buttons.removeFromRight (150).withHeight (juce::jmin (44, buttons.getHeight())));

    // Each line of the status takes two lines where it is wider than the window.
    if (statusLabel.isVisible())
    {
        int lines = 0;
        for (const auto& line : juce::StringArray::fromLines (statusLabel.getText()))
            lines += statusLabel.getFont().getStringWidthFloat (line) > (float) area.getWidth() - 8.0f ? 2 : 1;
        // A status of two lines, one of them too wide, counts as 3: 10 + 20 * 3 = 70 pixels, less
        // 2 at the top and bottom.
        statusLabel.setBounds (bottom (10 + 20 * lines).reduced (0, 2));
    }

    list.setBounds (area.reduced (0, 4));
}

//==============================================================================
int ChangeInstrContent::getNumRows()
{
    return (int) visibleRows.size();
}

void ChangeInstrContent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for rows past the end to fill its empty area, so the range is checked
    // before the lookup.
    if (row < 0 || row >= (int) visibleRows.size())
        return;
    const auto& description = allRows[(size_t) visibleRows[(size_t) row]];

    g.setColour (selected ? Theme::accentLight.withAlpha (0.16f) : (row % 2 != 0 ? Theme::bgDarkest : Theme::bgPanel));
    g.fillRect (0, 0, width, height);

    const auto badgeY = height / 2 - 12;
    g.setColour (Theme::outlineSoft.withMultipliedAlpha (0.65f));
    // The half-pixel offsets centre the one-pixel outline on whole pixels, which keeps it sharp.
    g.drawRoundedRectangle (8.5f, (float) badgeY + 0.5f, 55.0f, 21.0f, 5.0f, 1.0f);
    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (12.0f, 1));
    g.drawFittedText (badgeText (description.pluginFormatName), 8, badgeY, 56, 22, juce::Justification::centred, 1);

    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (16.0f, 1));
    // Text starts at 68, clear of the badge, and width - 76 leaves 8 pixels free on the right.
    g.drawText (description.name, 68, 9, width - 76, 22, juce::Justification::centredLeft, true);

    g.setColour (Theme::textTertiary);
    g.setFont (Theme::fontOptions (13.0f));
    g.drawText (detailText (description), 68, 35, width - 76, 18, juce::Justification::centredLeft, true);
}

void ChangeInstrContent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    performAssign (row);
}

void ChangeInstrContent::returnKeyPressed (int row)
{
    performAssign (row);
}

// Keeps the Select button in step with clicks and arrow keys; -1 arrives when nothing is selected
// any more.
void ChangeInstrContent::selectedRowsChanged (int lastRowSelected)
{
    updateSelection (lastRowSelected);
}

void ChangeInstrContent::textEditorTextChanged (juce::TextEditor&)
{
    filterList();
}

void ChangeInstrContent::textEditorReturnKeyPressed (juce::TextEditor&)
{
    // Takes the list's selected row, which after typing is the first hit unless the user has
    // picked another.
    performAssign (list.getSelectedRow());
}
