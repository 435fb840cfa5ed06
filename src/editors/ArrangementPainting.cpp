// ArrangementComponent's painting: the grid, the lanes with their clips, the overlays, the track
// headers, the add-track button and the drop indicators.
#include "editors/ArrangementComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "audio/TransportState.h"
#include "editors/ArrangementThumbnails.h"
#include "editors/TimelineGeometry.h"

#include <algorithm>
#include <cmath>

using namespace TimelineGeometry;

namespace
{
    // Fully opaque fills. The odd and even shades follow the row's position on screen rather than
    // the track's index, so the stripes still alternate when the active tab leaves some tracks
    // out.
    const juce::Colour kSelectedLane { 0xff1e1f23 }, kOddLane { 0xff131315 }, kEvenLane { 0xff151517 };
    const juce::Colour kVideoClip { 0xff8855cc };

    // The role must match exactly, case included; an empty or unlisted role gets the blue base.
    // Every base is then moved 35% towards emerald, so audio clips share a tint while the roles
    // stay apart.
    juce::Colour audioClipColour (const juce::String& role)
    {
        const auto base = role == "drums"  ? juce::Colour (0xff9db26a)
                        : role == "melody" ? juce::Colour (0xffa583d9)
                        : role == "chords" ? juce::Colour (0xff5fae9e)
                        : role == "pad"    ? juce::Colour (0xffd99a5b)
                                           : juce::Colour (0xff6f96cf);
        return base.interpolatedWith (Theme::emerald500, 0.35f);
    }

    /** A vertical gradient filled one pixel row at a time: the colours of the renderer's gradient
        fill at a fraction of its cost, which counts with hundreds of clips in view. */
    void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom)
    {
        // Starting at the floor of the top edge keeps each strip on a whole pixel row; the
        // intersection below trims the first and last strips when the area has fractional edges.
        // An area of zero or negative height with a whole-numbered top never enters the loop, so
        // the division by the height is not reached.
        for (auto y = std::floor (area.getY()); y < area.getBottom(); y += 1.0f)
        {
            // The colour is taken at the centre of the pixel row: an area 4 pixels high from y = 0
            // gets the proportions 0.125, 0.375, 0.625 and 0.875. With a fractional top the first
            // centre can lie above the area, for example y = 10.75 gives 10.5, and the limit then
            // holds the proportion at 0.
            g.setColour (top.interpolatedWith (bottom, juce::jlimit (0.0f, 1.0f, (y + 0.5f - area.getY()) / area.getHeight())));
            g.fillRect (area.getIntersection ({ area.getX(), y, area.getWidth(), 1.0f }));
        }
    }

    /** A file named by an absolute path; anything else names no file. */
    juce::File fileAt (const juce::String& path)
    {
        // juce::File expects an absolute path and asserts on a relative one in debug builds. The
        // empty File returned instead fails existsAsFile(), which leads paintAudioClip to its
        // "missing" box.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }
}

// Values read once per paint and shared by all lanes, so that every row is laid out from the same
// numbers. It holds the project by reference and must not outlive the paint call that fills it.
struct ArrangementComponent::PaintContext
{
    const MusicProject& song;
    int width, height, rowHeight;
    int selectedTrack;
};

