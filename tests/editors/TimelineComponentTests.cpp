/*
 * Checks how the timeline turns ticks into pixels and how its view scrolls, zooms, lays out its
 * bands and maps rows to tracks. The view owns the scroll offset and hands it on to the lanes and
 * the ruler, while the horizontal scale and the row height are globals shared with the tests.
 * Tests therefore read and write those globals directly, and a test that works without a rig
 * resets the zoom itself. With a rig, the expected values start from 0.03 pixels per tick and rows
 * of 68 pixels.
 */
#include "editors/TimelineGeometry.h"
#include "editors/TimelineTestRig.h"
#include "support/SongBuilders.h"
#include "model/TickMath.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

namespace
{
    constexpr auto kTimelineCtrl = juce::ModifierKeys::ctrlModifier;
    constexpr auto kTimelineShift = juce::ModifierKeys::shiftModifier;
    constexpr auto kTimelineAlt = juce::ModifierKeys::altModifier;

    /** One wheel step in from the start zoom. */
    const float kZoomedIn = (float) (0.03f * 1.12);
}

TEST (TimelineGeometry, TickAndPixelMapsKeepOrdinaryPixelsAndStayExactHoursIntoASong)
{
    TimelineGeometry::resetZoom();
    // 4800 ticks at 0.03f are 143.99999 in double precision; single precision made them 144.
    EXPECT_EQ (TimelineGeometry::tickToPixelX (4800, 0), 172 + 144);
    // 1920 ticks are 57.6 pixels and the fraction is cut off, not rounded.
    EXPECT_EQ (TimelineGeometry::tickToPixelX (1920, 0), 172 + 57);
    EXPECT_EQ (TimelineGeometry::xToTick (172 + 144, 0), 4800);
    EXPECT_EQ (TimelineGeometry::xToTick (100, 0), 0) << "left of the lanes";

    // Nine hours in at 120 bpm: single precision cannot hold the tick, and at full zoom its pixel
    // was 13 pixels off.
    g_timelinePixelsPerTick = 1.0f;
    // A float has 24 significant bits, so at 2^28 neighbouring values are 32 apart and the extra
    // 13 would be lost. At one pixel per tick that loss is 13 pixels. Scrolled to 500 pixels
    // before the tick, it must lie at 172 + 500 = 672.
    constexpr int farTick = (1 << 28) + 13;
    EXPECT_EQ (TimelineGeometry::tickToPixelX (farTick, farTick - 500), 672);
    EXPECT_EQ (TimelineGeometry::xToTick (672, farTick - 500), farTick);
    EXPECT_EQ (TimelineGeometry::tickToPixelX (TickMath::kMaxTick, -2000000000), std::numeric_limits<int>::max())
        << "held to int";
    // The scale is global, so it is put back for the tests that run after this one in the same
    // process.
    TimelineGeometry::resetZoom();
}

