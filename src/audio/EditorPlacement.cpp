/*
 * Chooses the screen area for a plug-in editor window and the window's bounds inside it. place
 * builds a centred position and four positions around the anchor, each already clamped into the
 * area, then returns the first of the four that leaves the anchor uncovered. If none does, the
 * smallest overlap decides. The functions keep no state.
 */
#include "audio/EditorPlacement.h"

namespace EditorPlacement
{
    namespace
    {
        constexpr int kEditorGap = 12;
        constexpr int kDropBelowAnchorTop = 64;

        bool hasArea (juce::Rectangle<int> r)
        {
            return r.getWidth() > 0 && r.getHeight() > 0;
        }

        // Widened before multiplying so that large rectangles cannot overflow an int; rectangles
        // that don't meet give 0.
        juce::int64 overlapArea (juce::Rectangle<int> a, juce::Rectangle<int> b)
        {
            const auto overlap = a.getIntersection (b);
            return (juce::int64) overlap.getWidth() * overlap.getHeight();
        }
    }

    juce::Rectangle<int> screenAreaFor (juce::Rectangle<int> anchor)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        if (hasArea (anchor))
            if (const auto* display = displays.getDisplayForRect (anchor))
                return display->userArea;
        if (const auto* primary = displays.getPrimaryDisplay())
            return primary->userArea;
        return { 0, 0, 1920, 1080 };
    }

    juce::Rectangle<int> place (juce::Rectangle<int> area, juce::Rectangle<int> anchor, int width, int height)
    {
        const auto w = juce::jmin (area.getWidth(), width);
        const auto h = juce::jmin (area.getHeight(), height);

        // The lower bound wins when the range is empty.
        const auto at = [&] (int x, int y)
        {
            // With an area from 0 to 1920 and a width of 800, a wanted x of 1500 becomes 1120.
            // This shift can push a window back over the anchor, so overlap is tested on the
            // clamped candidates.
            return juce::Rectangle<int> (juce::jmax (area.getX(), juce::jmin (x, area.getRight() - w)),
                                         juce::jmax (area.getY(), juce::jmin (y, area.getBottom() - h)), w, h);
        };

        const auto centre = at (area.getX() + area.getWidth() / 2 - w / 2, area.getY() + area.getHeight() / 2 - h / 2);
        if (! hasArea (anchor))
            return centre;

        // Used above and below the anchor: the window shares the anchor's horizontal centre.
        const auto besideX = anchor.getX() + anchor.getWidth() / 2 - w / 2;
        const juce::Rectangle<int> candidates[] = {
            at (anchor.getRight() + kEditorGap, anchor.getY() + kDropBelowAnchorTop),
            at (anchor.getX() - w - kEditorGap, anchor.getY() + kDropBelowAnchorTop),
            at (besideX, anchor.getBottom() + kEditorGap),
            at (besideX, anchor.getY() - h - kEditorGap),
        };

        // The array's order is the order of preference.
        for (const auto& candidate : candidates)
            if (! candidate.intersects (anchor))
                return candidate;

        auto best = centre;
        auto bestOverlap = overlapArea (centre, anchor);
        for (const auto& candidate : candidates)
        {
            // The strict comparison lets the earlier position win a tie, the centre first of all.
            if (const auto overlap = overlapArea (candidate, anchor); overlap < bestOverlap)
            {
                best = candidate;
                bestOverlap = overlap;
            }
        }
        return best;
    }
}
