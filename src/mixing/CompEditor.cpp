/*
 * Edits one compressor record through five sliders, an on/off switch, four presets, APPLY and
 * RESET, and paints the matching transfer curve and a gain-reduction meter. Data goes two ways:
 * refreshFromModel() copies the record into the controls without notification, and
 * applyToProcessor() copies the controls back and pushes the record. The controls hold the working
 * state in between, so paint() draws the curve from the sliders and not from the record. The
 * tables of ranges, presets and record fields share one index order with the slider and label
 * arrays. The timer feeds the meter and writes nothing to the record.
 */
#include "mixing/CompEditor.h"

#include "app/foundation/L10n.h"
#include "mixing/EffectEditorLook.h"

#include <cmath>

using namespace EffectEditorLook;

namespace
{
    const juce::Colour kPurple { 0xff9a6fd8 };
    const juce::Colour kMeterRed { 0xffff6644 };

    // The curve spans 60 dB over these 180 pixels, which is where the fixed 3 pixels per dB in
    // paint() come from; a new height needs a new factor there.
    constexpr int kBoxTop = 54, kBoxHeight = 180, kBoxBottom = kBoxTop + kBoxHeight;
    constexpr float kMeterFullDb = 35.0f;
    constexpr float kMeterStepDb = 0.05f;

    // Each slider covers the whole range the song stores, so that showing a value never changes it;
    // the times are skewed around their usual values.
    struct Knob { ValueRange<float> range; double defaultValue, skewMid; const char* name; const char* japaneseName; };
    // Rows follow the Parameter enum, as do kFields and the preset values, so a reordering must be
    // made in all of them. A skewMid of 0.0 leaves the slider linear.
    constexpr Knob kKnobs[] {
        { TrackCompParams::kThresholdDbRange, -24.0, 0.0, "THRESHOLD", "スレッショルド" },
        { TrackCompParams::kRatioRange, 4.0, 0.0, "RATIO", "レシオ" },
        { TrackCompParams::kAttackMsRange, 10.0, 10.0, "ATTACK", "アタック" },
        { TrackCompParams::kReleaseMsRange, 100.0, 200.0, "RELEASE", "リリース" },
        { TrackCompParams::kMakeupGainDbRange, 0.0, 0.0, "GAIN", "ゲイン" },
    };
    /** The column of the row names left of the sliders. */
    constexpr int kCompNameWidth = 104;

    struct CompEditorPreset { const char* name; double values[CompWindow::CompContent::numParameters]; };
    const CompEditorPreset kCompEditorPresets[] {
        { "Vocal Glue", { -24.0, 3.0, 10.0, 120.0, 2.0 } },
        { "Drum Punch", { -18.0, 6.0, 5.0, 50.0, 3.0 } },
        { "Mix Bus Enhance", { -12.0, 2.0, 20.0, 150.0, 1.0 } },
        { "Parallel Crush", { -30.0, 10.0, 1.0, 30.0, 6.0 } },
    };

    // Member pointers let one loop index tie slider k to its record field; refreshFromModel()
    // reads through them and applyToProcessor() writes through them.
    float TrackCompParams::* const kFields[] { &TrackCompParams::thresholdDb, &TrackCompParams::ratio, &TrackCompParams::attackMs,
                                               &TrackCompParams::releaseMs, &TrackCompParams::makeupGainDb };
}

