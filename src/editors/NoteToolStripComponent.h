#pragma once

#include "editors/NoteGridComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MainComponent;

/** The row of the piano roll's tool buttons (Select, Pencil, Eraser), drawn as icons. It only
    reports the chosen tool; the keys 1, 3 and 4 are the grid's (2 is the arrangement's Cut). */
class NoteToolStripComponent : public juce::Component
{
public:
    struct ToolEntry
    {
        NoteEditTool tool;
        const char* name;
        const char* key;
    };
    static constexpr ToolEntry tools[] = { { NoteEditTool::Select, "Select", "1" },
                                           { NoteEditTool::Pencil, "Pencil", "3" },
                                           { NoteEditTool::Eraser, "Eraser", "4" } };

    NoteToolStripComponent() = default;
    /** The strip needs nothing of the main component. */
    explicit NoteToolStripComponent (MainComponent& owner);

    /** Called with the tool whenever one is made active, also when it already was. */
    std::function<void (NoteEditTool)> onToolChanged;

    NoteEditTool getActiveTool() const noexcept { return activeTool; }
    /** Makes the tool active, repaints and calls onToolChanged. */
    void setActiveTool (NoteEditTool tool);

    juce::Rectangle<int> getToolButtonBounds (int index) const;
    /** The button index under the point, or -1 (the gaps between buttons included). */
    int getToolAtPosition (juce::Point<int> position) const;
    void drawToolIcon (juce::Graphics& g, NoteEditTool tool, juce::Rectangle<int> bounds, bool active) const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    NoteEditTool activeTool = NoteEditTool::Select;
    int hoveredIndex = -1;

    void setHovered (int index);

    JUCE_DECLARE_NON_COPYABLE (NoteToolStripComponent)
};