TEST (TimelineView, ScrollingCoversTheSongPlusFourBarsAndAtLeastTwentyBars)
{
    struct Case
    {
        int songEndTick, tracks, lanesWidth, lanesHeight;
        int maxScrollX, maxScrollY, visibleWidth;
    };
    // The largest horizontal scroll is the content plus the 172-pixel header minus the lanes'
    // width: 20 x 57.6 = 1152 for a short song, 44 x 57.6 = 2534.4 for 40 bars plus four.
    // Vertically it is 68 pixels a row plus 50, minus the lanes' height, and not below 0: ten
    // tracks give 730 - 462 = 268. Lanes narrower than 173 pixels are treated as 173 wide, so one
    // visible pixel remains.
    const Case cases[] = {
        { 1920, 1, 960, 462, 1152 + 172 - 960, 0, 788 },              // 20 bars of 1920 ticks at 0.03
        { 40 * 1920, 1, 960, 462, 2534 + 172 - 960, 0, 788 },         // 44 bars: 2534.4 pixels
        { 1920, 0, 960, 462, 1152 + 172 - 960, 0, 788 },              // an empty tab does not scroll vertically...
        { 1920, 0, 960, 30, 1152 + 172 - 960, 20, 788 },              // ...unless the lanes are under 50 pixels high
        { 1920, 10, 960, 462, 1152 + 172 - 960, 680 + 50 - 462, 788 },
        { 1920, 1, 173, 462, 1152 + 172 - 173, 0, 1 },                // lanes 173 wide or narrower: visible width 1
        { 1920, 1, 100, 462, 1152 + 172 - 173, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.songEndTick) + " ticks, " + juce::String (c.tracks) + " tracks, lanes "
                      + juce::String (c.lanesWidth) + " x " + juce::String (c.lanesHeight));
        auto song = TimelineRig::songOf (juce::jmax (c.tracks, 1), c.songEndTick / 1920);
        song.tabs = { ProjectTab { "tab", "Tab", {} } };
        for (int t = 0; t < c.tracks; ++t)
            song.tabs[0].trackIndices.push_back (t);
        TimelineRig rig (song);
        if (c.tracks == 0)
        {
            // Tracks every tab leaves out join the first; a second, empty tab stays empty.
            rig.song().tabs.push_back ({ "empty", "Empty", {} });
            rig.song().activeTabIndex = 1;
        }

        auto& timeline = rig.timeline();
        // The lanes are smaller than the view by 10 pixels for the vertical scroll bar, and by 100
        // for the 40, 28 and 22 pixel bands above them plus the 10 pixel row below.
        timeline.setSize (c.lanesWidth + 10, c.lanesHeight + 100);
        timeline.refresh();
        ASSERT_EQ (rig.lanes().getWidth(), c.lanesWidth);
        ASSERT_EQ (rig.lanes().getHeight(), c.lanesHeight);
        EXPECT_EQ (timeline.getMaxScrollX(), c.maxScrollX);
        EXPECT_EQ (timeline.getMaxScrollY(), c.maxScrollY);
        EXPECT_EQ (timeline.getHorizontalScrollBar().getCurrentRangeSize(), c.visibleWidth);
        EXPECT_EQ (timeline.getVerticalScrollBar().isVisible(), c.maxScrollY > 0);

        timeline.scrollByPixels (100000, 100000);
        EXPECT_EQ (timeline.getScrollX(), c.maxScrollX) << "clamped to the content";
        EXPECT_EQ (rig.lanes().getScrollX(), c.maxScrollX) << "pushed into the lanes";
        EXPECT_EQ (timeline.getRuler().getScrollX(), c.maxScrollX) << "pushed into the ruler";
        // Goes back further than the way there, so the lower limit of 0 is tested too.
        timeline.scrollByPixels (-200000, -200000);
        EXPECT_EQ (timeline.getScrollX(), 0);
        EXPECT_EQ (timeline.getScrollY(), 0);
    }
}

TEST (TimelineView, TheBandsAreLaidOutTopToBottom)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& timeline = rig.timeline();
    // The bands join without gaps: 40 + 28 + 22 = 90 is the lanes' top, 90 + 462 = 552 is the
    // bottom row's top, and its 10 pixels end at 562. The vertical scroll bar is inset by two
    // pixels at both ends, hence 458 rather than 462.
    ASSERT_EQ (timeline.getBounds(), juce::Rectangle<int> (250, 58, 970, 562));
    EXPECT_EQ (timeline.getTabBar().getBounds(), juce::Rectangle<int> (0, 0, 970, 40));
    EXPECT_EQ (timeline.getToolStrip().getBounds(), juce::Rectangle<int> (0, 40, 970, 28));
    EXPECT_EQ (timeline.getRuler().getBounds(), juce::Rectangle<int> (0, 68, 970, 22));
    EXPECT_EQ (rig.lanes().getBounds(), juce::Rectangle<int> (0, 90, 960, 462));
    EXPECT_EQ (timeline.getVerticalScrollBar().getBounds(), juce::Rectangle<int> (960, 92, 10, 458));
    EXPECT_EQ (timeline.getZoomSlider().getBounds(), juce::Rectangle<int> (10, 552, 72, 10));
    EXPECT_EQ (timeline.getVZoomSlider().getBounds(), juce::Rectangle<int> (90, 552, 72, 10));
    EXPECT_EQ (timeline.getHorizontalScrollBar().getBounds(), juce::Rectangle<int> (180, 552, 772, 10));
}