//==============================================================================
void ArrangementComponent::paint (juce::Graphics& g)
{
    const auto& song = context.getProject();
    const auto width = getWidth(), height = getHeight(), rowHeight = trackRowHeight();
    const auto selectedTrack = context.getSelectedTrackIndex();
    // Maps rows to tracks: the position in this list is the row on screen, the value is the index
    // into song.tracks. Vertical positions are computed from the row; selection, hover and clip
    // lookups use the track index. The two differ as soon as the tab hides a track.
    const auto shown = song.getActiveTabTrackIndices();

    g.fillAll (Theme::bgDarkest);
    g.setColour (Theme::bgDarker);
    g.fillRect (0, 0, kHeaderWidth, height);
    g.setColour (Theme::textFaint.withAlpha (0.23f));
    g.drawVerticalLine (kHeaderWidth - 1, 0.0f, (float) height);

    {
        const PaintContext lanes { song, width, height, rowHeight, selectedTrack };
        const juce::Graphics::ScopedSaveState saved (g);
        // Clips are placed by their true start, which may lie far left of the view, so without
        // this clip region they would paint over the header column. The jmax keeps the region from
        // going negative in a component narrower than the headers. The saved state is restored at
        // the end of the block, which the headers below depend on.
        g.reduceClipRegion (kHeaderWidth, 0, juce::jmax (0, width - kHeaderWidth), height);
        // The rows' backgrounds are opaque: the grid goes over them and under the clips.
        for (size_t row = 0; row < shown.size(); ++row)
            paintLaneBackground (g, lanes, shown[row], (int) row);
        paintGrid (g, song);
        // A second pass over the rows, because the grid has to be complete before the first clip
        // is drawn.
        for (size_t row = 0; row < shown.size(); ++row)
            paintLaneClips (g, lanes, shown[row], (int) row);
        // Still inside the clip region, so the playhead, range and rubber band cover the clips but
        // cannot reach into the headers.
        paintOverlays (g);
    }

    for (size_t row = 0; row < shown.size(); ++row)
    {
        const auto rowTop = (int) row * rowHeight - scrollY;
        // The same test as isRowInView, which needs the PaintContext that ended with the block
        // above.
        if (rowTop + rowHeight >= 0 && rowTop <= height)
            paintTrackLaneHeader (g, song.tracks[(size_t) shown[row]], shown[row], rowTop, shown[row] == selectedTrack);
    }

    // Painted last, so the drop indicators lie over both the lanes and the headers across the full
    // width.
    paintAddTrackAreaAndDropIndicators (g, (int) shown.size());
}

void ArrangementComponent::paintGrid (juce::Graphics& g, const MusicProject& song) const
{
    const auto width = getWidth();
    const auto height = (float) getHeight();
    // 64-bit ticks, so that bar numbers multiplied by the bar length cannot overflow an int in a
    // far scrolled view.
    const juce::int64 bar = ticksPerBar (song), beat = song.ppq;
    // The song end counts only where the view reaches past 34 bars (finding it reads every note).
    const auto visibleEnd = (juce::int64) pixelsToTicks ((double) width + scrollX - kHeaderWidth);
    const auto songEnd = visibleEnd > 32 * bar ? (juce::int64) song.getSongEndTick() : 0;
    // The grid covers at least 34 bars, or two bars past the end of a longer song: a song ending
    // at bar 40 gets lines up to bar 42. A songEnd left at 0 does no harm, since the loop stops at
    // the right edge of the view before it would matter.
    const auto lastBar = std::max<juce::int64> (songEnd, 32 * bar) + 2 * bar;

    // From the bar that holds the left edge of the lanes (its beat lines may show), not from bar 0.
    const auto firstBar = std::max<juce::int64> (0, (juce::int64) (pixelsToTicks (scrollX) / (double) bar) - 1);
    for (auto tick = firstBar * bar; tick <= lastBar; tick += bar)
    {
        const auto x = tickToX ((double) tick, scrollX);
        if (x > width)
            break;

        // Only the bar line is skipped here, not the whole bar: a bar that begins behind the
        // headers can still have beat lines in view.
        if (x >= kHeaderWidth - 1)
        {
            g.setColour (Theme::textFaint.withAlpha (0.11f));
            g.drawVerticalLine ((int) x, 0.0f, height);
        }
        g.setColour (Theme::textFaint.withAlpha (0.035f));
        // Three lines inside the bar, one ppq apart: with a ppq of 480 they fall 480, 960 and 1440
        // ticks after the bar line.
        for (int b = 1; b <= 3; ++b)
        {
            const auto beatX = tickToX ((double) (tick + b * beat), scrollX);
            if (beatX > kHeaderWidth && beatX < width)
                g.drawVerticalLine ((int) beatX, 0.0f, height);
        }
    }
}

// Both edges are inclusive, so a row that just touches the view counts as visible. With rows of 60
// and scrollY at 130, row 1 spans -70 to -10 and is skipped, while row 2 spans -10 to 50 and is
// painted.
bool ArrangementComponent::isRowInView (const PaintContext& lanes, int row) const
{
    const auto rowTop = row * lanes.rowHeight - scrollY;
    return rowTop + lanes.rowHeight >= 0 && rowTop <= lanes.height;
}