CompWindow::CompContent::CompContent (MainComponent& owner, int trackIndex, CompWindow&) : target (owner, trackIndex)
{
    stylePowerButton (powerButton, kPurple);
    // Passing false keeps the state the user just clicked; with true the button would be turned
    // back on and the compressor could not be switched off here.
    powerButton.onClick = [this] { showPower (powerButton, powerButton.getToggleState()); applyToProcessor (false); repaint(); };
    addAndMakeVisible (powerButton);

    for (size_t k = 0; k < labels.size(); ++k)
    {
        styleValueLabel (labels[k]);
        addAndMakeVisible (labels[k]);
    }

    for (size_t i = 0; i < presetButtons.size(); ++i)
    {
        auto& button = presetButtons[i];
        button.setButtonText (kCompEditorPresets[i].name);
        button.setComponentID ("preset" + juce::String ((int) i + 1));
        // The index is captured by value because the click comes long after the loop variable is
        // gone.
        button.onClick = [this, i] { applyPreset ((int) i); };
        stylePresetButton (button);
        addAndMakeVisible (button);
    }

    applyButton.setComponentID ("apply");
    applyButton.onClick = [this] { applyToProcessor(); repaint(); };
    styleApplyButton (applyButton, kPurple);
    addAndMakeVisible (applyButton);

    resetButton.setComponentID ("reset");
    resetButton.onClick = [this] { reset(); };
    styleResetButton (resetButton);
    addAndMakeVisible (resetButton);

    for (size_t k = 0; k < sliders.size(); ++k)
    {
        setupKnobComp (sliders[k], kKnobs[k].range.min, kKnobs[k].range.max, kKnobs[k].defaultValue);
        if (kKnobs[k].skewMid > 0.0)
            sliders[k].setSkewFactorFromMidPoint (kKnobs[k].skewMid);
    }

    // Comes after the sliders have their ranges, since setValue() clamps to the range in force.
    // Without a record the controls keep the defaults set above.
    refreshFromModel();
    startTimerHz (30);
    // Tall enough for all five rows: the makeup-gain row ends at 482.
    setSize (700, 490);
}

CompWindow::CompContent::~CompContent()
{
    // Ends the callbacks while the members that timerCallback() uses still exist.
    stopTimer();
}

void CompWindow::CompContent::applyPreset1() { applyPreset (0); }
void CompWindow::CompContent::applyPreset2() { applyPreset (1); }
void CompWindow::CompContent::applyPreset3() { applyPreset (2); }
void CompWindow::CompContent::applyPreset4() { applyPreset (3); }

void CompWindow::CompContent::setupKnobComp (juce::Slider& slider, double min, double max, double defaultValue)
{
    // An interval of 0.0 means no snapping, so a stored value is not rounded to a step when it is
    // shown.
    slider.setRange (min, max, 0.0);
    slider.setValue (defaultValue, juce::dontSendNotification);
    styleSlider (slider, kPurple);
    // Runs for the user's moves; code in this class sets sliders with dontSendNotification and
    // calls applyToProcessor() itself where a write is wanted.
    slider.onValueChange = [this] { updateKnobLabels(); applyToProcessor(); repaint(); };
    addAndMakeVisible (slider);
}

//==============================================================================
void CompWindow::CompContent::refreshFromModel()
{
    // Loading is silent on purpose: a notification from the first slider would call
    // applyToProcessor(), which would switch the compressor on and write the sliders not yet
    // loaded over the record.
    const auto* record = target.comp();
    if (record == nullptr)
        return;

    showPower (powerButton, record->enabled);
    for (size_t k = 0; k < sliders.size(); ++k)
        sliders[k].setValue (record->*kFields[k], juce::dontSendNotification);
    updateKnobLabels();
    repaint();
}

void CompWindow::CompContent::applyToProcessor (bool switchOn)
{
    // The record is looked up on each call and not kept; when there is none, nothing is changed,
    // not even the switch.
    auto* record = target.comp();
    if (record == nullptr)
        return;

    // Precedes the first write to the record, here and in reset(), so new writes belong below it.
    target.beginEdit();
    // The record's flag is read back from the button, so the button has to be turned on first.
    if (switchOn)
        showPower (powerButton, true);
    record->enabled = powerButton.getToggleState();

    for (size_t k = 0; k < sliders.size(); ++k)
        record->*kFields[k] = (float) sliders[k].getValue();
    // Pushed once, after the switch and all five values are in place, so no half-updated set is
    // handed on.
    target.push (*record);
}

void CompWindow::CompContent::updateKnobLabels()
{
    const auto value = [this] (Parameter p) { return sliders[(size_t) p].getValue(); };
    // One text per slider in Parameter order; a ratio of 4 reads "4.0:1" and an attack of 10 reads
    // "10.0 ms".
    const juce::String texts[] {
        signedOneDecimal (value (threshold)) + " dB",
        juce::String (value (ratio), 1) + ":1",
        juce::String (value (attack), 1) + " ms",
        juce::String (value (release), 1) + " ms",
        signedOneDecimal (value (makeupGain)) + " dB",
    };
    for (size_t k = 0; k < labels.size(); ++k)
        labels[k].setText (texts[k], juce::dontSendNotification);
}

