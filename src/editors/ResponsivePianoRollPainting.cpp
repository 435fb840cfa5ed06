/*
 * Draws the component back to front, from the background and lanes through the falling notes to
 * the keyboard, control bar and header, so later layers cover whatever earlier ones let stick out.
 * Time runs upwards: the reference tick sits on the keyboard's top edge and later ticks lie above
 * it. Two derived structures keep this quick, one grouping cached notes by pitch to tell what
 * sounds at a tick, the other listing notes by start to find those on screen. Both must match the
 * song, and painting begins by rebuilding the second when a drag has marked it stale.
 */
#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "audio/TransportState.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "editors/TimelineGeometry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace
{
    constexpr int kBold = 1;
    // Below this width the seek bar is left out. Its track is the width less 568, so the shortest
    // one drawn is 51 pixels.
    constexpr int kMinDrawnSeekWidth = 619;

    // Negative pitches have to be handled because the keyboard code asks about the neighbour below
    // pitch 0, and the remainder of a negative number would match no pitch class.
    bool isBlackKey (int pitch)
    {
        if (pitch < 0)
            return false;
        const auto pitchClass = pitch % 12;
        return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
    }

    /** A rectangle with rounded corners drawn from whole-pixel rows, without a path: the corner
        rows are inset along a circle of radius `corner`; rows that need no inset join the middle. */
    void fillRoundedPixels (juce::Graphics& g, juce::Rectangle<int> box, int corner)
    {
        // Half the shorter side is the limit, so the inset rows at the top and bottom cannot meet
        // or cross in a small box.
        corner = std::min (corner, std::min (box.getWidth(), box.getHeight()) / 2);
        int insetRows = 0;
        for (; insetRows < corner; ++insetRows)
        {
            const auto rise = (double) (corner - insetRows);
            // For a corner of 8 the insets from the edge inwards are 8, 4, 3, 2, 1 and 1; the
            // seventh row rounds to 0 and ends the loop. Insets only shrink towards the middle, so
            // no later row could need one.
            const auto inset = juce::roundToInt ((double) corner - std::sqrt ((double) corner * corner - rise * rise));
            if (inset == 0)
                break;
            const auto width = box.getWidth() - 2 * inset;
            g.fillRect (box.getX() + inset, box.getY() + insetRows, width, 1);
            g.fillRect (box.getX() + inset, box.getBottom() - 1 - insetRows, width, 1);
        }
        // The middle begins where the inset rows stop. No pixel is filled twice, which matters
        // because the halos use translucent colours that would darken where fills overlap.
        g.fillRect (box.reduced (0, insetRows));
    }

    /** A falling note: an opaque body, a light band along its top three rows and a lighter frame,
        with corners rounded by two pixels. The layers are composed here so that a note takes seven
        whole-pixel fills, the inner ones opaque: thousands of notes can be on screen. */
    void fillNotePixels (juce::Graphics& g, juce::Rectangle<int> box, juce::Colour body, juce::Colour frame)
    {
        static const auto band = juce::Colours::white.withAlpha (0.15f);
        // The layers are blended into one colour beforehand, so an opaque body gives an opaque
        // fill and nothing needs blending on screen.
        const auto bodyAndBand = body.overlaidWith (band);
        const auto x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
        // Smaller boxes have no room for two corner pixels at each end or for a row between the
        // edges, so they get one flat colour.
        if (w < 5 || h < 3)
        {
            g.setColour (bodyAndBand.overlaidWith (frame));
            g.fillRect (box);
            return;
        }

        const auto bandRows = std::min (h, 3);
        // Top and bottom rows are drawn in two passes: first the full width without the body
        // colour, then the inner part with it. That leaves two fainter pixels at each end, which
        // read as a rounded corner. In a note three rows high the bottom row also belongs to the
        // band.
        for (const auto row : { 0, h - 1 })
        {
            // The two pixels at each end of an edge row lie outside the rounded body.
            g.setColour ((row < bandRows ? band : juce::Colours::transparentBlack).overlaidWith (frame));
            g.fillRect (x, y + row, w, 1);
            g.setColour ((row < bandRows ? bodyAndBand : body).overlaidWith (frame));
            g.fillRect (x + 2, y + row, w - 4, 1);
        }
        // The rows between the edges are filled with the frame colour first; the fills after it
        // cover all but one column on each side. For a height of 10, rows 1 to 8 are filled here,
        // then rows 1 and 2 get the band and rows 3 to 8 the body.
        g.setColour (body.overlaidWith (frame));
        g.fillRect (x, y + 1, w, h - 2);
        g.setColour (bodyAndBand);
        g.fillRect (x + 1, y + 1, w - 2, std::min (bandRows, h - 1) - 1);
        g.setColour (body);
        g.fillRect (x + 1, y + bandRows, w - 2, h - 1 - bandRows);
    }

    void drawButton (juce::Graphics& g, juce::Rectangle<float> box, float corner, juce::Colour fill,
                     const juce::String& label, float fontHeight, juce::Colour textColour)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (box, corner);
        g.setColour (textColour);
        g.setFont (Theme::fontOptions (fontHeight, kBold));
        g.drawText (label, box, juce::Justification::centred, false);
    }
}

