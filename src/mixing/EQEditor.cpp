/*
 * Edits a three-band equaliser record and draws the response that its settings give.
 * refreshFromModel() copies the record into the controls silently, and applyToProcessor() copies
 * the controls back and pushes the record; presets and reset go through that same write. paint()
 * works from the controls alone: it turns each pixel column into a frequency, asks
 * EQCurve::biquadMag() for the level of each enabled band and adds the levels up. One index, low
 * to high, ties together the controls, colours, ranges, record fields and filter types, so the
 * tables must keep the same order.
 */
#include "mixing/EQEditor.h"

#include "app/foundation/L10n.h"
#include "mixing/EffectEditorLook.h"

#include <cmath>

using namespace EffectEditorLook;

namespace EQCurve
{
    // Gives the level in dB, at atHz, of a second-order filter centred on centreHz. It builds the
    // unnormalised coefficients and evaluates them directly, without running any audio. q must be
    // above zero because alpha divides by it. A gain of 0 dB makes A equal to 1, numerator and
    // denominator coincide, and the result is a flat 0 dB for all three shapes.
    float biquadMag (int type, float centreHz, float atHz, float gainDb, float q)
    {
        constexpr float twoPi = 6.2831855f;
        // The curve is computed for this fixed rate, so both frequencies should stay below 22050
        // Hz; the plot ends at 22000 and the highest band at 20000.
        constexpr float sampleRate = 44100.0f;

        // The divisor is 40 and not 20 because the full gain of each shape is A squared. For +12
        // dB, A is 10^0.3, about 2.0, and A squared is about 3.98, which is +12 dB again.
        const float A = std::pow (10.0f, gainDb / 40.0f);
        const float w0 = twoPi * centreHz / sampleRate;
        // Sets the width: a larger q gives a smaller alpha and so a narrower bell.
        const float alpha = std::sin (w0) / (2.0f * q);
        const float K = std::cos (w0);
        const float twoRootAAlpha = 2.0f * std::sqrt (A) * alpha;

        float b0, b1, b2, a0, a1, a2;
        switch (type)
        {
            // Reaches the full gain at the bottom of the spectrum and falls to 0 dB at the top.
            case lowShelf:
                b0 = A * ((A + 1) - (A - 1) * K + twoRootAAlpha);
                b1 = 2 * A * ((A - 1) - (A + 1) * K);
                b2 = A * ((A + 1) - (A - 1) * K - twoRootAAlpha);
                a0 = (A + 1) + (A - 1) * K + twoRootAAlpha;
                a1 = -2 * ((A - 1) + (A + 1) * K);
                a2 = (A + 1) + (A - 1) * K - twoRootAAlpha;
                break;
            // The mirror image of the low shelf: the signs of the K terms are flipped, which moves
            // the full gain to the top of the spectrum.
            case highShelf:
                b0 = A * ((A + 1) + (A - 1) * K + twoRootAAlpha);
                b1 = -2 * A * ((A - 1) + (A + 1) * K);
                b2 = A * ((A + 1) + (A - 1) * K - twoRootAAlpha);
                a0 = (A + 1) - (A - 1) * K + twoRootAAlpha;
                a1 = 2 * ((A - 1) - (A + 1) * K);
                a2 = (A + 1) - (A - 1) * K - twoRootAAlpha;
                break;
            // Any other type is a bell: full gain at the centre and 0 dB far away on both sides. A
            // multiplies alpha above and divides it below, so a cut is the exact inverse of the
            // equal boost.
            default:
                b0 = 1 + alpha * A;
                b1 = -2 * K;
                b2 = 1 - alpha * A;
                a0 = 1 + alpha / A;
                a1 = -2 * K;
                a2 = 1 - alpha / A;
                break;
        }

        const float w = twoPi * atHz / sampleRate;
        const float c1 = std::cos (w), c2 = std::cos (2 * w), s1 = std::sin (w), s2 = std::sin (2 * w);
        // Squared magnitude of x0 + x1 z^-1 + x2 z^-2 on the unit circle at angle w. The imaginary
        // part is taken with the opposite sign, which squaring makes irrelevant.
        const auto power = [&] (float x0, float x1, float x2)
        {
            const float re = x0 + x1 * c1 + x2 * c2;
            const float im = x1 * s1 + x2 * s2;
            return re * re + im * im;
        };
        const float numerator = power (b0, b1, b2);
        const float denominator = power (a0, a1, a2);
        // The factor is 10 because these are already squared magnitudes. Dividing the coefficients
        // by a0 is not needed, as it would cancel in this ratio. A vanishing denominator returns 0
        // dB in place of a division by nearly zero.
        return denominator < 1.0e-12f ? 0.0f : 10.0f * std::log10 (numerator / denominator);
    }
}

