// MixerWorkspaceComponent: the console's data, layout, meters, scrolling and painting.
#include "mixing/MixerWorkspaceComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "audio/TrackProcessor.h"
#include "main/MainComponent.h"
#include "mixing/InsertSlotStatus.h"

namespace
{
    // Strips, master and label column share this top. It matches the 10 pixel margin that the
    // layout takes off each side of the page, the 20 in its width and height sums.
    constexpr int kTop = 10;
    // Under 250 the upright fader would run into the mute and solo buttons: shorter strips are compact.
    constexpr int kFullStripMinHeight = 250;
    // The 26 is the two margins of 10 plus the 6 pixel scroll bar, so a page of 276 gives strips
    // of exactly 250, the least height for the full form.
    constexpr int kLabelColumnMinPageHeight = kFullStripMinHeight + 26;
    // The channel widths are the distance from one strip to the next: a strip is drawn 6 narrower,
    // so 168 gives a strip of 162 and a gap. The master widths are drawn in full.
    constexpr int kLabelColumnWidth = 116, kTallChannelWidth = 168, kTallMasterWidth = 144, kCompactChannelWidth = 196;

    /** The row names go down the left of a page tall enough for upright faders, when the page is
        also wide enough to keep one whole strip beside the master after them. */
    bool showsLabelColumn (int pageWidth, int pageHeight)
    {
        // The widths add up to 434, so the page must be at least 454 wide. At that size 168
        // remains before the master, and after the 6 pixel gap exactly one strip of 162 fits.
        return pageHeight >= kLabelColumnMinPageHeight
            && pageWidth - 20 >= kLabelColumnWidth + 6 + kTallChannelWidth + kTallMasterWidth;
    }
    // Counted in timer ticks: at the 24 Hz started in the constructor this is about one second.
    constexpr int kMeterHoldTicks = 24;

    const juce::Colour kStripBody { 0xff232327 }, kStripBodySelected { 0xff2e2e32 };
    const juce::Colour kStripHeader { 0xff28282b }, kStripHeaderSelected { 0xff343438 };
    const juce::Colour kFader { 0xff7d858d }, kFaderSelected { 0xffaeb5bc };
    const juce::Colour kFaderTrack { 0xff0d1211 }, kFaderCap { 0xffd7dfdb };

    juce::Rectangle<float> outlineOf (juce::Rectangle<int> r)
    {
        // Shifting by half a pixel and taking one off the size puts a 1 pixel line on whole pixels
        // inside the rectangle, where it would otherwise straddle the edge and blur. The sizes
        // stop at 0 for an empty rectangle.
        return { (float) r.getX() + 0.5f, (float) r.getY() + 0.5f, (float) juce::jmax (0, r.getWidth() - 1),
                 (float) juce::jmax (0, r.getHeight() - 1) };
    }

    juce::String readoutText (float value, bool withUnit)
    {
        // One decimal, with the floor of readoutDecibels: a gain of 1 reads 0.0, and silence reads
        // -60.0.
        const auto text = juce::String (MixerWorkspaceComponent::readoutDecibels (value), 1);
        return withUnit ? text + " dB" : text;
    }

    // Where a full strip's mute and solo buttons and its upright fader begin, below its top.
    constexpr int kMuteSoloTop = 124, kFaderTop = 152;

    juce::Rectangle<int> verticalFader (juce::Rectangle<int> strip)
    {
        // Centred in the strip, with 62 pixels kept below for the readout. A strip of 374 gives a
        // fader of 160. At the least full height of 250 the sum would give 36, so the minimum of
        // 48 applies and the fader ends at 200, still above the readout at 216.
        return { strip.getX() + strip.getWidth() / 2 - 11, strip.getY() + kFaderTop, 22,
                 juce::jmax (48, strip.getHeight() - kFaderTop - 62) };
    }

    juce::Rectangle<int> horizontalFader (juce::Rectangle<int> strip)
    {
        // Sits in the lowest part of a compact strip, below the readout row that starts 66 above
        // the bottom.
        return { strip.getX() + 14, strip.getY() + strip.getHeight() - 48, juce::jmax (0, strip.getWidth() - 28), 28 };
    }
}

MixerWorkspaceComponent::MixerWorkspaceComponent (MainComponent& mainComponent)
    : owner (mainComponent), faderGesture (mainComponent, "fader")
{
    // A click on the page gives it the keys: the clip keys mean nothing where no clip shows.
    setWantsKeyboardFocus (true);
    // updateScrollBar decides when the bar shows, so its own hiding is turned off.
    scrollBar.setAutoHide (false);
    scrollBar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    scrollBar.setColour (juce::ScrollBar::thumbColourId, Theme::textDim.withAlpha (0.55f));
    scrollBar.addListener (this);
    addAndMakeVisible (scrollBar);
    // The meter smoothing, peak hold and peak fall are all counted per tick, so another rate would
    // change how fast the meters move.
    startTimerHz (24);
}

MixerWorkspaceComponent::~MixerWorkspaceComponent()
{
    // Pairs with addListener in the constructor, so the bar no longer points at the page while it
    // is torn down.
    scrollBar.removeListener (this);
}