TEST (TimelineView, TheWheelScrollsZoomsAndResizesRowsByItsModifiers)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys modifiers;
        int x;                        // in the lanes
        float deltaX, deltaY;
        int scrollX, scrollY;         // after
        int trackHeight;              // after
        bool zoomedIn;                // the zoom became 0.03 x 1.12
    };
    constexpr int x0 = 600, y0 = 100;
    // About 600 x 1.12 = 672. It is calculated from the same float scales as the view uses,
    // because the cast cuts off the fraction and a result just under a whole number would come out
    // one lower.
    const auto zoomedOffsetOverHeader = (int) (x0 * (double) kZoomedIn / (double) 0.03f);
    // Row heights change by the same factor as the zoom: 68 x 1.12 rounds to 76 and 68 / 1.12 to
    // 61. The vertical offset scales with them, so 100 becomes 112 or 90. Over the header column
    // there is no tick under the pointer, so the horizontal offset is simply scaled.
    const Case cases[] = {
        { "plain", {}, 400, 0.25f, 0.5f, x0 - 55, y0 - 40, 68, false },
        { "plain, no movement", {}, 400, 0.0f, 0.0f, x0, y0, 68, false },
        { "Shift turns the vertical wheel horizontal", kTimelineShift, 400, 0.0f, 0.5f, x0 - 100, y0, 68, false },
        { "Shift with the horizontal wheel", kTimelineShift, 400, 0.5f, 0.0f, x0 - 100, y0, 68, false },
        { "Ctrl with a horizontal movement does nothing", kTimelineCtrl, 400, 0.5f, 0.0f, x0, y0, 68, false },
        { "Ctrl and Shift: taller rows, from the horizontal delta", juce::ModifierKeys (kTimelineCtrl | kTimelineShift), 400, 0.5f, 0.0f,
          x0, 112, 76, false },
        { "Ctrl and Shift: lower rows", juce::ModifierKeys (kTimelineCtrl | kTimelineShift), 400, 0.0f, -0.5f, x0, 90, 61, false },
        { "Ctrl and Shift without movement", juce::ModifierKeys (kTimelineCtrl | kTimelineShift), 400, 0.0f, 0.0f, x0, y0, 68, false },
        { "Ctrl over the header column scales the offset", kTimelineCtrl, 100, 0.0f, 0.5f, zoomedOffsetOverHeader, y0, 68, true },
        { "Alt with Shift zooms", juce::ModifierKeys (kTimelineAlt | kTimelineShift), 100, 0.0f, 0.5f, zoomedOffsetOverHeader, y0, 68, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Twelve rows can scroll by 12 x 68 + 50 - 462 = 404 pixels and 100 bars by several
        // thousand, so the start at 600, 100 is not clamped and neither are the results.
        TimelineRig rig (TimelineRig::songOf (12, 100));
        auto& timeline = rig.timeline();
        timeline.scrollByPixels (x0, y0);
        ASSERT_EQ (timeline.getScrollX(), x0);
        ASSERT_EQ (timeline.getScrollY(), y0);

        UiInput::wheel (rig.lanes(), { c.x, 200 }, c.deltaX, c.deltaY, c.modifiers);
        EXPECT_EQ (timeline.getScrollX(), c.scrollX);
        EXPECT_EQ (timeline.getScrollY(), c.scrollY);
        EXPECT_EQ (g_timelineTrackHeight, c.trackHeight);
        EXPECT_EQ (g_timelinePixelsPerTick, c.zoomedIn ? kZoomedIn : 0.03f);
        // The slider covers heights 56 to 160, a span of 104. A height of 76 therefore gives 20 /
        // 104, about 0.19.
        EXPECT_NEAR (timeline.getVZoomSlider().getValue(), (c.trackHeight - 56) / 104.0, 1e-9) << "the slider follows";
    }
}