void ArrangementComponent::paintLaneBackground (juce::Graphics& g, const PaintContext& lanes, int trackIndex, int row) const
{
    if (! isRowInView (lanes, row))
        return;

    const auto rowHeight = lanes.rowHeight;
    const auto rowTop = row * rowHeight - scrollY;
    const auto laneWidth = juce::jmax (0, lanes.width - kHeaderWidth);

    // Selection takes precedence over the stripe; hover is a faint white wash laid on top of
    // whichever colour was chosen.
    g.setColour (trackIndex == lanes.selectedTrack ? kSelectedLane : (row % 2 == 1 ? kOddLane : kEvenLane));
    g.fillRect (kHeaderWidth, rowTop, laneWidth, rowHeight);
    if (trackIndex == hoverTrack)
    {
        g.setColour (juce::Colours::white.withAlpha (0.025f));
        g.fillRect (kHeaderWidth, rowTop + 1, laneWidth, juce::jmax (rowHeight - 2, 0));
    }
    g.setColour (Theme::textFaint.withAlpha (0.07f));
    // Drawn on the lane's own last pixel row; one pixel lower, the next row's opaque background
    // would cover it.
    g.drawHorizontalLine (rowTop + rowHeight - 1, (float) kHeaderWidth, (float) lanes.width);
}

// The painting order is the stacking order: note clips at the bottom, audio clips above them,
// video clips on top where they overlap.
void ArrangementComponent::paintLaneClips (juce::Graphics& g, const PaintContext& lanes, int trackIndex, int row) const
{
    if (! isRowInView (lanes, row))
        return;

    const auto rowTop = row * lanes.rowHeight - scrollY;
    const auto& track = lanes.song.tracks[(size_t) trackIndex];
    const bool hovered = trackIndex == hoverTrack;
    const auto laneColour = getTrackLaneColour (track, trackIndex);
    // Selection is looked up by the clip's index within track.clips, hence the counting loop.
    // Audio and video clips are painted without a selected state.
    for (size_t c = 0; c < track.clips.size(); ++c)
        paintClip (g, lanes, track.clips[c], laneColour, rowTop, hovered, isClipSelected (trackIndex, (int) c));
    for (const auto& clip : track.audioClips)
        paintAudioClip (g, lanes, clip, track, rowTop);
    for (const auto& clip : track.videoClips)
        paintVideoClip (g, lanes, clip, rowTop);
}

