/*
 * Gives the reverb and delay editors one shared body: a rack of sliders with value labels, a power
 * button, presets and a reset. The base class owns the controls and the order of each edit, while
 * the two contents at the end translate between slider values and their record. Values travel as a
 * plain list in knob order, so knob list, presets, record access and label texts must all agree on
 * that order. Model to controls goes through refreshFromModel(), controls to model through
 * applyToProcessor().
 */
#include "mixing/ReverbDelayEditors.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "mixing/EffectEditorLook.h"

#include <cstdio>

using namespace EffectEditorLook;

namespace
{
    /** The column of the row names left of the sliders. */
    constexpr int kNameWidth = 96;
}

// Sliders and labels are sized from the member `knobs`, as the parameter has been moved from by
// then; `knobs` must therefore be declared before them. The record is not loaded here, because a
// base constructor cannot reach the derived readRecord(); each derived constructor calls
// refreshFromModel() itself.
SliderRackContent::SliderRackContent (MainComponent& owner, int trackIndex, std::vector<Knob> knobList, juce::Colour trackColour,
                                      std::vector<std::pair<const char*, std::vector<double>>> presetList)
    : target (owner, trackIndex),
      knobs (std::move (knobList)),
      presets (std::move (presetList)),
      sliders (knobs.size()),
      labels (knobs.size())
{
    // The button loop below reads one preset per button, so a shorter list would be read past its
    // end.
    jassert (presets.size() == presetButtons.size());

    stylePowerButton (powerButton, trackColour);
    // Passes false so that the state just clicked is what gets stored; true would turn the effect
    // straight back on.
    powerButton.onClick = [this] { showPower (powerButton, powerButton.getToggleState()); applyToProcessor (false); repaint(); };
    addAndMakeVisible (powerButton);

    for (size_t k = 0; k < knobs.size(); ++k)
    {
        auto& slider = sliders[k];
        // An interval of 0 leaves the slider continuous, without steps.
        slider.setRange (knobs[k].min, knobs[k].max, 0.0);
        slider.setValue (knobs[k].defaultValue, juce::dontSendNotification);
        styleSlider (slider, trackColour);
        slider.onValueChange = [this] { updateKnobLabels(); applyToProcessor(); repaint(); };
        addAndMakeVisible (slider);

        styleValueLabel (labels[k]);
        addAndMakeVisible (labels[k]);
    }

    for (size_t i = 0; i < presetButtons.size(); ++i)
    {
        auto& button = presetButtons[i];
        button.setButtonText (presets[i].first);
        button.setComponentID ("preset" + juce::String ((int) i + 1));
        button.onClick = [this, i] { applyPreset ((int) i); };
        stylePresetButton (button);
        addAndMakeVisible (button);
    }

    resetButton.setComponentID ("reset");
    resetButton.onClick = [this] { reset(); };
    styleResetButton (resetButton);
    addAndMakeVisible (resetButton);
}

std::vector<double> SliderRackContent::sliderValues() const
{
    std::vector<double> values;
    for (const auto& slider : sliders)
        values.push_back (slider.getValue());
    return values;
}

// Sets the sliders without notification: otherwise each one would call applyToProcessor() and
// store a half-loaded set as a new edit. Without a record the controls stay as they are.
void SliderRackContent::refreshFromModel()
{
    std::vector<double> values;
    bool on = false;
    if (! readRecord (values, on))
        return;

    showPower (powerButton, on);
    for (size_t k = 0; k < sliders.size(); ++k)
        sliders[k].setValue (values[k], juce::dontSendNotification);
    updateKnobLabels();
    repaint();
}

// The record is read only to learn whether it exists; its values are dropped. beginEdit() must
// come before the write, and the power button is set before its toggle state is read for
// writeRecord(). Every slider is written, not just the one that moved.
void SliderRackContent::applyToProcessor (bool switchOn)
{
    std::vector<double> stored;
    bool on = false;
    if (! readRecord (stored, on))
        return;

    target.beginEdit();
    if (switchOn)
        showPower (powerButton, true);
    writeRecord (sliderValues(), powerButton.getToggleState());
}