//==============================================================================
std::vector<int> MixerWorkspaceComponent::getVisibleTrackIndices() const
{
    // Indices outside the song's track list are dropped here, which is what lets painting and
    // drawnStateKey use the result on song.tracks without a check. The order is that of the active
    // tab and sets the order of the strips.
    const auto& song = owner.getProject();
    auto indices = song.getActiveTabTrackIndices();
    indices.erase (std::remove_if (indices.begin(), indices.end(),
                                   [&] (int i) { return i < 0 || i >= (int) song.tracks.size(); }),
                   indices.end());
    return indices;
}

MixerWorkspaceComponent::ChannelLayout MixerWorkspaceComponent::getChannelLayout() const
{
    // Works from the outside in: margins, then the label column if it shows, then the master at
    // the right, with what is left for the scrolling strips. On a page of 1000 by 400 the column
    // takes x 10 to 126, the strips start at 132 and are 708 wide, and the master covers 846 to
    // 990. Every size is kept from going negative, so a page smaller than its margins gives empty
    // rectangles.
    const int width = juce::jmax (0, getWidth() - 20);
    const int height = juce::jmax (0, getHeight() - 20);
    const int stripHeight = juce::jmax (0, height - 6);

    ChannelLayout layout;
    int x0 = 10, available = width, masterWidth = 0;
    if (showsLabelColumn (getWidth(), getHeight()))
    {
        // The column and its gap are limited to the width there is, so what remains for the strips
        // cannot fall below 0.
        const int column = juce::jmin (width, kLabelColumnWidth);
        const int gap = juce::jmin (width - column, 6);
        x0 += column + gap;
        available = width - column - gap;
        layout.channelWidth = kTallChannelWidth;
        masterWidth = juce::jmin (available, kTallMasterWidth);
    }
    else
    {
        // Compact strips are wider, unless that leaves no whole strip beside the master.
        const bool wide = getHeight() < kLabelColumnMinPageHeight && width >= 2 * kCompactChannelWidth;
        // The wide form needs 392 inside the margins: 196 for the master and 196 for one strip
        // with its gap. A tall page too narrow for the label column also lands here and keeps the
        // tall widths.
        layout.channelWidth = wide ? kCompactChannelWidth : kTallChannelWidth;
        masterWidth = juce::jmin (width, wide ? kCompactChannelWidth : kTallMasterWidth);
    }

    const int beforeMaster = available - masterWidth;
    layout.master = { x0 + beforeMaster, kTop, masterWidth, stripHeight };
    // The strips stop 6 pixels short of the master. This rectangle is also the clip region for
    // everything that scrolls.
    layout.strips = { x0, kTop, beforeMaster - juce::jmin (beforeMaster, 6), stripHeight };
    // The extra one is the add tile, which scrolls along as the last channel. The scroll range
    // depends on it being counted.
    layout.channelCount = (int) getVisibleTrackIndices().size() + 1;
    return layout;
}

juce::Rectangle<int> MixerWorkspaceComponent::getAddTileBounds() const
{
    const auto layout = getChannelLayout();
    // Takes the add tile out of the count again, so the tile lands right after the last track, or
    // in the first place when there are none. With three tracks, strips starting at 132, a pitch
    // of 168 and a scroll of 100, its left edge is 132 - 100 + 504 = 536.
    const auto visible = layout.channelCount - 1;
    return { layout.strips.getX() - scrollOffset + layout.channelWidth * visible, kTop, layout.channelWidth - 6,
             layout.strips.getHeight() };
}

MixerWorkspaceComponent::StripControls MixerWorkspaceComponent::getStripControls (juce::Rectangle<int> strip)
{
    // Holds the places that drawing and the partial meter repaint share, so a control moved here
    // moves in both. The strip's height alone picks the full or the compact form, and
    // drawTrackStrip tests the same limit.
    const int sx = strip.getX(), sy = strip.getY(), sw = strip.getWidth(), sh = strip.getHeight();
    StripControls controls;
    controls.firstSlot = { sx + 12, sy + 42, juce::jmax (0, sw - 24), 23 };
    if (sh >= kFullStripMinHeight)
    {
        const int b = kMuteSoloTop;
        // The two buttons share the width left after margins of 14 and a gap of 6. A strip of 162
        // gives 64 each; an odd width gives its spare pixel to solo, so the right margin stays 14.
        const int half = juce::jmax (0, sw - 34) / 2;
        controls.mute = { sx + 14, sy + b, half, 24 };
        controls.solo = { sx + 20 + half, sy + b, juce::jmax (0, sw - 34) - half, 24 };
        controls.fader = verticalFader (strip);
        const juce::Rectangle<int> rows { sx + 6, sy + 90, juce::jmax (0, sw - 12), juce::jmax (sh, 112) - 112 };
        // The zone reaches 22 above the fader, to 130, and so overlaps the mute and solo buttons
        // at 124 to 148. Anything that tests both must try the buttons first. The intersection
        // keeps it 6 pixels inside the strip's sides and 22 above its bottom.
        controls.faderZone = controls.fader.expanded (34, 22).getIntersection (rows);
    }
    else
    {
        // A compact strip has no row to spare, so its buttons sit in the header at the right, with
        // 4 pixels between them.
        controls.mute = { sx + sw - 86, sy + 7, 36, 22 };
        controls.solo = { sx + sw - 46, sy + 7, 36, 22 };
        controls.fader = horizontalFader (strip);
        controls.faderZone = controls.fader.expanded (8, 12).getIntersection (strip);
    }
    return controls;
}

