/*
 * Checks where the arrangement lanes place things and how they look: hit tests on clip edges and
 * header controls, header texts, and pixels of the painted component. Most tests hand a song to a
 * TimelineRig, change that song, the scroll, the zoom or the row height in place, and then
 * question the lanes again or paint them. At the start zoom a tick lies at x 172 + 0.03 * tick
 * minus the scroll, and rows are 68 pixels high. Zoom and row height are globals outside the rig,
 * so a value set in a loop still holds for the lines after it.
 */
#include "app/foundation/Theme.h"
#include "audio/EngineTestRig.h"
#include "editors/ArrangementThumbnails.h"
#include "editors/TimelineGeometry.h"
#include "editors/TimelineTestRig.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

using RowButton = ArrangementComponent::RowButton;

namespace
{
    /** One track whose clip starts at 1920 (x 229) and runs `length` ticks, holding the notes. */
    MusicProject oneClip (int length, std::initializer_list<SongBuilders::NoteSpec> notes = {})
    {
        // The length is set after the track is built, so it is the one given here whatever the
        // notes are. A note may therefore run past the clip's end, which the preview test needs.
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::track (notes, 1920));
        song.tracks[0].clips[0].lengthTick = length;
        return song;
    }


    /** How far each channel of a pixel lies from a background pixel, scaled by `by`. */
    void expectScaledDifference (juce::Colour pixel, juce::Colour reference, juce::Colour background, float by)
    {
        // Channels become floats so that the differences below can be scaled and keep their sign.
        // A channel at 200 over a background of 40 must come out at 40 + 0.35 * 160 = 96 when `by`
        // is 0.35; the tolerance of 2 covers rounding to whole channel values.
        const auto channel = [] (juce::Colour c, int i) { return (float) (i == 0 ? c.getRed() : i == 1 ? c.getGreen() : c.getBlue()); };
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (channel (pixel, i) - channel (background, i), by * (channel (reference, i) - channel (background, i)), 2.0f)
                << "channel " << i;
    }
}

// clipHitEdgeX answers -1 for the start edge, 1 for the end edge and 0 for neither. The start zone
// is x 229 to 234, the end zone runs from 286 - 6 = 280 to 286 + 2 = 288. A scroll of 50 moves
// both zones left by 50.
TEST (ArrangementLanes, ClipEdgesAreHitSixPixelsInsideAndTwoOutsideTheEnd)
{
    TimelineRig rig (oneClip (1920));
    auto& lanes = rig.lanes();
    auto& song = rig.song();

    // The clip spans x 229 to 286 (57 pixels).
    struct Case
    {
        int length, scrollX, x, edge;
    };
    // The 10 tick clip would be 0.3 pixels wide and is treated as 4, so it spans 229 to 233. Its
    // end zone, 227 to 235, then covers the whole start zone, which is why the end has to take
    // precedence.
    const Case cases[] = {
        { 1920, 0, 228, 0 }, { 1920, 0, 229, -1 }, { 1920, 0, 234, -1 }, { 1920, 0, 235, 0 },
        { 1920, 0, 279, 0 }, { 1920, 0, 280, 1 }, { 1920, 0, 288, 1 }, { 1920, 0, 289, 0 },
        { 1920, 50, 179, -1 }, { 1920, 50, 238, 1 },
        { 10, 0, 226, 0 }, { 10, 0, 227, 1 }, { 10, 0, 233, 1 }, { 10, 0, 235, 1 }, { 10, 0, 236, 0 },   // at least 4 pixels: the end wins
    };
    for (const auto& c : cases)
    {
        song.tracks[0].clips[0].lengthTick = c.length;
        lanes.setScrollOffsets (c.scrollX, 0);
        EXPECT_EQ (lanes.clipHitEdgeX (0, 0, c.x), c.edge) << "length " << c.length << ", scroll " << c.scrollX << ", x " << c.x;
    }
    // The clip is still 10 ticks long and unscrolled here, so x 229 would be a hit on clip 0 of
    // track 0. The 0 thus comes from the index being out of range.
    EXPECT_EQ (lanes.clipHitEdgeX (0, 1, 229), 0) << "no such clip";
    EXPECT_EQ (lanes.clipHitEdgeX (5, 0, 229), 0) << "no such track";

    // Nine hours in, at full zoom: the edges are where the pixels are.
    g_timelinePixelsPerTick = 1.0f;
    // A float holds whole numbers exactly up to 2^24; from 2^28 on its neighbours lie 32 apart, so
    // this tick would lose its 13 in float arithmetic. With the scroll 200 ticks short of the
    // start, the clip must begin at 172 + 200 = 372 and its end zone at 1372 - 6 = 1366.
    constexpr int farTick = (1 << 28) + 13;
    song.tracks[0].clips[0].startTick = farTick;
    song.tracks[0].clips[0].lengthTick = 1000;
    lanes.setScrollOffsets (farTick - 200, 0);
    EXPECT_EQ (lanes.clipHitEdgeX (0, 0, 372), -1);
    EXPECT_EQ (lanes.clipHitEdgeX (0, 0, 371), 0);
    EXPECT_EQ (lanes.clipHitEdgeX (0, 0, 1366), 1);
}

