/*
 * Draws the note grid from back to front: pitch rows, bar and beat lines, notes, rubber band,
 * playhead and text. paint runs these steps in order, and each one lies over those before it.
 * Horizontal places all come from tick * pixelsPerTick - scrollX, so lines, notes and playhead
 * stay aligned as long as a change to that sum is made in each of them. The small helpers at the
 * top decide what sounds and in which colour, and isNoteSounding answers by the same rule as the
 * painting.
 */
#include "editors/NoteGridComponent.h"

#include "app/foundation/L10n.h"
#include "audio/TransportState.h"
#include "app/foundation/Theme.h"
#include "editors/TimelineGeometry.h"
#include "model/TrackKind.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
    const juce::Colour kBlackKeyRow { 0xff232327 };
    const juce::Colour kWhiteKeyRow { 0xff29292d };
    // Both line colours are translucent white, about 5 percent here and 13 percent for bars, so
    // the row shading shows through.
    const juce::Colour kFaintLine { 0x0cffffff };
    const juce::Colour kBarLine { 0x22ffffff };
    const juce::Colour kSelectedOutline { 0xff8ec4ff };

    // Solo concerns the whole song, so the answer is worked out once per pass and handed to
    // sounds, not sought again for each note. A song without tracks gives false.
    bool anyTrackSoloed (const MusicProject& song)
    {
        return std::any_of (song.tracks.begin(), song.tracks.end(), [] (const MusicTrack& t) { return t.solo; });
    }

    // A note covers its start tick but not its end tick: in a clip at 960, a note at 240 lasting
    // 120 sounds from 1200 to 1319. A negative playhead matches nothing. Mute wins over solo, so a
    // track with both set stays silent.
    bool sounds (const MusicTrack& track, const MusicClip& clip, const MusicNote& note, int playheadTick, bool anySolo)
    {
        // Note starts count from the clip's start. The sum is widened before the addition, so a
        // late note in a far clip does not overflow an int.
        const auto start = (std::int64_t) clip.startTick + note.startTick;
        return playheadTick >= 0 && playheadTick >= start && playheadTick < start + note.durationTick
            && ! clip.clipMuted && ! track.muted && (! anySolo || track.solo);
    }

    // A track whose colour is 0xff4a90d9, or one that Theme counts as generated or legacy, is
    // coloured by its index, so its colour can change when it moves to another place. Other
    // colours are kept. Both kinds are then dulled to 80 percent saturation and 88 percent
    // brightness.
    juce::Colour baseColour (const MusicTrack& track, int trackIndex)
    {
        const auto own = track.colour == 0xff4a90d9u || Theme::isGeneratedOrLegacyTrackColour (track.colour)
                             ? Theme::trackColour (trackIndex)
                             : juce::Colour (track.colour);
        return own.withMultipliedSaturation (0.8f).withMultipliedBrightness (0.88f);
    }
}

// With 480 ticks per quarter, 1920 reads as one bar, 240 as 1/8, and a length with no match, such
// as 100, as "100t". The bar is four quarters whatever the song's metre is.
juce::String NoteGridComponent::getSnapText() const
{
    const auto ppq = context.getProject().ppq;
    const auto prefix = L10n::text ("Snap: ", "スナップ: ");
    if (snapTicks == 4 * ppq) return prefix + L10n::text ("1 bar", "1小節");
    if (snapTicks == ppq)     return prefix + "1/4";
    if (snapTicks == ppq / 2) return prefix + "1/8";
    if (snapTicks == ppq / 4) return prefix + "1/16";
    if (snapTicks == ppq / 8) return prefix + "1/32";
    return prefix + juce::String (snapTicks) + "t";
}

// The three indices are checked together first, because the lookups after that go into the vectors
// unchecked. Each call scans the tracks for a solo, so a loop over many notes should call sounds
// with a stored answer, as paintAllTrackNotes does.
bool NoteGridComponent::isNoteSounding (int track, int clip, int note, int playheadTick) const
{
    const NoteRef ref { track, clip, note };
    if (! isValidRef (ref))
        return false;
    const auto& song = context.getProject();
    const auto& t = song.tracks[(size_t) track];
    const auto& c = t.clips[(size_t) clip];
    return sounds (t, c, c.notes[(size_t) note], playheadTick, anyTrackSoloed (song));
}

