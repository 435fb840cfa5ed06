/*
 * Cuts the panel into rectangles from the outside in. Each section function copies its content
 * area, takes strips off the bottom and top, and gives what is left to the part that should grow,
 * such as the transcript, the viewport or the list. Strips taken first keep their size in a short
 * panel and later ones run empty, so the order of the take calls is also the order of priority.
 * Chat and Templates share composer(), whose modelAndEffort slot is the kind of area
 * modelAndEffort() divides further. promptHeightForText() yields only a wish, which the sections
 * clamp.
 */
#include "assistant/AIPanelLayoutRules.h"

namespace AIPanelLayout
{
    namespace
    {
        constexpr int kHeaderBand = 48;
        constexpr int kRowGap = 4;
        constexpr int kBottomMargin = 12;
        constexpr int kComposerRowHeight = 38;
        // The 4 extra pixels are 2 above the prompt and 2 between it and the button row. A prompt
        // of 82 makes a box of 124: the prompt covers 2 to 84 and the row 86 to 124.
        constexpr int kComposerExtra = kComposerRowHeight + 4;
        constexpr int kMinPromptHeight = 82;
        constexpr int kTallPromptHeight = 118;
        constexpr int kTallSectionHeight = 220;
        constexpr int kGap = 6;

        // Negative sizes become 0 here, so callers can subtract margins from a small width without
        // checking first.
        juce::Rectangle<int> box (int x, int y, int width, int height)
        {
            return { x, y, juce::jmax (0, width), juce::jmax (0, height) };
        }