void ArrangementComponent::paintClip (juce::Graphics& g, const PaintContext& lanes, const MusicClip& clip, juce::Colour laneColour,
                                      int rowTop, bool hovered, bool selected) const
{
    // Kept in double until the visible part is cut out below: float loses whole-pixel precision at
    // the large coordinates of a long, zoomed-in clip.
    const auto x = tickToX (clip.startTick, scrollX);
    const auto w = ticksToPixels (clip.lengthTick);
    if (x + w < kHeaderWidth || x > lanes.width)
        return;

    const auto rowHeight = lanes.rowHeight;
    // Scales the opacity of a muted clip's fill, normal outline, name and notes. The selection
    // outline and the "M" do not use it, so they stay readable on a muted clip.
    const auto m = clip.clipMuted ? 0.35f : 1.0f;
    // Only the visible part is filled: a clip hours long keeps its coordinates small.
    const auto left = (float) juce::jmax (x, (double) kHeaderWidth - 4.0);
    // The 4 pixels beyond either side of the lanes put the outline's cut-off edge outside the clip
    // region, so a clip that continues out of view does not appear to end at the border.
    const auto right = (float) juce::jmin (x + w, (double) lanes.width + 4.0);
    const auto top = (float) rowTop;
    const juce::Rectangle<float> body (left, top + 1.0f, right - left, (float) rowHeight - 2.0f);

    fillVerticalGradient (g, body, laneColour.darker (hovered ? 0.14f : 0.18f).withAlpha ((hovered ? 0.54f : 0.50f) * m),
                          laneColour.darker (hovered ? 0.42f : 0.46f).withAlpha ((hovered ? 0.46f : 0.43f) * m));

    // The clamps matter for tiny sizes: a clip 0.6 pixels wide would otherwise get an outline
    // width of -0.4.
    const juce::Rectangle<float> outline (left + 0.5f, top + 1.5f, juce::jmax (right - left - 1.0f, 0.0f), (float) juce::jmax (rowHeight - 3, 0));
    if (selected)
    {
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.drawRect (outline, 1.3f);
    }
    else
    {
        g.setColour (laneColour.withAlpha ((hovered ? 0.52f : 0.42f) * m));
        g.drawRect (outline, hovered ? 1.0f : 0.9f);
    }

    g.setColour (juce::Colours::white.withAlpha (0.045f * m));
    g.fillRect (body.withHeight ((float) juce::jmin (rowHeight - 2, 1)));
    if (selected)
    {
        g.setColour (juce::Colours::white.withAlpha (0.1f));
        g.fillRect (body.withHeight (2.0f));
    }

    if (clip.clipMuted)
    {
        g.setColour (Theme::textDim.withAlpha (0.6f));
        g.setFont (Theme::fontOptions (12.0f));
        // Placed from the clip's true right end, not from the visible part, so the mark scrolls
        // out of view together with that end.
        g.drawText ("M", juce::Rectangle<int> (truncToInt (x + w - 14.0), rowTop + 3, 12, 12), juce::Justification::centred, false);
    }

    const auto name = clip.name.trim();
    // A name that begins with "Clip" in any letter case, such as "Clip 3", is treated as a default
    // and not drawn.
    if (name.isNotEmpty() && ! name.startsWithIgnoreCase ("Clip"))
    {
        g.setColour (laneColour.withBrightness (0.9f).withAlpha (0.72f * m));
        g.setFont (Theme::fontOptions (12.0f));
        g.drawText (name, juce::Rectangle<int> (truncToInt (x + 6.0), rowTop + 3, truncToInt (w) - 10, 14),
                    juce::Justification::centredLeft, true);
    }

    if (clip.notes.empty())
        return;

    // Starting from the opposite ends of the 0 to 127 pitch range lets the first note set both
    // values. Every note counts, even one that the clip's length cuts off, so shortening a clip
    // does not move the remaining notes vertically.
    int lowest = 127, highest = 0;
    for (const auto& note : clip.notes)
    {
        lowest = juce::jmin (lowest, note.pitch);
        highest = juce::jmax (highest, note.pitch);
    }
    // At least 1, to avoid dividing by zero when all notes share one pitch; they then all sit on
    // the top line of the band.
    const auto span = (float) juce::jmax (highest - lowest, 1);
    const auto noteColour = laneColour.brighter (0.28f);
    // The room left for note positions: in a row of 60 the band is 42, so the highest pitch lies
    // 11 pixels below the row top and the lowest 53. With its height of 2.4 the lowest note still
    // ends inside the body, which stops at 59.
    const auto band = (float) (rowHeight - 18);

    for (const auto& note : clip.notes)
    {
        const juce::int64 start = juce::jmax (note.startTick, 0);
        // Note ticks count from the clip's start and are trimmed to the clip. In a clip of 1920
        // ticks, a note at 1800 lasting 480 is drawn from 1800 to 1920, and one at -120 lasting
        // 240 from 0 to 120. The sum is made in 64 bits because start plus duration could overflow
        // an int.
        const juce::int64 end = juce::jmin ((juce::int64) note.startTick + note.durationTick, (juce::int64) clip.lengthTick);
        if (end <= start)
            continue;

        const auto noteX = x + ticksToPixels ((double) start);
        // Very short notes are widened to 3 pixels to stay visible when zoomed out.
        const auto noteWidth = juce::jmax (3.0, ticksToPixels ((double) (end - start)));
        if (noteX > lanes.width || noteX + noteWidth < kHeaderWidth)
            continue;

        // Velocity varies the opacity only slightly, from 0.42 at 0 to 0.56 at 127, so quiet notes
        // remain visible.
        g.setColour (noteColour.withAlpha (((float) note.velocity / 127.0f * 0.14f + 0.42f) * m));
        g.fillRect (juce::Rectangle<float> ((float) noteX, top + 11.0f + (float) (highest - note.pitch) / span * band,
                                            (float) noteWidth, 2.4f));
    }
}

