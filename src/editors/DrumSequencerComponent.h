#pragma once

#include "editors/EditContext.h"
#include "model/DrumPattern.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

class MainComponent;
struct MusicTrack;
struct MusicClip;

/** The step sequencer of one drum track: rows of voices by sixteenth-note steps. It shows the
    track's pattern as its clip holds it, and every edit writes the pattern as one "drum pattern"
    undo step, into the one clip the pattern made or was read from (known by its id, and only while
    that clip still holds what the pattern wrote), else into a new clip: it never replaces a beat
    it did not write. Opening it writes nothing. The component is bound to the track's id, so it
    follows the track when others are added, removed or undone, and writes nothing once the track
    is gone. Message thread only. */
class DrumSequencerComponent : public juce::Component,
                               public juce::TooltipClient,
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
    /** A row's name for a voice: its General MIDI drum name, else its note name. */
    static juce::String voiceName (int pitch);
    /** The pattern of a clip of a track without one (DrumPattern::readFromClip over the eight
        default voices), or nothing when its notes do not fit the steps. */
    static std::optional<DrumPattern> patternFromClip (const MusicClip& clip, int ppq);

    /** Binds to the track at trackIndex now; changes nothing in the song. */
    DrumSequencerComponent (EditContext& context, int trackIndex);
    /** The sequencer of the program's drum window (defined with the main component). */
    DrumSequencerComponent (MainComponent& owner, int trackIndex);
    ~DrumSequencerComponent() override;

    /** The bound track's current index, or -1 once it is gone. */
    int getTrackIndex() const;
    const juce::String& getTrackId() const noexcept { return trackId; }

    /** Reads again what the sequencer shows and repaints; writes nothing (it runs inside the change fan-out). */
    void refresh();

    /** What the grid shows and the next edit starts from, its clipId naming the clip that edit
        rewrites (empty: a new clip): the track's pattern while its clip holds it; when that clip
        was edited since, the pattern of its notes, or, when they cannot be read, the pattern for a
        new clip; for a track without a pattern, the first clip in time whose notes the steps can
        hold, else the default groove for a new clip. Nothing once the track is gone. */
    std::optional<DrumPattern> readShownPattern() const;
    /** The steps of the shown pattern that an edit writes: those inside the clip it writes. */
    int getWritableSteps() const;
    /** What the grid says over the steps past the end of the pattern's clip, which take no clicks;
        empty when every shown step is writable. */
    juce::String getPastClipNote() const;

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
    /** Names the clip the next edit writes. */
    juce::Label& getTargetLabel() noexcept       { return targetLabel; }

    /** Ends a Swing drag in its undo step now (an undo or a load is coming): the rest of the drag
        changes nothing. */
    void endGesture();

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
    /** The past-the-clip note over a step past the clip's end, else nothing. */
    juce::String getTooltip() override;

private:
    EditContext& owner;
    const juce::String trackId;
    int hoverRow = -1, hoverStep = -1;
    juce::Point<int> pointer { -1, -1 };   // where the mouse last moved over the grid
    int playheadStep = -1;
    juce::Random random;

    /** The pattern as last read (refresh, edits): what paint and the hit tests use. */
    std::optional<DrumPattern> shown;

    /** A drag of the Swing slider: one undo step, one fan-out when it ends. */
    std::optional<EditGesture> swingGesture;
    /** The swing the drag started from: a drag that ends there leaves the song as it was. */
    double swingAtDragStart = 0.0;
    /** The drag's step was ended under it: its further moves change nothing. */
    bool swingDragEnded = false;

    juce::ComboBox stepCountBox;
    juce::Slider swingSlider;
    juce::Label swingLabel, targetLabel;
    juce::TextButton clearButton, fillButton;

    MusicTrack* findTrack() const;
    /** Ends the Swing drag's step, or takes it back when the swing is where the drag began. */
    void finishSwingGesture();
    /** One "drum pattern" edit of the shown pattern: the undo step (the gesture's, when given),
        the change and its writing, then the fan-out. Nothing when the change changes nothing. */
    void editPattern (const std::function<void (DrumPattern&)>& change, EditGesture* gesture = nullptr);
    /** Whether the cell is one an edit writes. */
    bool isWritableCell (int row, int step) const;
    juce::Point<int> cellAt (juce::Point<int> position) const;
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (DrumSequencerComponent)
};