TEST (TimelineView, ZoomingKeepsTheTickUnderThePointerAndStopsAtTheLimits)
{
    TimelineRig rig (TimelineRig::songOf (12, 100));
    auto& timeline = rig.timeline();
    auto& lanes = rig.lanes();
    timeline.scrollByPixels (600, 0);

    // The tick under x 372, which is 200 pixels into the lanes. It begins at (600 + 200) / 0.03,
    // about 26667. Scroll offsets are whole pixels, so the checks allow a drift of one pixel's
    // worth of ticks, about 30 after the step in.
    const auto tickAt372 = [&] { return (timeline.getScrollX() + 372 - 172) / (double) g_timelinePixelsPerTick; };
    const auto before = tickAt372();
    UiInput::wheel (lanes, { 372, 100 }, 0.0f, 0.5f, kTimelineCtrl);
    EXPECT_EQ (g_timelinePixelsPerTick, kZoomedIn);
    EXPECT_NEAR (tickAt372(), before, 1.0 / g_timelinePixelsPerTick);
    UiInput::wheel (lanes, { 372, 100 }, 0.0f, -0.5f, kTimelineCtrl);
    UiInput::wheel (lanes, { 372, 100 }, 0.0f, -0.5f, kTimelineCtrl);
    EXPECT_NEAR (tickAt372(), before, 1.0 / g_timelinePixelsPerTick);

    // Sets the scale straight to its upper limit, and below to the lower one, so that one more
    // wheel step in that direction must change nothing.
    g_timelinePixelsPerTick = 1.0f;
    UiInput::wheel (lanes, { 372, 100 }, 0.0f, 0.5f, kTimelineCtrl);
    EXPECT_EQ (g_timelinePixelsPerTick, 1.0f);
    g_timelinePixelsPerTick = 0.005f;
    UiInput::wheel (lanes, { 372, 100 }, 0.0f, -0.5f, kTimelineCtrl);
    EXPECT_EQ (g_timelinePixelsPerTick, 0.005f);

    g_timelineTrackHeight = 160;
    UiInput::wheel (lanes, { 372, 100 }, 0.0f, 0.5f, juce::ModifierKeys (kTimelineCtrl | kTimelineShift));
    EXPECT_EQ (g_timelineTrackHeight, 160);
    g_timelineTrackHeight = 56;
    UiInput::wheel (lanes, { 372, 100 }, 0.0f, -0.5f, juce::ModifierKeys (kTimelineCtrl | kTimelineShift));
    EXPECT_EQ (g_timelineTrackHeight, 56);

    // Over the tab bar the wheel reaches the view too.
    g_timelineTrackHeight = 68;
    // The offset is read just before the wheel turns, because the row height changes above may
    // have moved it. A delta of -0.5 scrolls down by 40 pixels.
    const auto scrolled = timeline.getScrollY();
    UiInput::wheel (timeline.getTabBar(), { 400, 20 }, 0.0f, -0.5f);
    EXPECT_EQ (timeline.getScrollY(), scrolled + 40);
}

