/*
 * Fills and lays out the column that shows and edits the selected track: name, instrument, mute,
 * solo, volume, pan, effects, insert rows and the delete button. The constructor wires each
 * control to a handler; updateContent carries the project's values the other way, with
 * notifications off so that a refresh doesn't come back as an edit. resized places the child
 * controls in rows, and paint draws the captions and field backgrounds around them at fixed y
 * positions, so the two must change together. In rail mode the children are hidden and paint draws
 * a narrow strip instead; a mouse release asks for the switch through onRailModeChanged.
 */
#include "mixing/InspectorComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"
#include "mixing/InspectorLookAndFeel.h"

#include <cmath>
#include <iterator>

namespace
{
    const juce::Colour kToggleBackground { 0xff28282c };

    // Tags the button with a style name and gives it matching colours. It leaves buttonOnColourId
    // alone, so callers that need a body colour for the on state set it themselves.
    void setupInspectorButton (juce::Button& button, const char* style, juce::Colour colour, juce::Colour textColour)
    {
        button.getProperties().set ("inspectorStyle", style);
        button.setColour (juce::TextButton::buttonColourId, colour);
        button.setColour (juce::TextButton::textColourOffId, textColour);
        button.setColour (juce::TextButton::textColourOnId, textColour.brighter (0.08f));
    }

    /** Mute, solo and instrument: fire on the press, never toggle by themselves. */
    void setupStateButton (juce::Button& button)
    {
        setupInspectorButton (button, "toggle", kToggleBackground, Theme::textSecondary);
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff383840));
        // With both settings a press runs onClick at once and leaves the toggle state as it was;
        // the look changes when showState is next called with the track's value.
        button.setTriggeredOnMouseDown (true);
        button.setClickingTogglesState (false);
    }

    // Shows a track state through a property and the off colours rather than the button's toggle
    // state. An inactive button falls back to the neutral background and secondary text, so one
    // call both sets and clears the highlight.
    void showState (juce::Button& button, bool active, juce::Colour activeBackground, juce::Colour activeText)
    {
        button.getProperties().set ("trackStateActive", active);
        setupInspectorButton (button, "toggle", active ? activeBackground : kToggleBackground,
                              active ? activeText : Theme::textSecondary);
    }

    // Prepares a slider without a text box. The 0.01 interval makes the slider snap, so a stored
    // 0.756 is shown at 0.76.
    void setupBarSlider (juce::Slider& slider, double min, double max, double initial)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The range has to come before the value: a slider starts with JUCE's default range of 0
        // to 10, which would clamp a negative pan.
        slider.setRange (min, max, 0.01);
        slider.setValue (initial, juce::dontSendNotification);
        slider.setColour (juce::Slider::backgroundColourId, Theme::fieldDark);
        slider.setColour (juce::Slider::trackColourId, Theme::textSecondary);
        slider.setColour (juce::Slider::thumbColourId, Theme::sliderThumb);
    }

    // Paired by index with captionTops in paint: entry 0 is drawn at y 50, entry 4 (Volume) at
    // 342. The loop there runs over this table, so a new caption needs a new y position too.
    const struct { const char* english; const char* japanese; } kCaptions[] = {
        { "Track Name", "トラック名" }, { "Instrument", "インストゥルメント" }, { "MIDI Input", "MIDI入力" },
        { "Output", "出力" }, { "Volume", "音量" }, { "Pan", "パン" },
    };
}