//==============================================================================
void ResponsivePianoRollComponent::paint (juce::Graphics& g)
{
    // Must come before paintNotes, which reads the index. Rebuilding here rather than in the drag
    // handler keeps a burst of drag events cheap.
    if (drawIndexStale)
        rebuildDrawIndex();
    // Read once, so the lanes, notes, position line and keyboard of one frame agree on the same
    // moment even if playback moves on meanwhile.
    const auto pos = context.getTransport().getPlayheadTick();
    const auto ref = getReferenceTick();

    g.fillAll (Theme::bgDarkest);
    paintSidebar (g);
    paintLanes (g, pos);
    paintBeatLines (g, ref);
    paintNotes (g, pos);
    paintPositionLine (g, pos, ref);
    paintKeyboard (g, pos);
    paintControlBar (g);
    paintHeader (g);
}

// The track index is checked before its clips are looked at. An empty result means there is no
// valid selection; the sidebar then shows a notice and the header leaves the caption out.
juce::String ResponsivePianoRollComponent::selectionCaption() const
{
    const auto& tracks = context.getProject().tracks;
    const auto t = context.getSelectedTrackIndex(), c = context.getSelectedClipIndex();
    if (! juce::isPositiveAndBelow (t, (int) tracks.size()) || ! juce::isPositiveAndBelow (c, (int) tracks[(size_t) t].clips.size()))
        return {};
    return tracks[(size_t) t].name + " / " + tracks[(size_t) t].clips[(size_t) c].name;
}

