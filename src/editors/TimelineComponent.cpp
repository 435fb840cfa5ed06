/*
 * Lays out the arrangement view and turns wheel, slider and scroll bar input into scroll offsets
 * and zoom. Input changes scrollX, scrollY or the shared zoom globals and then reaches
 * updateScroll, which clamps the offsets to the song's size, copies them into the ruler and the
 * lanes, and sets the scroll bars. The zoom paths rescale an offset while the old zoom is still
 * known and store the new zoom before updateScroll, because the content size is computed from it.
 */
#include "editors/TimelineComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "editors/TimelineGeometry.h"
#include "model/TickMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace TimelineGeometry;

namespace
{
    constexpr double kWheelZoomFactor = 1.12;
    constexpr int kTabBarHeight = 40, kTimelineToolStripHeight = 28, kRulerHeight = 22, kBottomStripHeight = 10;
    constexpr int kScrollBarThickness = 10;

    /** The horizontal slider's position for a zoom: logarithmic over 0.005..1.0. */
    double zoomToNormalized (float pixelsPerTick)
    {
        if (pixelsPerTick < kMinPixelsPerTick)
            return 0.0;
        // The largest zoom is 200 times the smallest, so dividing by log 200 maps the range onto
        // 0..1: 0.03 gives log 6 / log 200, about 0.34. applyZoomNormalized is the inverse.
        return std::log (juce::jmin (pixelsPerTick, kMaxPixelsPerTick) / kMinPixelsPerTick) / std::log (200.0);
    }
}

