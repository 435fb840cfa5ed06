#pragma once

#include "main/EditFrameWalk.h"

class DrumSequencerComponent;

// The edits of the frame walk, by where the user makes them. Each kind picks its target, acts
// through the real window as a user does and names what the edit may change.
namespace EditFrameKinds
{
    /** Clips in the lanes: keys, the Edit menu, the clip menu, drags, the tools. */
    std::vector<EditFrameWalk::Kind> arrangement();
    /** Track headers and the track menu: mute, solo, volume, name, colour, delete, add. */
    std::vector<EditFrameWalk::Kind> trackHeaders();
    /** Notes in the piano roll under the lanes: keys and the note menu. */
    std::vector<EditFrameWalk::Kind> pianoRoll();
    /** The drum track's step sequencer window: steps, swing, step count. */
    std::vector<EditFrameWalk::Kind> drumSequencer();
    /** An edit in the step sequencer of a shown drum track, opened as a user opens it (Ctrl+D or
        the track menu) unless it is open on that track already; it names the track's pattern and
        the clip the pattern writes (or a new one). The edit adds what it did to the step's text. */
    using SequencerEdit = std::function<void (EditFrameWalk&, DrumSequencerComponent&, EditFrameWalk::Attempt&)>;
    EditFrameWalk::Kind inDrumSequencer (const juce::String& name, int weight, SequencerEdit edit);
    /** The mixer's strips and the inspector's controls. */
    std::vector<EditFrameWalk::Kind> mixing();
    /** The clip keys pressed where a track or clips were chosen: the mixer, the effects page, the
        inspector, the headers, the piano roll, the panel docked or in its window. */
    std::vector<EditFrameWalk::Kind> choosers();
    /** The song's tabs: switch, create, rename, delete, close others. */
    std::vector<EditFrameWalk::Kind> tabs();
    /** Quantise to quarter notes beside a touching clip: both note grids and the Quantize box. */
    std::vector<EditFrameWalk::Kind> quantizeBesideTouchingClips();
    /** Q or Edit > Quantize Selected Clip on the clip chosen in the lanes, with the box's answer
        set up beforehand (EditFrameWalk::answerWhenOpen); adds how to the step's text. True when
        the box opened and was answered. */
    bool quantizeChosenClip (EditFrameWalk& walk, EditFrameWalk::Attempt& attempt);
    /** The assistant's tool calls and applied results, through its panel. */
    std::vector<EditFrameWalk::Kind> assistant();

    /** Every kind above. */
    std::vector<EditFrameWalk::Kind> all();
}