void SliderRackContent::updateKnobLabels()
{
    for (size_t k = 0; k < labels.size(); ++k)
        labels[k].setText (labelText ((int) k, sliders[k].getValue()), juce::dontSendNotification);
}

// Moves all sliders silently and then applies once, so the preset arrives as a whole. Each preset
// needs a value for every slider: the delay's "Short" sets 80 ms, 0.2 feedback and 0.25 mix.
void SliderRackContent::applyPreset (int index)
{
    const auto& values = presets[(size_t) index].second;
    for (size_t k = 0; k < sliders.size(); ++k)
        sliders[k].setValue (values[k], juce::dontSendNotification);
    applyToProcessor();
    updateKnobLabels();
    repaint();
}

void SliderRackContent::reset()
{
    std::vector<double> stored;
    bool on = false;
    if (! readRecord (stored, on))
        return;

    // The order matters: the edit opens before the record is overwritten, the sliders then take
    // the defaults, and the final apply writes them back through writeRecord(), which also pushes
    // them. Passing false keeps the power state of the fresh record; without the refresh the old
    // slider values would be written again.
    target.beginEdit();
    resetRecord();
    refreshFromModel();
    applyToProcessor (false);
}

void SliderRackContent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    paintBackground (g, w, h);
    paintHeaderBand (g, w);
    paintSideBar (g, w, h, L10n::text ("⚙ Presets", "⚙ プリセット"), 52);

    // Each slider's name beside it, level with the slider.
    g.setColour (dimText);
    g.setFont (lf (11.0f, true));
    // The rows use the same start (62) and pitch (44) as resized(); change both together.
    for (int k = 0; k < (int) knobs.size(); ++k)
        g.drawFittedText (L10n::text (knobs[(size_t) k].name, knobs[(size_t) k].japaneseName), 8, 62 + 44 * k, kNameWidth - 8, 28,
                          juce::Justification::centredLeft, 1, 0.8f);
}

void SliderRackContent::resized()
{
    // The right-hand 152 pixels hold the buttons. At a width of 600 the sliders run from x 96 to
    // 432 and the buttons from 448 to 592. The fourth preset ends at y 214, just above the reset
    // button at 230.
    const auto w = getWidth();
    powerButton.setBounds (powerButtonBounds);
    for (int i = 0; i < (int) presetButtons.size(); ++i)
        presetButtons[(size_t) i].setBounds (w - 152, 76 + 36 * i, 144, 30);
    resetButton.setBounds (w - 152, 230, 144, 30);

    for (int k = 0; k < (int) sliders.size(); ++k)
    {
        sliders[(size_t) k].setBounds (kNameWidth, 62 + 44 * k, w - 168 - kNameWidth, 20);
        // The value label starts where its 20-pixel slider ends; with the pitch of 44 that leaves
        // 4 pixels before the next row.
        labels[(size_t) k].setBounds (kNameWidth, 82 + 44 * k, w - 168 - kNameWidth, 20);
    }
    updateKnobLabels();
}

//==============================================================================
ReverbWindow::ReverbContent::ReverbContent (MainComponent& owner, int trackIndex, ReverbWindow&)
    : SliderRackContent (owner, trackIndex,
                         { { "Room Size", 0.0, 1.0, 0.5, "ルームサイズ" }, { "Damping", 0.0, 1.0, 0.5, "ダンピング" },
                           { "Width", 0.0, 1.0, 1.0, "幅" }, { "Mix", 0.0, 1.0, 0.3, "ミックス" } },
                         juce::Colour (0xff5a8fd8),
                         { { "Room", { 0.3, 0.7, 0.6, 0.2 } },
                           { "Hall", { 0.7, 0.4, 1.0, 0.3 } },
                           { "Plate", { 0.5, 0.6, 0.8, 0.35 } },
                           { "Cathedral", { 0.95, 0.2, 1.0, 0.45 } } })
{
    // Replaces the knob defaults with the track's stored values if it has a record. setSize()
    // comes last, as it triggers resized(), which places the controls.
    refreshFromModel();
    setSize (600, 350);
}