namespace
{
    const juce::Colour kBandColours[] { juce::Colour (0xff4aa8d8), juce::Colour (0xff73c46a), juce::Colour (0xffdb9240) };
    const char* const kBandNames[] { "LOW", "MID", "HIGH" };
    const char* const kBandIds[] { "low", "mid", "high" };

    // The default frequency also serves as the middle of the slider's travel, so it must lie
    // strictly between the two limits.
    struct BandRange { double minHz, maxHz, defaultHz; };
    constexpr BandRange kBandRanges[] { { 20.0, 800.0, 100.0 }, { 200.0, 8000.0, 1000.0 }, { 2000.0, 20000.0, 8000.0 } };

    constexpr int kHeader = 46;                // the band with the on/off switch
    constexpr int kPlotTop = kHeader, kPlotHeight = 230, kPlotBottom = kPlotTop + kPlotHeight;
    constexpr float kLogLow = 1.30103f;        // log10 20
    constexpr float kLogHigh = 4.3424225f;     // log10 22000

    /** The plot row of a level in dB: +18 at 13.8, 0 at 115, -18 at 216.2 below the plot's top. */
    float rowOfLevel (float levelDb) { return (float) kPlotTop + 115.0f + (levelDb / -18.0f) * 101.2f; }

    // Logarithmic, so equal ratios take equal widths. In a 560-pixel plot 1000 Hz falls at 1.699 /
    // 3.041 * 560, column 312. hz must be above zero.
    int xOfFrequency (float hz, int plotWidth)
    {
        return (int) ((std::log10 (hz) - kLogLow) / (kLogHigh - kLogLow) * (float) plotWidth);
    }

    // The inverse of xOfFrequency(), up to its rounding to whole pixels; both must use the same
    // two limits or the curves would slide against the grid. The middle of the plot is about 663
    // Hz. plotWidth must not be zero.
    float frequencyAt (int x, int plotWidth)
    {
        return std::pow (10.0f, kLogLow + (kLogHigh - kLogLow) * (float) x / (float) plotWidth);
    }

    juce::String frequencyText (double hz)
    {
        // 2500 reads "2.5k"; below 1000 the fraction is cut off and not rounded, so 999.6 reads
        // "999".
        return hz >= 1000.0 ? juce::String (hz / 1000.0, 1) + "k" : juce::String ((int) hz);
    }

    /** Where a band's controls write in the record. */
    struct BandFields
    {
        bool TrackEQParams::* enabled;
        float TrackEQParams::* frequency;
        float TrackEQParams::* gainDb;
        float TrackEQParams::* q;
    };

    /** Gain and frequency of each band, low to high. */
    struct EqEditorPreset
    {
        const char* name;
        struct { double gainDb, hz; } bands[3];
    };

    const EqEditorPreset kEqEditorPresets[] {
        { "Vocal Clarity", { { -2.0, 200.0 }, { 3.0, 3000.0 }, { 2.0, 8000.0 } } },
        { "Bass Punch", { { 4.0, 80.0 }, { -1.0, 400.0 }, { 0.0, 8000.0 } } },
        { "Vocal Enhance", { { -1.0, 150.0 }, { 2.0, 2500.0 }, { 3.0, 10000.0 } } },
        { "Bright Mix", { { -3.0, 250.0 }, { 1.5, 2000.0 }, { 3.5, 10000.0 } } },
    };