// The active track is drawn whether or not ghost notes are on. Another track needs both the ghost
// switch and a place in the active tab.
bool NoteGridComponent::isTrackDrawn (int track) const
{
    if (track < 0 || track >= (int) context.getProject().tracks.size())
        return false;
    if (track == getActiveTrackIndex())
        return true;
    return showGhostNotes && isTrackEditableInActiveTab (track);
}

void NoteGridComponent::paint (juce::Graphics& g)
{
    // The rows end at pitch 0, so this fill is what shows beneath them when the grid is taller
    // than its 128 rows.
    g.fillAll (kBlackKeyRow);
    // Comes before the notes are drawn, since paintAllTrackNotes looks selections up by track,
    // clip and note index, and an edit may have left those stale.
    purgeInvalidSelections();
    paintRowBackgrounds (g);

    // Beat and bar lines over the song's clips and four more quarters, at least 32 quarters.
    const auto& song = context.getProject();
    const auto ppq = juce::jmax (1, song.ppq);
    // With 480 ticks per quarter, an empty song gets lines up to tick 15360; a clip ending at
    // 20000 moves the limit to 21920.
    std::int64_t extent = 32 * (std::int64_t) ppq;
    for (const auto& track : song.tracks)
        for (const auto& clip : track.clips)
            extent = std::max (extent, (std::int64_t) clip.startTick + clip.lengthTick + 4 * ppq);
    const auto width = (float) getWidth();
    const auto bar = (std::int64_t) TimelineGeometry::ticksPerBar (song);
    // A bar of 1440 ticks with a numerator of 6 gives beats of 240. The floor of 1 keeps the inner
    // loop moving when the division comes to zero.
    const auto beat = juce::jmax<std::int64_t> (1, bar / juce::jmax (1, song.timeSigNumerator));
    // Bar by bar in the song's metre, from the bar left of the view: the lines before it would all
    // be skipped.
    const auto firstBar = juce::jmax<std::int64_t> (0, (std::int64_t) ((float) scrollX / juce::jmax (0.001f, pixelsPerTick)) / bar - 1);
    // At 0.1 pixels per tick and scrollX 1000, the left edge is tick 10000. With bars of 1920 that
    // is bar 5, so the loop starts at bar 4, tick 7680.
    for (auto barStart = firstBar * bar; barStart < extent && (float) barStart * pixelsPerTick - (float) scrollX <= width; barStart += bar)
    {
        // Counting starts afresh at each bar line, so a beat length that was rounded down does not
        // push the later bars out of place.
        for (auto t = barStart; t < barStart + bar && t < extent; t += beat)
        {
            const auto x = (float) t * pixelsPerTick - (float) scrollX;
            if (x > width)
                break;
            // A line is one pixel wide, so left of -1 nothing of it reaches the view. Later beats
            // of the same bar still may, hence no break here.
            if (x < -1.0f)
                continue;
            g.setColour (t == barStart ? kBarLine : kFaintLine);
            g.fillRect (x, 0.0f, 1.0f, (float) getHeight());
        }
    }

    paintAllTrackNotes (g, pixelsPerTick);

    if (dragMode == NoteDragMode::RubberBand)
    {
        g.setColour (Theme::cyan500.withAlpha (0.1f));
        g.fillRect (rubberBand);
        g.setColour (Theme::cyan500.withAlpha (0.5f));
        g.drawRect (rubberBand, 1);
    }

    // A negative tick means there is no playhead to draw. The line is also shown while the
    // transport stands still, unlike the highlight of sounding notes, which needs it to be
    // playing.
    if (const auto playhead = context.getTransport().getPlayheadTick(); playhead >= 0)
    {
        const auto x = (float) playhead * pixelsPerTick - (float) scrollX;
        if (x >= 0.0f && x <= width)
        {
            // The line and its two dim neighbours share one whole pixel column, so they touch
            // without gaps or blur.
            const auto px = (int) x;
            g.setColour (Theme::accentWarm.withAlpha (0.22f));
            g.fillRect (px - 1, 0, 1, getHeight());
            g.fillRect (px + 1, 0, 1, getHeight());
            g.setColour (Theme::accentWarmBright.withAlpha (0.85f));
            g.fillRect (px, 0, 1, getHeight());
        }
    }

    paintHint (g);
    paintSnapReadout (g);
    if (showChordPanel)
        paintChordPanel (g);
}