void CompWindow::CompContent::applyPreset (int index)
{
    // The index must be 0 to 3, as it goes straight into the table. The sliders are set silently
    // so that the five values reach the record in one write, which also switches the compressor
    // on.
    for (size_t k = 0; k < sliders.size(); ++k)
        sliders[k].setValue (kCompEditorPresets[index].values[k], juce::dontSendNotification);
    applyToProcessor();
    updateKnobLabels();
    repaint();
}

void CompWindow::CompContent::reset()
{
    auto* record = target.comp();
    if (record == nullptr)
        return;

    // Default settings, and the compressor switched off.
    target.beginEdit();
    *record = TrackCompParams();
    record->enabled = false;
    // The controls must take the defaults before applyToProcessor() reads them; otherwise the old
    // slider values would be written over the fresh record.
    refreshFromModel();
    applyToProcessor (false);
}

//==============================================================================
void CompWindow::CompContent::timerCallback()
{
    showGainReduction (target.gainReductionDb());
}

bool CompWindow::CompContent::showGainReduction (float reductionDb)
{
    // Compares with the value on display and not with the previous reading, so a slow drift still
    // shows. From 3.00 dB, a reading of 3.03 is ignored and one of 3.06 moves the meter.
    if (std::abs (reductionDb - displayedReductionDb) <= kMeterStepDb)
        return false;
    displayedReductionDb = reductionDb;
    repaint();
    return true;
}

