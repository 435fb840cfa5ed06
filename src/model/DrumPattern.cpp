/*
 * Converts between step patterns and the notes of a clip. hitsOf reduces a pattern to a map of
 * hits by pitch and step, and fillClip, isWrittenIn and writeInto all work from that map: the
 * first writes it out afresh, the second compares it with the clip, the third sets the old
 * pattern's map against the new one and touches only what differs. Existing notes are matched by
 * pitch and exact start tick, so a note moved by one tick no longer counts as the pattern's.
 * readFromClip goes the other way and gives up when a note is off the grid.
 */
#include "model/DrumPattern.h"

#include "model/JsonKeys.h"
#include "model/TickMath.h"
#include "model/VarHelper.h"

#include <map>
#include <set>

namespace
{
    using JsonKeys::kId;
    using JsonKeys::kName;
    using JsonKeys::kPitch;
    using JsonKeys::kRows;
    using JsonKeys::kVelocity;
    const juce::Identifier kActive ("active"),
        kNumSteps ("numSteps"), kSteps ("steps"), kClipId ("clipId"), kMadeClip ("madeClip"),
        kSwing ("swing");
}

//==============================================================================
juce::var DrumStep::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kActive, active);
    object->setProperty (kVelocity, velocity);
    return object;
}

DrumStep DrumStep::fromVar (const juce::var& value)
{
    DrumStep step;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return step;

    // The velocity is kept for steps that are off too, so switching one on again brings its old
    // loudness back.
    step.active = VarHelper::getBool (object, kActive, false);
    step.velocity = kVelocityRange.clamp (VarHelper::getInt (object, kVelocity, 100));
    return step;
}

//==============================================================================
void DrumRow::sanitize() noexcept
{
    // Taken from numSteps before it is clamped below. A count of 0 resets all 32 steps and then
    // becomes 1; a count of 40 keeps all 32.
    const auto used = std::clamp (numSteps, 0, kMaxSteps);
    for (int i = 0; i < kMaxSteps; ++i)
    {
        auto& step = steps[(size_t) i];
        // Steps past the count are not saved, so clearing them gives the row the same content it
        // would have after saving and loading.
        if (i >= used)
            step = {};
        step.velocity = DrumStep::kVelocityRange.clamp (step.velocity);
    }
    pitch = kPitchRange.clamp (pitch);
    numSteps = kNumStepsRange.clamp (numSteps);
}

juce::var DrumRow::toVar() const
{
    juce::Array<juce::var> stepArray;
    const auto used = juce::jlimit (0, kMaxSteps, numSteps);
    for (int i = 0; i < used; ++i)
        stepArray.add (steps[(size_t) i].toVar());

    auto* object = new juce::DynamicObject();
    object->setProperty (kName, name);
    object->setProperty (kPitch, pitch);
    object->setProperty (kNumSteps, numSteps);
    object->setProperty (kSteps, std::move (stepArray));
    return object;
}

DrumRow DrumRow::fromVar (const juce::var& value)
{
    DrumRow row;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return row;

    row.name = VarHelper::getString (object, kName, {}, BoundedText::kMaxNameLength);
    row.pitch = kPitchRange.clamp (VarHelper::getInt (object, kPitch, 36));
    row.numSteps = kNumStepsRange.clamp (VarHelper::getInt (object, kNumSteps, 16));
    if (const auto* stepArray = VarHelper::find (object, kSteps); stepArray != nullptr && stepArray->isArray())
    {
        // The saved array's size bounds the read, not numSteps. Steps the array lacks stay off at
        // velocity 100.
        const auto count = std::min (stepArray->size(), kMaxSteps);
        for (int i = 0; i < count; ++i)
            row.steps[(size_t) i] = DrumStep::fromVar ((*stepArray)[i]);
    }
    return row;
}

//==============================================================================
void DrumPattern::sanitize() noexcept
{
    numSteps = DrumRow::kNumStepsRange.clamp (numSteps);
    swing = kSwingRange.clamp (swing);
    for (auto& row : rows)
        row.sanitize();
}