bool ReverbWindow::ReverbContent::readRecord (std::vector<double>& values, bool& on) const
{
    const auto* record = target.reverb();
    if (record == nullptr)
        return false;
    values = { record->roomSize, record->damping, record->width, record->mix };
    on = record->enabled;
    return true;
}

// Expects four values in the order readRecord() gives them. Fields not named here keep their
// contents, and the push comes last so that it passes on the complete record.
void ReverbWindow::ReverbContent::writeRecord (const std::vector<double>& values, bool on) const
{
    auto* record = target.reverb();
    if (record == nullptr)
        return;
    record->enabled = on;
    record->roomSize = (float) values[0];
    record->damping = (float) values[1];
    record->width = (float) values[2];
    record->mix = (float) values[3];
    target.push (*record);
}

// Changes the record only; the push follows when reset() applies the refreshed sliders.
bool ReverbWindow::ReverbContent::resetRecord() const
{
    auto* record = target.reverb();
    if (record == nullptr)
        return false;
    *record = TrackReverbParams();   // off, default amounts, no preset name
    return true;
}

juce::String ReverbWindow::ReverbContent::labelText (int index, double value) const
{
    // Indexed by knob, so the rows must follow the knob list of the constructor.
    static const char* const prefixes[][2] { { "Room ", "ルーム " }, { "Damp ", "ダンプ " }, { "Width ", "幅 " }, { "Mix ", "ミックス " } };
    return L10n::text (prefixes[index][0], prefixes[index][1]) + juce::String (percentOf (value)) + "%";
}

//==============================================================================
DelayWindow::DelayContent::DelayContent (MainComponent& owner, int trackIndex, DelayWindow&)
    : SliderRackContent (owner, trackIndex,
                         { { "Time", 1.0, 2000.0, 250.0, "タイム" }, { "Feedback", 0.0, 0.95, 0.35, "フィードバック" },
                           { "Mix", 0.0, 1.0, 0.3, "ミックス" } },
                         Theme::accentLight,
                         { { "Short", { 80.0, 0.2, 0.25 } },
                           { "Medium", { 250.0, 0.35, 0.3 } },
                           { "Long", { 500.0, 0.5, 0.35 } },
                           { "Slapback", { 50.0, 0.1, 0.4 } } })
{
    refreshFromModel();
    setSize (550, 320);
}

bool DelayWindow::DelayContent::readRecord (std::vector<double>& values, bool& on) const
{
    const auto* record = target.delay();
    if (record == nullptr)
        return false;
    // Time stays in milliseconds, while feedback and mix are fractions.
    values = { record->timeMs, record->feedback, record->mix };
    on = record->enabled;
    return true;
}

void DelayWindow::DelayContent::writeRecord (const std::vector<double>& values, bool on) const
{
    auto* record = target.delay();
    if (record == nullptr)
        return;
    record->enabled = on;
    record->timeMs = (float) values[0];
    record->feedback = (float) values[1];
    record->mix = (float) values[2];
    target.push (*record);
}

bool DelayWindow::DelayContent::resetRecord() const
{
    auto* record = target.delay();
    if (record == nullptr)
        return false;
    *record = TrackDelayParams();   // off, 250 ms, 35 % feedback, 30 % mix, no preset name
    return true;
}

juce::String DelayWindow::DelayContent::labelText (int index, double value) const
{
    if (index == 0)
    {
        // Up to six significant digits, no fixed decimals: 250, 312.5.
        char text[32];
        // Within the slider's range of 1 to 2000 this never turns to exponent form; 1234.567 reads
        // "1234.57 ms".
        std::snprintf (text, sizeof (text), "%g", value);
        return juce::String (text) + " ms";
    }
    if (index == 1)
        return "FB " + juce::String (percentOf (value)) + "%";
    return L10n::text ("Mix ", "ミックス ") + juce::String (percentOf (value)) + "%";
}