juce::Rectangle<int> MixerWorkspaceComponent::getClipLampBounds (juce::Rectangle<int> master)
{
    // A full master has it on the tracks' mute and solo row (the master has none), a compact one
    // at the left of its readout's row.
    const int G = master.getHeight();
    // The timer's partial repaint uses this rectangle as well as the drawing, so the lamp can
    // change on a tick that repaints nothing but meters.
    return G >= kFullStripMinHeight ? juce::Rectangle<int> (master.getCentreX() - 30, master.getY() + kMuteSoloTop + 3, 60, 18)
                                    : juce::Rectangle<int> (master.getX() + 14, master.getY() + G - 66, 56, 16);
}

juce::String MixerWorkspaceComponent::stripTitle (const MusicTrack& track, int trackIndex)
{
    // Tracks are numbered from 1 on screen: index 0 named Bass reads "1 Bass".
    return juce::String (trackIndex + 1) + " " + track.name;
}

MixerWorkspaceComponent::InsertSlotView MixerWorkspaceComponent::getInsertSlotView (int trackIndex, size_t slot) const
{
    const auto& song = owner.getProject();
    // Any negative index means the master chain. Another index is used unchecked, so it has to
    // come from getVisibleTrackIndices or be known to be valid.
    const auto& chain = trackIndex < 0 ? song.masterFxChain : song.tracks[(size_t) trackIndex].fxChain;
    // An empty slot is neither active nor missing. The test must come before the chain is indexed
    // below.
    if (slot >= chain.size())
        return { "-", false, false };
    const bool missing = InsertSlotStatus::isMissing (owner, trackIndex, (int) slot);
    // A missing plug-in still gives its name, so the slot can say what is absent, but it does not
    // count as active even when it is not bypassed.
    return { chain[slot].pluginName, ! chain[slot].bypass && ! missing, missing };
}

//==============================================================================
juce::String MixerWorkspaceComponent::masterScaleLabel (float gain)
{
    // The logarithm has no finite value at 0, so silence gets its own label.
    if (gain <= 0.0f)
        return juce::String::fromUTF8 ("-\u221e");
    // A gain of 2 is 6.02 dB and becomes "+6", 1.5 is 3.52 and becomes "+3.5", and 1 becomes "0"
    // with no sign. Whole results drop the decimal to keep the labels short.
    const auto decibels = 20.0f * std::log10 (gain);
    const auto rounded = std::round (decibels * 2.0f) / 2.0f;   // to half a decibel
    const auto text = std::abs (rounded - std::round (rounded)) < 0.01f ? juce::String ((int) std::round (rounded)) : juce::String (rounded, 1);
    return rounded > 0.0f ? "+" + text : text;
}

float MixerWorkspaceComponent::meterFraction (float value)
{
    if (value <= 0.0f)
        return 0.0f;
    // Spreads -60 to 0 dB evenly over 0 to 1. A level of 0.1 is -20 dB and gives 40 / 60, about
    // 0.67; anything above full scale stays at 1.
    return juce::jlimit (0.0f, 1.0f, (juce::jmax (20.0f * std::log10 (value), -60.0f) + 60.0f) / 60.0f);
}

float MixerWorkspaceComponent::readoutDecibels (float value)
{
    // Shares the meter's floor of -60 but has no ceiling, so a fader at its top gain of 2 reads
    // 6.0.
    return value > 0.0f ? juce::jmax (20.0f * std::log10 (value), -60.0f) : -60.0f;
}

void MixerWorkspaceComponent::updateMeter (int channel, float value)
{
    // The first reading for a channel creates its entry. Key -1 is the master, which cannot clash
    // with a track index.
    auto& meter = meters[channel];
    // Each tick moves the level 30% of the way to the new value: from 0, a steady 1 gives 0.3,
    // 0.51, then 0.657.
    meter.level = 0.7f * meter.level + 0.3f * value;
    // The peak follows the raw value, not the smoothed level, so a short burst marks its true
    // height while the bar lags. It then holds for kMeterHoldTicks and falls 8% a tick, to under
    // half in nine ticks. A louder value at any point lifts it and restarts the hold.
    if (value > meter.peak)
    {
        meter.peak = value;
        meter.holdTicks = kMeterHoldTicks;
    }
    else if (meter.holdTicks > 0)
    {
        --meter.holdTicks;
    }
    else
    {
        meter.peak *= 0.92f;
    }
}

float MixerWorkspaceComponent::meterLevel (int channel) const
{
    // Looks up without inserting, as the method is const; a channel with no reading yet counts as
    // silent.
    const auto entry = meters.find (channel);
    return entry != meters.end() ? entry->second.level : 0.0f;
}

void MixerWorkspaceComponent::timerCallback()
{
    auto& engine = owner.getAudioEngine();
    const auto visible = getVisibleTrackIndices();
    for (const auto index : visible)
    {
        const auto* strip = engine.getTrackProcessor (index);
        // A track without a processor is fed silence, so its meter falls away instead of freezing.
        updateMeter (index, strip != nullptr ? strip->getRmsLevel() : 0.0f);
    }
    updateMeter (-1, engine.getMasterLevel());
    // Must come before the key is computed: it may pull scrollOffset back after tracks were
    // removed, and the offset is part of the key.
    updateScrollBar();

    // The song may have changed without this page being told (a floating copy of it): a change of
    // what it draws repaints it whole, otherwise only the meters move.
    if (const auto key = drawnStateKey (visible); key != drawnState)
    {
        // Stored before repainting, so an unchanged song goes back to the cheaper meter repaint on
        // the next tick.
        drawnState = key;
        repaint();
        return;
    }
    repaintMeters (visible);
}