    // Loading and storing both go through this table, so a band cannot be read from one field and
    // written to another.
    const BandFields kBandFields[] {
        { &TrackEQParams::lowEnabled, &TrackEQParams::lowFreq, &TrackEQParams::lowGainDb, &TrackEQParams::lowQ },
        { &TrackEQParams::midEnabled, &TrackEQParams::midFreq, &TrackEQParams::midGainDb, &TrackEQParams::midQ },
        { &TrackEQParams::highEnabled, &TrackEQParams::highFreq, &TrackEQParams::highGainDb, &TrackEQParams::highQ },
    };
}

//==============================================================================
EQWindow::EQContent::EQContent (MainComponent& owner, int trackIndex, EQWindow&) : target (owner, trackIndex)
{
    stylePowerButton (powerButton, juce::Colour (0xff4a90d9));
    // Passing false stores the state just clicked; with true the button would be turned on again
    // before it is read.
    powerButton.onClick = [this] { showPower (powerButton, powerButton.getToggleState()); applyToProcessor (false); repaint(); };
    addAndMakeVisible (powerButton);

    resetButton.setComponentID ("reset");
    resetButton.onClick = [this] { reset(); };
    styleResetButton (resetButton);
    addAndMakeVisible (resetButton);

    applyButton.setComponentID ("apply");
    applyButton.onClick = [this] { applyToProcessor(); repaint(); };
    styleApplyButton (applyButton, juce::Colour (0xff4a90d9));
    addAndMakeVisible (applyButton);

    const std::function<void()> presets[] { [this] { applyPreset1(); }, [this] { applyPreset2(); },
                                            [this] { applyPreset3(); }, [this] { applyPreset4(); } };
    for (size_t i = 0; i < presetButtons.size(); ++i)
    {
        auto& button = presetButtons[i];
        button.setButtonText (kEqEditorPresets[i].name);
        button.setComponentID ("preset" + juce::String ((int) i + 1));
        button.onClick = presets[i];
        stylePresetButton (button);
        addAndMakeVisible (button);
    }

    for (size_t i = 0; i < bands.size(); ++i)
    {
        auto& band = bands[i];
        const juce::String id (kBandIds[i]);
        band.enable.setComponentID (id + ".enable");
        band.gain.setComponentID (id + ".gain");
        band.frequency.setComponentID (id + ".frequency");
        band.q.setComponentID (id + ".q");
        setupBand (band, kBandRanges[i].minHz, kBandRanges[i].maxHz, kBandRanges[i].defaultHz, kBandColours[i]);
        // This and the values from setupBand() are what shows when refreshFromModel() finds no
        // record.
        band.enable.setToggleState (true, juce::dontSendNotification);
    }

    // The ranges must be set by now, because setValue() clamps to the range in force.
    refreshFromModel();
    // Setting the size runs resized(), so it comes once the child components are set up.
    setSize (720, 500 + kHeader);
}

void EQWindow::EQContent::setupBand (BandControls& band, double minHz, double maxHz, double defaultHz, juce::Colour colour)
{
    band.enable.setColour (juce::ToggleButton::tickColourId, colour);
    band.enable.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffaaaaac));
    // The button has no text of its own because paint() draws the band's name across the strip
    // behind it.
    band.enable.setButtonText ({});
    band.enable.onClick = [this] { applyToProcessor(); repaint(); };
    addAndMakeVisible (band.enable);

    const auto setUp = [this, colour] (juce::Slider& slider, double low, double high, double value, double skewMid)
    {
        // The range comes before the skew, which is worked out from the range's limits. The 0.0
        // interval means the slider does not snap to steps.
        slider.setRange (low, high, 0.0);
        if (skewMid > 0.0)
            slider.setSkewFactorFromMidPoint (skewMid);
        slider.setValue (value, juce::dontSendNotification);
        styleSlider (slider, colour);
        // Fires for the user's moves; loading, presets and reset set the sliders with
        // dontSendNotification.
        slider.onValueChange = [this] { applyToProcessor(); updateValueLabels(); repaint(); };
        addAndMakeVisible (slider);
    };
    // Gain stays linear, which already puts 0 dB in the middle. Frequency and Q are skewed, so the
    // low band has 100 Hz halfway along 20 to 800, and Q has 1.0 halfway along 0.1 to 10.
    setUp (band.gain, -18.0, 18.0, 0.0, 0.0);
    setUp (band.frequency, minHz, maxHz, defaultHz, defaultHz);
    setUp (band.q, 0.1, 10.0, 0.707, 1.0);

    for (auto* label : { &band.gainLabel, &band.frequencyLabel, &band.qLabel })
    {
        styleValueLabel (*label);
        addAndMakeVisible (*label);
    }
}