// Points are in lane coordinates with the row offset included: y 43 hits Mute of track 0, y 68 +
// 43 that of track 1. Mute hangs from the row's bottom, so its top moves from y 43 to y 31 when
// the row shrinks from 68 to 56. Several cases probe the last pixel inside a rectangle and the
// first one outside, such as x 38 and 39 for Mute.
TEST (ArrangementLanes, HeaderControlsAreHitInsideTheirRectangles)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& lanes = rig.lanes();

    struct Case
    {
        int height, track;
        juce::Point<int> point;
        RowButton button;
    };
    const Case cases[] = {
        { 68, 0, { 14, 43 }, RowButton::Mute }, { 68, 0, { 38, 60 }, RowButton::Mute }, { 68, 0, { 39, 50 }, RowButton::None },
        { 68, 0, { 14, 61 }, RowButton::None }, { 68, 0, { 44, 43 }, RowButton::Solo }, { 68, 0, { 68, 60 }, RowButton::Solo },
        { 68, 0, { 69, 50 }, RowButton::None }, { 68, 0, { 12, 6 }, RowButton::None }, { 68, 0, { 12, 22 }, RowButton::QuickInstrument },
        { 68, 0, { 159, 39 }, RowButton::QuickInstrument }, { 68, 0, { 160, 20 }, RowButton::None },
        { 68, 0, { 12, 40 }, RowButton::None }, { 68, 0, { 100, 50 }, RowButton::None },
        { 68, 1, { 14, 68 + 43 }, RowButton::Mute }, { 68, 1, { 14, 43 }, RowButton::None },
        // Below two lines the button ends the title's line; the title before it is no button.
        { 56, 0, { 118, 29 }, RowButton::QuickInstrument }, { 56, 0, { 159, 6 }, RowButton::QuickInstrument },
        { 56, 0, { 117, 20 }, RowButton::None }, { 56, 0, { 12, 20 }, RowButton::None }, { 56, 0, { 118, 30 }, RowButton::None },
        { 56, 0, { 14, 31 }, RowButton::Mute },
    };
    for (const auto& c : cases)
    {
        g_timelineTrackHeight = c.height;
        EXPECT_EQ (lanes.hitTestRowButton (c.track, c.point), c.button) << "height " << c.height << ", track " << c.track
                                                                         << ", " << c.point.toString();
    }
    // The row height is still 56 from the last case. Row 1 therefore ends at y 112, and the volume
    // bar starts 18 above that, at 94.
    EXPECT_EQ (lanes.getVolumeBarBounds (1), juce::Rectangle<int> (78, 56 + 56 - 18, 76, 8));
    const auto rowsBottom = (int) rig.song().getActiveTabTrackIndices().size() * 56;
    EXPECT_EQ (lanes.getAddTrackButtonBounds(), juce::Rectangle<int> (8, rowsBottom + 8, 156, 34));
    EXPECT_TRUE (lanes.isInAddTrackButton ({ 163, rowsBottom + 9 }));
    EXPECT_FALSE (lanes.isInAddTrackButton ({ 164, rowsBottom + 9 }));
}