std::uint64_t MixerWorkspaceComponent::drawnStateKey (const std::vector<int>& visible) const
{
    // Folds what the page draws into one number, leaving out the meters and the clip lamp, which
    // repaintMeters covers on each tick. Anything new that paint reads from the song has to be
    // mixed in here too, or a change made elsewhere would not show until something else repaints
    // the page.
    const auto& song = owner.getProject();
    // Unsigned, so the hash wraps instead of overflowing.
    std::uint64_t key = 17;
    // Multiplying before adding makes the order count, so two tracks that swap places give a
    // different key. Negative values such as hoverChannel -1 convert to unsigned without trouble.
    const auto mix = [&key] (juce::int64 value) { key = key * 1000003u + (std::uint64_t) value; };
    // Gains are compared in steps of 0.0001, so 0.80001 and 0.80004 both mix in 8000 and do not
    // cause a repaint.
    const auto mixFloat = [&mix] (float value) { mix ((juce::int64) juce::roundToInt (value * 10000.0f)); };
    const auto mixSlot = [&] (int channel, size_t slot)
    {
        const auto view = getInsertSlotView (channel, slot);
        mix (view.text.hashCode64());
        // Two flags packed into one number, 2 and 1, so each combination mixes in a different
        // value.
        mix ((view.active ? 2 : 0) + (view.missing ? 1 : 0));
    };
    mix (owner.getSelectedTrackIndex());
    mix (hoverChannel);
    mix (hoverRegion);
    mix (scrollOffset);
    // The drawn captions depend on the language, so switching it has to repaint the page.
    mix (L10n::isJapanese() ? 1 : 0);
    mixFloat (song.masterVolume);
    for (const auto index : visible)
    {
        const auto& track = song.tracks[(size_t) index];
        mix (index);
        mix (track.name.hashCode64());
        mixFloat (track.volume);
        mix ((track.muted ? 2 : 0) + (track.solo ? 1 : 0));
        mix ((juce::int64) track.colour);
    }
    // Two slots are enough because no strip draws more than two inserts.
    for (const auto channel : visible)
        for (size_t slot = 0; slot < 2; ++slot)
            mixSlot (channel, slot);
    for (size_t slot = 0; slot < 2; ++slot)
        mixSlot (-1, slot);
    return key;
}

void MixerWorkspaceComponent::repaintMeters (const std::vector<int>& visible)
{
    const auto layout = getChannelLayout();
    // A fader's track carries its meter too, and the upright ones have a meter bar at their left.
    const auto meterArea = [] (juce::Rectangle<int> strip)
    {
        // Starts from the fader and takes in the 16 pixels to its left where drawLevelMeter puts
        // its bar, then adds a small margin for the parts drawn just outside.
        const auto fader = getStripControls (strip).fader;
        return fader.withLeft (fader.getX() - 16).expanded (8, 4);
    };
    for (size_t k = 0; k < visible.size(); ++k)
    {
        const juce::Rectangle<int> strip { layout.strips.getX() - scrollOffset + layout.channelWidth * (int) k, kTop,
                                           layout.channelWidth - 6, layout.strips.getHeight() };
        // Strips scrolled out of sight give an empty area and are skipped. Clipping also keeps a
        // half-hidden strip from repainting the label column or the master.
        if (const auto area = meterArea (strip).getIntersection (layout.strips); ! area.isEmpty())
            repaint (area);
    }
    repaint (meterArea (layout.master));
    repaint (getClipLampBounds (layout.master));
}

//==============================================================================
void MixerWorkspaceComponent::resized()
{
    const int width = juce::jmax (0, getWidth() - 20);
    const int height = juce::jmax (0, getHeight() - 20);
    const int barHeight = juce::jmin (height, 6);
    // The bar takes the bottom 6 pixels inside the margins, the same 6 that getChannelLayout takes
    // off the strips, so the two meet without overlapping.
    scrollBar.setBounds (10, 10 + height - barHeight, width, barHeight);
    updateScrollBar();
}

void MixerWorkspaceComponent::updateScrollBar()
{
    const auto layout = getChannelLayout();
    const int content = layout.channelWidth * layout.channelCount;
    const int visible = layout.strips.getWidth();
    // Six channels of 168 make 1008; with 708 showing, the offset can go up to 300. When
    // everything fits, the limit is 0 and the strips return to the start.
    scrollOffset = juce::jlimit (0, juce::jmax (0, content - visible), scrollOffset);
    scrollBar.setVisible (visible < content);
    // The limits are at least as wide as the visible part, so the current range always fits in
    // them. Neither call notifies, since scrollBarMoved would otherwise answer the page's own
    // update.
    scrollBar.setRangeLimits (0.0, (double) juce::jmax (content, visible), juce::dontSendNotification);
    scrollBar.setCurrentRange ((double) scrollOffset, (double) visible, juce::dontSendNotification);
}

void MixerWorkspaceComponent::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    if (bar != &scrollBar)
        return;
    // The bar works in fractions and the strips in whole pixels. The repaint is immediate, so a
    // drag of the bar does not wait for the next tick.
    scrollOffset = juce::roundToInt (newRangeStart);
    repaint();
}

