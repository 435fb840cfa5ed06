/*
 * Checks the arrangement's tool strip: which button a point hits, what a click or hover does,
 * which tooltip shows and how the buttons are drawn. Pointer input goes to the strip inside a full
 * TimelineRig, and the outcome is read from the main component's current tool, the lanes' cursor
 * or the strip itself. Tooltips follow the hover, so the pointer is moved before each tooltip is
 * read. Two tests need no rig: one compares the static tool tables of the arrangement and the
 * piano roll, the other draws icons straight into an image.
 */
#include "editors/NoteToolStripComponent.h"
#include "editors/TimelineTestRig.h"
#include "support/ScopedLanguage.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using Tool = MainComponent::EditTool;

TEST (ToolStrip, AClickPicksTheToolUnderItAndTheGapsPickNone)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& strip = rig.timeline().getToolStrip();
    rig.main().setEditTool (Tool::Pencil);

    // Buttons are 34 wide and 36 apart from x 8, so button i starts at 8 + 36 * i: button 1 at 44,
    // button 6 at 224 with its last pixel at 257. x 300 is on the Quantize button, which is not a
    // tool.
    const std::pair<int, int> hits[] = { { 7, -1 }, { 8, 0 }, { 41, 0 }, { 42, -1 }, { 43, -1 }, { 44, 1 },
                                         { 257, 6 }, { 258, -1 }, { 300, -1 } };
    for (const auto& [x, tool] : hits)
        EXPECT_EQ (strip.getToolAtPosition ({ x, 14 }), tool) << x;
    EXPECT_EQ (strip.getToolAtPosition ({ 20, 1 }), -1);
    EXPECT_EQ (strip.getToolAtPosition ({ 20, 26 }), -1) << "the strip is 28 high: buttons end at 26";

    for (const auto x : { 42, 43 })
        UiInput::click (strip, { x, 14 });
    EXPECT_EQ (rig.main().getEditTool(), Tool::Pencil) << "the gap between the first two buttons";

    UiInput::click (strip, strip.getToolButtonBounds (3).getCentre());
    EXPECT_EQ (rig.main().getEditTool(), Tool::Eraser);
    EXPECT_EQ (rig.lanes().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::CrosshairCursor));
    UiInput::moveTo (strip, strip.getToolButtonBounds (5).getCentre());
    EXPECT_EQ (strip.getHoveredTool(), 5);
    UiInput::moveTo (strip, strip.getQuantizeButtonBounds().getCentre());
    EXPECT_EQ (strip.getHoveredTool(), -1) << "Quantize is no hover target";
}

TEST (ToolStrip, TooltipsNameTheToolAndItsKey)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& strip = rig.timeline().getToolStrip();

    const ScopedLanguage english (false);
    UiInput::moveTo (strip, strip.getToolButtonBounds (3).getCentre());
    EXPECT_EQ (strip.getTooltip(), "Eraser: click a clip to delete it (4)");
    UiInput::moveTo (strip, { 42, 14 });
    EXPECT_EQ (strip.getTooltip(), "");

    const ScopedLanguage japanese (true);
    UiInput::moveTo (strip, strip.getToolButtonBounds (6).getCentre());
    EXPECT_EQ (strip.getTooltip(), juce::String::fromUTF8 ("範囲選択: ドラッグで時間範囲を選択 (7)"));
}

// The piano roll's tools take the digits of the arrangement's tools of the same name; its
// strip's table names those digits.
TEST (ToolStrip, ThePianoRollsToolsNameTheDigitsOfTheArrangementsToolsOfTheirName)
{
    for (const auto& noteTool : NoteToolStripComponent::tools)
    {
        // Names are compared as text, not as pointers. The search may end at the end of the table,
        // so the ASSERT has to come before `match` is read. The tables hold the digit in different
        // forms, so both sides become text before they are compared.
        const auto* match = std::find_if (std::begin (ToolStripComponent::tools), std::end (ToolStripComponent::tools),
                                          [&noteTool] (const auto& tool) { return juce::String (tool.name) == noteTool.name; });
        ASSERT_NE (match, std::end (ToolStripComponent::tools)) << noteTool.name;
        EXPECT_EQ (juce::String::charToString (match->key), juce::String (noteTool.key)) << noteTool.name;
    }
}

TEST (ToolStrip, QuantizeNeedsASelectedClipWithNotes)
{
    const ScopedLanguage english (false);
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& strip = rig.timeline().getToolStrip();
    const auto button = strip.getQuantizeButtonBounds();
    ASSERT_EQ (button, juce::Rectangle<int> (268, 2, 96, 24));

    // The label's brightest pixel: bright text when enabled, dim when not.
    const auto labelBrightness = [&strip, button] { return UiInput::brightestIn (UiInput::paintEntire (strip), button); };

    struct Case
    {
        const char* name;
        int track, clip;
        bool enabled;
    };
    auto& song = rig.song();
    // The cases reach this clip as track 3, clip 0, so the track must hold no MIDI clip before.
    song.tracks[3].clips.push_back ({});   // an empty MIDI clip on the audio track
    const Case cases[] = {
        { "nothing selected", -1, -1, false },
        { "an empty clip", 3, 0, false },
        { "a clip with notes", 1, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The selection is kept both in the main component and in the lanes, so both are set for
        // each case; -1 and an empty list stand for nothing selected.
        rig.main().setSelectedTrackIndex (c.track);
        rig.main().setSelectedClipIndex (c.clip);
        // The clip chosen in the lanes, as a click chooses it.
        rig.lanes().setSelectedClips (c.track < 0 ? std::vector<std::pair<int, int>> {} : std::vector<std::pair<int, int>> { { c.track, c.clip } });
        EXPECT_EQ (strip.hasQuantizableSelection(), c.enabled);
        UiInput::moveTo (strip, button.getCentre());
        EXPECT_EQ (strip.getTooltip(), c.enabled ? "Quantize the selected clip's notes to the grid"
                                                 : "Quantize: select a clip with notes first");
        if (c.enabled)
            EXPECT_GT (labelBrightness(), 0.85f);
        else
            EXPECT_LT (labelBrightness(), 0.6f);
    }
}

TEST (ToolStrip, EveryToolIconIsDrawnInItsButton)
{
    // Each icon on black in a button of the strip's size: enough lit pixels to make out its shape,
    // all of them inside the button's inner area.
    const juce::Rectangle<int> button (0, 0, 34, 24);
    for (const auto& info : ToolStripComponent::tools)
    {
        for (const bool active : { false, true })
        {
            // The image is 6 pixels wider and taller than the button, so drawing that runs over
            // the right or bottom edge lands on pixels that can be counted.
            juce::Image image (juce::Image::RGB, 40, 30, true);
            {
                juce::Graphics g (image);
                ToolStripComponent::drawToolIcon (g, info.tool, button, active);
            }
            // The Graphics object is gone by now, so its drawing is complete in the image before
            // the pixels are read.
            int lit = 0, outside = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getBrightness() > 0.25f)
                        (button.contains (x, y) ? lit : outside)++;
            EXPECT_GE (lit, 20) << info.name << (active ? " (active)" : "");
            EXPECT_EQ (outside, 0) << info.name;
        }
    }
}