InspectorComponent::InspectorComponent (MainComponent& mainComponent) : owner (mainComponent)
{
    setLookAndFeel (&getInspectorLookAndFeel());

    trackNameLabel.setFont (Theme::fontOptions (15.0f, juce::Font::bold));
    trackNameLabel.setColour (juce::Label::textColourId, Theme::textBright);
    // Runs for edits made by the user. updateContent sets the text without notification, so
    // selecting another track doesn't rename it.
    trackNameLabel.onTextChange = [this] { renameTrack (trackNameLabel.getText()); };

    muteButton.getProperties().set ("trackStateIcon", "mute");
    soloButton.getProperties().set ("trackStateIcon", "solo");
    for (auto* b : { &muteButton, &soloButton, &instrumentButton })
        setupStateButton (*b);
    muteButton.setTooltip (L10n::text ("Mute selected track", "選択中のトラックをミュート"));
    soloButton.setTooltip (L10n::text ("Solo selected track", "選択中のトラックをソロ"));
    instrumentButton.setTooltip (L10n::text ("Open VST editor / choose instrument", "VSTエディタを開く／インストゥルメントを選択"));
    muteButton.onClick = [this] { muteClicked(); };
    soloButton.onClick = [this] { soloClicked(); };
    instrumentButton.onClick = [this] { instrumentClicked(); };

    // The volume is a linear gain: 1.0 is 0 dB and the top of the range, 2.0, is about +6 dB. The
    // change handlers are attached after the initial values are in.
    setupBarSlider (volumeSlider, 0.0, 2.0, 0.75);
    setupBarSlider (panSlider, -1.0, 1.0, 0.0);
    volumeSlider.onValueChange = [this] { volumeChanged(); };
    // The listener gets the slider's own mouse events, not those of its children. The destructor
    // takes it off again.
    volumeSlider.addMouseListener (&volumeSliderListener, false);
    panSlider.onValueChange = [this] { panChanged(); };

    volumeReadout.setText ("0.0 dB", juce::dontSendNotification);
    volumeReadout.setJustificationType (juce::Justification::centredRight);
    volumeReadout.setColour (juce::Label::textColourId, Theme::textBright);

    changeInstrumentButton.setButtonText (L10n::text ("Change Instrument", "インストゥルメントを変更"));
    setupInspectorButton (changeInstrumentButton, "compactCta", juce::Colour (0xff1d2630), Theme::textBright);
    changeInstrumentButton.setTooltip (L10n::text ("Assign or replace the instrument for this track",
                                                   "このトラックのインストゥルメントを割り当てまたは変更"));
    changeInstrumentButton.onClick = [this] { changeInstrumentClicked(); };

    midiInputDisplay.setJustificationType (juce::Justification::centredLeft);
    midiInputDisplay.setColour (juce::Label::textColourId, Theme::textBright);
    midiInputDisplay.setFont (Theme::fontOptions (14.0f, juce::Font::bold));
    outputDisplay.setJustificationType (juce::Justification::centredLeft);
    outputDisplay.setColour (juce::Label::textColourId, Theme::textSecondary);
    outputDisplay.setFont (Theme::fontOptions (13.0f));

    eqButton.setTooltip (L10n::text ("Open EQ editor", "EQエディタを開く"));
    compButton.setButtonText (L10n::text ("Compressor", "コンプレッサー"));
    compButton.setTooltip (L10n::text ("Open Compressor editor", "コンプレッサーエディタを開く"));
    reverbButton.setButtonText (L10n::text ("Reverb", "リバーブ"));
    reverbButton.setTooltip (L10n::text ("Open Reverb editor", "リバーブエディタを開く"));
    delayButton.setButtonText (L10n::text ("Delay", "ディレイ"));
    delayButton.setTooltip (L10n::text ("Open Delay editor", "ディレイエディタを開く"));
    // A click on an effect button calls up its editor; the button doesn't toggle. Its toggle state
    // mirrors the track's enabled flag and is set in updateContent.
    eqButton.onClick = [this] { showEQEditorForSelectedTrack(); };
    compButton.onClick = [this] { showCompEditorForSelectedTrack(); };
    reverbButton.onClick = [this] { showReverbEditorForSelectedTrack(); };
    delayButton.onClick = [this] { showDelayEditorForSelectedTrack(); };

    addEffectButton.setButtonText (L10n::text ("+  Add Effect", "+  エフェクト追加"));
    setupInspectorButton (addEffectButton, "compactCta", Theme::bgPanel, Theme::textPrimary);
    addEffectButton.onClick = [this] { addFxPlugin(); };

    deleteButton.setButtonText (L10n::text ("Delete Track", "トラック削除"));
    setupInspectorButton (deleteButton, "utility", Theme::bgSection.withAlpha (0.72f), Theme::textPrimary);
    deleteButton.setTooltip (L10n::text ("Delete the selected track", "選択中のトラックを削除"));
    deleteButton.onClick = [this] { deleteClicked(); };

    // The list names its element type because the members are labels, sliders and buttons, from
    // which no common pointer type could be deduced.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &trackNameLabel, &muteButton, &soloButton, &instrumentButton, &volumeSlider, &volumeReadout, &panSlider,
             &changeInstrumentButton, &midiInputDisplay, &outputDisplay, &eqButton, &compButton, &reverbButton,
             &delayButton, &addEffectButton, &deleteButton })
        addAndMakeVisible (c);
    // The component has no size yet, so the bounds set here are placeholders. The call still
    // matters for the fonts and the effect card styling, which resized applies.
    resized();
    repaint();
}