TEST (ArrangementLanes, TheAddTrackButtonFollowsTheLastTrackAndCoversNoHeader)
{
    // More tracks than the lanes show: the button lies under the last one, reached by scrolling.
    TimelineRig rig (TimelineRig::songOf (12, 2));
    auto& lanes = rig.lanes();
    auto& bar = rig.timeline().getVerticalScrollBar();
    for (const auto atEnd : { false, true })
    {
        SCOPED_TRACE (atEnd ? "scrolled to the end" : "at the top");
        if (atEnd)
        {
            // The scroll bar clamps the start so that the visible range still ends at the limit,
            // which gives the furthest scroll. It tells its listeners asynchronously, so the lanes
            // learn the new offset once messages are pumped.
            bar.setCurrentRangeStart (bar.getMaximumRangeLimit());
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return lanes.getScrollY() > 0; }, 10000));
        }
        const auto button = lanes.getAddTrackButtonBounds();
        for (const auto track : rig.song().getActiveTabTrackIndices())
            EXPECT_FALSE (lanes.getLaneHeaderBoundsForTrack (track).intersects (button)) << track;
        EXPECT_EQ (lanes.getLocalBounds().contains (button), atEnd);
    }
}

TEST (ArrangementLanes, TheHeaderShowsTheTrackNameAndItsInstrument)
{
    struct Case
    {
        const char* name;
        const char* kind;
        const char* preset;
        const char* program;
        int height;
        const char* title;
        const char* label;
    };
    // A name made of "Track" and digits, in either letter case, counts as a default and gives way
    // to the instrument's text, which is then not repeated as a label; without an instrument text
    // the name stays, as for "Track 7". The program name goes before the preset, and the built-in
    // synth without a preset has its own text. The label is dropped when it equals the title
    // regardless of case, and when the row is lower than 62 pixels.
    const Case cases[] = {
        { "Track 3", "builtin_synth", "", "", 68, "Built-in Synth", "" },
        { "track 12", "vst", "Warm Pad", "", 68, "Warm Pad", "" },
        { "Track ", "builtin_synth", "Piano", "", 68, "Track", "Piano" },   // trimmed, no number follows
        { "Track 3a", "builtin_synth", "Piano", "", 68, "Track 3a", "Piano" },
        { "", "builtin_synth", "Built-in Synth", "", 68, "Built-in Synth", "" },
        { "Drums", "builtin_synth", "GM Drums", "", 68, "Drums", "GM Drums" },
        { "Drums", "builtin_synth", "GM Drums", "", 62, "Drums", "GM Drums" },
        { "Drums", "builtin_synth", "GM Drums", "", 61, "Drums", "" },
        { "Drums", "builtin_synth", "GM Drums", "", 56, "Drums", "" },
        { "  Piano ", "builtin_synth", "piano", "", 68, "Piano", "" },
        { "Lead", "vst3", "Fixture Sine Synth", "Bright Saw", 68, "Lead", "Bright Saw" },
        { "Lead", "vst3", "Fixture Sine Synth", "", 68, "Lead", "Fixture Sine Synth" },
        { "Track 7", "vst3", "", "", 68, "Track 7", "" },
    };
    for (const auto& c : cases)
    {
        MusicTrack track;
        track.name = c.name;
        track.instrument.kind = c.kind;
        track.instrument.preset = c.preset;
        track.instrument.pluginProgramName = c.program;
        const auto text = ArrangementComponent::getHeaderText (track, c.height);
        EXPECT_EQ (text.title, c.title) << "\"" << c.name << "\" at " << c.height;
        EXPECT_EQ (text.label, c.label) << "\"" << c.name << "\" at " << c.height;
    }
}

