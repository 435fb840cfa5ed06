#pragma once

#include "editors/EditContext.h"
#include "editors/WindowRequests.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class ArrangementComponent;

/** The strip of the arrangement's edit tools under the tab bar, with a "Quantize" button for the
    clips drawn selected in the lanes. The current tool belongs to the seam; the strip reads it when painting. */
class ToolStripComponent : public juce::Component,
                           public juce::TooltipClient
{
public:
    struct ToolInfo
    {
        EditTool tool;
        const char* name;
        char key;   // the digit key that selects it
    };

    /** The buttons, left to right. */
    static const std::array<ToolInfo, 7> tools;

    /** `lanes` may be built after the strip: the strip reads its chosen clips only once shown. */
    ToolStripComponent (EditContext& context, WindowRequests& windows, const ArrangementComponent& lanes);

    juce::Rectangle<int> getToolButtonBounds (int index) const;
    juce::Rectangle<int> getQuantizeButtonBounds() const;
    /** The tool button under the point, or -1 (the 2-pixel gaps between buttons hit none). */
    int getToolAtPosition (juce::Point<int> position) const;
    /** A clip drawn selected in the lanes holds a note. */
    bool hasQuantizableSelection() const;
    int getHoveredTool() const noexcept { return hoveredTool; }

    /** One tool's icon, drawn as a vector shape inside a button's rectangle. */
    static void drawToolIcon (juce::Graphics& g, EditTool tool, juce::Rectangle<int> button, bool active);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

private:
    EditContext& context;
    WindowRequests& windows;
    const ArrangementComponent& lanes;
    int hoveredTool = -1;
    /** Where the pointer last moved over the strip; outside it after it left. */
    juce::Point<int> pointer { -1, -1 };

    JUCE_DECLARE_NON_COPYABLE (ToolStripComponent)
};