void ArrangementComponent::paintAudioClip (juce::Graphics& g, const PaintContext& lanes, const AudioClip& clip,
                                           const MusicTrack& track, int rowTop) const
{
    const auto x = tickToX (clip.startTick, scrollX);
    // Widened to 6 pixels before the visibility test, so even a very short clip can be seen at any
    // zoom.
    const auto w = juce::jmax (6.0, ticksToPixels (clip.lengthTick));
    if (x + w < kHeaderWidth || x > lanes.width)
        return;

    const auto rowHeight = lanes.rowHeight;
    const auto base = audioClipColour (track.role);
    // The body begins 18 pixels below the row top, which leaves the line where paintClip writes
    // clip names uncovered, and ends 2 pixels above the row's bottom.
    const auto top = (double) rowTop + 18.0;
    const auto bodyHeight = (double) rowHeight - 20.0;

    g.setColour (base.withAlpha (0.14f));
    g.fillRect (juce::Rectangle<double> (x, top, w, bodyHeight).toFloat());
    const auto strip = juce::jmin (w, 3.0);
    g.setColour (base.withAlpha (0.85f));
    g.fillRect (juce::Rectangle<double> (x, top, strip, bodyHeight).toFloat());

    const auto textWidth = juce::jmax (w - strip - 12.0, 0.0);
    // The label shrinks with the row: 16 pixels high from a row height of 36 upwards, 10 at 30,
    // and none at 20 or below.
    const auto labelHeight = (double) juce::jmax (juce::jmin (rowHeight - 20, 16), 0);
    g.setColour (base.brighter (0.2f));
    g.setFont (Theme::fontOptions (12.0f));
    g.drawText (clip.name.isNotEmpty() ? clip.name : L10n::text ("Audio", "オーディオ"),
                juce::Rectangle<double> (x + strip + 6.0, top, textWidth, labelHeight).toNearestInt(),
                juce::Justification::centredLeft, true);

    const auto waveHeight = juce::jmax ((double) rowHeight - 20.0 - labelHeight - 8.0, 0.0);
    // The waveform needs a row higher than 46 (46 - 20 - 16 - 8 leaves exactly 2) and a clip wider
    // than 17 pixels. Returning here also spares the disk check below for clips too small to show
    // its result.
    if (textWidth <= 2.0 || waveHeight <= 2.0)
        return;

    const auto waveBox = juce::Rectangle<double> (x + strip + 6.0, top + labelHeight + 4.0, textWidth, waveHeight).toNearestInt();
    const auto file = fileAt (clip.filePath);
    if (file.existsAsFile())
    {
        auto& thumbnail = ArrangementThumbnails::thumbnailFor (file);
        g.setColour (base.withAlpha (0.65f));
        // The whole file is stretched across the box, whatever the clip's length. The lower limit
        // keeps the time range from being empty while the thumbnail reports a length of zero.
        thumbnail.drawChannels (g, waveBox, 0.0, juce::jmax (thumbnail.getTotalLength(), 0.001), 1.0f);
        g.setColour (base.withAlpha (0.25f));
        g.drawRoundedRectangle (waveBox.toFloat(), 2.0f, 1.0f);
    }
    else
    {
        // Reached both when the file is gone and when the stored path is empty or relative, since
        // fileAt turns those into an empty File.
        g.setColour (Theme::rose500.withAlpha (0.6f));
        g.drawRoundedRectangle (waveBox.toFloat(), 2.0f, 1.0f);
        g.drawText (L10n::text ("missing", "見つかりません"), waveBox, juce::Justification::centred, false);
    }
}

