#pragma once

#include "mixing/EffectEditorWindows.h"

#include <array>

namespace EQCurve
{
    /** Band types of the three-band equaliser. */
    enum BandType { lowShelf = 0, peaking = 1, highShelf = 2 };

    /** The level, dB, of one band at `atHz`: the cookbook biquad at 44100 Hz (whatever the engine
        runs at), in single precision; 0 where the denominator vanishes. */
    float biquadMag (int type, float centreHz, float atHz, float gainDb, float q);
}

/** The three-band EQ editor: an on/off switch in its header, a response plot of the enabled bands
    and their sum over three band columns, with presets, APPLY and RESET in the side bar. A move is
    written to the song and to what plays it at once, and switches an equaliser that is off on;
    each gesture is one undo step. */
class EQWindow::EQContent : public juce::Component
{
public:
    struct BandControls
    {
        juce::ToggleButton enable;
        juce::Slider gain, frequency, q;
        juce::Label gainLabel, frequencyLabel, qLabel;
    };

    EQContent (MainComponent& owner, int trackIndex, EQWindow& window);

    void refreshFromModel();
    /** Writes the controls into the song; `switchOn` turns the equaliser on (any control but the
        switch and RESET). */
    void applyToProcessor (bool switchOn = true);
    void updateValueLabels();

    void applyPreset1();
    void applyPreset2();
    void applyPreset3();
    void applyPreset4();

    /** Low, mid and high. */
    BandControls& getBand (int index) { return bands[(size_t) index]; }
    juce::TextButton& getPowerButton() { return powerButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void setupBand (BandControls& band, double minHz, double maxHz, double defaultHz, juce::Colour colour);
    void applyPreset (int index);
    void reset();

    const EffectEditorTarget target;

    juce::TextButton powerButton, resetButton { "RESET" }, applyButton { "APPLY" };
    std::array<juce::TextButton, 4> presetButtons;
    std::array<BandControls, 3> bands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQContent)
};
