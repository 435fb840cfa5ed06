#pragma once

#include "mixing/EffectEditorWindows.h"

#include <array>

/** The compressor editor: five parameter sliders, the static transfer curve of threshold and ratio,
    and a gain-reduction meter polled 30 times a second from what plays the track or the master
    bus, under an on/off switch in its header. A move is written to the song and to what plays it at
    once, and switches a compressor that is off on; each gesture is one undo step. */
class CompWindow::CompContent : public juce::Component,
                                private juce::Timer
{
public:
    /** Threshold, ratio, attack, release, makeup gain. */
    enum Parameter { threshold, ratio, attack, release, makeupGain, numParameters };

    CompContent (MainComponent& owner, int trackIndex, CompWindow& window);
    ~CompContent() override;

    void refreshFromModel();
    /** Writes the controls into the song; `switchOn` turns the compressor on (any control but the
        switch and RESET). */
    void applyToProcessor (bool switchOn = true);
    void updateKnobLabels();

    void applyPreset1();
    void applyPreset2();
    void applyPreset3();
    void applyPreset4();

    juce::Slider& getSlider (Parameter parameter) { return sliders[(size_t) parameter]; }
    juce::Label& getValueLabel (Parameter parameter) { return labels[(size_t) parameter]; }
    juce::TextButton& getPowerButton() { return powerButton; }

    /** Takes a gain-reduction reading (dB); the meter moves, and repaints, only past 0.05 dB.
        True when it moved. */
    bool showGainReduction (float reductionDb);
    float getDisplayedGainReductionDb() const noexcept { return displayedReductionDb; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void setupKnobComp (juce::Slider& slider, double min, double max, double defaultValue);
    void applyPreset (int index);
    void reset();

    const EffectEditorTarget target;

    std::array<juce::Slider, numParameters> sliders;
    std::array<juce::Label, numParameters> labels;
    std::array<juce::TextButton, 4> presetButtons;
    juce::TextButton powerButton, applyButton { "APPLY" }, resetButton { "RESET" };
    float displayedReductionDb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompContent)
};
