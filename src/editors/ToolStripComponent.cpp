/*
 * Draws a row of seven tool buttons and a Quantize button, and turns clicks on them into calls on
 * the editing context and the window requests. The table of tools fixes the button order, and an
 * index into it serves for bounds, hit testing, hover, icon and tooltip. Mouse moves store the
 * pointer position, which painting and the tooltip read later to tell what lies under it. The
 * current tool is not kept here: a click sets it in the context and paint asks the context for it.
 * Whether Quantize is enabled is likewise asked of the lanes each time.
 */
#include "editors/ToolStripComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "editors/ArrangementComponent.h"

namespace
{
    // Button i starts at 8 + 36 * i, so button 0 covers x 8 to 41 and button 6 covers 224 to 257.
    // Quantize starts at a fixed 268, so an eighth button (260 to 293) would overlap it.
    constexpr int kFirstButtonX = 8, kButtonPitch = 36, kButtonWidth = 34;

    // The tooltip texts of one tool. getTooltip indexes the array below with a position in tools,
    // so the two tables must keep the same length and order.
    struct ToolDescription
    {
        const char* english;
        const char* japanese;
    };

    // In the order of ToolStripComponent::tools.
    constexpr ToolDescription kToolDescriptions[] = {
        { "Select: click/drag to select and move clips", "選択ツール: クリップの選択・移動・端ドラッグで長さ変更" },
        { "Cut: click a clip to split it", "カット: クリップをクリックした位置で分割" },
        { "Pencil: click an empty lane to create a clip, drag to set length", "ペン: 空きレーンをクリックでクリップ作成、そのままドラッグで長さ調整" },
        { "Eraser: click a clip to delete it", "消しゴム: クリップをクリックで削除" },
        { "Mute: click a clip to mute/unmute it", "ミュート: クリップをクリックでミュート切替" },
        { "Glue: click a clip to merge it with the next one", "結合: クリップをクリックで次のクリップと結合" },
        { "Range: drag to select a time range", "範囲選択: ドラッグで時間範囲を選択" },
    };

    /** Maps the icon's unit square (-1..1 around the centre) onto a button. */
    struct IconFrame
    {
        // The centre in pixels, and the pixels per unit. With s = 10 the unit point (-0.5, 0.6)
        // lands 5 pixels left of the centre and 6 below it, since y grows downwards.
        float cx, cy, s;

        juce::Point<float> at (float a, float b) const { return { cx + a * s, cy + b * s }; }
        // Here a and b give the top left corner, so a shape centred on the icon starts at minus
        // half its size.
        juce::Rectangle<float> box (float a, float b, float w, float h) const { return { cx + a * s, cy + b * s, w * s, h * s }; }
        void line (juce::Graphics& g, float a1, float b1, float a2, float b2, float thickness = 1.5f) const
        {
            g.drawLine ({ at (a1, b1), at (a2, b2) }, thickness);
        }
        /** The points joined in order, starting a new sub-path at the first. */
        juce::Path path (std::initializer_list<juce::Point<float>> unitPoints) const
        {
            juce::Path result;
            bool first = true;
            for (const auto& p : unitPoints)
            {
                if (first)
                    result.startNewSubPath (at (p.x, p.y));
                else
                    result.lineTo (at (p.x, p.y));
                first = false;
            }
            return result;
        }
        void polygon (juce::Graphics& g, std::initializer_list<juce::Point<float>> unitPoints) const
        {
            auto shape = path (unitPoints);
            // path leaves its outline open, which polyline needs for the Range brackets, so the
            // closing edge is added here.
            shape.closeSubPath();
            g.fillPath (shape);
        }
        void polyline (juce::Graphics& g, std::initializer_list<juce::Point<float>> unitPoints) const
        {
            g.strokePath (path (unitPoints), juce::PathStrokeType (1.5f));
        }
    };
}

// A new entry gets its button and hit area from the loops over this table, but it also needs a
// text in kToolDescriptions and a case in drawToolIcon.
const std::array<ToolStripComponent::ToolInfo, 7> ToolStripComponent::tools { {
    { EditTool::Select, "Select", '1' },
    { EditTool::Cut, "Cut", '2' },
    { EditTool::Pencil, "Pencil", '3' },
    { EditTool::Eraser, "Eraser", '4' },
    { EditTool::Mute, "Mute", '5' },
    { EditTool::Glue, "Glue", '6' },
    { EditTool::Range, "Range", '7' },
} };

// The three objects are held by reference, so they must outlive the strip.
ToolStripComponent::ToolStripComponent (EditContext& editContext, WindowRequests& windowRequests, const ArrangementComponent& arrangement)
    : context (editContext), windows (windowRequests), lanes (arrangement)
{
}