TEST (ArrangementLanes, AMutedClipIsDrawnAtAThirdOfItsStrengthWithItsMark)
{
    TimelineRig rig (oneClip (3840));
    auto& lanes = rig.lanes();
    // A point of the body away from the outline, the name and the notes (the clip has none).
    const juce::Point<int> body (300, 50), background (722, 50);
    // The clip ends near x 344, so the first box sits just inside its right end. The second has
    // the same size and height over plain clip body, which leaves the mark as the difference
    // between the two.
    const juce::Rectangle<int> mark (330, 3, 12, 12), besideMark (300, 3, 12, 12);

    const auto shot = UiInput::paintEntire (lanes);
    rig.song().tracks[0].clips[0].clipMuted = true;
    const auto muted = UiInput::paintEntire (lanes);

    expectScaledDifference (muted.getPixelAt (body.x, body.y), shot.getPixelAt (body.x, body.y),
                            shot.getPixelAt (background.x, background.y), 0.35f);
    EXPECT_GT (UiInput::brightestIn (muted, mark), UiInput::brightestIn (muted, besideMark) + 0.2f) << "the M at the clip's right";
    EXPECT_LT (UiInput::brightestIn (shot, mark), UiInput::brightestIn (shot, besideMark) + 0.05f) << "no M on a playing clip";
}

// Drawing the rows asks no one where the pointer is while it hovers none of them: with the pointer
// outside the program's windows each question waits for the X server, which a busy machine makes
// long (another connection holds the server here).
TEST (ArrangementLanes, TheRowsAreDrawnWithoutAskingTheServerWhereThePointerIs)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under own-display.sh)";
    auto song = SongBuilders::emptySong();
    for (int i = 0; i < 6; ++i)
        song.tracks.push_back (SongBuilders::track ({ { 60 + i, 0, 480 } }, 0));
    TimelineRig rig (std::move (song));
    juce::Image shot;
    // The painting runs inside the callback while the server is held, so a blocking question to it
    // would use up the limit of 3000. The image check afterwards shows that the painting really
    // took place.
    EXPECT_TRUE (X11Desktop::answeredWhileServerIsHeld ([&] { shot = UiInput::paintEntire (rig.lanes()); }, 3000));
    EXPECT_TRUE (shot.isValid());
}

TEST (ArrangementLanes, NotePreviewsAreCutAtTheClipsEnd)
{
    // Pitch 60 is the lowest: its line lies at 11 + 50 = 61 of the row. The first note runs 480
    // ticks past the clip's end (x 286), the second stops inside it.
    TimelineRig rig (oneClip (1920, { { 60, 1440, 960 }, { 72, 0, 240 } }));
    // The low note starts at tick 3360, x 272, and uncut would reach tick 4320, x 301. So x 283
    // has to show it, and x 290, which it would otherwise cover, has to show the bare lane.
    const auto image = UiInput::paintEntire (rig.lanes());
    const auto lane = image.getPixelAt (320, 62);

    EXPECT_NE (image.getPixelAt (283, 62), lane) << "inside the clip";
    EXPECT_EQ (image.getPixelAt (290, 62), lane) << "past the clip's end";
    EXPECT_NE (image.getPixelAt (232, 12), image.getPixelAt (232, 20)) << "the highest note on the top line";
}

TEST (ArrangementLanes, AnAudioClipIsAtLeastSixPixelsWideAndAMissingFileIsMarked)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& lanes = rig.lanes();
    auto& clip = rig.song().tracks[3].audioClips[0];
    clip.startTick = 3200;   // x 268
    clip.lengthTick = 10;    // 0.3 pixels
    rig.song().tracks[3].videoClips.clear();

    const auto image = UiInput::paintEntire (lanes);
    const auto y = 3 * 68 + 40;
    // x 278 lies between the strip, whose sixth pixel is x 273, and the missing clip at 287, so it
    // gives the bare lane to compare with.
    const auto lane = image.getPixelAt (278, y);
    EXPECT_NE (image.getPixelAt (268, y), lane) << "the strip";
    EXPECT_NE (image.getPixelAt (273, y), lane) << "the sixth pixel";
    EXPECT_EQ (image.getPixelAt (275, y), lane);

    // "Missing take" at 3840 (x 287), 1920 ticks wide: its waveform box is outlined in red.
    const auto missing = image.getPixelAt (296 + 20, 3 * 68 + 18 + 16 + 4);
    EXPECT_GT (missing.getRed(), missing.getGreen() + 25);
}