namespace
{
    constexpr int kMaxReadRows = 16;

    /** What a pattern writes at one voice and step. */
    struct DrumHit
    {
        int start;
        int velocity;
    };
    using DrumHitKey = std::pair<int, int>;   // pitch, step
    using DrumHits = std::map<DrumHitKey, DrumHit>;

    // The division drops the remainder: 480 ppq gives 120, and below 4 ppq the result is 0. Code
    // that divides by it must rule out 0 first, as isWrittenIn, writeInto and readFromClip do.
    int sixteenthOf (int ppq) { return ppq / 4; }

    /** The steps of a clip of this length: those that start inside it. */
    int stepsInside (int lengthTick, int sixteenth)
    {
        // Rounds up, since a step that starts inside counts even if the clip ends before the step
        // does. A length of 1000 with sixteenths of 240 gives (1000 + 239) / 240 = 5 steps,
        // starting at 0, 240, 480, 720 and 960. The sum is 64-bit so that a very long clip can't
        // overflow it.
        return (int) (((std::int64_t) std::max (1, lengthTick) + sixteenth - 1) / sixteenth);
    }

    /** One hit per voice and step that is on below stepLimit; a voice two rows share plays the
        first row's step. */
    DrumHits hitsOf (const DrumPattern& pattern, int ppq, int stepLimit)
    {
        DrumHits hits;
        for (const auto& row : pattern.rows)
        {
            // The shortest limit wins: a row longer than the pattern is cut off, and a shorter row
            // is silent for the rest.
            const auto count = std::min ({ pattern.numSteps, row.numSteps, DrumRow::kMaxSteps, stepLimit });
            for (int i = 0; i < count; ++i)
            {
                const auto& drumStep = row.steps[(size_t) i];
                if (! drumStep.active)
                    continue;
                // emplace leaves an existing entry alone, which is what gives the earlier row
                // precedence. Since steps that are off were skipped above, a later row of the same
                // pitch still fills the steps the earlier one leaves off.
                hits.emplace (DrumHitKey { row.pitch, i }, DrumHit { pattern.stepStartTick (i, ppq), drumStep.velocity });
            }
        }
        return hits;
    }

    /** The steps of the pattern a clip of this length holds: its steps inside the clip. */
    int windowOf (const DrumPattern& pattern, int lengthTick, int sixteenth)
    {
        return std::min ({ pattern.numSteps, DrumRow::kMaxSteps, stepsInside (lengthTick, sixteenth) });
    }

    /** The step each hit's note starts on, keyed by pitch and start. */
    std::map<std::pair<int, int>, int> stepsByStart (const DrumHits& hits)
    {
        // Within the swing range an odd step is late by at most a third of a sixteenth, so two
        // steps of one pitch never share a start and no entry is lost.
        std::map<std::pair<int, int>, int> steps;
        for (const auto& [key, hit] : hits)
            steps.emplace (std::pair<int, int> { key.first, hit.start }, key.second);
        return steps;
    }

    MusicNote drumNoteOf (int pitch, const DrumHit& hit, int ppq)
    {
        MusicNote note;
        note.id = juce::Uuid().toString();
        note.pitch = pitch;
        note.startTick = hit.start;
        note.durationTick = std::max (1, sixteenthOf (ppq) - 1);   // below 8 ppq a sixteenth has no tick to spare
        note.velocity = hit.velocity;
        return note;
    }
}