//==============================================================================
void MixerWorkspaceComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarker);
    const auto layout = getChannelLayout();
    const auto visible = getVisibleTrackIndices();
    const int content = layout.channelWidth * layout.channelCount;
    // Clamped again here because a paint can come after the tracks change but before the next tick
    // corrects the offset.
    scrollOffset = juce::jlimit (0, juce::jmax (0, content - layout.strips.getWidth()), scrollOffset);

    if (visible.empty())
    {
        // The tile the press opens is drawn too, so the "+" the message speaks of is there.
        const auto tile = getAddTileBounds();
        {
            // The clip lasts only for this block, so the message beside the tile is drawn without
            // it.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (layout.strips);
            drawAddTile (g, tile);
        }
        // The message takes the width between the tile and the right margin. The early return then
        // leaves out the label column and the master.
        const int left = juce::jmax (10, tile.getRight() + 10);
        g.setColour (Theme::textDim);
        g.setFont (Theme::fontOptions (14.0f));
        g.drawFittedText (L10n::text ("This tab has no tracks. Use + to add one.", "このタブにトラックはありません。+ で追加してください。"),
                          { left, 10, juce::jmax (0, getWidth() - 10 - left), juce::jmax (0, getHeight() - 20) },
                          juce::Justification::centred, 3);
        return;
    }

    if (showsLabelColumn (getWidth(), getHeight()))
        drawLabelColumn (g, { 10, kTop, juce::jmin (juce::jmax (0, getWidth() - 20), kLabelColumnWidth), layout.strips.getHeight() });

    {
        // Strips at either end may be partly scrolled away; the clip stops them from drawing over
        // the label column or the master, which are drawn outside this block.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (layout.strips);
        for (size_t k = 0; k < visible.size(); ++k)
        {
            const juce::Rectangle<int> strip { layout.strips.getX() - scrollOffset + layout.channelWidth * (int) k, kTop,
                                               layout.channelWidth - 6, layout.strips.getHeight() };
            // Strips wholly out of view are skipped to save the work of drawing them; the clip
            // would hide them anyway.
            if (strip.intersects (layout.strips))
                drawTrackStrip (g, strip, visible[k]);
        }
        drawAddTile (g, getAddTileBounds());
    }

    drawMasterStrip (g, layout.master);
}

void MixerWorkspaceComponent::drawLabelColumn (juce::Graphics& g, juce::Rectangle<int> column)
{
    g.setColour (juce::Colour (0xff181b1f));
    g.fillRoundedRectangle (column.toFloat(), 5.0f);
    g.setColour (juce::Colours::white.withAlpha (0.075f));
    g.drawRoundedRectangle (outlineOf (column), 5.0f, 1.0f);

    struct Row { const char* english; const char* japanese; int top, height; };
    const int G = column.getHeight();
    // The tops for insert, output, mute and solo, and fader are those at which a full strip draws
    // these parts, so a row moved in the strip must be moved here too. The last row is measured
    // from the bottom because the readout is.
    const Row rows[] = {
        { "Track", "トラック", 8, 30 },
        { "Insert", "インサート", 42, 34 },
        { "Output", "出力", 92, 34 },
        { "Mute / Solo", "ミュート / ソロ", kMuteSoloTop, 34 },
        { "Fader", "フェーダー", kFaderTop, 30 },
        { "Level", "レベル", G - 54, 24 },
    };

    g.setFont (Theme::fontOptions (12.5f, 1));
    for (const auto& row : rows)
    {
        const int top = column.getY() + row.top;
        const int height = row.height;
        g.setColour (juce::Colours::white.withAlpha (0.045f));
        g.fillRect (column.getX(), top, column.getWidth(), 1);
        g.setColour (Theme::textSecondary);
        g.drawText (L10n::text (row.english, row.japanese),
                    juce::Rectangle<int> (column.getX() + 12, top + 4, juce::jmax (0, column.getWidth() - 20), juce::jmax (0, height - 8)),
                    juce::Justification::centredLeft, true);
    }
}