void ResponsivePianoRollComponent::paintSidebar (juce::Graphics& g)
{
    const auto h = getHeight();
    g.setColour (juce::Colour (0xff151b24));
    g.fillRect (0, 0, kSidebarWidth, h);
    g.setColour (juce::Colour (0x30ffffff));
    g.drawVerticalLine (kSidebarWidth - 1, 0.0f, (float) h);

    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (15.0f, kBold));
    g.drawText (L10n::text ("TRACKS", "トラック"), 8, 8, 144, 20, juce::Justification::centredLeft, true);
    const auto caption = selectionCaption();
    g.setColour (Theme::textDim);
    g.setFont (Theme::fontOptions (12.0f));
    g.drawText (caption.isNotEmpty() ? caption : L10n::text ("No clip selected", "クリップ未選択"),
                8, 28, 144, 16, juce::Justification::centredLeft, true);

    const auto& tracks = context.getProject().tracks;
    for (int i = 0; i < (int) tracks.size(); ++i)
    {
        const auto y0 = 50 + 34 * i;
        // Rows are 34 pixels apart and stop before the lower part of the sidebar. At a height of
        // 400 the limit is 272, so the row at 254 is the last and seven tracks fit. The first
        // track is drawn at any height.
        if (i > 0 && y0 > h - 128)
            break;
        const auto& track = tracks[(size_t) i];
        // Hidden and muted tracks look equally faded; the state text below tells them apart only
        // through the mute.
        const auto dimmed = visibleTracks.count (i) == 0 || track.muted;
        const auto playable = isTrackPlayableInCurrentView (i);
        const auto colour = trackColour (i);

        g.setColour (dimmed ? colour.withAlpha (0.18f) : colour);
        g.fillRoundedRectangle (8.0f, (float) y0 + 4.0f, 10.0f, 24.0f, 3.0f);
        g.setColour (dimmed ? Theme::textDim : (playable ? Theme::textBright : Theme::textSecondary));
        g.setFont (Theme::fontOptions (14.0f, kBold));
        g.drawText (track.name, 24, y0, 128, 18, juce::Justification::centredLeft, true);

        juce::String state;
        auto stateColour = Theme::textDim;
        // Mute is tested first, so a track that is both muted and soloed reads as muted.
        if (track.muted)
        {
            state = L10n::text ("MUTED", "ミュート");
            stateColour = Theme::rose500;
        }
        else if (track.solo)
        {
            state = L10n::text ("SOLO", "ソロ");
            stateColour = Theme::accentWarm;
        }
        else
        {
            state = playable ? juce::String::fromUTF8 ("\xe2\x96\xb6 ON") : juce::String ("OFF");
        }
        g.setColour (stateColour);
        g.setFont (Theme::fontOptions (12.0f, kBold));
        g.drawText (state, 24, y0 + 16, 128, 14, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
std::pair<const int*, const int*> ResponsivePianoRollComponent::cachedNotesStartingIn (int pitch, std::int64_t from, std::int64_t to) const
{
    // Two equal null pointers form an empty range, so callers can loop over the result without a
    // check of their own.
    if (! juce::isPositiveAndBelow (pitch, 128))
        return { nullptr, nullptr };
    // The list holds indices into noteCache and has to be ordered by start tick, since both
    // searches are binary.
    const auto& list = cacheByPitch[(size_t) pitch];
    const auto startOf = [this] (int index) { return (std::int64_t) noteCache[(size_t) index].startTick; };
    const auto first = std::lower_bound (list.begin(), list.end(), from, [&] (int index, std::int64_t tick) { return startOf (index) < tick; });
    // Both ends are included: with starts 0, 480, 480 and 960, a range from 480 to 480 gives the
    // two middle notes.
    const auto last = std::upper_bound (first, list.end(), to, [&] (std::int64_t tick, int index) { return tick < startOf (index); });
    // The pointers lead into the cached list itself, so they last only until the cache is rebuilt.
    return { list.data() + (first - list.begin()), list.data() + (last - list.begin()) };
}

const ResponsivePianoRollComponent::FallingNote* ResponsivePianoRollComponent::findSoundingNote (int pitch, int tick) const
{
    if (! juce::isPositiveAndBelow (pitch, 128))
        return nullptr;
    // A note sounding at the tick cannot have started earlier than the tick less the longest
    // length for this pitch, which bounds the search. With a longest note of 960 and tick 2000,
    // only starts from 1040 to 2000 are examined.
    const auto [first, last] = cachedNotesStartingIn (pitch, (std::int64_t) tick - longestByPitch[(size_t) pitch], tick);
    for (auto* index = first; index != last; ++index)
    {
        const auto& note = noteCache[(size_t) *index];
        // The end is exclusive: a note from 1040 with length 960 no longer sounds at 2000, so a
        // note following directly on the same pitch is the one found.
        if (tick < (std::int64_t) note.startTick + note.durationTicks)
            return &note;
    }
    return nullptr;
}

// Tries three sources in order: a key held with the mouse, a note sounding at the tick, then the
// closest start nearby. An intensity of 0 means the lane gets no glow.
std::pair<juce::Colour, float> ResponsivePianoRollComponent::getLaneAccentColour (int pitch, int tick) const
{
    if (mouseHeldPitches.count (pitch) != 0)
        return { Theme::accent, 1.0f };
    if (const auto* sounding = findSoundingNote (pitch, tick))
        return { sounding->colour, 1.0f };
    if (! juce::isPositiveAndBelow (pitch, 128))
        return { {}, 0.0f };

    // Notes starting near the tick glow by their distance from it, even after a short note ended.
    const auto window = std::max (1, std::max (1, context.getProject().ppq) / 3);
    std::pair<juce::Colour, float> best { {}, 0.0f };
    const auto [first, last] = cachedNotesStartingIn (pitch, (std::int64_t) tick - window, (std::int64_t) tick + window);
    for (auto* index = first; index != last; ++index)
    {
        const auto& note = noteCache[(size_t) *index];
        const auto distance = std::abs ((std::int64_t) tick - note.startTick);
        // Falls evenly from 1 at the note's start to 0 at the edge of the window. At 480 ppq the
        // window is 160 ticks, so a start 40 ticks away gives 0.75. On a tie the first note found
        // keeps its colour.
        const auto intensity = 1.0f - (float) distance / (float) window;
        if (intensity > best.second)
            best = { note.colour, intensity };
    }
    return best;
}

void ResponsivePianoRollComponent::paintLanes (juce::Graphics& g, int tick)
{
    const auto lw = getLaneWidth();
    const auto kbdTop = getKeyboardTop();
    // The glow is shortened when the area above the keyboard is lower than 120 pixels, so it does
    // not start above the component.
    const auto glowHeight = std::min (120, kbdTop);
    for (int i = 0; i < laneCount; ++i)
    {
        const auto pitch = lowestPitch + i;
        // Lanes go up one semitone at a time and stop at the highest MIDI pitch, even if more
        // lanes were laid out.
        if (pitch > 127)
            break;
        const auto x = kSidebarWidth + i * lw;
        const auto isC = pitch % 12 == 0;
        g.setColour (juce::Colour (isC ? 0xff2a3441 : (isBlackKey (pitch) ? 0xff1c232e : 0xff232b38)));
        g.fillRect (x, 0, lw, kbdTop);

        const auto [colour, intensity] = getLaneAccentColour (pitch, tick);
        if (intensity > 0.0f && glowHeight > 0)
        {
            // The colour is strongest at the keyboard and fades out upwards. Its opacity there
            // runs from just above 0.2 for a distant start to 0.5 for a sounding note.
            g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.2f + 0.3f * intensity), 0.0f, (float) kbdTop,
                                                     colour.withAlpha (0.0f), 0.0f, (float) (kbdTop - glowHeight), false));
            g.fillRect (x, kbdTop - glowHeight, lw, glowHeight);
        }
        g.setColour (juce::Colour (isC ? 0x28ffffff : 0x08ffffff));
        g.drawVerticalLine (x, 0.0f, (float) kbdTop);
    }
}