//==============================================================================
void EQWindow::EQContent::refreshFromModel()
{
    // Silent loading matters: a notification from the first slider would run applyToProcessor()
    // and write the controls not yet loaded back over the record.
    const auto* record = target.eq();
    if (record == nullptr)
        return;

    showPower (powerButton, record->eqEnabled);
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& fields = kBandFields[i];
        auto& band = bands[i];
        band.enable.setToggleState (record->*fields.enabled, juce::dontSendNotification);
        band.gain.setValue (record->*fields.gainDb, juce::dontSendNotification);
        band.frequency.setValue (record->*fields.frequency, juce::dontSendNotification);
        band.q.setValue (record->*fields.q, juce::dontSendNotification);
    }
    updateValueLabels();
    repaint();
}

void EQWindow::EQContent::applyToProcessor (bool switchOn)
{
    auto* record = target.eq();
    if (record == nullptr)
        return;

    // Comes before the first write to the record, here and in reset(); keep new writes below it.
    target.beginEdit();
    // The flag stored next is read from the button, so the button has to be turned on first.
    if (switchOn)
        showPower (powerButton, true);
    record->eqEnabled = powerButton.getToggleState();

    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& fields = kBandFields[i];
        const auto& band = bands[i];
        record->*fields.enabled = band.enable.getToggleState();
        record->*fields.gainDb = (float) band.gain.getValue();
        record->*fields.frequency = (float) band.frequency.getValue();
        record->*fields.q = (float) band.q.getValue();
    }
    // Pushed once, after all three bands are stored, so no half-updated set is handed on.
    target.push (*record);
}

void EQWindow::EQContent::updateValueLabels()
{
    for (auto& band : bands)
    {
        band.gainLabel.setText (signedOneDecimal (band.gain.getValue()), juce::dontSendNotification);
        band.frequencyLabel.setText (frequencyText (band.frequency.getValue()), juce::dontSendNotification);
        band.qLabel.setText (juce::String (band.q.getValue(), 2), juce::dontSendNotification);
    }
}

//==============================================================================
void EQWindow::EQContent::applyPreset (int index)
{
    // Gains and frequencies only: each band's Q and switch stay as they are.
    const auto& preset = kEqEditorPresets[index];
    // Set silently so that six slider changes end in a single write. The index must be 0 to 3, as
    // it is used on the table directly.
    for (size_t i = 0; i < bands.size(); ++i)
    {
        bands[i].gain.setValue (preset.bands[i].gainDb, juce::dontSendNotification);
        bands[i].frequency.setValue (preset.bands[i].hz, juce::dontSendNotification);
    }
    applyToProcessor();
    updateValueLabels();
    repaint();
}

void EQWindow::EQContent::applyPreset1() { applyPreset (0); }
void EQWindow::EQContent::applyPreset2() { applyPreset (1); }
void EQWindow::EQContent::applyPreset3() { applyPreset (2); }
void EQWindow::EQContent::applyPreset4() { applyPreset (3); }

void EQWindow::EQContent::reset()
{
    auto* record = target.eq();
    if (record == nullptr)
        return;

    // Flat bands at their home frequencies, and the equaliser switched off.
    target.beginEdit();
    *record = TrackEQParams();
    record->eqEnabled = false;
    // Must run before applyToProcessor(), which copies the controls into the record; with the old
    // values still showing, the defaults just stored would be lost.
    refreshFromModel();
    applyToProcessor (false);
}