void ArrangementComponent::paintVideoClip (juce::Graphics& g, const PaintContext& lanes, const VideoClip& clip, int rowTop) const
{
    const auto x = (float) tickToX (clip.startTick, scrollX);
    const auto w = (float) juce::jmax (6.0, ticksToPixels (clip.lengthTick));
    if (x + w < kHeaderWidth || x > (float) lanes.width)
        return;

    // Unlike audio clips, a video clip takes the full row height less 2 pixels at the top and
    // bottom.
    const auto y = (float) rowTop + 2.0f, h = (float) lanes.rowHeight - 4.0f;
    const juce::Rectangle<float> body (x, y, w, h);

    g.setColour (kVideoClip.withAlpha (0.18f));
    g.fillRect (body);
    g.setColour (kVideoClip.withAlpha (0.7f));
    g.fillRect (body.withWidth (3.0f));

    g.setColour (kVideoClip.withAlpha (0.4f));
    // Film perforations along both sides, one every 6 pixels with 4 kept free at the ends: a row
    // of 60 gives a body of 56 and eight holes a side, at offsets 4 to 46.
    for (auto py = y + 4.0f; py < y + h - 4.0f; py += 6.0f)
    {
        g.fillRect (x + 4.0f, py, 3.0f, 2.0f);
        g.fillRect (x + w - 7.0f, py, 3.0f, 2.0f);
    }

    g.setColour (kVideoClip.brighter (0.3f));
    g.setFont (Theme::fontOptions (12.0f));
    g.drawText (clip.name.isNotEmpty() ? clip.name : juce::String ("Video"),
                juce::Rectangle<int> ((int) (x + 10.0f), (int) (y + 2.0f), (int) w - 20, 14), juce::Justification::centredLeft, true);

    // The play mark sits 4 pixels below the middle to keep clear of the name at the top.
    const auto cx = x + w / 2.0f, cy = y + h / 2.0f + 4.0f;
    juce::Path play;
    play.addTriangle (cx - 5.0f, cy - 6.0f, cx + 7.0f, cy, cx - 5.0f, cy + 6.0f);
    g.setColour (kVideoClip.withAlpha (0.3f));
    g.fillPath (play);

    g.setColour (kVideoClip.withAlpha (0.4f));
    g.drawRect (body, 1.0f);
}

void ArrangementComponent::paintOverlays (juce::Graphics& g) const
{
    const auto height = (float) getHeight();

    // Truncated once to a whole pixel, so that the two dim lines lie directly beside the bright
    // one.
    const auto playheadX = truncToInt (tickToX (context.getTransport().getPlayheadTick(), scrollX));
    g.setColour (Theme::accentWarm.withAlpha (0.22f));
    g.drawVerticalLine (playheadX - 1, 0.0f, height);
    g.drawVerticalLine (playheadX + 1, 0.0f, height);
    g.setColour (Theme::accentWarmBright.withAlpha (0.88f));
    g.drawVerticalLine (playheadX, 0.0f, height);

    const auto rangeStart = context.getRangeStartTick(), rangeEnd = context.getRangeEndTick();
    // A negative start means that no range is set; an empty or reversed range is not drawn either.
    if (rangeStart >= 0 && rangeEnd > rangeStart)
    {
        const auto x1 = truncToInt (tickToX (rangeStart, scrollX)), x2 = truncToInt (tickToX (rangeEnd, scrollX));
        g.setColour (Theme::cyan500.withAlpha (0.12f));
        g.fillRect (juce::Rectangle<int>::leftTopRightBottom (x1, 0, x2, getHeight()));
        g.setColour (Theme::cyan500.withAlpha (0.5f));
        g.drawVerticalLine (x1, 0.0f, height);
        g.drawVerticalLine (x2, 0.0f, height);
    }

    if (rubberBandActive)
    {
        g.setColour (Theme::accent.withAlpha (0.2f));
        // The rubber band is already in component coordinates and is drawn without applying the
        // scroll offset.
        g.fillRect (rubberBand);
        g.setColour (Theme::accent.withAlpha (0.7f));
        g.drawRect (rubberBand, 1);
    }
}

