// RulerComponent: what the ruler draws, back to front: header box and label, loop region, bars with
// beat ticks, markers and the playhead.
#include "editors/RulerComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "audio/TransportState.h"
#include "editors/EditContext.h"
#include "editors/TimelineGeometry.h"

#include <cmath>
#include <vector>

using namespace TimelineGeometry;

namespace
{
    const juce::Colour kMarkerColour { 0xffffcc44 };
    /** Bar lines this far left of the header's edge still show their number over the header box. */
    constexpr int kFirstBarX = kHeaderWidth - 50;

    void fillTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float x3, float y3)
    {
        juce::Path triangle;
        triangle.addTriangle (x1, y1, x2, y2, x3, y3);
        g.fillPath (triangle);
    }
}

void RulerComponent::paint (juce::Graphics& g)
{
    const auto& song = owner.getProject();
    const auto w = getWidth(), h = getHeight();
    const auto top = 0.0f, bottom = (float) h;

    g.fillAll (Theme::bgGrid);

    g.setColour (Theme::bgDarker);
    g.fillRect (0, 0, kHeaderWidth, h);
    g.setColour (Theme::textFaint.withAlpha (0.22f));
    g.drawVerticalLine (kHeaderWidth - 1, top, bottom);

    g.setColour (Theme::textSecondary);
    g.setFont (Theme::fontOptions (12.0f, juce::Font::bold));
    g.drawText (L10n::text ("Tracks", "トラック"), juce::Rectangle<int> (10, 0, kHeaderWidth - 18, h),
                juce::Justification::centredLeft, false);

    if (isLoopActive())
    {
        const auto x1 = juce::jmax (tickToX (song.loopStartTick), kHeaderWidth);
        const auto x2 = juce::jmin (tickToX (song.loopEndTick), w);
        if (x2 > x1)
        {
            g.setColour (Theme::accentDark.withAlpha (0.24f));
            g.fillRect (x1, 0, x2 - x1, h);
            g.setColour (Theme::accentLight.withAlpha (0.92f));
            g.fillRect (x1, 0, 2, h);
            fillTriangle (g, (float) x1, 0.0f, (float) x1 + 7.0f, 0.0f, (float) x1, 8.0f);
            g.fillRect (x2 - 2, 0, 2, h);
            fillTriangle (g, (float) x2, 0.0f, (float) x2 - 7.0f, 0.0f, (float) x2, 8.0f);
        }
    }

    // Bars, numbered from 1, at least 32 bars plus two beyond the song's end.
    const std::int64_t bar = ticksPerBar (song);
    const auto bars = (std::int64_t) juce::jmax ((std::int64_t) song.getSongEndTick(), 32 * bar) / bar + 2;
    const auto firstVisible = (std::int64_t) std::floor (pixelsToTicks ((double) kFirstBarX - kHeaderWidth + scrollX) / (double) bar);
    g.setFont (Theme::fontOptions (12.0f));
    std::vector<juce::Range<float>> numberSpans;   // where the bar numbers are written, left to right
    for (auto n = juce::jmax ((std::int64_t) 1, firstVisible); n <= bars; ++n)
    {
        const auto tick = (n - 1) * bar;
        const auto x = TimelineGeometry::tickToX ((double) tick, scrollX);
        if (x > w)
            break;
        if (x < kFirstBarX)
            continue;
        const auto lineX = truncToInt (x);
        g.setColour (Theme::textFaint.withAlpha (0.22f));
        g.drawVerticalLine (lineX, top, bottom);

        // One tick per quarter note, whatever the meter.
        g.setColour (Theme::textFaint.withAlpha (0.10f));
        for (int k = 1; k <= 3; ++k)
        {
            const auto beatX = TimelineGeometry::tickToX ((double) (tick + (std::int64_t) k * song.ppq), scrollX);
            if (beatX > kHeaderWidth && beatX < w)
                g.drawVerticalLine (truncToInt (beatX), (float) (h / 2), bottom);
        }

        g.setColour (n == 1 ? Theme::textSecondary : Theme::textDim);
        const auto number = juce::String (n);
        g.drawText (number, juce::Rectangle<int> (lineX + 4, 0, 40, h), juce::Justification::centredLeft, false);
        const auto numberLeft = (float) lineX + 4.0f;
        numberSpans.push_back ({ numberLeft, numberLeft + g.getCurrentFont().getStringWidthFloat (number) });
    }

    for (const auto& marker : song.markers)
    {
        const auto mx = (std::int64_t) std::trunc (ticksToPixels (marker.tick)) - scrollX;
        if (mx < 0 || mx + kHeaderWidth > w)
            continue;
        const auto px = (float) (mx + kHeaderWidth);
        // The name sits clear of the diamond and of the bar numbers: after a number it would cover,
        // and cut short (with an ellipsis) before the next one.
        const auto wanted = marker.name.isEmpty() ? 0.0f : juce::jmin (80.0f, g.getCurrentFont().getStringWidthFloat (marker.name) + 4.0f);
        auto span = juce::Range<float> (px + 7.0f, px + 7.0f + wanted);
        for (const auto& numberSpan : numberSpans)
        {
            if (numberSpan.getStart() - 3.0f <= span.getStart() && numberSpan.getEnd() + 3.0f > span.getStart())
                span = span.movedToStartAt (numberSpan.getEnd() + 3.0f);
            else if (numberSpan.getStart() > span.getStart() && numberSpan.getStart() - 3.0f < span.getEnd())
                span.setEnd (numberSpan.getStart() - 3.0f);
        }
        const juce::Rectangle<float> label (span.getStart(), 2.0f, span.getLength() >= 12.0f ? span.getLength() : 0.0f, 16.0f);
        const auto width = label.getWidth();
        g.setColour (kMarkerColour);
        g.drawVerticalLine ((int) px, top, bottom);
        fillTriangle (g, px, 4.0f, px + 5.0f, 10.0f, px, 16.0f);
        fillTriangle (g, px, 4.0f, px - 5.0f, 10.0f, px, 16.0f);
        if (width > 0.0f)
            g.drawText (marker.name, label.withTrimmedLeft (2.0f), juce::Justification::centredLeft, true);
    }

    // The playhead is drawn wherever it falls, over the header box too.
    const auto p = (float) TimelineGeometry::tickToX (owner.getTransport().getPlayheadTick(), scrollX);
    const auto i = truncToInt (p);
    g.setColour (Theme::accentWarm.withAlpha (0.35f));
    g.drawVerticalLine (i - 1, top, bottom);
    g.drawVerticalLine (i + 1, top, bottom);
    g.setColour (Theme::accentWarmBright.withAlpha (0.98f));
    g.drawVerticalLine (i, top, bottom);
    g.setColour (Theme::accentWarm);
    fillTriangle (g, p - 6.0f, 0.0f, p + 6.0f, 0.0f, p, 8.0f);
}