juce::Rectangle<int> ToolStripComponent::getToolButtonBounds (int index) const
{
    return { kFirstButtonX + kButtonPitch * index, 2, kButtonWidth, getHeight() - 4 };
}

juce::Rectangle<int> ToolStripComponent::getQuantizeButtonBounds() const
{
    // paint repeats this rectangle as literals inset by one pixel (269 and 94), so the numbers
    // must change together.
    return { 268, 2, 96, getHeight() - 4 };
}

int ToolStripComponent::getToolAtPosition (juce::Point<int> position) const
{
    for (int i = 0; i < (int) tools.size(); ++i)
        if (getToolButtonBounds (i).contains (position))
            return i;
    return -1;
}

bool ToolStripComponent::hasQuantizableSelection() const
{
    return lanes.hasChosenClipWithNotes();
}

//==============================================================================
void ToolStripComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto quantize = getQuantizeButtonBounds();
    // Worked out before pointer is overwritten: the old position is the only record of whether
    // Quantize was hovered, as it has no index in hoveredTool.
    const bool crossedQuantize = quantize.contains (pointer) != quantize.contains (e.getPosition());
    pointer = e.getPosition();
    const auto tool = getToolAtPosition (pointer);
    // Moves within one button change no highlight, so they cause no repaint.
    if (tool != hoveredTool || crossedQuantize)
    {
        hoveredTool = tool;
        repaint();
    }
}

void ToolStripComponent::mouseExit (const juce::MouseEvent&)
{
    const bool wasOverQuantize = getQuantizeButtonBounds().contains (pointer);
    // This point lies outside the buttons, which start at x 8 or further right, so paint and
    // getTooltip then find nothing under the pointer.
    pointer = { -1, -1 };
    if (hoveredTool != -1 || wasOverQuantize)
    {
        hoveredTool = -1;
        repaint();
    }
}

void ToolStripComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    if (getQuantizeButtonBounds().contains (position))
    {
        // Without a chosen clip that holds notes the press sends no request, though it still
        // counts as handled and repaints.
        if (hasQuantizableSelection())
            windows.quantizeSelectedClipNotes();
    }
    else if (const auto tool = getToolAtPosition (position); tool >= 0)
    {
        context.setEditTool (tools[(size_t) tool].tool);
    }
    else
    {
        // A press in a gap or beside the buttons changes nothing, so the repaint is skipped.
        return;
    }
    repaint();
}

juce::String ToolStripComponent::getTooltip()
{
    if (getQuantizeButtonBounds().contains (pointer))
        return hasQuantizableSelection()
                   ? L10n::text ("Quantize the selected clip's notes to the grid", "選択クリップのノートをグリッドに揃える（クオンタイズ）")
                   : L10n::text ("Quantize: select a clip with notes first", "クオンタイズ: ノート入りのクリップを選択すると使えます");

    const auto tool = getToolAtPosition (pointer);
    // JUCE shows no tooltip for an empty text.
    if (tool < 0)
        return {};
    const auto& description = kToolDescriptions[tool];
    return L10n::text (description.english, description.japanese) + " (" + juce::String::charToString (tools[(size_t) tool].key) + ")";
}

//==============================================================================
void ToolStripComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    g.fillAll (Theme::bgToolbar.darker (0.15f));
    g.setColour (Theme::textFaint.withAlpha (0.3f));
    g.drawHorizontalLine (height - 1, 0.0f, (float) width);

    const auto current = context.getEditTool();
    for (int i = 0; i < (int) tools.size(); ++i)
    {
        // One pixel inside the button on the left and right: button 0 spans 8 to 41, its highlight
        // 9 to 40. The jmax keeps the height from going negative in a strip lower than 6 pixels.
        const auto highlight = juce::Rectangle<float> ((float) (9 + kButtonPitch * i), 3.0f, 32.0f, (float) juce::jmax (height - 6, 0));
        const bool active = tools[(size_t) i].tool == current;
        if (active)
        {
            g.setColour (Theme::accent.withAlpha (0.25f));
            g.fillRoundedRectangle (highlight, 4.0f);
            g.setColour (Theme::accent.withAlpha (0.7f));
            g.drawRoundedRectangle (highlight, 4.0f, 1.5f);
        }
        else
        {
            const bool hovered = i == hoveredTool;
            g.setColour (Theme::textFaint.withAlpha (hovered ? 0.15f : 0.08f));
            g.fillRoundedRectangle (highlight, 4.0f);
            g.setColour (Theme::textFaint.withAlpha (hovered ? 0.35f : 0.2f));
            g.drawRoundedRectangle (highlight, 4.0f, 1.0f);
        }
        drawToolIcon (g, tools[(size_t) i].tool, getToolButtonBounds (i), active);
    }

    const bool enabled = hasQuantizableSelection();
    // Hover counts only while the button is enabled, so the colour choices below can test hovered
    // first and then enabled.
    const bool hovered = enabled && getQuantizeButtonBounds().contains (pointer);
    const auto body = juce::Rectangle<float> (269.0f, 3.0f, 94.0f, (float) juce::jmax (height - 6, 0));
    g.setColour (Theme::textFaint.withAlpha (hovered ? 0.18f : enabled ? 0.08f : 0.045f));
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (Theme::textFaint.withAlpha (hovered ? 0.42f : enabled ? 0.24f : 0.12f));
    g.drawRoundedRectangle (body, 4.0f, 1.0f);
    g.setColour (enabled ? Theme::textBright.withAlpha (0.9f) : Theme::textDim.withAlpha (0.62f));
    g.setFont (Theme::fontOptions (11.8f, 1));
    // A minimum scale of 1.0 keeps the letters at full width: a text that does not fit is
    // shortened, not squeezed.
    g.drawFittedText (L10n::text ("Quantize", "クオンタイズ"), { 272, 2, 88, juce::jmax (height - 4, 0) },
                      juce::Justification::centred, 1, 1.0f);
}