TEST (TimelineView, TheSlidersSpanTheZoomRanges)
{
    TimelineRig rig (TimelineRig::songOf (12, 100));
    auto& timeline = rig.timeline();
    timeline.scrollByPixels (800, 100);

    // A synchronous notification runs the view's handler before setValue returns, so the scale and
    // the offset can be checked straight away.
    timeline.getZoomSlider().setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (g_timelinePixelsPerTick, 1.0f);
    EXPECT_EQ (timeline.getScrollX(), (int) (800 * 1.0 / (double) 0.03f)) << "the tick at the left edge stays";
    timeline.getZoomSlider().setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (g_timelinePixelsPerTick, 0.005f);

    timeline.getVZoomSlider().setValue (0.5, juce::sendNotificationSync);
    // Halfway between 56 and 160. The vertical offset grows with the rows: 100 x 108 / 68 is
    // 158.8, rounded to 159.
    EXPECT_EQ (g_timelineTrackHeight, 108);
    EXPECT_EQ (timeline.getScrollY(), juce::roundToInt (100 * 108 / 68.0));
    timeline.getVZoomSlider().setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (g_timelineTrackHeight, 160);
    timeline.getVZoomSlider().setValue (0.0, juce::sendNotificationSync);
    EXPECT_EQ (g_timelineTrackHeight, 56);

    // Writing the global does not move the slider, so it has to be synced. Its scale is
    // logarithmic: 0.03 is 6 times the minimum of 0.005, the full range is a factor of 200, and
    // log 6 / log 200 is about 0.34.
    g_timelinePixelsPerTick = 0.03f;
    timeline.syncZoomSlider();
    EXPECT_NEAR (timeline.getZoomSlider().getValue(), std::log (6.0) / std::log (200.0), 1e-6);
}

TEST (TimelineView, RowsMapToTheActiveTabsTracks)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& timeline = rig.timeline();
    EXPECT_EQ (timeline.getVisibleTrackIndices(), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (timeline.visualRowToTrackIndex (-1), -1);
    EXPECT_EQ (timeline.visualRowToTrackIndex (3), 3);
    EXPECT_EQ (timeline.visualRowToTrackIndex (4), -1);

    // The order in the tab decides the rows, so track 1 comes first. The lookups answer from the
    // song's new tab without a refresh of the view.
    rig.song().tabs[1].trackIndices = { 1, 0 };
    rig.song().activeTabIndex = 1;
    EXPECT_EQ (timeline.visualRowToTrackIndex (0), 1);
    EXPECT_EQ (timeline.visualRowToTrackIndex (2), -1);
    EXPECT_EQ (timeline.trackIndexToVisualRow (0), 1);
    EXPECT_EQ (timeline.trackIndexToVisualRow (2), -1) << "a track of another tab";
    // With rows 68 pixels high, y 70 falls in row 1, which holds track 0. y 140 is in row 2, below
    // the tab's last track, and gives -1.
    EXPECT_EQ (rig.lanes().getTrackIndexAtY (70), 0);
    EXPECT_EQ (rig.lanes().getTrackIndexAtY (140), -1);
}

TEST (TimelineView, TheEditToolSetsTheLanesCursor)
{
    using Tool = MainComponent::EditTool;
    // Several tools share a cursor, so the cursor alone does not tell which tool is active.
    const std::pair<Tool, juce::MouseCursor::StandardCursorType> cases[] = {
        { Tool::Select, juce::MouseCursor::NormalCursor },      { Tool::Cut, juce::MouseCursor::CrosshairCursor },
        { Tool::Pencil, juce::MouseCursor::CopyingCursor },     { Tool::Eraser, juce::MouseCursor::CrosshairCursor },
        { Tool::Mute, juce::MouseCursor::PointingHandCursor },  { Tool::Glue, juce::MouseCursor::PointingHandCursor },
        { Tool::Range, juce::MouseCursor::CrosshairCursor },
    };

    TimelineRig rig (TimelineRig::fixtureSong());
    for (const auto& [tool, cursor] : cases)
    {
        rig.main().setEditTool (tool);
        EXPECT_EQ (rig.lanes().getMouseCursor(), juce::MouseCursor (cursor)) << (int) tool;
    }
}