// Row 0 is pitch 127 and pitches fall downwards. With rows of 12 pixels and scrollY 100, rows 0 to
// 7 end above the view, and row 8, at y -4, is the first one painted.
void NoteGridComponent::paintRowBackgrounds (juce::Graphics& g)
{
    const auto r = context.getZoom().pianoNoteHeight;
    for (int i = 0; i < 128; ++i)
    {
        const auto y = i * r - scrollY;
        if (y > getHeight())
            break;
        if (y + r < 0)
            continue;
        g.setColour (juce::MidiMessage::isMidiNoteBlack (127 - i) ? kBlackKeyRow : kWhiteKeyRow);
        g.fillRect (0, y, getWidth(), r);
        g.setColour (kFaintLine);
        // The divider takes the row's own last pixel, so the next row's fill does not cover it.
        g.fillRect (0, y + r - 1, getWidth(), 1);
    }
}

// Ghost tracks are painted first and the active track last, so the notes being edited lie on top
// where they overlap.
void NoteGridComponent::paintAllTrackNotes (juce::Graphics& g, float ppt)
{
    const auto& song = context.getProject();
    const auto& transport = context.getTransport();
    // While stopped the playhead is passed as -1, which sounds rejects, so no note lights up.
    const auto playhead = transport.isPlaying() ? transport.getPlayheadTick() : -1;
    const auto anySolo = anyTrackSoloed (song);
    const auto selectedTrack = getActiveTrackIndex();
    const auto r = context.getZoom().pianoNoteHeight;
    // Notes leave one pixel free above and below, which keeps the row dividers visible: a row of
    // 14 pixels holds a note of 12.
    const auto h = (float) (r - 2);
    const auto width = (float) getWidth();
    const auto height = getHeight();
    const auto labelFont = Theme::fontOptions (12.0f);

    // The index is used unchecked here, so a caller has to test it first, as both calls below do.
    const auto paintTrack = [&] (int trackIndex)
    {
        const auto& track = song.tracks[(size_t) trackIndex];
        const auto isSelectedTrack = trackIndex == selectedTrack;
        const auto alpha = isSelectedTrack ? 0.8f : 0.18f;
        const auto base = baseColour (track, trackIndex);
        const auto handleColour = base.darker (0.28f).withAlpha (alpha);
        const auto stripColour = base.darker (0.12f).withAlpha (alpha * 0.54f);

        for (size_t c = 0; c < track.clips.size(); ++c)
        {
            const auto& clip = track.clips[c];
            for (size_t n = 0; n < clip.notes.size(); ++n)
            {
                const auto& note = clip.notes[n];
                // Only what can show: the picture is the same as drawing every note clipped. The
                // notes beside the view are passed over first, with the least work: a large song
                // holds millions of them, walked at every repaint.
                const auto x = (float) ((std::int64_t) clip.startTick + note.startTick) * ppt - (float) scrollX;
                // Very short notes still get 4 pixels. The test after this uses the widened size,
                // so a note is not dropped while part of it shows.
                const auto w = juce::jmax (4.0f, (float) note.durationTick * ppt);
                if (x > width || x + w < 0.0f)
                    continue;
                const auto top = pitchToY (note.pitch);
                if (top > height || top + r < 0)
                    continue;

                const auto y = (float) (top + 1);
                // Velocity sets both the brightness and the height of the strip at the foot. At
                // velocity 64, v is about 0.5, which gives a brightness factor near 0.89 and, in a
                // note 12 pixels high, a strip of about 1.8.
                const auto v = juce::jlimit (0.0f, 1.0f, (float) note.velocity / 127.0f);
                // A ghost note is not shown as selected, and the order of the test spares it the
                // lookup.
                const auto selected = isSelectedTrack && isNoteSelected ({ trackIndex, (int) c, (int) n });
                const auto sounding = sounds (track, clip, note, playhead, anySolo);

                auto fill = base.withMultipliedBrightness (0.76f + 0.26f * v).withAlpha (alpha);
                // Sounding raises the opacity by 0.2, so an active note goes from 0.8 to 1.0 and a
                // ghost from 0.18 to 0.38.
                if (sounding)
                    fill = fill.brighter (0.55f).withAlpha (juce::jmin (1.0f, alpha + 0.2f));

                // Ghost notes are faint enough that square corners look the same, and there are
                // thousands of them.
                g.setColour (fill);
                if (isSelectedTrack)
                    g.fillRoundedRectangle (x, y, w, h, 2.0f);
                else
                    g.fillRect (x, y, w, h);

                if (sounding)
                {
                    g.setColour (juce::Colours::white.withAlpha (isSelectedTrack ? 0.45f : 0.14f));
                    g.drawRoundedRectangle (x, y, w, h, 2.0f, 1.2f);
                }

                // A selected note's 2 px band straddles its edge; filled as four strips it costs a
                // fraction of a stroked outline, which a paint of thousands of selected notes feels.
                if (selected)
                {
                    g.setColour (kSelectedOutline);
                    g.drawRect (juce::Rectangle<float> (x - 1.0f, y - 1.0f, w + 2.0f, h + 2.0f), 2.0f);
                }

                const auto stripHeight = juce::jmax (1.0f, h * v * 0.3f);
                g.setColour (stripColour);
                g.fillRect (x + 1.0f, y + h - stripHeight, w - 2.0f, stripHeight);

                if (isSelectedTrack && w >= 8.0f)
                {
                    // The right handle needs a note at least 8 pixels wide. The left one is added
                    // when 5 pixels of body remain between the two: a note of 20 with handles of 6
                    // keeps 8 and shows both.
                    const auto hw = resizeHandleWidth (w);
                    g.setColour (handleColour);
                    g.fillRect (x + w - hw, y, hw, h);
                    if (w - 2.0f * hw >= 5.0f)
                        g.fillRect (x, y, hw, h);
                }

                if (selected && w > 24.0f)
                {
                    g.setColour (juce::Colours::white.withAlpha (0.8f));
                    g.setFont (labelFont);
                    g.drawText ("v" + juce::String (note.velocity), juce::Rectangle<int> ((int) (x + 2.0f), (int) y, (int) (w - 4.0f), (int) h),
                                juce::Justification::bottomLeft, false);
                }
            }
        }
    };

    for (int t = 0; t < (int) song.tracks.size(); ++t)
        if (t != selectedTrack && isTrackDrawn (t))
            paintTrack (t);
    // There may be no valid active track, as in a song without tracks, and paintTrack would then
    // index out of range.
    if (juce::isPositiveAndBelow (selectedTrack, (int) song.tracks.size()))
        paintTrack (selectedTrack);
}