InspectorComponent::~InspectorComponent()
{
    // Both links are undone while the slider, the listener and the look-and-feel still exist; JUCE
    // expects a component to let go of its look-and-feel before either is destroyed.
    volumeSlider.removeMouseListener (&volumeSliderListener);
    setLookAndFeel (nullptr);
}

// False for a negative index, for an index past the last track and for an empty project.
// updateContent relies on this check before it indexes the track list.
bool InspectorComponent::hasSelectedTrack() const
{
    return juce::isPositiveAndBelow (owner.getSelectedTrackIndex(), (int) owner.getProject().tracks.size());
}

// Turns a linear gain into decibels with one decimal: 1.0 gives "0.0 dB", 0.75 gives "-2.5 dB",
// 2.0 gives "6.0 dB". The inner floor keeps the logarithm's argument above zero; a gain of 0
// becomes -80 dB there and is then raised to "-60.0 dB".
juce::String InspectorComponent::volumeText (float gain)
{
    const auto db = juce::jmax (-60.0f, 20.0f * std::log10 (juce::jmax (gain, 0.0001f)));
    return juce::String (db, 1) + " dB";
}

// Picks the most telling name there is: the preset, else the kind. A "vst3" instrument without a
// preset shows "vst3", and a "builtin_synth" with the preset "Warm Pad" shows "Warm Pad".
juce::String InspectorComponent::instrumentDisplayName (const juce::String& kind, const juce::String& preset)
{
    // Without this case a built-in synth with an empty preset would show its raw kind,
    // "builtin_synth".
    if (kind == "builtin_synth" && (preset.isEmpty() || preset == "Built-in Synth"))
        return "Built-in Synth";
    return preset.isNotEmpty() ? preset : kind;
}

// Copies the selected track into the controls. Every value is set with dontSendNotification;
// otherwise the sliders' and the name's change handlers would run as if the user had edited the
// track. Call it after the selection or the track's data changes.
void InspectorComponent::updateContent()
{
    if (! hasSelectedTrack())
    {
        trackNameLabel.setText (L10n::text ("No Track", "トラックなし"), juce::dontSendNotification);
        trackNameLabel.setEditable (false);
        midiInputDisplay.setText ("-", juce::dontSendNotification);
        outputDisplay.setText ({}, juce::dontSendNotification);
        // "-inf" stands for no track here; a real track with gain 0 reads "-60.0 dB" through
        // volumeText.
        volumeReadout.setText ("-inf", juce::dontSendNotification);
        volumeSlider.setValue (0.0, juce::dontSendNotification);
        panSlider.setValue (0.0, juce::dontSendNotification);
        changeInstrumentButton.setButtonText (L10n::text ("Change Instrument", "インストゥルメントを変更"));
        changeInstrumentButton.setEnabled (false);
        deleteButton.setEnabled (false);
        // The insert rows are rebuilt on this path too, so that they follow the change to no
        // selection.
        rebuildFxUI();
        return;
    }

    // A reference into the project's own track list, so nothing below may add or remove tracks
    // while it is in use.
    const auto& track = owner.getProject().tracks[(size_t) owner.getSelectedTrackIndex()];
    trackNameLabel.setText (track.name, juce::dontSendNotification);
    // Editable on a double-click; a click gives it the keys, so Return edits the name rather than
    // reaching a button of the column.
    trackNameLabel.setEditable (false, true, false);
    volumeSlider.setColour (juce::Slider::trackColourId, Theme::textSecondary);
    panSlider.setColour (juce::Slider::trackColourId, Theme::textSecondary);
    showState (muteButton, track.muted, Theme::rose500.withAlpha (0.66f), juce::Colours::white);
    showState (soloButton, track.solo, Theme::accentWarm.withAlpha (0.78f), juce::Colour (0xff111317));
    // The instrument button has no on or off state to show, so it keeps the neutral background
    // with a fixed accent text colour.
    setupInspectorButton (instrumentButton, "toggle", kToggleBackground, Theme::accentLight);

    volumeSlider.setValue (track.volume, juce::dontSendNotification);
    panSlider.setValue (track.pan, juce::dontSendNotification);
    // Taken from the stored gain rather than from the slider, whose value is rounded to steps of
    // 0.01.
    volumeReadout.setText (volumeText (track.volume), juce::dontSendNotification);
    deleteButton.setEnabled (true);

    const auto& instrument = track.instrument;
    // Both a plug-in id and a VST kind are needed. The result affects the button's background
    // alone; its text comes from the kind and preset.
    const bool pluginInstrument = instrument.pluginId.isNotEmpty() && (instrument.kind == "vst3" || instrument.kind == "vst");
    changeInstrumentButton.setColour (juce::TextButton::buttonColourId, pluginInstrument ? Theme::bgTabActive : Theme::field);
    changeInstrumentButton.setButtonText (instrumentDisplayName (instrument.kind, instrument.preset));
    changeInstrumentButton.setTooltip (L10n::text ("Click to change the instrument", "クリックしてインストゥルメントを変更"));
    changeInstrumentButton.setEnabled (true);

    midiInputDisplay.setText (L10n::text ("All MIDI Inputs", "すべてのMIDI入力"), juce::dontSendNotification);
    outputDisplay.setText (L10n::text ("Stereo Out", "ステレオ出力"), juce::dontSendNotification);

    eqButton.setButtonText ("EQ");
    compButton.setButtonText (L10n::text ("Compressor", "コンプレッサー"));
    reverbButton.setButtonText (L10n::text ("Reverb", "リバーブ"));
    delayButton.setButtonText (L10n::text ("Delay", "ディレイ"));
    // Without dontSendNotification a change of toggle state would send a click in JUCE, and
    // onClick would open the effect's editor during a refresh.
    eqButton.setToggleState (track.eq.eqEnabled, juce::dontSendNotification);
    compButton.setToggleState (track.comp.enabled, juce::dontSendNotification);
    reverbButton.setToggleState (track.reverb.enabled, juce::dontSendNotification);
    delayButton.setToggleState (track.delay.enabled, juce::dontSendNotification);

    // Editors that are open must follow the newly selected track. A window pointer may be null,
    // and a hidden window is not refreshed here.
    for (EffectEditorWindow* window : std::initializer_list<EffectEditorWindow*> {
             eqWindow.get(), compWindow.get(), reverbWindow.get(), delayWindow.get() })
        if (window != nullptr && window->isVisible())
            window->refreshFromModel();

    rebuildFxUI();
    repaint();
}