TEST (ArrangementLanes, AReplacedWavIsReadAgainByItsThumbnail)
{
    const auto folder = TestSupport::freshFolder ("replaced-wav");
    // 11025 samples at 22050 Hz last 0.5 seconds. The square wave peaks at 0.8, well apart from
    // the 0.5 of the file written later, so the peak tells which file a thumbnail was read from.
    const auto wav = writeWav (folder.getChildFile ("take.wav"), 1, 22050.0, 11025, [] (int, int i) { return (i / 50) % 2 ? 0.8f : -0.8f; });

    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::track ({}));
    song.tracks[0].clips.clear();
    AudioClip clip;
    clip.filePath = wav.getFullPathName();
    clip.lengthTick = 7680;
    song.tracks[0].audioClips.push_back (clip);
    TimelineRig rig (song);
    rig.song().tracks[0].audioClips[0].lengthTick = 7680;

    // Looks the entry up anew at each call, so an entry replaced by a paint is seen too. `at`
    // throws for an unknown path, hence the lanes have to be painted once before the first call.
    const auto entryFor = [&wav]() -> ArrangementThumbnails::ThumbnailEntry&
    {
        const juce::ScopedLock locked (ArrangementThumbnails::getThumbLock());
        return *ArrangementThumbnails::getThumbMap().at (wav.getFullPathName());
    };

    UiInput::paintEntire (rig.lanes());
    EXPECT_NEAR (entryFor().thumbnail.getTotalLength(), 0.5, 1e-6);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return entryFor().thumbnail.isFullyLoaded(); }, 10000));
    const auto firstTime = entryFor().modificationTime;

    writeWav (wav, 1, 22050.0, 22050, [] (int, int) { return 0.5f; });
    // The changed time is how the entry is known to be out of date. Both writes may fall within
    // one second, so the time is moved 5000 ms ahead rather than left to the file system's time
    // steps.
    ASSERT_TRUE (wav.setLastModificationTime (juce::Time (firstTime + 5000)));
    UiInput::paintEntire (rig.lanes());
    EXPECT_EQ (entryFor().modificationTime, firstTime + 5000);
    EXPECT_NEAR (entryFor().thumbnail.getTotalLength(), 1.0, 1e-6) << "the new file's length";
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return entryFor().thumbnail.isFullyLoaded(); }, 10000));
    EXPECT_NEAR (entryFor().thumbnail.getApproximatePeak(), 0.5f, 0.02f) << "the new file's samples, not the cached ones";
}

