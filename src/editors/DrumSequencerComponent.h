#pragma once

#include "editors/EditContext.h"
#include "model/DrumPattern.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

class MainComponent;
struct MusicTrack;
struct MusicClip;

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
    /** The pattern that renders the clip's notes as they are, when every note starts on a sixteenth
        inside the clip's first 32 steps with at most one note per voice and step, the clip is no
        longer than 32 sixteenths and its voices fit 16 rows: the eight default voices, then one row
        per other pitch. Nothing otherwise. The pattern takes the clip's name. */
    static std::optional<DrumPattern> patternFromClip (const MusicClip& clip, int ppq);

    /** Binds to the track at trackIndex now and installs a default pattern when it has none. */
    DrumSequencerComponent (EditContext& context, int trackIndex);
    /** The sequencer of the program's drum window (defined with the main component). */
    DrumSequencerComponent (MainComponent& owner, int trackIndex);
    ~DrumSequencerComponent() override;

    /** The bound track's current index, or -1 once it is gone. */
    int getTrackIndex() const;
    const juce::String& getTrackId() const noexcept { return trackId; }

    /** Re-reads the pattern's step count and repaints; writes nothing (it runs inside the change fan-out). */
    void refresh();
    /** Installs a pattern when the bound track has none, as one undo step, without losing a note:
        the pattern of the first clip's notes when they fit the steps (the notes stay as they are),
        else the default groove, rendered into the first clip when it holds no notes, or into a new
        clip after the track's last one. Runs when the sequencer is built and when it is shown again
        for the same track. */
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
    EditContext& owner;
    const juce::String trackId;
    int hoverRow = -1, hoverStep = -1;
    int playheadStep = -1;
    juce::Random random;

    /** A drag of the Swing slider: one undo step, one fan-out when it ends. */
    std::optional<EditGesture> swingGesture;

    juce::ComboBox stepCountBox;
    juce::Slider swingSlider;
    juce::Label swingLabel;
    juce::TextButton clearButton, fillButton;

    MusicTrack* findTrack() const;
    /** The bound track when it exists and has a pattern. */
    MusicTrack* patternTrack() const;
    /** One "drum pattern" edit of the bound track's pattern: the undo step, the change, the
        rendering into the clip and the fan-out. Nothing without a pattern. */
    void editPattern (const std::function<void (DrumPattern&)>& change);
    /** Writes the pattern into the track's first clip (adding one when it has none); no undo step, no fan-out. */
    void renderPattern (MusicTrack&);
    /** Puts an empty clip first in the track's list (the one a pattern fills), at the first bar line
        after the track's last clip ends, and keeps the main component's selected clip on the clip it was. */
    void insertPatternClipAfterLastClip (MusicTrack&);
    juce::Point<int> cellAt (juce::Point<int> position) const;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (DrumSequencerComponent)
};