// Switches between the full column and the narrow rail. It neither changes the component's size
// nor calls onRailModeChanged, so the callback's receiver can call it without starting a loop.
void InspectorComponent::setRailMode (bool rail)
{
    if (rail == railMode)
        return;
    railMode = rail;
    for (auto* child : getChildren())
        child->setVisible (! rail);
    // On expanding, the controls are filled again from the project; on collapsing there is nothing
    // visible to fill.
    if (! rail)
        updateContent();
    repaint();
}

// Cuts the column into rows from the top, then moves the effect controls to the side panel if the
// inspector is wide. Calls to row whose result is dropped are gaps or room for a caption drawn in
// paint. With w = 280, cW is 244.
void InspectorComponent::resized()
{
    const int w = columnWidth(), h = getHeight();
    const int cW = juce::jmax (0, w - 36);
    auto area = juce::Rectangle<int> (18, 12, cW, juce::jmax (0, h - 24));
    // Takes at most what is left, so in a short window the lower rows shrink to zero height
    // instead of running past the column's bottom margin.
    const auto row = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    const auto inset = [] (juce::Rectangle<int> r) { return r.reduced (juce::jmin (10, r.getWidth() / 2), 0); };

    // The header takes y 12 to 50, the first caption 50 to 68 and the name field 68 to 102.
    // Changing any height from here to the pan slider shifts the rows below it, and the fixed
    // numbers in paint must follow.
    row (38);
    row (18);
    trackNameLabel.setBounds (inset (row (34)));
    row (10);
    row (18);
    changeInstrumentButton.setBounds (row (34));
    row (10);
    row (18);
    midiInputDisplay.setBounds (inset (row (34)));
    row (10);
    row (18);
    outputDisplay.setBounds (inset (row (34)));
    row (12);

    // Three equal buttons with two gaps of 6: cW = 244 gives 77 each. Below cW = 111 the width
    // stays at 32, and the strip's remaining width then cuts off the last buttons.
    int b = (cW - 12) / 3;
    if (b < 33)
        b = 32;
    auto strip = row (30);
    for (auto* button : { &muteButton, &soloButton, &instrumentButton })
    {
        button->setBounds (strip.removeFromLeft (juce::jmin (b, strip.getWidth())));
        strip.removeFromLeft (juce::jmin (6, strip.getWidth()));
    }
    row (12);
    const auto volumeCaption = row (18);
    // Leaves the first 86 pixels of the row to the painted "Volume" caption; the readout takes the
    // rest, 158 pixels when cW is 244.
    volumeReadout.setBounds (volumeCaption.withLeft (18 + juce::jmin (cW, 86)));
    volumeSlider.setBounds (row (24));
    row (10);
    row (18);
    panSlider.setBounds (row (24));
    row (12);

    // Halves of the column around a gap of 6. Both sides use the rounded-down width, so with cW =
    // 245 each gets 119 and one pixel stays free at the right.
    const int e = (cW - 6) / 2;
    const auto effectRow = [&] (juce::TextButton& left, juce::TextButton& right, int height)
    {
        auto r = row (height);
        left.setBounds (r.removeFromLeft (juce::jmin (e, r.getWidth())));
        r.removeFromLeft (juce::jmin (6, r.getWidth()));
        right.setBounds (r.removeFromLeft (juce::jmin (e, r.getWidth())));
    };
    effectRow (eqButton, compButton, 32);
    row (6);
    effectRow (reverbButton, delayButton, 32);
    row (8);
    addEffectButton.setBounds (row (32));

    // A wide inspector has room beside the column: the effect cards grow there, with the add
    // button and the insert slot rows under them.
    juce::Rectangle<int> slotArea;
    if (isWideArrangement())
    {
        // Starts level with the first field, 18 pixels right of the column, and ends 18 above the
        // bottom. The bounds set here replace those from the column.
        auto panel = juce::Rectangle<int> (w + 18, 68, juce::jmax (0, getWidth() - w - 36), juce::jmax (0, getHeight() - 86));
        const auto panelRow = [&panel] (int height) { return panel.removeFromTop (juce::jmin (height, panel.getHeight())); };
        const int cardWidth = juce::jmax (0, (panel.getWidth() - 8) / 2);
        for (auto pair : { std::pair { &eqButton, &compButton }, std::pair { &reverbButton, &delayButton } })
        {
            auto r = panelRow (60);
            pair.first->setBounds (r.removeFromLeft (juce::jmin (cardWidth, r.getWidth())));
            r.removeFromLeft (juce::jmin (8, r.getWidth()));
            // The right card takes whatever remains, including an odd pixel: a panel of 401 gives
            // 196 on the left and 197 on the right.
            pair.second->setBounds (r);
            panelRow (8);
        }
        panelRow (4);
        addEffectButton.setBounds (panelRow (32));
        panelRow (12);
        // What is left below the add button goes to the insert rows. At full height the cards end
        // at 196, the add button spans 208 to 240 and the rows start at 252.
        slotArea = panel;
    }
    // Called in the narrow arrangement as well, with an empty area, so that rows placed for a wide
    // inspector don't keep their old bounds.
    layoutFxSlotRows (slotArea);

    // Anchored to the bottom, not to the rows: with h = 700 the button spans y 648 to 682. In the
    // column the add button ends at 558, so the two come closer than 8 pixels once h is below 618.
    const int deleteHeight = juce::jmin (juce::jmax (0, h - 36), 34);
    deleteButton.setBounds (26, juce::jmax (0, h - 36) - deleteHeight + 18, juce::jmax (0, w - 52), deleteHeight);
    // Too short for both under each other (the smallest window): the add button and Delete Track
    // share the add button's row.
    if (! isWideArrangement() && deleteButton.getY() < addEffectButton.getBottom() + 8)
    {
        auto shared = addEffectButton.getBounds();
        // The width is read before the cut, so a shared row of 244 becomes 119 for the add button,
        // a gap of 6 and 119 for Delete Track.
        addEffectButton.setBounds (shared.removeFromLeft (juce::jmax (0, (shared.getWidth() - 6) / 2)));
        shared.removeFromLeft (juce::jmin (6, shared.getWidth()));
        deleteButton.setBounds (shared);
    }

    trackNameLabel.setFont (Theme::fontOptions (15.0f, juce::Font::bold));
    volumeReadout.setFont (Theme::fontOptions (12.0f, juce::Font::bold));
    midiInputDisplay.setFont (Theme::fontOptions (14.0f, juce::Font::bold));
    outputDisplay.setFont (Theme::fontOptions (12.0f));
    for (auto* button : { &eqButton, &compButton, &reverbButton, &delayButton })
    {
        setupInspectorButton (*button, "effectCard", Theme::bgPanel, Theme::textPrimary);
        // On and off get the same colours. These two calls must follow setupInspectorButton, which
        // sets a brighter text colour for the on state.
        button->setColour (juce::TextButton::buttonOnColourId, Theme::bgPanel);
        button->setColour (juce::TextButton::textColourOnId, Theme::textPrimary);
    }
}