// The clips drawn selected are the list the keys act on (Delete, the arrows): a clip that is the
// main selection's only because its track was chosen (a header, a mixer strip) is not drawn so.
TEST (ArrangementLanes, TheClipsDrawnSelectedAreTheListTheKeysActOn)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& lanes = rig.lanes();
    rig.main().setSelectedTrackIndex (1);
    ASSERT_EQ (rig.main().getSelectedClipIndex(), 0);
    EXPECT_FALSE (lanes.isClipSelected (1, 0));
    EXPECT_FALSE (lanes.isClipInSelectionList (1, 0));

    // A selected clip's top edge is white (its weakest channel is strong).
    const auto whiteness = [] (const juce::Image& image, int y)
    {
        const auto pixel = image.getPixelAt (180, y);
        // White is strong in all three channels while a coloured edge is weak in at least one, so
        // the minimum tells them apart where plain brightness might not.
        return juce::jmin (pixel.getRed(), pixel.getGreen(), pixel.getBlue());
    };
    const auto beatEdge = 1, bassEdge = 68 + 1;
    const auto trackChosen = UiInput::paintEntire (lanes);

    lanes.setSelectedClips ({ { 0, 0 }, { 0, 1 }, { 1, 0 } });
    EXPECT_TRUE (lanes.isClipSelected (0, 1));
    EXPECT_TRUE (lanes.isClipSelected (1, 0));
    const auto listSelection = UiInput::paintEntire (lanes);
    EXPECT_GT (whiteness (listSelection, bassEdge), whiteness (trackChosen, bassEdge) + 50);
    EXPECT_GT (whiteness (listSelection, beatEdge), whiteness (trackChosen, beatEdge) + 50);

    lanes.clearClipSelection();
    EXPECT_FALSE (lanes.isClipSelected (1, 0));
}

TEST (ArrangementLanes, GridPlayheadAndDropIndicatorsAreDrawnWhereTheyBelong)
{
    TimelineRig rig (TimelineRig::songOf (1, 1));
    auto& lanes = rig.lanes();
    // Bar 20 at x 160, under the headers; its beats at 174, 188 and 203 still show. Bar 21 at 217.
    lanes.setScrollOffsets (1152 + 12, 0);
    // Tick 40080 is pixel 1202; plus 172 and less the scroll of 1164 that gives 210. It falls
    // between the beat at 203 and the bar line at 217, so no grid line is mistaken for the
    // playhead.
    rig.main().getTransport().seek (20 * 1920 + 1680);   // x 210
    auto image = UiInput::paintEntire (lanes);
    const auto empty = image.getPixelAt (195, 300);
    EXPECT_GT (image.getPixelAt (174, 300).getBrightness(), empty.getBrightness()) << "a beat line of a bar left of the lanes";
    EXPECT_GT (image.getPixelAt (217, 300).getBrightness(), image.getPixelAt (174, 300).getBrightness()) << "a bar line";
    EXPECT_GT (image.getPixelAt (217, 30).getBrightness(), image.getPixelAt (195, 30).getBrightness()) << "bar lines show inside a lane too";
    const auto playhead = image.getPixelAt (210, 300);
    EXPECT_GT (playhead.getRed(), playhead.getBlue() + 60) << "the warm playhead";

    lanes.setScrollOffsets (0, 0);
    lanes.setDropIndicator (0, false);
    image = UiInput::paintEntire (lanes);
    EXPECT_GT (image.getPixelAt (1, 30).getBrightness(), 0.6f) << "the target row's outline, over its header";

    lanes.setDropIndicator (-1, true);
    image = UiInput::paintEntire (lanes);
    // The single row ends at y 68 and the line is found at 69; by y 72 the picture has to be dark
    // again, which bounds the line's thickness.
    EXPECT_GT (image.getPixelAt (400, 69).getBrightness(), 0.6f) << "the new-track line under the last row";
    EXPECT_LT (image.getPixelAt (400, 72).getBrightness(), 0.3f);
}

TEST (ArrangementLanes, AClipHoursIntoTheSongIsDrawnAtItsPixel)
{
    TimelineRig rig (oneClip (1920));
    auto& lanes = rig.lanes();
    g_timelinePixelsPerTick = 1.0f;
    constexpr int farTick = (1 << 28) + 13;
    rig.song().tracks[0].clips[0].startTick = farTick;
    lanes.setScrollOffsets (farTick - 200, 0);

    const auto image = UiInput::paintEntire (lanes);
    // x 360 is left of the clip and gives the lane's colour. The probes at 371 and 373 enclose the
    // expected start, so a clip drawn a few pixels off fails one of them.
    const auto lane = image.getPixelAt (360, 40);
    EXPECT_EQ (image.getPixelAt (371, 40), lane);
    EXPECT_NE (image.getPixelAt (373, 40), lane) << "the clip begins at x 372";
}
