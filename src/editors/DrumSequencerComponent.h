#pragma once

#include "model/DrumPattern.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class MainComponent;
struct MusicTrack;

/** The step sequencer of one drum track: rows of voices by sixteenth-note steps. Every edit writes
    the pattern into the track's first MIDI clip as one "drum pattern" undo step. The component is
    bound to the track's id, so it follows the track when others are added, removed or undone, and
    writes nothing once the track is gone. Message thread only. */
class DrumSequencerComponent : public juce::Component,
                               private juce::Timer
{
public:
    struct DefaultRow
    {
        int pitch;
        const char* name;
    };
    static const std::array<DefaultRow, 8> kDefaultRows;

    /** A new pattern of the eight default voices with a plain rock groove in its first 16 steps. */
    static DrumPattern buildDefaultPattern (int steps);

    /** Binds to the track at trackIndex now and installs a default pattern when it has none. */
    DrumSequencerComponent (MainComponent& owner, int trackIndex);
    ~DrumSequencerComponent() override;

    /** The bound track's current index, or -1 once it is gone. */
    int getTrackIndex() const;
    const juce::String& getTrackId() const noexcept { return trackId; }

    /** Re-reads the pattern's step count and repaints; writes nothing (it runs inside the change fan-out). */
    void refresh();
    /** Installs and renders a default pattern when the bound track has none (one undo step); runs
        when the sequencer is built and when it is shown again for the same track. */
    void ensurePattern();

    void toggleStep (int row, int step);
    void setStepVelocity (int row, int step, int velocity);
    void onStepCountChanged (int steps);
    void clearAll();
    void fillRandom();
    /** The pop-up with the step's velocity item, as a right press on the cell opens it. */
    void openVelocityMenu (int row, int step);

    /** The generator Fill draws from; tests seed it. */
    juce::Random& getRandom() noexcept { return random; }

    int getStepWidth() const;
    juce::Rectangle<int> getStepBounds (int row, int step) const;
    int getPlayheadStep() const noexcept { return playheadStep; }
    /** Follows the transport: the step under the playhead while playing, else -1 (run at 24 Hz). */
    void updatePlayhead();

    juce::ComboBox& getStepCountBox() noexcept   { return stepCountBox; }
    juce::Slider& getSwingSlider() noexcept      { return swingSlider; }
    juce::TextButton& getClearButton() noexcept  { return clearButton; }
    juce::TextButton& getFillButton() noexcept   { return fillButton; }

    /** The velocity popup item: a label and a bar that a press sets. */
    class VelItem : public juce::PopupMenu::CustomComponent
    {
    public:
        VelItem (int velocity, std::function<void (int)> onChange);

        int getVelocity() const noexcept { return velocity; }
        void getIdealSize (int& idealWidth, int& idealHeight) override;
        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        int velocity;
        std::function<void (int)> onChange;
    };

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    MainComponent& owner;
    const juce::String trackId;
    int hoverRow = -1, hoverStep = -1;
    int playheadStep = -1;
    juce::Random random;

    // While the Swing slider is dragged, the first rendering takes the undo step and the rest
    // only re-render, so one drag is one step in the history.
    bool swingDragging = false;
    bool swingStepTaken = false;

    juce::ComboBox stepCountBox;
    juce::Slider swingSlider;
    juce::Label swingLabel;
    juce::TextButton clearButton { "Clear" }, fillButton { "Fill" };

    MusicTrack* findTrack() const;
    /** The bound track when it exists and has a pattern. */
    MusicTrack* patternTrack() const;
    /** One "drum pattern" undo step, then renderPattern. */
    void applyPatternToClip();
    /** Writes the pattern into the track's first clip (adding one when it has none) and runs the fan-out. */
    void renderPattern (MusicTrack&);
    juce::Point<int> cellAt (juce::Point<int> position) const;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (DrumSequencerComponent)
};