// An empty result means that nothing needs saying, and paintHint then draws nothing.
juce::String NoteGridComponent::getHintText() const
{
    const auto& song = context.getProject();
    if (song.tracks.empty())
        return L10n::text ("No tracks. Add a track first.", "トラックがありません。先にトラックを追加してください。");
    const auto track = getActiveTrackIndex();
    if (! juce::isPositiveAndBelow (track, (int) song.tracks.size()))
        return {};
    const auto& shown = song.tracks[(size_t) track];
    // Notes in any clip of the track silence the hint, not just those of the selected clip. This
    // comes before the audio test, so an audio track that holds notes gets no hint either.
    if (std::any_of (shown.clips.begin(), shown.clips.end(), [] (const MusicClip& clip) { return ! clip.notes.empty(); }))
        return {};
    if (TrackKind::isAudio (shown))
        return L10n::text ("An audio track: its clips hold recorded sound, not notes. Select an instrument track to edit notes.",
                           "オーディオトラックです。クリップは録音された音でノートはありません。ノートを編集するには楽器のトラックを選んでください。");
    return L10n::text ("No notes yet - place them with the Pencil tool (Ctrl+drag paints a run).",
                       "まだノートがありません — ペンシルツールで配置できます(Ctrl+ドラッグで連続配置)");
}

void NoteGridComponent::paintHint (juce::Graphics& g)
{
    const auto hint = getHintText();
    if (hint.isEmpty())
        return;
    // With no track at all the hint is a quiet note; otherwise it says what to do next.
    const bool noTracks = context.getProject().tracks.empty();
    g.setColour (noTracks ? Theme::textDim : Theme::textSecondary);
    g.setFont (Theme::fontOptions (noTracks ? 12.0f : 14.0f));
    g.drawText (hint, noTracks ? getLocalBounds() : getLocalBounds().reduced (24), juce::Justification::centred, true);
}

void NoteGridComponent::paintSnapReadout (juce::Graphics& g)
{
    // The text box is 76 pixels wide. In a grid of 800 it runs from 720 to 796, or from 512 to 588
    // when the chord panel takes the right side.
    const auto left = getWidth() - (showChordPanel ? 288 : 80);
    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (12.0f, 1));
    g.drawText (getSnapText(), juce::Rectangle<int> (left, 4, 76, 14), juce::Justification::centredRight, true);
}