//==============================================================================
void EQWindow::EQContent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // The 160 pixels on the right belong to the side bar; resized() subtracts the same amount for
    // its columns.
    const auto plotWidth = w - 160;

    paintBackground (g, w, h);
    paintSideBar (g, w, h, L10n::text ("⚙ Qel Presets", "⚙ Qelプリセット"), kHeader + 6);
    paintHeaderBand (g, w);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff101014), (float) kPlotTop, juce::Colour (0xff161618), (float) kPlotBottom));
    g.fillRect (0, kPlotTop, plotWidth, kPlotHeight);

    g.setColour (dimText);
    g.setFont (lf (10.0f, false));
    g.drawText (L10n::text ("FREQUENCY RESPONSE", "周波数特性"), 6, kPlotTop + 4, w - 172, 14,
                juce::Justification::centredLeft, true);

    // Level grid, -12 to +12 dB.
    g.setFont (lf (11.0f, false));
    for (const int level : { -12, -6, 0, 6, 12 })
    {
        // +12 dB comes out at 161 - 67.5, row 93, and -12 dB at row 228.
        const auto row = (int) rowOfLevel ((float) level);
        g.setColour (level == 0 ? juce::Colour (0xff2d3a4e) : gridLine);
        g.drawHorizontalLine (row, 2.0f, (float) plotWidth - 2.0f);
        g.setColour (dimText);
        g.drawText (juce::String (level) + " dB", 4, row - 9, 46, 16, juce::Justification::centredLeft, false);
    }

    // Frequency grid on a log scale, 20 Hz to 22 kHz.
    for (const int hz : { 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
    {
        const auto x = xOfFrequency ((float) hz, plotWidth);
        g.setColour (gridLine);
        g.drawVerticalLine (x, (float) kPlotTop, (float) kPlotBottom);
        g.setColour (dimText);
        // The 28-pixel text box starts 14 pixels to the left, which centres the number on its
        // line.
        g.drawText (hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz), x - 14, kPlotTop + 214, 28, 14,
                    juce::Justification::centred, false);
    }

    // Each enabled band's curve, then their sum.
    std::vector<float> sum ((size_t) juce::jmax (0, plotWidth), 0.0f);
    for (size_t i = 0; i < bands.size(); ++i)
    {
        const auto& band = bands[i];
        // A band that is off draws no curve and adds nothing; with all three off the total is a
        // straight line at 0 dB. The main on/off switch is not consulted, so the curve stays
        // visible while the equaliser is off.
        if (! band.enable.getToggleState())
            continue;

        juce::Path curve;
        for (int x = 0; x < plotWidth; ++x)
        {
            // The band's index is passed as the filter type, so the bands must stay in the order
            // of the type values.
            const auto level = EQCurve::biquadMag ((int) i, (float) band.frequency.getValue(), frequencyAt (x, plotWidth),
                                                   (float) band.gain.getValue(), (float) band.q.getValue());
            // Levels in dB add where the gains of filters in series multiply: +3 dB from one band
            // and +2 dB from another make +5 dB.
            sum[(size_t) x] += level;
            const auto point = juce::Point<float> ((float) x, rowOfLevel (level));
            x == 0 ? curve.startNewSubPath (point) : curve.lineTo (point);
        }
        g.setColour (kBandColours[i].withAlpha (0.5f));
        g.strokePath (curve, juce::PathStrokeType (1.2f));
    }

    // Without any columns the path would have no starting point for the closing lines below.
    if (plotWidth > 0)
    {
        juce::Path total;
        for (int x = 0; x < plotWidth; ++x)
        {
            const auto point = juce::Point<float> ((float) x, rowOfLevel (sum[(size_t) x]));
            x == 0 ? total.startNewSubPath (point) : total.lineTo (point);
        }
        // The fill uses a closed copy, so the stroke does not run along the bottom edge. It is
        // drawn after the bands, which puts the total on top.
        auto area = total;
        area.lineTo ((float) plotWidth - 1.0f, (float) kPlotBottom);
        area.lineTo (0.0f, (float) kPlotBottom);
        area.closeSubPath();
        g.setColour (juce::Colour (0xff4a90d9).withAlpha (0.1f));
        g.fillPath (area);
        g.setColour (juce::Colour (0xff6ab4f0));
        g.strokePath (total, juce::PathStrokeType (2.2f));
    }

    g.setColour (outline);
    g.drawRect (0, kPlotTop, plotWidth, kPlotHeight, 1);

    // The band columns under the plot.
    const auto columnWidth = plotWidth / 3;
    g.setColour (juce::Colour (0xff222228));
    // Whole-pixel columns: a plot of 560 gives 186 each, and the 2 pixels left over stay at the
    // right edge.
    g.drawVerticalLine (columnWidth, (float) kPlotBottom, (float) h);
    g.drawVerticalLine (2 * columnWidth, (float) kPlotBottom, (float) h);
    for (int i = 0; i < 3; ++i)
    {
        const auto x = i * columnWidth;
        const juce::Rectangle<int> strip (x, kPlotBottom, columnWidth, 30);
        // An opaque base goes first because the band colour over it is only 15 percent opaque.
        g.setColour (juce::Colour (0xff121216));
        g.fillRect (strip);
        g.setColour (kBandColours[i].withAlpha (0.15f));
        g.fillRect (strip);
        g.setColour (kBandColours[i]);
        g.setFont (lf (13.0f, true));
        g.drawText (kBandNames[i], strip, juce::Justification::centred, false);

        g.setColour (juce::Colour (0xff7a7a82));
        g.setFont (lf (12.0f, true));
        // The 40-pixel height covers a slider of 18 and its value label of 22, so each name is
        // centred on the pair. The offsets 272, 319 and 366 are repeated in resized() and must
        // change with it.
        g.drawText ("GAIN", x + 8, kHeader + 272, 40, 40, juce::Justification::centredLeft, false);
        g.drawText ("FREQ", x + 8, kHeader + 319, 40, 40, juce::Justification::centredLeft, false);
        g.drawText ("Q", x + 8, kHeader + 366, 40, 40, juce::Justification::centredLeft, false);
    }
}