void ResponsivePianoRollComponent::paintBeatLines (juce::Graphics& g, int ref)
{
    const auto& song = context.getProject();
    const auto bar = (std::int64_t) TimelineGeometry::ticksPerBar (song);
    // At least one tick, since the inner loop advances by this amount and would otherwise not end.
    const auto beat = juce::jmax<std::int64_t> (1, bar / juce::jmax (1, song.timeSigNumerator));
    const auto kbdTop = getKeyboardTop();
    const auto w = getWidth();
    auto from = std::max ((std::int64_t) 0, (std::int64_t) ref - (std::int64_t) ((float) kbdTop / pixelsPerTick));
    // Moving back to a bar start makes each outer step a multiple of the bar length, which the bar
    // number printed beside the line relies on.
    from -= from % bar;
    const auto to = (std::int64_t) ref + (std::int64_t) ((float) getHeight() / pixelsPerTick);
    g.setFont (Theme::fontOptions (12.0f));
    for (auto barStart = from; barStart <= to; barStart += bar)
    {
        for (auto t = barStart; t < barStart + bar && t <= to; t += beat)
        {
            const auto y = kbdTop - (int) ((double) (t - ref) * pixelsPerTick);
            // The tick range is wider than the visible one, so lines above the component or behind
            // the keyboard are skipped here.
            if (y < 0 || y > kbdTop)
                continue;
            const auto isBarStart = t == barStart;
            g.setColour (juce::Colour (isBarStart ? 0x30ffffff : 0x10ffffff));
            g.drawHorizontalLine (y, (float) kSidebarWidth, (float) w);
            if (isBarStart)
            {
                g.setColour (Theme::textDim);
                g.drawText (juce::String (t / bar + 1), kSidebarWidth + 4, y - 12, 30, 12, juce::Justification::centredLeft, true);
            }
        }
    }
}

// Turns a tick range into vertical pixels for both painting and hit testing, and returns false
// when there is nothing to show. With the keyboard at y 400, 0.1 pixels per tick and reference
// 1000, a note from 1480 to 1960 gets bottom 352 and top 304.
bool ResponsivePianoRollComponent::getNoteBox (std::int64_t start, std::int64_t end, int ref, NoteBox& box) const
{
    const auto kbdTop = (float) getKeyboardTop();
    auto bottom = kbdTop - (float) ((double) (start - ref) * pixelsPerTick);
    auto top = kbdTop - (float) ((double) (end - ref) * pixelsPerTick);
    // Twenty pixels of slack on each side keep notes that are just leaving or entering.
    if (top > kbdTop + 20.0f || bottom < -20.0f)
        return false;
    // Notes are held above the keyboard edge. One that has just ended therefore stays as a stub
    // four pixels high until its end lies more than 20 pixels past the edge.
    bottom = std::min (bottom, kbdTop - 2.0f);
    top = std::min (top, kbdTop - 6.0f);
    // Rejects notes without length, whose top and bottom fall on the same pixel position.
    if (top >= bottom)
        return false;
    // The minimum height is applied only to the height; the bottom keeps its real position because
    // the halo is measured from it.
    box = { top, bottom, std::max (4.0f, bottom - top) };
    return true;
}