void DrumPattern::fillClip (MusicClip& clip, int ppq) const
{
    // Clearing comes before the check, so an empty pattern leaves a clip without notes but with
    // its old length.
    clip.notes.clear();
    if (rows.empty() || numSteps <= 0)
        return;

    // 16 steps at 480 ppq give 16 * 120 = 1920 ticks. The clip now covers the whole pattern, so
    // the hits below need no limit from its length.
    clip.lengthTick = TickMath::clampLength ((std::int64_t) numSteps * sixteenthOf (ppq));
    // Row by row, as the pattern lists them.
    const auto hits = hitsOf (*this, ppq, DrumRow::kMaxSteps);
    // Two rows of the same pitch find the same hits. This set keeps the second row from writing
    // those notes again.
    std::set<DrumHitKey> written;
    for (const auto& row : rows)
        for (int i = 0; i < DrumRow::kMaxSteps; ++i)
            if (const auto hit = hits.find ({ row.pitch, i }); hit != hits.end() && written.insert (hit->first).second)
                clip.notes.push_back (drumNoteOf (row.pitch, hit->second, ppq));
}

int DrumPattern::stepStartTick (int step, int ppq) const noexcept
{
    const auto sixteenth = sixteenthOf (ppq);
    // The offset is cut to whole ticks. At 480 ppq with swing 0.5 it is 120 * 0.5 * 0.5 = 30, so
    // step 3 starts at 360 + 30 = 390. Notes are matched by exact start, so code that writes or
    // looks for them has to take the position from here.
    const auto swingOffset = (int) ((float) sixteenth * swing * 0.5f);
    return sixteenth * step + ((swing > 0.0f && (step % 2) == 1) ? swingOffset : 0);
}

bool DrumPattern::isWrittenIn (const MusicClip& clip, int ppq) const
{
    const auto sixteenth = sixteenthOf (ppq);
    if (sixteenth < 1)
        return false;
    const auto window = windowOf (*this, clip.lengthTick, sixteenth);
    const auto hits = hitsOf (*this, ppq, window);
    const auto steps = stepsByStart (hits);
    std::set<DrumHitKey> found;
    for (const auto& note : clip.notes)
    {
        if ((std::int64_t) note.startTick >= (std::int64_t) window * sixteenth)
            continue;   // past the pattern's steps: not its note
        // A note inside the window that stands on no active step means the clip was changed by
        // other means, and so does a wrong velocity or a second note on one step.
        const auto step = steps.find ({ note.pitch, note.startTick });
        if (step == steps.end())
            return false;
        const DrumHitKey key { note.pitch, step->second };
        if (hits.at (key).velocity != note.velocity || ! found.insert (key).second)
            return false;
    }
    // Each key in `found` comes from `hits`, so equal sizes mean that no active step lacks its
    // note.
    return found.size() == hits.size();
}