void EQWindow::EQContent::resized()
{
    const auto w = getWidth();
    powerButton.setBounds (powerButtonBounds);
    for (int i = 0; i < (int) presetButtons.size(); ++i)
        presetButtons[(size_t) i].setBounds (w - 152, kHeader + 30 + 48 * i, 144, 38);
    applyButton.setBounds (w - 152, kHeader + 242, 68, 32);
    resetButton.setBounds (w - 76, kHeader + 242, 68, 32);

    // The same division as in paint(), so the controls stay inside the painted columns.
    const auto columnWidth = (w - 160) / 3;
    for (int i = 0; i < 3; ++i)
    {
        const auto x = i * columnWidth;
        auto& band = bands[(size_t) i];
        // 22 pixels with a margin of 4 above and below fill the 30-pixel strip that carries the
        // band's name.
        band.enable.setBounds (x + 4, kPlotBottom + 4, 22, 22);
        // Starts at 48, where the 40-pixel name drawn at x + 8 ends, and leaves 8 pixels free
        // before the next column.
        band.gain.setBounds (x + 48, kHeader + 272, columnWidth - 56, 18);
        band.gainLabel.setBounds (x + 48, kHeader + 290, columnWidth - 56, 22);
        band.frequency.setBounds (x + 48, kHeader + 319, columnWidth - 56, 18);
        band.frequencyLabel.setBounds (x + 48, kHeader + 337, columnWidth - 56, 22);
        band.q.setBounds (x + 48, kHeader + 366, columnWidth - 56, 18);
        band.qLabel.setBounds (x + 48, kHeader + 384, columnWidth - 56, 22);
    }
    updateValueLabels();
}