//==============================================================================
void CompWindow::CompContent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // The graph runs from x = 70 to w - 170, so a 700-pixel window gives 460 columns.
    const auto graphWidth = w - 240;

    paintBackground (g, w, h);
    paintHeaderBand (g, w);
    paintSideBar (g, w, h, L10n::text ("⚙ Qel Presets", "⚙ Qelプリセット"), 52);

    // Gain-reduction meter: 0 dB at the top of its scale, 35 dB at the bottom; the bar rises from
    // the bottom as the reduction grows.
    g.setColour (boxFill);
    g.fillRect (8, kBoxTop, 60, kBoxHeight);
    g.setColour (outline);
    g.drawRect (8, kBoxTop, 60, kBoxHeight, 1);

    g.setFont (lf (9.0f, false));
    for (int v = 0; v >= -35; v -= 5)
    {
        const auto d = (int) ((float) v / -kMeterFullDb * (float) kBoxHeight);
        g.setColour (dimText);
        g.drawText (juce::String (v), 10, kBoxTop + d - 6, 20, 12, juce::Justification::centredLeft, false);
        g.setColour (gridLine);
        g.drawHorizontalLine (kBoxTop + d, 30.0f, 66.0f);
    }

    // Readings above 35 dB fill the box and negative ones draw nothing; 17.5 dB gives 0.5 * 180 =
    // 90 pixels.
    const auto bar = displayedReductionDb < 0.0f
        ? 0 : (int) ((float) kBoxHeight * juce::jmin (1.0f, displayedReductionDb / kMeterFullDb));
    if (bar > 0)
    {
        g.setColour (kMeterRed);
        g.fillRect (32, kBoxBottom - bar, 14, bar);
    }

    // Transfer curve of threshold and ratio, -60 dB at the bottom and 0 dB at the top.
    g.setColour (boxFill);
    g.fillRect (70, kBoxTop, graphWidth, kBoxHeight);
    g.setColour (outline);
    g.drawRect (70, kBoxTop, graphWidth, kBoxHeight, 1);
    g.setColour (dimText);
    g.setFont (lf (10.0f, false));
    g.drawText (L10n::text ("COMPRESSION CURVE", "コンプレッションカーブ"), 74, 58, w - 248, 14, juce::Justification::centredLeft, true);

    g.setColour (gridLine);
    for (const int quarter : { 1, 2, 3 })
        g.drawVerticalLine (70 + graphWidth * quarter / 4, (float) kBoxTop, (float) kBoxBottom);
    // Quarters of the box height: at 3 pixels per dB these rows are -15, -30 and -45 dB.
    for (const int y : { 99, 144, 189 })
        g.drawHorizontalLine (y, 70.0f, (float) (w - 170));

    // The diagonal is output equal to input, the reference the curve bends away from above the
    // threshold.
    g.setColour (outline);
    g.drawLine (70.0f, (float) kBoxBottom, (float) (w - 170), (float) kBoxTop, 1.0f);

    const auto thresholdDb = (float) sliders[threshold].getValue();
    const auto ratioValue = (float) sliders[ratio].getValue();
    // Needs at least one column; with none the curve would have no starting point for the area
    // below.
    if (w >= 241)
    {
        juce::Path curve;
        for (int x = 0; x < graphWidth; ++x)
        {
            const auto in = -60.0f + 60.0f * (float) x / (float) graphWidth;
            // Above the threshold the excess is divided by the ratio. With -24 dB and 4:1, an
            // input of -12 dB gives -24 + 12 / 4 = -21 dB, drawn at row 234 - 39 * 3 = 117.
            const auto out = in <= thresholdDb ? in : thresholdDb + (in - thresholdDb) / ratioValue;
            const juce::Point<float> point ((float) (70 + x), (float) kBoxBottom - (out + 60.0f) * 3.0f);
            x == 0 ? curve.startNewSubPath (point) : curve.lineTo (point);
        }
        // A copy is closed along the bottom edge for the fill, so the stroked curve keeps its open
        // ends.
        auto area = curve;
        area.lineTo ((float) (w - 170), (float) kBoxBottom);
        area.lineTo (70.0f, (float) kBoxBottom);
        area.closeSubPath();
        g.setColour (kPurple.withAlpha (0.08f));
        g.fillPath (area);
        g.setColour (kPurple);
        g.strokePath (curve, juce::PathStrokeType (2.0f));
    }

    // Uses the same scale as the curve, so the line meets the knee: -24 dB in 460 columns lands on
    // 36 / 60 * 460 + 70 = 346. Thresholds under -60 dB stay at the left edge.
    const auto markerX = (int) (juce::jmax (0.0f, thresholdDb + 60.0f) / 60.0f * (float) graphWidth + 70.0f);
    g.setColour (kMeterRed.withAlpha (0.4f));
    g.drawVerticalLine (markerX, (float) kBoxTop, (float) kBoxBottom);

    g.setColour (dimText);
    g.setFont (lf (9.0f, false));
    g.drawText (L10n::text ("INPUT (dB)", "入力 (dB)"), 74, 220, 60, 12, juce::Justification::centredLeft, false);
    g.drawText ("OUT", 74, 70, 30, 12, juce::Justification::centredLeft, false);

    // Each slider's name beside it, level with the slider.
    g.setColour (dimText);
    g.setFont (lf (11.0f, true));
    for (int k = 0; k < numParameters; ++k)
        g.drawFittedText (L10n::text (kKnobs[k].name, kKnobs[k].japaneseName), 8, 262 + 44 * k, kCompNameWidth - 8, 28,
                          juce::Justification::centredLeft, 1, 0.8f);
}

void CompWindow::CompContent::resized()
{
    const auto w = getWidth();
    powerButton.setBounds (powerButtonBounds);
    for (int i = 0; i < (int) presetButtons.size(); ++i)
        presetButtons[(size_t) i].setBounds (w - 152, 76 + 48 * i, 144, 38);
    applyButton.setBounds (w - 152, 288, 68, 32);
    resetButton.setBounds (w - 76, 288, 68, 32);

    // Each 44-pixel row stacks a 20-pixel slider on its 20-pixel value label. The names in paint()
    // use the same step and are centred on the seam between the two, so the offsets must change
    // together.
    for (int k = 0; k < numParameters; ++k)
    {
        sliders[(size_t) k].setBounds (kCompNameWidth, 256 + 44 * k, w - 168 - kCompNameWidth, 20);
        labels[(size_t) k].setBounds (kCompNameWidth, 276 + 44 * k, w - 168 - kCompNameWidth, 20);
    }
    updateKnobLabels();
}