// Draws what lies behind and between the child controls, which JUCE paints afterwards on top. The
// header spans the full width, while captions and fields keep to the column.
void InspectorComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int cW = juce::jmax (0, columnWidth() - 36);
    g.setGradientFill (juce::ColourGradient (Theme::bgDarker.brighter (0.04f), 0.0f, 0.0f, Theme::bgDarkest, 0.0f, (float) h, false));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawVerticalLine (w - 1, 0.0f, (float) h);

    if (railMode)
    {
        g.setColour (Theme::textSecondary);
        g.setFont (Theme::fontOptions (15.0f, juce::Font::bold));
        g.drawText (">>", juce::Rectangle<int> (0, 10, w, 22), juce::Justification::centred);
        // Limits the rotation below to this block; the saved state is restored when it ends.
        juce::Graphics::ScopedSaveState state (g);
        // A quarter turn anticlockwise about (w / 2, 120), which is also the centre of the text's
        // rectangle. The text therefore stays centred in the rail, reads upwards and covers y 50
        // to 190.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, (float) w * 0.5f, 120.0f));
        g.setColour (Theme::textTertiary);
        g.setFont (Theme::fontOptions (11.5f, juce::Font::bold));
        g.drawText (L10n::text ("INSPECTOR", "インスペクター"), juce::Rectangle<int> (w / 2 - 70, 108, 140, 24),
                    juce::Justification::centred);
        return;
    }

    const juce::Rectangle<int> header (18, 12, juce::jmax (0, w - 36), 26);
    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (13.0f, juce::Font::bold));
    g.drawText (L10n::text ("Track Inspector", "トラックインスペクター"), header, juce::Justification::centredLeft, true);
    g.setFont (Theme::fontOptions (19.0f));
    g.drawText ("<<", header, juce::Justification::centredRight);

    // Captions sit above their fields; their y positions follow the layout's rows.
    const int captionTops[] = { 50, 112, 174, 236, 342, 394 };
    g.setFont (Theme::fontOptions (12.0f));
    for (size_t i = 0; i < std::size (kCaptions); ++i)
        g.drawText (L10n::text (kCaptions[i].english, kCaptions[i].japanese), juce::Rectangle<int> (18, captionTops[i], cW, 18), juce::Justification::centredLeft, true);

    // Each top is a caption's y plus its 18 pixels, for example 50 + 18 = 68, and equals the y
    // that resized gives the control in that field.
    for (const int top : { 68, 130, 192, 254 })
    {
        const auto field = juce::Rectangle<int> (18, top, cW, 34).toFloat();
        g.setColour (Theme::fieldDark);
        g.fillRoundedRectangle (field, 4.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        // The half-pixel inset centres the 1-pixel stroke on whole pixels, which keeps the outline
        // sharp and inside the field.
        g.drawRoundedRectangle (field.getX() + 0.5f, field.getY() + 0.5f, field.getWidth() - 1.0f, field.getHeight() - 1.0f, 4.0f, 1.0f);
    }
    g.setColour (juce::Colours::white.withAlpha (0.055f));
    g.drawRoundedRectangle (juce::Rectangle<int> (18, 300, cW, 30).toFloat(), 4.0f, 1.0f);

    // Follows the button's actual bounds, so the plate is also right when resized has put Delete
    // Track beside the add button.
    const auto plate = deleteButton.getBounds().toFloat();
    g.setColour (Theme::bgSection.withAlpha (0.72f));
    g.fillRoundedRectangle (plate, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.075f));
    g.drawRoundedRectangle (plate.reduced (0.5f), 4.0f, 1.0f);
    // The button on the plate draws the label: one drawn here too would show through the faded
    // body of the disabled button as a second label.
}

void InspectorComponent::mouseMove (const juce::MouseEvent& e)
{
    // On the rail the whole surface can be clicked, so the hand shows everywhere; otherwise it
    // marks the collapse area alone.
    const bool hand = railMode || getCollapseHitArea().contains (e.getPosition());
    setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

// Reports the wanted mode, false to expand and true to collapse, and leaves railMode itself to
// setRailMode. Nothing happens without a callback or for the right button, which JUCE still
// reports as down in the release event. The position of the release decides, not that of the
// press.
void InspectorComponent::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || onRailModeChanged == nullptr)
        return;
    if (railMode)
        onRailModeChanged (false);
    else if (getCollapseHitArea().contains (e.getPosition()))
        onRailModeChanged (true);
}