void ToolStripComponent::drawToolIcon (juce::Graphics& g, EditTool tool, juce::Rectangle<int> button, bool active)
{
    // The icon keeps 2 pixels clear on each side, and its scale follows the smaller side. A button
    // of 34 by 24 at (8, 2) gives w = 30 and h = 20, so the centre is (25, 14) and one unit is 10
    // pixels.
    const auto w = (float) juce::jmax (button.getWidth() - 4, 0), h = (float) juce::jmax (button.getHeight() - 4, 0);
    const IconFrame icon { (float) button.getX() + 2.0f + w / 2.0f, (float) button.getY() + 2.0f + h / 2.0f, juce::jmin (w, h) / 2.0f };
    g.setColour (active ? Theme::accent : Theme::textSecondary);

    switch (tool)
    {
        case EditTool::Select:
            icon.polygon (g, { { -0.35f, -0.7f }, { -0.35f, 0.7f }, { -0.05f, 0.35f }, { 0.45f, 0.55f } });
            break;
        case EditTool::Cut:
            // Two rings centred at -0.35 and 0.35 form the handles; box wants a left edge, hence
            // the 0.25 taken off. The two lines cross above them as blades.
            for (const auto cx : { -0.35f, 0.35f })
                g.drawEllipse (icon.box (cx - 0.25f, 0.0f, 0.5f, 0.5f), 1.5f);
            icon.line (g, -0.2f, 0.1f, 0.2f, -0.6f);
            icon.line (g, 0.2f, 0.1f, -0.2f, -0.6f);
            break;
        case EditTool::Pencil:
            icon.polygon (g, { { -0.5f, 0.5f }, { 0.3f, -0.3f }, { 0.55f, -0.55f }, { 0.7f, -0.4f }, { 0.45f, -0.15f }, { -0.35f, 0.65f } });
            break;
        case EditTool::Eraser:
            g.fillRoundedRectangle (icon.box (-0.5f, -0.3f, 1.0f, 0.6f), 2.0f);
            // The second colour covers the right end of the body, from 0.15 to its edge at 0.5,
            // and must be set after the body is filled.
            g.setColour (active ? Theme::accentDark : Theme::textDim);
            g.fillRect (icon.box (0.15f, -0.3f, 0.35f, 0.6f));
            break;
        case EditTool::Mute:
            icon.polygon (g, { { -0.4f, -0.2f }, { -0.1f, -0.2f }, { 0.2f, -0.5f }, { 0.2f, 0.5f }, { -0.1f, 0.2f }, { -0.4f, 0.2f } });
            icon.line (g, 0.35f, -0.25f, 0.65f, 0.25f);
            icon.line (g, 0.65f, -0.25f, 0.35f, 0.25f);
            break;
        case EditTool::Glue:
            g.fillRoundedRectangle (icon.box (-0.2f, -0.15f, 0.4f, 0.65f), 2.0f);
            g.fillRect (icon.box (-0.1f, -0.55f, 0.2f, 0.45f));
            g.fillEllipse (icon.box (-0.08f, 0.55f, 0.16f, 0.16f));
            break;
        case EditTool::Range:
            icon.polyline (g, { { -0.35f, -0.5f }, { -0.5f, -0.5f }, { -0.5f, 0.5f }, { -0.35f, 0.5f } });
            icon.polyline (g, { { 0.35f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { 0.35f, 0.5f } });
            icon.line (g, -0.3f, 0.0f, 0.3f, 0.0f, 1.0f);
            break;
    }
}