void DrumPattern::writeInto (MusicClip& clip, const DrumPattern& before, int ppq, int lengthTick)
{
    const auto sixteenth = sixteenthOf (ppq);
    if (sixteenth < 1)
        return;
    // The old window depends on the clip's old length, so it has to be taken before lengthTick is
    // overwritten below.
    const auto oldWindow = windowOf (before, clip.lengthTick, sixteenth);
    const auto oldHits = hitsOf (before, ppq, oldWindow);
    clip.lengthTick = TickMath::clampLength (lengthTick);
    const auto newWindow = windowOf (*this, clip.lengthTick, sixteenth);

    // In a clip the pattern did not make, the steps that come into view show what the clip holds there.
    if (! madeClip && newWindow > oldWindow)
        for (auto& row : rows)
            for (int i = oldWindow; i < std::min (newWindow, row.numSteps); ++i)
            {
                // This changes the pattern itself, not the clip. Without it the notes already
                // standing in the new steps would sound while their steps showed as off. When
                // several notes match, the last one sets the velocity.
                auto& cell = row.steps[(size_t) i];
                cell.active = false;
                for (const auto& note : clip.notes)
                    if (note.pitch == row.pitch && note.startTick == stepStartTick (i, ppq))
                        cell = { true, DrumStep::kVelocityRange.clamp (note.velocity) };
            }

    // Must follow the reading above: a step just taken from the clip then counts as a hit, and its
    // note claims it in the loop below instead of getting a double.
    const auto newHits = hitsOf (*this, ppq, newWindow);
    const auto oldSteps = stepsByStart (oldHits), newSteps = stepsByStart (newHits);

    // Each note: the pattern's note of a step (claimed once), or another note, which stays.
    std::set<DrumHitKey> claimed;
    std::vector<MusicNote> kept;
    kept.reserve (clip.notes.size() + newHits.size());
    for (auto& note : clip.notes)
    {
        // Looked up by the old pattern's starts, since that is where the notes still stand if the
        // swing has changed. A second note at the same pitch and start fails to claim the step and
        // is treated as a foreign note.
        const auto step = oldSteps.find ({ note.pitch, note.startTick });
        if (step == oldSteps.end() || ! claimed.insert ({ note.pitch, step->second }).second)
        {
            // A note already standing where a step comes on becomes that step's note.
            const auto arriving = newSteps.find ({ note.pitch, note.startTick });
            // Only steps that were off before may take over a foreign note. A step that was
            // already on is left to its own note, or gets a new one after the loop.
            if (arriving != newSteps.end() && oldHits.count ({ note.pitch, arriving->second }) == 0
                && claimed.insert ({ note.pitch, arriving->second }).second)
                note.velocity = newHits.at ({ note.pitch, arriving->second }).velocity;
            kept.push_back (std::move (note));
            continue;
        }
        const DrumHitKey key { note.pitch, step->second };
        if (const auto hit = newHits.find (key); hit != newHits.end())
        {
            // Only start and velocity are rewritten, so the id and any length the user gave the
            // note survive. If swing goes from 0 to 0.5 at 480 ppq, the note of step 1 moves from
            // 120 to 150.
            note.startTick = hit->second.start;
            note.velocity = hit->second.velocity;
            kept.push_back (std::move (note));
        }
        else if (key.second >= newWindow && ! madeClip)
        {
            // A note that reaches neither branch is dropped: its step was switched off, or it fell
            // out of the window of a clip the pattern made.
            kept.push_back (std::move (note));   // out of view now; the user's clip keeps it
        }
    }
    // What is still unclaimed are steps that came on with no note standing there, and steps whose
    // note was missing from the clip.
    for (const auto& [key, hit] : newHits)
        if (claimed.count (key) == 0)
            kept.push_back (drumNoteOf (key.first, hit, ppq));
    clip.notes = std::move (kept);
    // New notes were appended at the end and the swing may have moved others, so the order has to
    // be restored.
    clip.sortNotes();
}