void ResponsivePianoRollComponent::paintNotes (juce::Graphics& g, int tick)
{
    const auto& tracks = context.getProject().tracks;
    const auto ref = getReferenceTick();
    const auto lw = getLaneWidth();
    const auto kbdTop = getKeyboardTop();
    const auto lineY = (float) kbdTop - (float) ((double) ((std::int64_t) tick - ref) * pixelsPerTick);

    // Only notes that can reach the note area (20 pixels of slack each side) are looked at; they
    // are then drawn in song order, track by track, so later notes still cover earlier ones.
    const auto earliestEnd = (std::int64_t) ref - (std::int64_t) (20.0f / pixelsPerTick) - 1;
    const auto latestStart = (std::int64_t) ref + (std::int64_t) ((float) (kbdTop + 20) / pixelsPerTick) + 1;
    // The index is ordered by start, but a long note may begin well before the view. Stepping back
    // by the longest drawn length catches it: with an earliest end of 1000 and a longest note of
    // 960, the walk begins at starts of 40.
    auto it = std::lower_bound (drawIndex.begin(), drawIndex.end(), earliestEnd - longestDrawnNote,
                                [] (const DrawnNote& note, std::int64_t value) { return note.startTick < value; });
    std::vector<DrawnNote> shown;
    // Starts are ascending, so the first one past the view ends the walk; of the rest, only notes
    // whose end reaches the view are kept.
    for (; it != drawIndex.end() && it->startTick <= latestStart; ++it)
        if (it->endTick >= earliestEnd)
            shown.push_back (*it);
    std::sort (shown.begin(), shown.end(), [] (const DrawnNote& a, const DrawnNote& b)
               { return std::tie (a.trackIndex, a.clipIndex, a.noteIndex) < std::tie (b.trackIndex, b.clipIndex, b.noteIndex); });

    int colourTrack = -1;
    juce::Colour colour;
    for (const auto& entry : shown)
    {
        // Entries hold indices rather than notes, so each is checked against the song before it is
        // followed.
        if (! isValidNote (entry.trackIndex, entry.clipIndex, entry.noteIndex))
            continue;
        const auto& clip = tracks[(size_t) entry.trackIndex].clips[(size_t) entry.clipIndex];
        const auto& note = clip.notes[(size_t) entry.noteIndex];
        const auto lane = note.pitch - lowestPitch;
        if (lane < 0 || lane >= laneCount)
            continue;
        const auto start = (std::int64_t) clip.startTick + note.startTick;
        NoteBox box;
        if (! getNoteBox (start, start + note.durationTick, ref, box))
            continue;
        // The notes are sorted by track, so the colour needs looking up only when the track
        // changes.
        if (entry.trackIndex != colourTrack)
        {
            colourTrack = entry.trackIndex;
            colour = trackColour (colourTrack);
        }

        // One pixel is left free on each side, which puts a gap of two pixels between notes in
        // neighbouring lanes.
        const juce::Rectangle<float> body ((float) (kSidebarWidth + 1 + lane * lw), box.top, (float) (lw - 2), box.height);
        // Louder notes are brighter. Velocity 0 gives 0.6 of the track colour's brightness, 64
        // about 0.8 and 127 all of it.
        const auto fill = colour.withAlpha (1.0f).withMultipliedBrightness (0.6f + 0.4f * juce::jlimit (0.0f, 1.0f, (float) note.velocity / 127.0f));
        // Thousands of notes can be on screen: they are drawn on whole pixels from rectangles,
        // which look like the small rounded paths they stand for at a fraction of the cost.
        const auto pixels = body.getSmallestIntegerContainer().withHeight (std::max (1, juce::roundToInt (body.getHeight())));
        // Measures from the note's start to the playhead line. Since the bottom is held just above
        // the keyboard, a note passing a line that rests there keeps its halo while it sinks.
        const auto distance = std::abs (box.bottom - lineY);
        if (distance < 40.0f)
        {
            // A distance of 10 pixels gives a strength of 0.75. The halos go down before the note,
            // the wide faint one first, so the note's own fills stay clear on top.
            const auto strength = 1.0f - distance / 40.0f;
            g.setColour (fill.withAlpha (0.15f * strength));
            fillRoundedPixels (g, pixels.expanded (6), 8);
            g.setColour (fill.withAlpha (0.4f * strength));
            fillRoundedPixels (g, pixels.expanded (2), 4);
        }

        const auto selected = selectedNotes.count ({ entry.trackIndex, entry.clipIndex, entry.noteIndex }) != 0;
        // A selected note gets no frame of its own because the white outline drawn next takes its
        // place.
        fillNotePixels (g, pixels, fill, selected ? juce::Colours::transparentBlack : fill.brighter (0.3f).withAlpha (0.5f));
        if (selected)
        {
            g.setColour (juce::Colours::white.withAlpha (0.8f));
            g.drawRoundedRectangle (body, 3.0f, 2.0f);
            // The label is 12 pixels high and starts 2 below the top edge, so lower notes go
            // without it.
            if (body.getHeight() > 14.0f)
            {
                // Centred on the note and never cut: a narrow lane lets the label stand out on both sides.
                const auto font = Theme::fontOptions (12.0f, kBold);
                const auto label = "v" + juce::String (note.velocity);
                const auto labelWidth = std::max (body.getWidth(), font.getStringWidthFloat (label) + 2.0f);
                g.setColour (juce::Colours::white.withAlpha (0.9f));
                g.setFont (font);
                g.drawText (label, juce::Rectangle<float> (body.getCentreX() - labelWidth / 2.0f, body.getY() + 2.0f, labelWidth, 12.0f),
                            juce::Justification::centred, false);
            }
        }
    }
}