void MixerWorkspaceComponent::drawTrackStrip (juce::Graphics& g, juce::Rectangle<int> strip, int trackIndex)
{
    // The index must be valid; paint passes indices that getVisibleTrackIndices has already
    // filtered.
    const auto& track = owner.getProject().tracks[(size_t) trackIndex];
    const bool selected = trackIndex == owner.getSelectedTrackIndex();
    const int sx = strip.getX(), sy = strip.getY(), sw = strip.getWidth(), G = strip.getHeight();

    g.setColour (selected ? kStripBodySelected : kStripBody);
    g.fillRoundedRectangle (strip.toFloat(), 5.0f);
    g.setColour (juce::Colours::white.withAlpha (selected ? 0.14f : 0.078f));
    g.drawRoundedRectangle (outlineOf (strip), 5.0f, 1.0f);
    g.setColour (selected ? kStripHeaderSelected : kStripHeader);
    g.fillRoundedRectangle (juce::Rectangle<int> (sx + 1, sy + 1, juce::jmax (0, sw - 2), 32).toFloat(), 4.0f);

    g.setFont (Theme::fontOptions (12.5f, 1));
    g.setColour (selected ? Theme::textBright : Theme::textPrimary);
    g.drawText (stripTitle (track, trackIndex), juce::Rectangle<int> (sx + 9, sy + 1, juce::jmax (0, sw - 18), 32),
                juce::Justification::centredLeft, true);

    const auto faderColour = selected ? kFaderSelected : kFader;
    const auto meter = meterLevel (trackIndex);
    const auto controls = getStripControls (strip);
    const auto mainOut = L10n::text ("Main Out", "メイン出力");

    // Both forms use this with the rectangles from getStripControls. Hover region 1 is the mute
    // button and 2 the solo button, and they light only on the strip the pointer is on.
    const auto drawButtons = [&]
    {
        Theme::drawTrackStateIconButton (g, controls.mute, track.muted, Theme::rose500, false,
                                         hoverChannel == trackIndex && hoverRegion == 1, false);
        Theme::drawTrackStateIconButton (g, controls.solo, track.solo, Theme::accentWarm, true,
                                         hoverChannel == trackIndex && hoverRegion == 2, false);
    };

    // Has to be the same limit as in getStripControls: controls.fader is upright on one side of it
    // and horizontal on the other, and each needs its own drawing method.
    if (G >= kFullStripMinHeight)
    {
        drawSlot (g, controls.firstSlot, getInsertSlotView (trackIndex, 0));
        drawSlot (g, { sx + 12, sy + 70, juce::jmax (0, sw - 24), 23 }, getInsertSlotView (trackIndex, 1));
        drawSlot (g, { sx + 12, sy + 92, juce::jmax (0, sw - 24), 23 }, mainOut, true);
        drawFader (g, controls.fader, track.volume, faderColour, meter);
        // Only the full form has the separate meter bar; a compact strip shows its level inside
        // the fader alone.
        drawLevelMeter (g, controls.fader, trackIndex);
        drawButtons();
        g.setFont (Theme::fontOptions (12.5f));
        g.setColour (Theme::textBright);
        g.drawText (readoutText (track.volume, false), juce::Rectangle<int> (sx + 14, sy + G - 34, juce::jmax (0, sw - 28), 20),
                    juce::Justification::centred, false);
    }
    else
    {
        // The title is already drawn, and in this form the buttons lie over the right end of the
        // same header.
        drawButtons();
        drawSlot (g, controls.firstSlot, getInsertSlotView (trackIndex, 0));
        // The output takes the place of the second insert, at 70, so a compact strip shows one
        // insert and has room left for the readout and fader.
        drawSlot (g, { sx + 12, sy + 70, juce::jmax (0, sw - 24), 23 }, mainOut, true);
        drawHorizontalFader (g, controls.fader, track.volume, faderColour, meter);
        g.setFont (Theme::fontOptions (12.0f, 1));
        g.setColour (Theme::textBright);
        g.drawText (readoutText (track.volume, true), juce::Rectangle<int> (sx + 14, sy + G - 66, juce::jmax (0, sw - 28), 16),
                    juce::Justification::centredRight, false);
    }
}