std::optional<DrumPattern> DrumPattern::readFromClip (const MusicClip& clip, int ppq, const DrumPattern& layout,
                                                     const std::function<juce::String (int pitch)>& voiceName)
{
    const auto step = sixteenthOf (ppq);
    // At 480 ppq the limit is 32 * 120 = 3840 ticks. An empty clip passes at any length because it
    // has no notes to lose.
    if (step < 1 || (! clip.notes.empty() && clip.lengthTick > DrumRow::kMaxSteps * step))
        return std::nullopt;

    const auto inside = stepsInside (clip.lengthTick, step);
    // Only an empty clip can still exceed 32 steps here, so the fallback of 16 hides no notes.
    const auto steps = inside > DrumRow::kMaxSteps ? 16 : inside;
    std::map<int, std::vector<std::pair<int, int>>> hitsByPitch;   // pitch -> (step, velocity)
    std::set<DrumHitKey> taken;
    for (const auto& note : clip.notes)
    {
        const auto index = note.startTick / step;
        // At 480 ppq a start of 360 is step 3, while 390 leaves a remainder of 30 and ends the
        // reading. A swung clip is therefore refused, not rounded to the grid.
        if (note.startTick < 0 || note.startTick % step != 0 || index >= steps
            || ! taken.insert ({ note.pitch, index }).second)
            return std::nullopt;
        hitsByPitch[note.pitch].emplace_back (index, note.velocity);
    }

    // swing stays at 0, in line with notes that all lie on the grid, and madeClip stays false, so
    // writeInto will later spare the notes that leave the window.
    DrumPattern pattern;
    pattern.id = layout.id.isNotEmpty() ? layout.id : juce::Uuid().toString();
    pattern.name = clip.name;
    pattern.clipId = clip.id;
    pattern.numSteps = steps;
    for (auto row : layout.rows)
    {
        // An inactive step keeps its velocity, as it does in the sequencer.
        for (auto& cell : row.steps)
            cell.active = false;
        pattern.rows.push_back (row);
    }
    // The map is ordered by pitch, so added rows follow the layout's rows from the lowest pitch
    // up.
    for (const auto& [pitch, hits] : hitsByPitch)
    {
        const auto known = std::find_if (pattern.rows.begin(), pattern.rows.end(),
                                         [pitch = pitch] (const DrumRow& row) { return row.pitch == pitch; });
        if (known != pattern.rows.end())
            continue;
        DrumRow row;
        row.name = voiceName != nullptr ? voiceName (pitch) : juce::String();
        row.pitch = pitch;
        pattern.rows.push_back (row);
    }
    // A layout of 10 rows leaves room for 6 more pitches; a layout of 20 leaves room for none, so
    // one unknown pitch ends the reading.
    if (pattern.rows.size() > std::max ((size_t) kMaxReadRows, layout.rows.size()))
        return std::nullopt;

    for (auto& row : pattern.rows)
    {
        row.numSteps = steps;
        // A voice two rows share plays in the first of them.
        const auto first = std::find_if (pattern.rows.begin(), pattern.rows.end(),
                                         [&row] (const DrumRow& other) { return other.pitch == row.pitch; });
        // Compares addresses, not contents, to tell whether this is the first row of its pitch. A
        // later one gets the step count but stays off.
        if (&*first != &row)
            continue;
        if (const auto hits = hitsByPitch.find (row.pitch); hits != hitsByPitch.end())
            for (const auto& [index, velocity] : hits->second)
                row.steps[(size_t) index] = { true, DrumStep::kVelocityRange.clamp (velocity) };
    }
    return pattern;
}

bool DrumPattern::hasActiveStep() const noexcept
{
    // Uses the same limits as hitsOf, so a step switched on past either count does not make the
    // pattern count as active.
    for (const auto& row : rows)
        for (int i = 0; i < std::min ({ numSteps, row.numSteps, DrumRow::kMaxSteps }); ++i)
            if (row.steps[(size_t) i].active)
                return true;
    return false;
}

juce::var DrumPattern::toVar() const
{
    juce::Array<juce::var> rowArray;
    for (const auto& row : rows)
        rowArray.add (row.toVar());

    auto* object = new juce::DynamicObject();
    object->setProperty (kId, id);
    object->setProperty (kName, name);
    object->setProperty (kNumSteps, numSteps);
    object->setProperty (kRows, std::move (rowArray));
    // madeClip means nothing without a clip, so the two are saved together, and fromVar forces it
    // to false when the id is empty.
    if (clipId.isNotEmpty())
    {
        object->setProperty (kClipId, clipId);
        object->setProperty (kMadeClip, madeClip);
    }
    // Left out at 0, which is also what the reader assumes for an absent key.
    if (swing > 0.0f)
        object->setProperty (kSwing, swing);
    return object;
}

DrumPattern DrumPattern::fromVar (const juce::var& value)
{
    DrumPattern pattern;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return pattern;

    pattern.id = VarHelper::getString (object, kId, {}, BoundedText::kMaxIdLength);
    pattern.name = VarHelper::getString (object, kName, "Pattern", BoundedText::kMaxNameLength);
    pattern.numSteps = DrumRow::kNumStepsRange.clamp (VarHelper::getInt (object, kNumSteps, 16));
    pattern.rows = VarHelper::getArray<DrumRow> (object, kRows);
    pattern.clipId = VarHelper::getString (object, kClipId, {});
    pattern.madeClip = pattern.clipId.isNotEmpty() && VarHelper::getBool (object, kMadeClip, false);
    pattern.swing = kSwingRange.clamp (VarHelper::getFloat (object, kSwing, 0.0f));
    return pattern;
}