void ResponsivePianoRollComponent::paintPositionLine (juce::Graphics& g, int pos, int ref)
{
    const auto kbdTop = getKeyboardTop();
    const auto y = kbdTop - (int) ((double) ((std::int64_t) pos - ref) * pixelsPerTick);
    if (y < 0 || y > kbdTop)
        return;
    const auto width = getWidth() - kSidebarWidth;
    // Six rows going up from the line fade from an opacity of 0.08 to about 0.013, which gives a
    // soft glow above it.
    for (int k = 0; k < 6; ++k)
    {
        g.setColour (Theme::accent.withAlpha (0.08f * (float) (6 - k) / 6.0f));
        g.fillRect (kSidebarWidth, y - k, width, 1);
    }
    g.setColour (Theme::accent);
    g.fillRect (kSidebarWidth, y - 1, width, 2);
}

//==============================================================================
void ResponsivePianoRollComponent::paintKeyboard (juce::Graphics& g, int tick)
{
    const auto lw = getLaneWidth();
    const auto kbdTop = getKeyboardTop();
    const auto h = getHeight();
    const auto blackHeight = (int) ((float) keyboardHeight * 0.6f);
    const auto keysWidth = lw * laneCount;
    const auto half = (float) lw / 2.0f;

    // All white keys start as one light rectangle. Only lit keys are filled again, and separators
    // then divide the surface into keys.
    g.setColour (juce::Colour (0xfff0f0f5));
    g.fillRect (kSidebarWidth, kbdTop, keysWidth, keyboardHeight);
    g.setColour (juce::Colour (0xffd0d0d5));
    g.fillRect (kSidebarWidth, h - 52, keysWidth, 4);

    // Uses the same precedence as the lanes, the mouse before a sounding note, but without the
    // glow for nearby starts: a key is either lit or not.
    const auto litColour = [this, tick] (int pitch) -> std::optional<juce::Colour>
    {
        if (mouseHeldPitches.count (pitch) != 0)
            return Theme::accent;
        if (const auto* sounding = findSoundingNote (pitch, tick))
            return sounding->colour;
        return std::nullopt;
    };
    // Below the black keys a white key widens by half a lane towards each black neighbour. With
    // lanes of 20 pixels, D starts 10 pixels left of its lane and is 40 wide; E has a black key
    // only below it and is 30 wide.
    const auto whiteKeySpan = [&] (int pitch, int laneX)
    {
        const auto below = isBlackKey (pitch - 1), above = isBlackKey (pitch + 1);
        return std::make_pair ((float) laneX - (below ? half : 0.0f), (float) lw + (below ? half : 0.0f) + (above ? half : 0.0f));
    };

    // White keys come first so that the black ones can be drawn over them in a second pass.
    for (int i = 0; i < laneCount && lowestPitch + i <= 127; ++i)
    {
        const auto pitch = lowestPitch + i;
        if (isBlackKey (pitch))
            continue;
        const auto laneX = kSidebarWidth + i * lw;
        const auto [keyLeft, keyWidth] = whiteKeySpan (pitch, laneX);
        if (const auto lit = litColour (pitch))
        {
            g.setColour (juce::Colour (0xffe0e0e5).interpolatedWith (*lit, 0.5f));
            // A lit white key takes two fills: its own lane between the black keys, then the
            // widened part beneath them.
            g.fillRect (laneX, kbdTop, lw, blackHeight);
            g.fillRect (keyLeft, (float) (kbdTop + blackHeight), keyWidth, (float) (keyboardHeight - blackHeight));
            g.setColour (lit->withAlpha (0.2f));
            g.fillRect (laneX, kbdTop, lw, 4);
        }
        const auto aboveBlack = isBlackKey (pitch + 1);
        // The separator of such a key would lie half a lane beyond the right end of the keyboard.
        if (i == laneCount - 1 && aboveBlack)
            continue;
        g.setColour (juce::Colour (0xffc0c0c5));
        g.drawLine (keyLeft + keyWidth, (float) (kbdTop + blackHeight), keyLeft + keyWidth, (float) (h - kControlBarHeight));
        // Where no black key lies between two white ones, as with E and F, the separator continues
        // up to the top of the keyboard.
        if (! aboveBlack)
            g.drawVerticalLine (laneX + lw, (float) kbdTop, (float) (kbdTop + blackHeight));
    }

    g.setColour (juce::Colour (0xffa0a0a5));
    g.drawHorizontalLine (kbdTop, (float) kSidebarWidth, (float) (kSidebarWidth + keysWidth));

    const auto inset = (int) (0.18f * (float) lw);
    for (int i = 0; i < laneCount && lowestPitch + i <= 127; ++i)
    {
        const auto pitch = lowestPitch + i;
        if (! isBlackKey (pitch))
            continue;
        const auto keyX = (float) (kSidebarWidth + i * lw + inset);
        auto keyWidth = (float) (lw - 2 * inset);
        // This happens with lanes narrower than 4 pixels. Their inset rounds down to 0, so the key
        // exactly fills its lane.
        if (keyWidth < 4.0f)
            keyWidth = (float) lw;
        const auto top = (float) kbdTop, black = (float) blackHeight;
        if (const auto lit = litColour (pitch))
        {
            g.setColour (juce::Colour (0xff303030).interpolatedWith (*lit, 0.4f));
            g.fillRoundedRectangle (keyX, top, keyWidth, black - 2.0f, 2.0f);
            g.setColour (lit->withAlpha (0.6f));
            // The glow at the lower end is two pixels wider than the key on each side and ends
            // level with an unlit key.
            g.fillRoundedRectangle (keyX - 2.0f, top + black - 6.0f, keyWidth + 4.0f, 6.0f, 2.0f);
        }
        else
        {
            g.setColour (juce::Colour (0xff181a1f));
            // An unlit key is built from three nested shapes, dark edge, lighter face and dark
            // top, so the face shows as a rim. The translucent strip after them is its shadow on
            // the white keys.
            g.fillRoundedRectangle (keyX, top, keyWidth, black, 2.0f);
            g.setColour (juce::Colour (0xff404248));
            g.fillRoundedRectangle (keyX + 1.0f, top, keyWidth - 2.0f, 0.8f * black, 2.0f);
            g.setColour (juce::Colour (0xff181a1f));
            g.fillRoundedRectangle (keyX + 2.0f, top, keyWidth - 4.0f, 0.75f * black, 1.0f);
            g.setColour (juce::Colour (0x60000000));
            g.fillRect (keyX - 1.0f, top + black, keyWidth + 2.0f, 4.0f);
        }
    }

    // Letters on every white key only when the lanes are wide enough; C always, with its octave.
    const auto lettersFit = (getWidth() - kSidebarWidth) / std::max (1, laneCount) > 24;
    g.setFont (Theme::fontOptions (12.0f, kBold).withHeight (std::min (0.8f * (float) lw, 11.0f)));
    for (int i = 0; i < laneCount && lowestPitch + i <= 127; ++i)
    {
        const auto pitch = lowestPitch + i;
        if (isBlackKey (pitch))
            continue;
        const auto isC = pitch % 12 == 0;
        if (! isC && ! lettersFit)
            continue;
        static const char* const kLetters[] = { "C", "", "D", "", "E", "F", "", "G", "", "A", "", "B" };
        // Pitch 60 is labelled C4 and pitch 0 becomes C-1. The blank table entries are the black
        // keys, which were skipped above.
        const auto label = isC ? "C" + juce::String (pitch / 12 - 1) : juce::String (kLetters[pitch % 12]);
        // The label is centred on the widened lower part of the key, not on its lane, because that
        // is where it is drawn.
        const auto [keyLeft, keyWidth] = whiteKeySpan (pitch, kSidebarWidth + i * lw);
        const auto lit = litColour (pitch);
        g.setColour (lit ? lit->darker (0.3f) : juce::Colour (isC ? 0xff4a8bc2 : 0xff909095));
        g.drawText (label, juce::Rectangle<float> (keyLeft, (float) (h - 66), keyWidth, 16.0f), juce::Justification::centred, false);
    }
}