void MixerWorkspaceComponent::drawAddTile (juce::Graphics& g, juce::Rectangle<int> tile)
{
    // The tile is 6 narrower than a channel, so this recovers the channel width: 168 for a tile of
    // 162, which makes the inner box 138 wide.
    const int pitch = tile.getWidth() + 6;
    g.setColour (juce::Colour (0xff15181b));
    g.fillRoundedRectangle (tile.toFloat(), 5.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawRoundedRectangle (outlineOf (tile), 5.0f, 1.0f);

    const int boxWidth = juce::jmax (0, pitch - 30);
    const juce::Rectangle<int> box { tile.getX() + tile.getWidth() / 2 - boxWidth / 2, tile.getY() + tile.getHeight() / 2 - 41, boxWidth, 82 };
    g.setColour (juce::Colour (0xff1d1d1f));
    g.fillRoundedRectangle (box.toFloat(), 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (outlineOf (box), 6.0f, 1.0f);

    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (20.0f));
    // The plus sign gets the top 32 pixels of the box and the caption the other 50, together its
    // height of 82.
    g.drawText ("+", box.withHeight (32), juce::Justification::centred, false);
    g.setFont (Theme::fontOptions (12.0f, 1));
    g.drawText (L10n::text ("Add Track", "トラック追加"), juce::Rectangle<int> (box.getX(), box.getY() + 32, boxWidth, 50),
                juce::Justification::centred, true);
}

void MixerWorkspaceComponent::drawMasterStrip (juce::Graphics& g, juce::Rectangle<int> master)
{
    const auto& song = owner.getProject();
    const int mx = master.getX(), sy = master.getY(), mw = master.getWidth(), G = master.getHeight();

    g.setColour (juce::Colour (0xff202022));
    g.fillRoundedRectangle (master.toFloat(), 5.0f);
    g.setColour (Theme::accent.withAlpha (0.62f));
    g.drawRoundedRectangle (outlineOf (master), 5.0f, 1.2f);

    const juce::Rectangle<int> header { mx + 1, sy + 1, juce::jmax (0, mw - 2), 32 };
    g.setColour (Theme::accent.withAlpha (0.16f));
    g.fillRoundedRectangle (header.toFloat(), 4.0f);
    g.setColour (Theme::textBright);
    g.setFont (Theme::fontOptions (12.0f, 1));
    g.drawText (L10n::text ("Master", "マスター"), header, juce::Justification::centred, true);

    const auto slot = [&] (int offset) { return juce::Rectangle<int> (mx + 12, sy + offset, juce::jmax (0, mw - 24), 23); };
    const auto mainOut = L10n::text ("Main Out", "メイン出力");
    // Channel -1 is the master here, for the meter as well as for the insert slots.
    const auto meter = meterLevel (-1);
    if (G >= kFullStripMinHeight)
    {
        drawSlot (g, slot (42), getInsertSlotView (-1, 0));
        drawSlot (g, slot (70), getInsertSlotView (-1, 1));
        drawSlot (g, slot (92), mainOut, true);
        const auto fader = verticalFader (master);
        drawFader (g, fader, song.masterVolume, Theme::accent, meter);
        drawLevelMeter (g, fader, -1);

        // Labels are 14 high and start 7 above their mark, so each is centred on it. With a fader
        // of 160, the second is centred 40 below the top and reads "+3.5", for a gain of 1.5.
        g.setColour (Theme::textDim.withAlpha (0.72f));
        g.setFont (Theme::fontOptions (12.0f));
        // The fader is linear in gain, 2 at the top and 0 at the bottom: each quarter is labelled
        // with the level it sets.
        for (int j = 0; j < 5; ++j)
            g.drawText (masterScaleLabel (2.0f * (float) (4 - j) / 4.0f),
                        juce::Rectangle<int> (fader.getX() + 24, fader.getY() - 7 + (fader.getHeight() * j) / 4, 34, 14),
                        juce::Justification::centredRight, false);

        g.setColour (Theme::textSecondary);
        g.drawText (readoutText (song.masterVolume, false), juce::Rectangle<int> (mx + 14, sy + G - 34, juce::jmax (0, mw - 28), 20),
                    juce::Justification::centred, false);
    }
    else
    {
        drawSlot (g, slot (42), getInsertSlotView (-1, 0));
        drawSlot (g, slot (70), mainOut, true);
        drawHorizontalFader (g, horizontalFader (master), song.masterVolume, Theme::accent, meter);
        g.setColour (Theme::textBright);
        g.setFont (Theme::fontOptions (12.0f, 1));
        g.drawText (readoutText (song.masterVolume, true), juce::Rectangle<int> (mx + 14, sy + G - 66, juce::jmax (0, mw - 28), 16),
                    juce::Justification::centredRight, false);
    }

    // Drawn for both forms, since getClipLampBounds finds the place for each. The engine is asked
    // at every paint and nothing is remembered here.
    const auto lamp = getClipLampBounds (master).toFloat();
    const bool clipped = owner.getAudioEngine().hasMasterClipped();
    g.setColour (clipped ? Theme::rose500 : juce::Colour (0xff2a2a2e));
    g.fillRoundedRectangle (lamp, 3.0f);
    g.setColour (clipped ? Theme::rose500.brighter (0.3f) : juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (lamp.reduced (0.5f), 3.0f, 1.0f);
    g.setColour (clipped ? juce::Colours::white : Theme::textDim.withAlpha (0.6f));
    g.setFont (Theme::fontOptions (10.5f, 1));
    g.drawText (L10n::text ("CLIP", "クリップ"), lamp, juce::Justification::centred, false);
}

void MixerWorkspaceComponent::drawSlot (juce::Graphics& g, juce::Rectangle<int> rect, const juce::String& text, bool active, bool missing)
{
    // Missing is handled first and returns, so the active flag has no effect on such a slot.
    if (missing)
    {
        g.setColour (Theme::fieldDark);
        g.fillRoundedRectangle (rect.toFloat(), 4.0f);
        g.setColour (Theme::rose500.withAlpha (0.45f));
        g.drawRoundedRectangle (outlineOf (rect), 4.0f, 1.0f);
        g.setColour (Theme::rose500);
        g.setFont (Theme::fontOptions (11.0f));
        g.drawText (InsertSlotStatus::missingText() + ": " + text, rect.reduced (4, 0), juce::Justification::centred, true);
        return;
    }

    g.setColour (active ? juce::Colour (0xff28282b) : Theme::fieldDark);
    g.fillRoundedRectangle (rect.toFloat(), 4.0f);
    g.setColour (juce::Colours::white.withAlpha (active ? 0.13f : 0.065f));
    g.drawRoundedRectangle (outlineOf (rect), 4.0f, 1.0f);
    g.setColour (active ? Theme::textBright : Theme::textSecondary);
    g.setFont (Theme::fontOptions (12.0f));
    g.drawText (text, rect.reduced (4, 0), juce::Justification::centred, true);
}

void MixerWorkspaceComponent::drawFader (juce::Graphics& g, juce::Rectangle<int> rect, float value, juce::Colour colour, float meter)
{
    const int x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    // Centres the 5 pixel track: in a rectangle 22 wide it starts 8 from the left.
    const int tx = x + (w - 5) / 2;
    g.setColour (kFaderTrack);
    g.fillRoundedRectangle (juce::Rectangle<int> (tx, y, 5, h).toFloat(), 3.0f);

    g.setColour (juce::Colours::white.withAlpha (0.12f));
    for (const int tickY : { y, y + h / 6, y + h / 3, y + (4 * h) / 6, y + (5 * h) / 6, y + h })
        g.fillRect (tx - 7, tickY, 4, 1);
    g.setColour (juce::Colours::white.withAlpha (0.38f));
    // The middle mark is longer and brighter because it is unity gain: the fader runs evenly from
    // 0 at the bottom to 2 at the top.
    g.fillRect (tx - 9, y + h / 2, 6, 1);

    // On a fader 160 high, a gain of 0.5 gives 0.25, so 40 pixels are filled and the cap sits 120
    // below the top. Gains above 2 stay at the top.
    const auto n = juce::jlimit (0.0f, 1.0f, value / 2.0f);
    const int filled = juce::roundToInt (n * (float) h);
    const int top = y + h - filled;
    g.setColour (colour.withAlpha (0.56f));
    g.fillRoundedRectangle (juce::Rectangle<int> (tx, top, 5, filled).toFloat(), 3.0f);

    // The meter is scaled to the filled part, not to the whole track, so it never rises past the
    // cap. With 40 pixels filled, a level of 0.1 gives about 27.
    const int overlay = juce::roundToInt (meterFraction (meter) * (float) filled);
    if (overlay >= 2)
    {
        g.setColour (Theme::textSecondary.withAlpha (0.5f));
        g.fillRect (tx + 1, y + h - overlay, 3, overlay);
    }

    // Centred on the end of the fill, so at either limit half of the cap extends beyond the
    // fader's rectangle.
    const juce::Rectangle<float> cap ((float) (x + w / 2 - 12), (float) (top - 5), 24.0f, 10.0f);
    g.setColour (kFaderCap);
    g.fillRoundedRectangle (cap, 3.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawRoundedRectangle (cap, 3.0f, 1.0f);
}

void MixerWorkspaceComponent::drawHorizontalFader (juce::Graphics& g, juce::Rectangle<int> rect, float value, juce::Colour colour,
                                                   float meter)
{
    const int x = rect.getX(), y = rect.getY(), w = juce::jmax (0, rect.getWidth());
    // The usual height of 28 leaves a track of 6, placed 11 down so that it lies in the middle of
    // the rectangle, level with the knob's centre.
    const int trackHeight = juce::jmax (0, rect.getHeight() - 22);
    const auto n = juce::jlimit (0.0f, 1.0f, value / 2.0f);

    g.setColour (kFaderTrack);
    g.fillRoundedRectangle (juce::Rectangle<int> (x, y + 11, w, trackHeight).toFloat(), 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // Half the width is unity gain, as the range is 0 to 2; the line stands 3 pixels out above and
    // below the track.
    g.fillRect (x + (int) (0.5f * (float) w), y + 8, 1, trackHeight + 6);

    g.setColour (colour.withAlpha (0.62f));
    g.fillRoundedRectangle ((float) x, (float) (y + 11), n * (float) w, (float) trackHeight, 3.0f);

    // Unlike the upright fader, the meter here spans the full width whatever the gain, so it can
    // reach past the knob.
    const auto underlay = meterFraction (meter) * (float) w;
    if (underlay > 1.0f)
    {
        g.setColour (Theme::textSecondary.withAlpha (0.46f));
        g.fillRoundedRectangle ((float) (x + 1), (float) (y + 12), underlay - 2.0f, (float) juce::jmax (0, trackHeight - 2), 2.0f);
    }

    const juce::Rectangle<float> knob ((float) (x + juce::roundToInt (n * (float) w) - 7), (float) (y + rect.getHeight() / 2 - 7), 14.0f, 14.0f);
    g.setColour (kFaderCap);
    g.fillEllipse (knob);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (knob, 1.0f);
}

void MixerWorkspaceComponent::drawLevelMeter (juce::Graphics& g, juce::Rectangle<int> fader, int channel)
{
    const int x = fader.getX(), y = fader.getY(), h = fader.getHeight();
    g.setColour (juce::Colour (0xff101314));
    g.fillRoundedRectangle (juce::Rectangle<int> (x - 16, y, 8, h).toFloat(), 2.0f);

    // Before the first tick a channel has no entry, and the empty bar drawn above is all that
    // shows.
    const auto entry = meters.find (channel);
    if (entry == meters.end())
        return;

    const auto l = meterFraction (entry->second.level);
    const int bottom = y + h;
    // The colours change at 0.8 and 0.9 of the height, which on the 60 dB scale are -12 and -6 dB.
    // Each colour starts where the one below ends: at 0.95 of a bar 200 high, green fills 160,
    // yellow the next 20 and red the last 10.
    const int green = (int) (juce::jmin (l, 0.8f) * (float) h);
    if (green > 0)
    {
        g.setColour (juce::Colour (0xff22cc44));
        g.fillRect (x - 15, bottom - green, 6, green);
    }
    if (l > 0.8f)
    {
        const int yellow = (int) (juce::jmin (l, 0.9f) * (float) h);
        g.setColour (juce::Colour (0xffddcc22));
        g.fillRect (x - 15, bottom - yellow, 6, yellow - green);
        if (l > 0.9f)
        {
            const int red = (int) (l * (float) h);
            g.setColour (juce::Colour (0xffee3333));
            g.fillRect (x - 15, bottom - red, 6, red - yellow);
        }
    }

    // The peak line is placed and coloured by its own value, so it can be red above a bar that has
    // already fallen back to green. Below 0.02, near -59 dB, it is left out so that nothing
    // lingers at the bottom of a silent meter.
    const auto p = meterFraction (entry->second.peak);
    if (p > 0.02f)
    {
        g.setColour (p > 0.9f ? juce::Colour (0xffff3333) : p > 0.8f ? juce::Colour (0xffffcc00) : juce::Colour (0xff44ee66));
        g.fillRect (x - 16, bottom - (int) ((float) h * p), 8, 2);
    }
}
