#pragma once

#include "ai/account/ModelCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The assistant's model menu: the catalogue's models in the main list and the two local agents'
// models (Claude Code, Cursor Agent) in submenus, rebuilt each time the menu opens.
namespace AssistantModelMenu
{
    inline constexpr const char* kClaudePrefix = "local/claude-cli";
    inline constexpr const char* kCursorPrefix = "local/cursor-cli";
    inline constexpr const char* kClaudeCustomId = "local/claude-cli/__custom__";
    inline constexpr const char* kCursorCustomId = "local/cursor-cli/__custom__";

    /** One offered model. */
    struct ModelRow
    {
        juce::String id, label;
        bool isLocal = false;     // belongs in an agent submenu
        bool enabled = true;
        bool isCurrent = false;   // the selected model
    };

    /** The rows, unique by id (the first row for an id wins): the Claude Code rows (a selected
        custom name first, the fixed models, "Custom model ID…"), the Cursor Agent rows built the
        same way, then the catalogue in its order. */
    std::vector<ModelRow> buildRows (const std::vector<ModelInfo>& catalogue, const juce::String& selectedModelId,
                                     bool claudeAvailable, bool cursorAvailable);

    /** The menu of the rows and the model id of each item id (item id n is ids[n - 1]). */
    struct Menu
    {
        juce::PopupMenu menu;
        juce::StringArray ids;
    };

    /** Main rows, a separator, then the submenus "Claude Code" and "Cursor CLI", each enabled
        only when its agent is installed. */
    Menu buildMenu (const std::vector<ModelRow>& rows, bool claudeAvailable, bool cursorAvailable);

    /** The model button's text for an id outside the agents: the catalogue's display name when
        the fetched catalogue holds it, else the id's last path part, shortened past 18 characters. */
    juce::String fallbackButtonText (const juce::String& modelId, const std::vector<ModelInfo>& catalogue, bool catalogueFetched);
}
