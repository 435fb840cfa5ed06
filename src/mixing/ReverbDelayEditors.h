#pragma once

#include "mixing/EffectEditorWindows.h"

#include <array>
#include <vector>

/** What the reverb and delay editors share: a header with the effect's on/off switch, a row of
    named sliders each with its value label, four presets and RESET in the side bar, and no APPLY.
    A move switches an effect that is off on; each gesture is one undo step. They edit a track
    only: the master bus has neither effect. */
class SliderRackContent : public juce::Component
{
public:
    struct Knob { const char* name; double min, max, defaultValue; const char* japaneseName; };

    void refreshFromModel();
    /** Writes the controls into the song; `switchOn` turns the effect on (any control but the
        switch and RESET). */
    void applyToProcessor (bool switchOn = true);
    void updateKnobLabels();
    /** The preset buttons run these (0 to 3). */
    void applyPreset (int index);

    juce::Slider& getSlider (int index) { return sliders[(size_t) index]; }
    juce::Label& getValueLabel (int index) { return labels[(size_t) index]; }
    juce::TextButton& getPowerButton() { return powerButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

protected:
    SliderRackContent (MainComponent& owner, int trackIndex, std::vector<Knob> knobs, juce::Colour trackColour,
                       std::vector<std::pair<const char*, std::vector<double>>> presets);

    /** Loads the record into `values` and its switch into `on`; false when there is no record (the
        editor is inert). */
    virtual bool readRecord (std::vector<double>& values, bool& on) const = 0;
    /** Writes the slider values and the switch into the record and hands it to what plays it. */
    virtual void writeRecord (const std::vector<double>& values, bool on) const = 0;
    /** Sets the record to its reset values (effect off); false when there is no record. */
    virtual bool resetRecord() const = 0;
    virtual juce::String labelText (int index, double value) const = 0;

    const EffectEditorTarget target;

private:
    void reset();
    std::vector<double> sliderValues() const;

    const std::vector<Knob> knobs;
    const std::vector<std::pair<const char*, std::vector<double>>> presets;
    std::vector<juce::Slider> sliders;
    std::vector<juce::Label> labels;
    std::array<juce::TextButton, 4> presetButtons;
    juce::TextButton powerButton, resetButton { "RESET" };

    JUCE_DECLARE_NON_COPYABLE (SliderRackContent)
};

/** Room size, damping, width and mix of a track's reverb. */
class ReverbWindow::ReverbContent : public SliderRackContent
{
public:
    ReverbContent (MainComponent& owner, int trackIndex, ReverbWindow& window);

private:
    bool readRecord (std::vector<double>& values, bool& on) const override;
    void writeRecord (const std::vector<double>& values, bool on) const override;
    bool resetRecord() const override;
    juce::String labelText (int index, double value) const override;
};

/** Time, feedback and mix of a track's delay. */
class DelayWindow::DelayContent : public SliderRackContent
{
public:
    DelayContent (MainComponent& owner, int trackIndex, DelayWindow& window);

private:
    bool readRecord (std::vector<double>& values, bool& on) const override;
    void writeRecord (const std::vector<double>& values, bool on) const override;
    bool resetRecord() const override;
    juce::String labelText (int index, double value) const override;
};