//==============================================================================
void ResponsivePianoRollComponent::paintControlBar (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    const auto barTop = (float) (h - kControlBarHeight);
    g.setColour (juce::Colour (0xff1a2030));
    g.fillRect (0.0f, barTop, (float) w, (float) kControlBarHeight);
    g.setColour (juce::Colour (0x30ffffff));
    g.drawHorizontalLine (h - kControlBarHeight, 0.0f, (float) w);

    const juce::Colour buttonFill (0xff2a3441);
    const auto fh = (float) h;
    const auto playing = context.getTransport().isPlaying();
    // The transport buttons are placed from the left and bottom edges, so they stay put when the
    // component gets wider.
    drawButton (g, { 168.0f, fh - 40.0f, 32.0f, 32.0f }, 4.0f, buttonFill, "|<", 14.0f, Theme::textPrimary);
    drawButton (g, { 204.0f, fh - 40.0f, 36.0f, 32.0f }, 4.0f, buttonFill, "-10s", 12.0f, Theme::textPrimary);
    drawButton (g, { 244.0f, fh - 42.0f, 36.0f, 36.0f }, 4.0f, playing ? Theme::accent : buttonFill,
                playing ? "||" : ">", 16.0f, playing ? juce::Colour (0xff1a2030) : Theme::textBright);
    drawButton (g, { 284.0f, fh - 40.0f, 36.0f, 32.0f }, 4.0f, buttonFill, "+10s", 12.0f, Theme::textPrimary);
    drawButton (g, { 324.0f, fh - 40.0f, 32.0f, 32.0f }, 4.0f, buttonFill, ">|", 14.0f, Theme::textPrimary);

    const auto pos = context.getTransport().getPlayheadTick();
    if (w >= kMinDrawnSeekWidth)
    {
        const auto end = getTotalDurationTicks();
        // An empty song would divide by zero and shows no progress; a playhead beyond the end is
        // held at the full bar.
        const auto progress = end > 0 ? juce::jlimit (0.0, 1.0, (double) pos / (double) end) : 0.0;
        // The track takes up all extra width. At 1000 pixels it is 432 long, and a playhead
        // halfway through fills 216 of them.
        const auto trackWidth = w - 568;
        const auto fill = (int) (progress * trackWidth);
        g.setColour (juce::Colour (0xff3a4452));
        g.fillRoundedRectangle ((float) kSeekBarLeft, fh - 28.0f, (float) trackWidth, 8.0f, 4.0f);
        if (fill > 0)
        {
            g.setColour (Theme::accent);
            g.fillRoundedRectangle ((float) kSeekBarLeft, fh - 28.0f, (float) fill, 8.0f, 4.0f);
        }
        g.setColour (Theme::accentBright);
        // The knob is 12 pixels across and starts 6 to the left of the fill's end, so its centre
        // marks the position even when nothing is filled.
        g.fillEllipse ((float) (kSeekBarLeft - 6 + fill), fh - 30.0f, 12.0f, 12.0f);
    }

    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (12.0f, kBold));
    // The speed controls and the position text are measured from the right edge, unlike the
    // transport buttons.
    g.drawText (L10n::text ("SPEED", "速度"), w - 190, h - 44, 50, 14, juce::Justification::centredLeft, true);
    drawButton (g, { (float) (w - 190), fh - 30.0f, 26.0f, 22.0f }, 3.0f, buttonFill, "-", 14.0f, Theme::textPrimary);
    g.setColour (Theme::accentBright);
    g.setFont (Theme::fontOptions (13.0f, kBold));
    g.drawText (juce::String (speedMultiplier, 1) + "x", w - 160, h - 30, 44, 22, juce::Justification::centred, true);
    drawButton (g, { (float) (w - 112), fh - 30.0f, 26.0f, 22.0f }, 3.0f, buttonFill, "+", 14.0f, Theme::textPrimary);

    const auto bar = TimelineGeometry::ticksPerBar (context.getProject());
    // Both minimums guard divisions: by the time signature's numerator here and by the beat length
    // in the position text.
    const auto beat = juce::jmax (1, bar / juce::jmax (1, context.getProject().timeSigNumerator));
    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (14.0f, kBold));
    // Bars and beats are counted from 1. With bars of 1920 ticks and beats of 480, tick 5000 lies
    // 1160 ticks into the third bar and reads 3:3.
    g.drawText (juce::String (pos / bar + 1) + ":" + juce::String ((pos % bar) / beat + 1), w - 80, h - 34, 72, 20,
                juce::Justification::centredRight, true);
}

void ResponsivePianoRollComponent::paintHeader (juce::Graphics& g)
{
    const auto w = getWidth();
    // The fill is slightly translucent, so notes reaching the top still show faintly through the
    // header.
    g.setColour (juce::Colour (0xdd151b24));
    g.fillRect (kSidebarWidth, 0, w - kSidebarWidth, kHeaderHeight);
    g.setColour (juce::Colour (0x20ffffff));
    g.drawHorizontalLine (kHeaderHeight - 1, (float) kSidebarWidth, (float) w);
    const auto caption = selectionCaption();
    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (12.0f, kBold));
    g.drawText (L10n::text ("RESPONSIVE PIANO ROLL", "縦表示ピアノロール") + (caption.isNotEmpty() ? "  " + caption : juce::String()),
                kSidebarWidth + 8, 4, w - 176, 16, juce::Justification::centredLeft, true);
}
