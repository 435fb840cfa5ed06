/*
 * Turns the model catalogue and two fixed lists of local agent models into a popup menu. buildRows
 * first makes one flat list that also marks the selected model; buildMenu then splits it by
 * isLocal and id prefix into the main menu and the submenus. All entries draw their item ids from
 * one shared list, so a chosen item leads back to its model id wherever it sits.
 * fallbackButtonText works apart from the rows and needs only a model id and the catalogue.
 */
#include "assistant/AssistantModelMenu.h"

#include "ai/AISuggestionEngine.h"
#include "app/foundation/L10n.h"

namespace AssistantModelMenu
{
    namespace
    {
        struct FixedModel
        {
            const char* id;
            const char* label;
        };

        // Each id starts with the agent's prefix, which buildMenu relies on to put the row in the
        // right submenu.
        const FixedModel kClaudeModels[] = {
            { "local/claude-cli", "Default" },
            { "local/claude-cli/claude-opus-5", "claude-opus-5" },
            { "local/claude-cli/claude-sonnet-5", "claude-sonnet-5" },
            { "local/claude-cli/claude-fable-5", "claude-fable-5" },
            { "local/claude-cli/claude-haiku-4-5-20251001", "claude-haiku-4-5" },
        };

        // The escaped bytes are an em dash in UTF-8. The space after them also ends the hex
        // escape, which would otherwise take in a following hex digit.
        const FixedModel kCursorModels[] = {
            { "local/cursor-cli", "Default" },
            { "local/cursor-cli/cursor-grok-4.5-low", "Grok 4.5 \xe2\x80\x94 Low" },
            { "local/cursor-cli/cursor-grok-4.5-medium", "Grok 4.5 \xe2\x80\x94 Medium" },
            { "local/cursor-cli/cursor-grok-4.5-high", "Grok 4.5 \xe2\x80\x94 High" },
            { "local/cursor-cli/claude-opus-5-high", "Opus 5 \xe2\x80\x94 High" },
            { "local/cursor-cli/gpt-5.3-codex-high", "Codex 5.3 \xe2\x80\x94 High" },
        };

        juce::String customLabel()
        {
            return L10n::text ("Custom model ID\xe2\x80\xa6", "モデルIDを直接指定…");
        }

        class RowList
        {
        public:
            explicit RowList (const juce::String& selected) : selectedId (selected) {}

            void add (const juce::String& id, const juce::String& label, bool isLocal, bool enabled)
            {
                for (const auto& row : rows)
                    if (row.id == id)
                        return;
                rows.push_back ({ id, label, isLocal, enabled, id == selectedId });
            }

            // The selected name goes in first, so a fixed model with the same id is then dropped
            // by add and the row keeps selectedName as its label. An empty name adds no such row.
            void addAgent (const juce::String& selectedName, const FixedModel* fixed, size_t count, const char* customId, bool available)
            {
                if (selectedName.isNotEmpty())
                    add (selectedId, selectedName, true, available);
                for (size_t i = 0; i < count; ++i)
                    add (fixed[i].id, juce::String::fromUTF8 (fixed[i].label), true, available);
                add (customId, customLabel(), true, available);
            }

            std::vector<ModelRow> rows;

        private:
            juce::String selectedId;
        };

        void addItem (juce::PopupMenu& menu, juce::StringArray& ids, const ModelRow& row)
        {
            // Adding the id first makes ids.size() the item id: the first row gets 1, and none
            // gets 0, which PopupMenu returns when nothing is chosen.
            ids.add (row.id);
            menu.addItem (ids.size(), row.label, row.enabled, row.isCurrent);
        }
    }

    std::vector<ModelRow> buildRows (const std::vector<ModelInfo>& catalogue, const juce::String& selectedModelId,
                                     bool claudeAvailable, bool cursorAvailable)
    {
        RowList list (selectedModelId);
        list.addAgent (AISuggestionEngine::getLocalClaudeCliModelOverride (selectedModelId),
                       kClaudeModels, std::size (kClaudeModels), kClaudeCustomId, claudeAvailable);
        list.addAgent (AISuggestionEngine::getLocalCursorCliModelOverride (selectedModelId),
                       kCursorModels, std::size (kCursorModels), kCursorCustomId, cursorAvailable);

        // Comes after the agents' rows, so a catalogue entry for a model already offered there
        // can't change its label or place.
        for (const auto& model : catalogue)
        {
            if (AISuggestionEngine::isLocalClaudeCliModel (model.id) || AISuggestionEngine::isLocalCursorCliModel (model.id))
            {
                const bool claude = AISuggestionEngine::isLocalClaudeCliModel (model.id);
                auto name = claude ? AISuggestionEngine::getLocalClaudeCliModelOverride (model.id)
                                   : AISuggestionEngine::getLocalCursorCliModelOverride (model.id);
                list.add (model.id, name.isNotEmpty() ? name : juce::String ("Default"), true,
                          claude ? claudeAvailable : cursorAvailable);
            }
            else
            {
                list.add (model.id, model.displayName, false, true);
            }
        }
        // rows is a member of a local object, so without std::move it would be copied.
        return std::move (list.rows);
    }

    Menu buildMenu (const std::vector<ModelRow>& rows, bool claudeAvailable, bool cursorAvailable)
    {
        Menu result;
        for (const auto& row : rows)
            if (! row.isLocal)
                addItem (result.menu, result.ids, row);
        result.menu.addSeparator();

        const struct { const char* prefix; const char* title; bool available; } agents[] = {
            { kClaudePrefix, "Claude Code", claudeAvailable },
            { kCursorPrefix, "Cursor CLI", cursorAvailable },
        };
        for (const auto& agent : agents)
        {
            // Filled before addSubMenu, which takes the menu by value.
            juce::PopupMenu submenu;
            for (const auto& row : rows)
                if (row.isLocal && row.id.startsWith (agent.prefix))
                    addItem (submenu, result.ids, row);
            result.menu.addSubMenu (agent.title, submenu, agent.available);
        }
        return result;
    }

    juce::String fallbackButtonText (const juce::String& modelId, const std::vector<ModelInfo>& catalogue, bool catalogueFetched)
    {
        if (catalogueFetched)
            for (const auto& model : catalogue)
                if (model.id == modelId)
                    return model.displayName;

        auto text = modelId.trim();
        if (text.containsChar ('/'))
            text = text.fromLastOccurrenceOf ("/", false, false);
        // Up to 18 characters are shown whole; a name of 25 becomes its first 17 and three dots.
        if (text.length() >= 19)
            text = text.substring (0, 17) + "...";
        return text;
    }
}