        // Each slot taken from a remaining length is limited to what remains.
        juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)       { return area.removeFromTop (juce::jmin (height, area.getHeight())); }
        juce::Rectangle<int> takeBottom (juce::Rectangle<int>& area, int height)    { return area.removeFromBottom (juce::jmin (height, area.getHeight())); }
        juce::Rectangle<int> takeLeft (juce::Rectangle<int>& area, int width)       { return area.removeFromLeft (juce::jmin (width, area.getWidth())); }
        juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int width)      { return area.removeFromRight (juce::jmin (width, area.getWidth())); }

        // The prompt and mode button sit at fixed panel x positions, while the other buttons
        // follow the edges of composerBox. Moving the box sideways would therefore shift only the
        // latter. Without the attach button its rectangle stays empty and its room goes to the
        // slots on the left.
        Composer composer (juce::Rectangle<int> composerBox, int panelWidth, bool withAttachButton)
        {
            Composer result;
            result.prompt = box (10, composerBox.getY() + 2, panelWidth - 20, composerBox.getHeight() - kComposerExtra);

            auto row = takeBottom (composerBox, kComposerRowHeight);
            result.send = takeRight (row, 42).reduced (1);
            // The dropped result is the point: the call only moves the row's edge to leave a gap.
            takeRight (row, 4);
            if (withAttachButton)
                result.attach = takeRight (row, 40).reduced (2, 3);

            const auto rest = row.getWidth();
            // A quarter of the rest, kept between 74 and 96 but never more than there is. A rest
            // of 234 gives 58, raised to 74; 400 gives 100, cut to 96; 50 stays 50.
            const auto modeSlot = juce::jmin (juce::jmax (rest / 4, 74), rest, 96);
            result.mode = box (11, row.getY() + 5, modeSlot - 6, 28);
            result.modelAndEffort = row.withTrimmedLeft (modeSlot);
            return result;
        }
    }

    std::array<juce::Rectangle<int>, 5> sectionButtons (int panelWidth)
    {
        std::array<juce::Rectangle<int>, 5> buttons;
        // The minimum of 56 can ask for more than the row holds, so the loop hands out widths from
        // what remains. At 320 each button gets 292 / 5 = 58; at 200 the widths are 56, 56, 56, 4
        // and 0.
        const auto each = juce::jmax ((panelWidth - 28) / 5, 56);
        auto remaining = juce::jmax (0, panelWidth - 28);
        auto x = 14;
        for (auto& button : buttons)
        {
            const auto width = juce::jmin (each, remaining);
            button = { x, 2, width, 38 };
            x += width;
            remaining -= width;
        }
        return buttons;
    }

    AccountRow accountRow (int panelWidth, bool signedIn)
    {
        constexpr int generatorWidth = 132;
        AccountRow row;
        if (signedIn)
        {
            // At a panel width of 320 the generator spans 14 to 146 and the label 154 to 306,
            // which keeps 14 pixels free at the right. The login rectangle stays empty in this
            // state.
            row.generator = box (14, kHeaderBand, juce::jmin (generatorWidth, panelWidth - 28), 24);
            row.label = box (row.generator.getRight() + 8, kHeaderBand, panelWidth - 14 - row.generator.getRight() - 8, 24);
            row.contentTop = kHeaderBand + 24 + kRowGap;
        }
        else
        {
            // The login button is placed first and the generator takes what is left beside it. At
            // 200 wide, login starts at 96, so the generator shrinks from 132 to 96 - 22 = 74.
            const auto width = juce::jmax (0, juce::jmin (panelWidth - 16, 96));
            row.login = { panelWidth - 8 - width, 50, width, 30 };
            row.generator = box (14, 50, juce::jmin (generatorWidth, row.login.getX() - 8 - 14), 30);
            // The credential line gets a row of its own below, so it is never cut between the two buttons.
            row.label = box (14, 50 + 30 + kRowGap, panelWidth - 28, 22);
            row.contentTop = row.label.getBottom() + kRowGap;
        }
        return row;
    }

    juce::StringArray placeholderLines (const juce::String& text, const juce::Font& font, float width)
    {
        static const juce::String kBreaksAfter (juce::String::fromUTF8 ("、。，：）」"));
        // Marks a Japanese line never starts with: a line broken before one takes the character
        // before it along ("。" or "・Codex" alone at a line's start reads as a fault).
        static const juce::String kNeverFirst (juce::String::fromUTF8 ("、。，．：；）」』・？！"));
        juce::StringArray lines;
        juce::String line;
        int breakAt = -1;   // where the line may end, in characters of `line`
        for (auto c = text.getCharPointer(); ! c.isEmpty();)
        {
            const auto next = c.getAndAdvance();
            // The test for a non-empty line lets one character through even when it alone is wider
            // than the limit, so every line holds something and the loop moves on.
            if (line.isNotEmpty() && font.getStringWidthFloat (line + juce::String::charToString (next)) > width)
            {
                auto end = breakAt > 0 ? breakAt : line.length();
                // Looks at the character that would open the next line: one inside the line, or
                // `next` when the cut is at its end. With "ABC" full and "。" next, the cut goes
                // from 3 back to 2, giving "AB" and then "C。". Stopping at 1 keeps the finished
                // line from being empty.
                while (end > 1 && kNeverFirst.containsChar (end < line.length() ? line[end] : next))
                    --end;
                lines.add (line.substring (0, end));
                line = line.substring (end);
                // The offset counted characters of the old line and means nothing in the carried
                // remainder.
                breakAt = -1;
            }
            line += juce::String::charToString (next);
            // Recorded after the character is appended, so a blank or mark stays at the end of its
            // line and no text is lost.
            if (next == ' ' || kBreaksAfter.containsChar (next))
                breakAt = line.length();
        }
        if (line.isNotEmpty())
            lines.add (line);
        return lines;
    }

    int promptHeightForText (int textHeight, bool editorHasWidth)
    {
        // 66 + 16 is 82, so the height grows from the minimum without a jump; it stops at 204 + 16
        // = 220.
        if (! editorHasWidth || textHeight < 66)
            return kMinPromptHeight;
        return juce::jmin (textHeight, 204) + 16;
    }

    ChatSection chatSection (juce::Rectangle<int> content, int panelWidth, int wantedPromptHeight, int processingRows)
    {
        ChatSection result;
        auto area = content;
        takeBottom (area, kBottomMargin);

        const auto available = area.getHeight();
        const auto minimum = available >= kTallSectionHeight ? kTallPromptHeight : kMinPromptHeight;
        // The inner jmax keeps the upper limit from falling below the lower one. The 124 covers
        // the composer's 42 extra pixels, the gap of 6 and 76 for the transcript. With 488
        // available the range is 118 to 364; with 200 it closes to 82.
        const auto promptHeight = juce::jlimit (minimum, juce::jmax (available - 124, minimum), wantedPromptHeight);
        result.composer = composer (takeBottom (area, promptHeight + kComposerExtra), panelWidth, true);

        takeBottom (area, kGap);
        if (processingRows > 0)
        {
            // One row gives 28 + 18 = 46 pixels; from five rows on the box stays at 118.
            const auto height = 2 * kProcessingTopPadding + kProcessingRowHeight * juce::jmin (processingRows, 5);
            const auto processing = takeBottom (area, height);
            result.processing = box (10, processing.getY(), panelWidth - 20, processing.getHeight());
            takeBottom (area, kGap);
        }
        result.transcript = area;
        // Laid over the transcript and not cut out of it, so the transcript keeps its full height.
        result.session = { panelWidth - 48, content.getY() + 4, 34, kSessionButtonBottom - 4 };
        return result;
    }

    TemplatesSection templatesSection (juce::Rectangle<int> content, int panelWidth, int wantedPromptHeight)
    {
        TemplatesSection result;
        auto area = content;
        takeBottom (area, kBottomMargin);

        // A wish of 220 is cut to 140 here, whatever the section's height.
        const auto promptHeight = juce::jlimit (kMinPromptHeight, 140, wantedPromptHeight);
        result.composer = composer (takeBottom (area, promptHeight + kComposerExtra), panelWidth, false);

        takeBottom (area, kGap);
        takeTop (area, 28);
        result.viewport = area;
        return result;
    }

    ModelAndEffort modelAndEffort (juce::Rectangle<int> area, int effortTextWidth, bool modelOffersEffort)
    {
        ModelAndEffort result;
        // 14 + 20 is 34, so the width runs without a jump from 34 up to 62.
        const auto effortWidth = effortTextWidth >= 14 ? juce::jmin (effortTextWidth, 42) + 20 : 34;
        const auto width = area.getWidth();
        result.effortShown = modelOffersEffort && effortWidth + 60 <= width;

        // Both buttons together never span more than 180. With a width of 160 and an effort text
        // of 30, effort needs 50 and the model slot gets 110; with a width of 300 the model slot
        // stops at 180 - 50 = 130.
        const auto modelWidth = result.effortShown ? juce::jmin (juce::jmax (width - effortWidth, 60), 180 - effortWidth, width)
                                                   : juce::jmin (width, 180);
        result.model = box (area.getX() + 4, area.getY() + 3, modelWidth - 8, area.getHeight() - 6);
        if (result.effortShown)
            result.effort = box (area.getX() + modelWidth + 2, area.getY() + 3,
                                 juce::jmin (width - modelWidth, effortWidth) - 4, area.getHeight() - 6);
        return result;
    }

    History history (juce::Rectangle<int> content)
    {
        History result;
        result.headerTop = content.getY() + 2;

        auto area = content;
        takeTop (area, 28);
        auto row = takeBottom (area, 40);
        takeBottom (area, 8);

        const auto buttonWidth = juce::jmax (0, (content.getWidth() - 12) / 3);
        result.usePrompt = takeLeft (row, buttonWidth);
        takeLeft (row, kGap);
        result.reapply = takeLeft (row, buttonWidth);
        takeLeft (row, kGap);
        // Takes the rest of the row, including pixels lost in the division by 3: at 320 wide the
        // buttons are 102, 102 and 104.
        result.revert = row;

        const auto height = area.getHeight();
        // Half of 280 is 140, so the list grows smoothly from its fixed height and stops at 260.
        // In a short area takeTop cuts the 140 to what is there, and the preview may end up empty.
        const auto listHeight = height < 280 ? 140 : juce::jmin (height / 2, 260);
        result.list = takeTop (area, listHeight);
        takeTop (area, 8);
        result.preview = area;
        return result;
    }

    TrackList trackList (juce::Rectangle<int> content, int panelWidth)
    {
        TrackList result;
        auto area = box (18, content.getY(), panelWidth - 36, content.getHeight());
        takeTop (area, 10);
        takeBottom (area, 10);

        result.search = takeTop (area, 36);
        takeTop (area, 10);
        auto addSlot = takeBottom (area, 42);
        // Centres a button 40 high in the slot of 42. The inner limits keep the height at 0 or
        // more when the slot was cut short.
        result.addTab = addSlot.withTrimmedTop (juce::jmin (1, addSlot.getHeight())).withHeight (juce::jmin (40, juce::jmax (0, addSlot.getHeight() - 1)));
        takeBottom (area, 10);
        result.list = area;
        return result;
    }
}