void ArrangementComponent::paintTrackLaneHeader (juce::Graphics& g, const MusicTrack& track, int trackIndex, int rowTop, bool selected) const
{
    const auto rowHeight = trackRowHeight();
    const bool hovered = trackIndex == hoverTrack;
    const auto laneColour = getTrackLaneColour (track, trackIndex);

    const auto background = selected ? Theme::bgSection : Theme::bgPanel;
    g.setColour (hovered ? background.brighter (0.1f) : background);
    g.fillRect (0, rowTop, kHeaderWidth, rowHeight);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawHorizontalLine (rowTop + rowHeight - 1, 0.0f, (float) kHeaderWidth);
    g.setColour (laneColour.withAlpha (selected || hovered ? 0.98f : 0.8f));
    g.fillRect (0, rowTop, selected ? 4 : 3, rowHeight);
    if (selected)
    {
        g.setColour (laneColour.withAlpha (0.85f));
        g.drawRect (0, rowTop, kHeaderWidth - 1, rowHeight, 1);
    }

    const auto text = getHeaderText (track, rowHeight);
    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (12.5f));
    // A track with a label gets two lines, title above label. Without one, the title alone is
    // drawn further down, after the button's position is known, because the button can limit its
    // width.
    if (text.label.isNotEmpty())
    {
        g.drawText (text.title, 14, rowTop + 6, 152, 16, juce::Justification::centredLeft, true);
        g.setColour (Theme::textSecondary);
        g.setFont (Theme::fontOptions (12.0f));
        g.drawText (text.label, 14, rowTop + 23, 152, 14, juce::Justification::centredLeft, true);
    }
    const auto button = getQuickInstrumentButtonBounds (trackIndex);
    // Over a small row the button ends the title's line, behind a mark of its own.
    const auto buttonEndsTitleLine = button.getX() > getTitleBounds (trackIndex).getRight();
    // The text starts at 14, so a width of button.getX() - 16 ends it 2 pixels before the button.
    if (text.label.isEmpty())
        g.drawText (text.title, 14, rowTop + 10, buttonEndsTitleLine ? button.getX() - 16 : 152, 20,
                    juce::Justification::centredLeft, true);

    // hoverButton names only the kind of button, not its row, so each button test is combined with
    // hovered; otherwise the button would light up in every header.
    const auto buttonHovered = hovered && hoverButton == RowButton::QuickInstrument;
    if (buttonEndsTitleLine)
    {
        const auto mark = button.toFloat().withSizeKeepingCentre (10.0f, 6.0f);
        juce::Path chevron;
        chevron.startNewSubPath (mark.getTopLeft());
        chevron.lineTo (mark.getCentreX(), mark.getBottom());
        chevron.lineTo (mark.getTopRight());
        g.setColour (Theme::textSecondary.withAlpha (buttonHovered ? 0.95f : 0.55f));
        g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    if (buttonHovered)
    {
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRoundedRectangle (button.toFloat(), 3.0f);
        g.setColour (laneColour.withAlpha (0.6f));
        g.drawHorizontalLine (button.getBottom() - 2, (float) button.getX() + 2.0f,
                              buttonEndsTitleLine ? (float) button.getRight() - 2.0f : 102.0f);
    }

    const auto rowBottom = rowTop + rowHeight;
    // The buttons and the volume bar are measured from the row's bottom, so they keep their places
    // there while the text follows the top as the row height changes.
    Theme::drawTrackStateIconButton (g, { 14, rowBottom - 25, 25, 18 }, track.muted, Theme::rose500, false,
                                     hovered && hoverButton == RowButton::Mute, false);
    Theme::drawTrackStateIconButton (g, { 44, rowBottom - 25, 25, 18 }, track.solo, Theme::accentWarm, true,
                                     hovered && hoverButton == RowButton::Solo, false);

    // The volume bar: 0..2 across its width, unity at the middle mark.
    const auto vy = (float) (rowBottom - 18);
    g.setColour (juce::Colour (0xff30373d).withAlpha (0.7f));
    g.fillRoundedRectangle (78.0f, vy + 3.0f, 76.0f, 2.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.drawVerticalLine (116, vy + 1.0f, vy + 7.0f);

    // A volume of 1 fills 38 of the 76 pixels and ends at x = 116, on the unity mark; 2 or more
    // fills the whole bar. Zero and negative values keep a stub of 2 pixels.
    const auto fillWidth = track.volume < 0.0f ? 2 : juce::jmax (2, juce::roundToInt (juce::jmin (1.0f, track.volume * 0.5f) * 76.0f));
    g.setColour (laneColour.withAlpha (hovered ? 0.98f : selected ? 0.92f : 0.82f));
    g.fillRoundedRectangle (78.0f, vy + 3.0f, (float) fillWidth, 2.0f, 1.0f);

    // Where the pointer is, asked only of the row it hovers: with the pointer outside the program's
    // windows each question waits for the X server.
    const auto onBar = [&]
    {
        const auto pointer = getMouseXYRelative();
        // The hover zone is the bar's 76 columns but 8 pixels high, since the bar itself is only 2
        // pixels thick and hard to hit.
        return pointer.x >= 78 && pointer.x <= 153 && (float) pointer.y >= vy && (float) pointer.y < vy + 8.0f;
    };
    const bool barHovered = hovered && onBar();
    const auto radius = barHovered ? 4.2f : 3.0f;
    // The knob is centred on the end of the fill and on the bar's middle line, which is vy + 4
    // (the bar starts at vy + 3 and is 2 high). Growing the radius on hover therefore does not
    // shift it.
    const auto knob = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre ({ 78.0f + (float) fillWidth, vy + 4.0f });
    g.setColour (Theme::sliderThumb.withAlpha (barHovered ? 1.0f : 0.85f));
    g.fillEllipse (knob);
    g.setColour (juce::Colours::black.withAlpha (0.32f));
    g.drawEllipse (knob, 1.0f);
}

void ArrangementComponent::paintAddTrackAreaAndDropIndicators (juce::Graphics& g, int shownTracks) const
{
    const auto width = getWidth(), height = getHeight(), rowHeight = trackRowHeight();

    const auto button = getAddTrackButtonBounds();
    const auto footerTop = button.getY() - 8;
    g.setColour (Theme::bgDarker);
    // Fills from 8 pixels above the button down to the component's bottom, and never less than
    // kSpaceBelowRows, which also keeps the height positive when the button lies below the view.
    g.fillRect (0, footerTop, kHeaderWidth, juce::jmax (kSpaceBelowRows, height - footerTop));
    g.setColour (Theme::textFaint.withAlpha (0.23f));
    g.drawHorizontalLine (footerTop, 0.0f, (float) kHeaderWidth);

    const auto top = (float) button.getY();
    if (addTrackHovered)
    {
        g.setColour (Theme::accentLight.withAlpha (0.14f));
        g.drawRoundedRectangle (7.5f, top - 0.5f, 157.0f, 35.0f, 6.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.055f));
        g.fillRoundedRectangle (9.0f, top + 1.0f, 154.0f, 32.0f, 4.0f);
    }
    // Brightens both ends of the button's gradient by the same step on hover, so its shading is
    // kept.
    const auto lift = [this] (juce::Colour colour) { return addTrackHovered ? colour.brighter (0.1f) : colour; };
    g.setGradientFill (juce::ColourGradient::vertical (lift (Theme::bgSection), top, lift (Theme::field), top + 34.0f));
    g.fillRoundedRectangle (8.0f, top, 156.0f, 34.0f, 5.0f);
    g.setColour (Theme::accentLight.withAlpha (addTrackHovered ? 0.36f : 0.16f));
    g.drawRoundedRectangle (8.5f, top + 0.5f, 155.0f, 33.0f, 5.0f, addTrackHovered ? 1.25f : 1.0f);
    g.setColour (addTrackHovered ? Theme::accentBright : Theme::textBright);
    g.setFont (Theme::fontOptions (12.8f, 1));
    g.drawText (L10n::text ("+  Add Track", "+  トラックを追加"), getAddTrackButtonBounds(), juce::Justification::centred, false);

    // A drop onto an existing track takes precedence; the new-track line is shown only when no
    // track is targeted.
    if (dropTargetTrack >= 0)
    {
        // dropTargetTrack is a track index, not a row, so its position has to be looked up;
        // multiplying it by the row height would miss whenever the tab hides a track above it.
        const auto rowTop = getRowTopForTrack (dropTargetTrack);
        g.setColour (Theme::accentLight.withAlpha (0.1f));
        g.fillRect (0, rowTop, width, rowHeight);
        g.setColour (Theme::accentBright.withAlpha (0.75f));
        g.drawRect (juce::Rectangle<int> (1, rowTop + 1, juce::jmax (width, 2) - 2, juce::jmax (rowHeight - 2, 0)), 2);
    }
    else if (dropAsNewTrack)
    {
        // The line marks the bottom of the last shown row, and the limit keeps its 3 pixels in
        // view when the rows run past the bottom: five rows of 60 unscrolled give 300, which
        // becomes 247 in a component 250 high. The caption goes above the line, so it stays
        // visible in that case too.
        const auto y = juce::jmin (shownTracks * rowHeight - scrollY, height - 3);
        g.setColour (Theme::accentBright.withAlpha (0.85f));
        g.fillRect (0, y, width, 3);
        g.setFont (Theme::fontOptions (12.5f, 1));
        g.drawText (L10n::text ("+ New track", "+ 新規トラック"), 8, y - 22, 220, 18, juce::Justification::centredLeft, true);
    }
}