// Members are built in the order the class declares them, so toolStrip gets a reference to
// arrangement before arrangement's constructor has run; its own constructor may keep that
// reference but must not use the lanes yet.
TimelineComponent::TimelineComponent (EditContext& editContext, WindowRequests& windows)
    : context (editContext), tabBar (editContext), toolStrip (editContext, windows, arrangement), ruler (editContext),
      arrangement (editContext, windows)
{
    for (juce::Component* child : { (juce::Component*) &tabBar, (juce::Component*) &toolStrip, (juce::Component*) &ruler,
                                    (juce::Component*) &arrangement })
        addAndMakeVisible (child);

    for (auto* bar : { &horizontalScrollBar, &verticalScrollBar })
    {
        // Auto-hide is off because syncScrollBars decides when a bar shows.
        bar->setAutoHide (false);
        bar->setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
        bar->setColour (juce::ScrollBar::thumbColourId, Theme::textDim.withAlpha (0.46f));
        bar->setLookAndFeel (&Theme::thinScrollBarLookAndFeel());
        bar->addListener (this);
        addAndMakeVisible (bar);
    }

    for (auto* slider : { &zoomSlider, &vZoomSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setRange (0.0, 1.0, 0.0);
        slider->setColour (juce::Slider::trackColourId, juce::Colour (0xff2b2c31));
        slider->setColour (juce::Slider::backgroundColourId, juce::Colour (0xff1d1e22));
        slider->setColour (juce::Slider::thumbColourId, Theme::textSecondary);
        addAndMakeVisible (slider);
    }
    zoomSlider.setTooltip (L10n::text ("Horizontal zoom", "横方向ズーム"));
    vZoomSlider.setTooltip (L10n::text ("Vertical zoom (track height)", "縦方向ズーム（トラックの高さ）"));
    zoomSlider.onValueChange = [this] { applyZoomNormalized (zoomSlider.getValue()); };
    vZoomSlider.onValueChange = [this] { applyVZoomNormalized (vZoomSlider.getValue()); };
    syncZoomSlider();
    syncVZoomSlider();
}

TimelineComponent::~TimelineComponent()
{
    for (auto* bar : { &horizontalScrollBar, &verticalScrollBar })
    {
        bar->removeListener (this);
        bar->setLookAndFeel (nullptr);
    }
}

//==============================================================================
void TimelineComponent::endGesture()
{
    ruler.endGesture();
    arrangement.endGesture();
}

void TimelineComponent::visibilityChanged()
{
    if (! isShowing())
        endGesture();
}

void TimelineComponent::refresh()
{
    // Every change of the song passes here: the lanes' clip selection finds its clips again first.
    arrangement.followClipLists();
    updateScroll();
    tabBar.repaint();
}

void TimelineComponent::updateEditToolCursor()
{
    using Tool = EditTool;
    switch (context.getEditTool())
    {
        case Tool::Cut:
        case Tool::Eraser:
        case Tool::Range:  arrangement.setMouseCursor (juce::MouseCursor::CrosshairCursor); break;
        case Tool::Pencil: arrangement.setMouseCursor (juce::MouseCursor::CopyingCursor); break;
        case Tool::Mute:
        case Tool::Glue:   arrangement.setMouseCursor (juce::MouseCursor::PointingHandCursor); break;
        case Tool::Select:
        default:           arrangement.setMouseCursor (juce::MouseCursor::NormalCursor); break;
    }
}

void TimelineComponent::scrollByPixels (int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    // The sums may leave the valid range, since updateScroll clamps them: 50 with a dx of -200
    // becomes -150 and then 0.
    scrollX = TickMath::saturatingAdd (scrollX, dx);
    scrollY = TickMath::saturatingAdd (scrollY, dy);
    updateScroll();
}

void TimelineComponent::handleWheelInput (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto& mods = event.mods;
    const bool command = mods.isCommandDown() || mods.isCtrlDown();
    // Only the sign of the delta counts: a long and a short wheel step both zoom by one factor of
    // 1.12.
    const auto factorFor = [] (float delta) { return delta > 0.0f ? kWheelZoomFactor : 1.0 / kWheelZoomFactor; };

    if (command && mods.isShiftDown())
    {
        // With Shift held some systems report the wheel as horizontal, so deltaX stands in when
        // deltaY is 0.
        const auto delta = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
        if (delta == 0.0f)
            return;
        setTrackHeight (juce::jlimit (kMinTrackHeight, kMaxTrackHeight, juce::roundToInt (g_timelineTrackHeight * factorFor (delta))));
        return;
    }

    if (command || mods.isAltDown())
    {
        if (wheel.deltaY == 0.0f)
            return;
        const auto oldZoom = g_timelinePixelsPerTick;
        const auto newZoom = juce::jlimit (kMinPixelsPerTick, kMaxPixelsPerTick, (float) (oldZoom * factorFor (wheel.deltaY)));
        const auto x = event.getEventRelativeTo (&arrangement).getPosition().x;
        if (x >= kHeaderWidth + 1)
        {
            // The tick under the pointer stays under it.
            const auto tick = ((double) scrollX + x - kHeaderWidth) / oldZoom;
            // With scrollX 100, the pointer at x 472 and zoom 0.03, the tick is 400 / 0.03 =
            // 13333.3. At zoom 0.0336 it lies 448 pixels from tick 0, and taking off the pointer's
            // 300 pixels past the headers leaves scrollX 148.
            scrollX = juce::jmax (0, truncToInt (std::round (newZoom * tick)) - (x - kHeaderWidth));
        }
        else if (scrollX > 0)
        {
            // Over the headers no tick lies under the pointer, so the tick at the lanes' left edge
            // is held instead.
            scrollX = juce::jmax (0, truncToInt ((double) scrollX * newZoom / oldZoom));
        }
        // Stored only now, because the lines above need the old zoom, and before the two calls
        // below, which read the new one.
        g_timelinePixelsPerTick = newZoom;
        syncZoomSlider();
        updateScroll();
        repaint();
        return;
    }

    // A positive delta lowers the offsets, hence the negative factors: deltaY 0.25 scrolls up by
    // 20 pixels, or with Shift left by 50.
    int dx = 0, dy = 0;
    if (mods.isShiftDown())
    {
        dx = truncToInt (-200.0 * (wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX));
    }
    else
    {
        dx = truncToInt (-220.0 * wheel.deltaX);
        dy = truncToInt (-80.0 * wheel.deltaY);
    }
    scrollByPixels (dx, dy);
}

//==============================================================================
std::vector<int> TimelineComponent::getVisibleTrackIndices() const
{
    return context.getProject().getActiveTabTrackIndices();
}

int TimelineComponent::visualRowToTrackIndex (int row) const
{
    const auto shown = getVisibleTrackIndices();
    // A row is a position in the active tab's list: if the tab shows tracks 2, 5 and 7, row 1 is
    // track 5 and row 3 gives -1.
    return row >= 0 && row < (int) shown.size() ? shown[(size_t) row] : -1;
}

int TimelineComponent::trackIndexToVisualRow (int trackIndex) const
{
    const auto shown = getVisibleTrackIndices();
    const auto found = std::find (shown.begin(), shown.end(), trackIndex);
    return found != shown.end() ? (int) (found - shown.begin()) : -1;
}

//==============================================================================
void TimelineComponent::applyZoomNormalized (double value)
{
    const auto v = (float) juce::jlimit (0.0, 1.0, value);
    const auto oldZoom = g_timelinePixelsPerTick;
    // Equal slider steps multiply the zoom by equal factors: 0 gives 0.005, 0.5 about 0.071 and 1
    // gives 1.0.
    const auto newZoom = juce::jlimit (kMinPixelsPerTick, kMaxPixelsPerTick, kMinPixelsPerTick * std::pow (200.0f, v));
    if (std::abs (newZoom - oldZoom) < 0.000001f)
        return;

    // The tick at the lanes' left edge stays there.
    if (scrollX > 0)
        scrollX = juce::jmax (0, truncToInt ((double) scrollX * newZoom / oldZoom));
    g_timelinePixelsPerTick = newZoom;
    updateScroll();
    repaint();
}

void TimelineComponent::applyVZoomNormalized (double value)
{
    // 104 is the span from 56 to 160 pixels, so 0.5 gives 52 steps and a height of 108.
    const auto steps = value < 0.0 ? 0 : juce::roundToInt (juce::jmin (value, 1.0) * 104.0);
    setTrackHeight (kMinTrackHeight + juce::jmin (steps, kMaxTrackHeight - kMinTrackHeight));
}

void TimelineComponent::setTrackHeight (int height)
{
    const auto oldHeight = g_timelineTrackHeight;
    if (height == oldHeight)
        return;

    // The offset grows with the rows: 136 is two rows of 68, and at a height of 76 it becomes 152,
    // again two rows. The callers have already limited the height.
    if (scrollY > 0)
        scrollY = juce::jmax (0, juce::roundToInt ((double) scrollY * height / oldHeight));
    g_timelineTrackHeight = height;
    // When the slider started this, its thumb moves to the nearest whole pixel height. The value
    // is set without notification, or it would come back through applyVZoomNormalized.
    syncVZoomSlider();
    updateScroll();
    repaint();
}

void TimelineComponent::syncZoomSlider()
{
    zoomSlider.setValue (zoomToNormalized (g_timelinePixelsPerTick), juce::dontSendNotification);
}

void TimelineComponent::syncVZoomSlider()
{
    vZoomSlider.setValue ((g_timelineTrackHeight - kMinTrackHeight) / 104.0, juce::dontSendNotification);
}

//==============================================================================
void TimelineComponent::updateScroll()
{
    // Clamping comes first: the ruler and the lanes must get valid offsets, and syncScrollBars
    // reads the maxima computed here.
    clampScrollToContent();
    ruler.setScrollX (scrollX);
    ruler.repaint();
    arrangement.setScrollOffsets (scrollX, scrollY);
    arrangement.repaint();
    syncScrollBars();
}

void TimelineComponent::clampScrollToContent()
{
    const auto& song = context.getProject();
    const juce::int64 bar = ticksPerBar (song);
    // The view covers at least 16 bars and leaves 4 more after the end. At 480 ticks per quarter
    // in 4/4, a song ending within 16 bars gets 38400 ticks, 1152 pixels at zoom 0.03.
    const auto contentTicks = std::max<juce::int64> (song.getSongEndTick(), 16 * bar) + 4 * bar;
    const juce::int64 contentWidth = truncToInt (ticksToPixels ((double) contentTicks));
    const juce::int64 rowsHeight = (juce::int64) getVisibleTrackIndices().size() * g_timelineTrackHeight;

    constexpr juce::int64 largest = std::numeric_limits<int>::max();
    // Lanes not yet laid out count as one pixel wide beyond the headers. For 1152 pixels of
    // content and lanes 1000 wide the maximum is 1152 + 172 - 1000 = 324; content that fits gives
    // 0.
    maxScrollX = (int) std::clamp<juce::int64> (contentWidth + kHeaderWidth - juce::jmax (arrangement.getWidth(), kHeaderWidth + 1), 0, largest);
    maxScrollY = (int) std::clamp<juce::int64> (rowsHeight + kSpaceBelowRows - juce::jmax (arrangement.getHeight(), 1), 0, largest);
    scrollX = juce::jlimit (0, maxScrollX, scrollX);
    scrollY = juce::jlimit (0, maxScrollY, scrollY);
}

void TimelineComponent::syncScrollBars()
{
    if (updatingScrollBars)
        return;
    const juce::ScopedValueSetter<bool> updating (updatingScrollBars, true);

    const auto visibleWidth = juce::jmax (arrangement.getWidth() - kHeaderWidth, 1);
    // The limits go before the current range, which the scroll bar confines to them. Their length
    // is the maximum offset plus the visible part, so the thumb's last position is maxScrollX: 324
    // + 828 gives 0..1152.
    horizontalScrollBar.setRangeLimits (0.0, (double) maxScrollX + visibleWidth, juce::sendNotificationAsync);
    horizontalScrollBar.setCurrentRange (scrollX, visibleWidth, juce::dontSendNotification);
    horizontalScrollBar.setVisible (maxScrollX > 0);

    const auto visibleHeight = juce::jmax (arrangement.getHeight(), 1);
    verticalScrollBar.setRangeLimits (0.0, (double) maxScrollY + visibleHeight, juce::sendNotificationAsync);
    verticalScrollBar.setCurrentRange (scrollY, visibleHeight, juce::dontSendNotification);
    verticalScrollBar.setVisible (maxScrollY > 0);
}

void TimelineComponent::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    if (updatingScrollBars)
        return;

    // The bar works in doubles, while the offsets are whole pixels.
    const auto start = (double) std::round (newRangeStart);
    if (bar == &horizontalScrollBar)
        scrollX = (int) juce::jlimit (0.0, (double) maxScrollX, start);
    else if (bar == &verticalScrollBar)
        scrollY = (int) juce::jlimit (0.0, (double) maxScrollY, start);
    else
        return;
    updateScroll();
}

