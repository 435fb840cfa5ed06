/*
 * Draws the tool buttons and turns a click into a tool choice. A mouse position becomes an index
 * into tools through getToolAtPosition, and setActiveTool stores that entry's tool, repaints and
 * reports it. Hovering takes a separate path that changes the look but not the tool. Hit test,
 * button bounds and painting each work out the same 36 pixel spacing, so they have to be changed
 * together.
 */
#include "editors/NoteToolStripComponent.h"

#include "app/foundation/Theme.h"

NoteToolStripComponent::NoteToolStripComponent (MainComponent&) : NoteToolStripComponent() {}

// The tool is stored before the callback runs, so a listener that asks for the active tool gets
// the new one. Equal tools are not filtered out, so a listener that always called back here would
// recurse without end.
void NoteToolStripComponent::setActiveTool (NoteEditTool tool)
{
    activeTool = tool;
    repaint();
    if (onToolChanged != nullptr)
        onToolChanged (tool);
}

// Button 0 covers x 8 to 41 and button 1 covers 44 to 77, with a gap of 2 pixels between them. The
// index is not checked.
juce::Rectangle<int> NoteToolStripComponent::getToolButtonBounds (int index) const
{
    return { 8 + 36 * index, 2, 34, getHeight() - 4 };
}

int NoteToolStripComponent::getToolAtPosition (juce::Point<int> position) const
{
    if (position.y < 2 || position.y >= getHeight() - 2)
        return -1;
    for (int i = 0; i < (int) std::size (tools); ++i)
        if (position.x >= 8 + 36 * i && position.x < 8 + 36 * i + 34)
            return i;
    return -1;
}

void NoteToolStripComponent::mouseDown (const juce::MouseEvent& event)
{
    // A click in a gap or on the border gives -1 and leaves the tool as it is.
    if (const auto index = getToolAtPosition (event.getPosition()); index >= 0)
        setActiveTool (tools[index].tool);
}

void NoteToolStripComponent::mouseMove (const juce::MouseEvent& event)
{
    setHovered (getToolAtPosition (event.getPosition()));
}

void NoteToolStripComponent::mouseExit (const juce::MouseEvent&)
{
    // Without this the last button would stay lit after the pointer has left the strip.
    setHovered (-1);
}

// Mouse moves arrive many times over one button, so a repaint is asked for just when the index
// changes.
void NoteToolStripComponent::setHovered (int index)
{
    if (index == hoveredIndex)
        return;
    hoveredIndex = index;
    repaint();
}

void NoteToolStripComponent::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    g.fillAll (Theme::bgToolbar.darker (0.15f));
    g.setColour (Theme::textFaint.withAlpha (0.3f));
    g.fillRect (0, height - 1, width, 1);

    for (int i = 0; i < (int) std::size (tools); ++i)
    {
        // The drawn shape is one pixel smaller on each side than the clickable bounds, which
        // leaves room for the outline, since its stroke is centred on the edge.
        const juce::Rectangle<float> button ((float) (9 + 36 * i), 3.0f, 32.0f, (float) juce::jmax (0, height - 6));
        const auto active = tools[i].tool == activeTool;
        const auto hovered = ! active && i == hoveredIndex;
        if (active)
        {
            g.setColour (Theme::accent.withAlpha (0.25f));
            g.fillRoundedRectangle (button, 4.0f);
            g.setColour (Theme::accent.withAlpha (0.7f));
            g.drawRoundedRectangle (button, 4.0f, 1.5f);
        }
        else
        {
            g.setColour (Theme::textFaint.withAlpha (hovered ? 0.15f : 0.08f));
            g.fillRoundedRectangle (button, 4.0f);
            g.setColour (Theme::textFaint.withAlpha (hovered ? 0.35f : 0.2f));
            g.drawRoundedRectangle (button, 4.0f, 1.0f);
        }
        drawToolIcon (g, tools[i].tool, getToolButtonBounds (i), active);
    }
}

void NoteToolStripComponent::drawToolIcon (juce::Graphics& g, NoteEditTool tool, juce::Rectangle<int> bounds, bool active) const
{
    const auto area = bounds.reduced (2).toFloat();
    const auto cx = area.getCentreX(), cy = area.getCentreY();
    // Icons are described around the centre in units of half the shorter side. A button of 34 by
    // 24 shrinks to 30 by 20, so s is 10 and the point (-0.5, 0.5) lies 5 pixels left of the
    // centre and 5 below it.
    const auto s = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
    const auto colour = active ? Theme::accent : Theme::textSecondary;

    auto polygon = [&] (std::initializer_list<juce::Point<float>> points)
    {
        juce::Path path;
        auto first = true;
        for (const auto& p : points)
        {
            if (first)
                path.startNewSubPath (cx + p.x * s, cy + p.y * s);
            else
                path.lineTo (cx + p.x * s, cy + p.y * s);
            first = false;
        }
        path.closeSubPath();
        g.setColour (colour);
        g.fillPath (path);
    };

    switch (tool)
    {
        case NoteEditTool::Select:
            polygon ({ { -0.35f, -0.7f }, { -0.35f, 0.7f }, { -0.05f, 0.35f }, { 0.45f, 0.55f } });
            break;
        case NoteEditTool::Pencil:
            polygon ({ { -0.5f, 0.5f }, { 0.3f, -0.3f }, { 0.55f, -0.55f }, { 0.7f, -0.4f }, { 0.45f, -0.15f }, { -0.35f, 0.65f } });
            break;
        case NoteEditTool::Eraser:
        {
            const juce::Rectangle<float> body (cx - 0.5f * s, cy - 0.3f * s, s, 0.6f * s);
            g.setColour (colour);
            g.fillRoundedRectangle (body, 2.0f);
            g.setColour (active ? Theme::accentDark : Theme::textDim);
            // Moving the left edge keeps the right one in place, so the second colour covers the
            // right 35 percent of the body.
            g.fillRect (body.withLeft (cx + 0.5f * s - 0.35f * s));
            break;
        }
    }
}