//==============================================================================
void TimelineComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // JUCE's default handler passes an unused wheel to the parent, so a wheel over the tab bar
    // arrives here while all its tabs fit.
    handleWheelInput (event, wheel);
}

void TimelineComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgGrid);
}

void TimelineComponent::resized()
{
    auto area = getLocalBounds();
    const auto x = area.getX(), w = area.getWidth();

    // Each strip takes at most the height that is left, so a very low view squeezes the later ones
    // to nothing. At a height of 600 the lanes get 500.
    tabBar.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), kTabBarHeight)));
    toolStrip.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), kTimelineToolStripHeight)));
    ruler.setBounds (area.removeFromTop (juce::jmin (area.getHeight(), kRulerHeight)).withWidth (juce::jmax (w, 0)));

    const auto bottom = area.removeFromBottom (juce::jmin (area.getHeight(), kBottomStripHeight));
    const auto s = bottom.getY(), b = bottom.getHeight();
    zoomSlider.setBounds (x + 10, s, 72, b);
    vZoomSlider.setBounds (x + 90, s, 72, b);
    horizontalScrollBar.setBounds (x + 180, s, juce::jmax (w - 198, 0), b);

    const auto t = area.getY(), lanesHeight = area.getHeight();
    const auto barWidth = juce::jmin (w, kScrollBarThickness);
    verticalScrollBar.setBounds (x + w - barWidth, t + 2, barWidth, juce::jmax (lanesHeight - 4, 0));
    // The scroll bar's column stays reserved while the bar is hidden, so the lanes keep their
    // width when it appears.
    arrangement.setBounds (x, t, juce::jmax (w - kScrollBarThickness, 0), lanesHeight);

    // This must come after the lanes have their new bounds, since the scroll maxima depend on
    // their size.
    updateScroll();
}
