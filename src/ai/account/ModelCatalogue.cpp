/*
 * Builds the list of models on offer from a built-in table, a "models.json" file and the service's
 * reply. The first file with a usable entry replaces the table as a whole, and mergeWithServer
 * then lays the service's entries over that list. File and service entries are both read by
 * ModelInfo::fromVar, but their ids and tiers are treated differently afterwards. No list is
 * cached: each call builds a new one, so callers own what they get.
 */
#include "ai/account/ModelCatalogue.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/SafeJson.h"
#include "model/VarHelper.h"

namespace
{
    // 16 << 20 is 16,777,216 bytes (16 MiB), the size limit handed to the file reader.
    constexpr juce::int64 kMaxCatalogueFileBytes = 16 << 20;

    // Holds plain character pointers so that the table can be constexpr; defaultModelList turns
    // them into strings. Rows are filled by position, so a change in field order must be made in
    // every row too.
    struct BuiltInModel
    {
        const char* id;
        const char* displayName;
        const char* tier;
        double input, output;
        bool reasoning;
        int contextWindow;
        const char* defaultEffort;
    };

    // The row order is the order of the resulting list, and mergeWithServer keeps it. Ids have to
    // be unique, as they are the key by which service entries are matched.
    constexpr BuiltInModel kBuiltInModels[] = {
        { "local/codex-app-server",                "Codex App Agent (ChatGPT)",      "local", 0,    0,   false, 400000,  "" },
        { "local/codex-app-server/gpt-5.5",        "Codex App Agent (GPT-5.5)",      "local", 0,    0,   true,  400000,  "medium" },
        { "local/codex-app-server/gpt-5.4",        "Codex App Agent (GPT-5.4)",      "local", 0,    0,   true,  400000,  "medium" },
        { "local/codex-app-server/gpt-5.6-sol",    "Codex App Agent (GPT-5.6 Sol)",  "local", 0,    0,   true,  400000,  "medium" },
        { "local/codex-app-server/gpt-5.6-terra",  "Codex App Agent (GPT-5.6 Terra)", "local", 0,   0,   true,  400000,  "medium" },
        { "local/claude-cli",                      "Claude Code (CLI)",              "local", 0,    0,   true,  200000,  "" },
        { "local/claude-cli/claude-opus-5",        "Claude Code (claude-opus-5)",    "local", 0,    0,   true,  200000,  "" },
        { "local/claude-cli/claude-sonnet-5",      "Claude Code (claude-sonnet-5)",  "local", 0,    0,   true,  200000,  "" },
        { "local/cursor-cli",                      "Cursor Agent (CLI)",             "local", 0,    0,   false, 200000,  "" },
        { "local/cursor-cli/cursor-grok-4.5-high", "Cursor Agent (Grok 4.5 High)",   "local", 0,    0,   false, 200000,  "" },
        { "google/gemini-3-flash-preview",         "Gemini 3 Flash",                 "free",  0.5,  3,   true,  1048576, "" },
        { "anthropic/claude-haiku-4.5",            "Claude Haiku 4.5",               "free",  1,    5,   true,  200000,  "" },
        { "x-ai/grok-4.3",                         "Grok 4.3",                       "free",  1.25, 2.5, true,  1000000, "" },
        { "openai/gpt-5.6-luna",                   "GPT-5.6 Luna",                   "light", 1,    6,   true,  1050000, "" },
        { "google/gemini-3.5-flash",               "Gemini 3.5 Flash",               "light", 1.5,  9,   true,  1048576, "" },
        { "x-ai/grok-4.5",                         "Grok 4.5",                       "light", 2,    6,   true,  500000,  "" },
        { "anthropic/claude-sonnet-5",             "Claude Sonnet 5",                "light", 2,    10,  true,  1000000, "" },
        { "google/gemini-3.1-pro-preview",         "Gemini 3.1 Pro",                 "light", 2,    12,  true,  1048576, "" },
        { "openai/gpt-5.6-terra",                  "GPT-5.6 Terra",                  "pro",   2.5,  15,  true,  1050000, "" },
        { "anthropic/claude-opus-4.8",             "Claude Opus 4.8",                "pro",   5,    25,  true,  1000000, "" },
        { "anthropic/claude-fable-5",              "Claude Fable 5",                 "pro",   10,   50,  true,  1000000, "" },
        { "openai/gpt-5.6-sol",                    "GPT-5.6 Sol",                    "pro",   5,    30,  true,  1050000, "" },
    };

    // The entries of a "models.json" file, or nothing when it is missing, not an array or has no
    // entry with an id.
    std::vector<ModelInfo> readCatalogueFile (const juce::File& file)
    {
        std::vector<ModelInfo> models;
        if (! file.existsAsFile())
            return models;

        const auto parsed = SafeJson::parse (RegularFile::readText (file, kMaxCatalogueFileBytes));
        // The file must hold the bare array; an object with a "models" key, the form the service
        // replies in, is turned down here.
        if (! parsed.isArray())
        {
            juce::Logger::writeToLog ("models.json found but not a JSON array, ignoring: " + file.getFullPathName());
            return models;
        }

        for (const auto& element : *parsed.getArray())
        {
            if (element.getDynamicObject() == nullptr)
                continue;
            auto model = ModelInfo::fromVar (element);
            // Ids are compared exactly later on, so a stray blank would keep this entry from
            // matching the service's and list the model twice.
            model.id = model.id.trim();
            if (model.id.isEmpty())
                continue;
            // Only an absent key makes the model "free"; a tier that is present but empty stays
            // empty.
            if (! element.hasProperty ("tier"))
                model.tier = "free";
            models.push_back (std::move (model));
        }

        if (! models.empty())
            juce::Logger::writeToLog ("Model list loaded from " + file.getFullPathName() + " ("
                                      + juce::String ((int) models.size()) + " models)");
        return models;
    }

    void appendWithDisplayName (std::vector<ModelInfo>& list, ModelInfo model)
    {
        // Only the part up to the first "/" goes: "anthropic/claude-haiku-4.5" becomes
        // "claude-haiku-4.5", while "local/claude-cli/claude-opus-5" becomes
        // "claude-cli/claude-opus-5".
        if (model.displayName.isEmpty())
            model.displayName = model.id.contains ("/") ? model.id.fromFirstOccurrenceOf ("/", false, false)
                                                        : model.id;
        list.push_back (std::move (model));
    }

    // The pointer leads into the given list and holds only until that list changes. Of entries
    // with the same id the first is found.
    const ModelInfo* findById (const std::vector<ModelInfo>& list, const juce::String& id)
    {
        for (const auto& model : list)
            if (model.id == id)
                return &model;
        return nullptr;
    }
}

ModelInfo ModelInfo::fromVar (const juce::var& entry)
{
    // This is null when the entry is not an object; the callers in this file skip such entries
    // beforehand.
    auto* object = entry.getDynamicObject();
    ModelInfo model;
    model.id = VarHelper::getString (object, "id", {});
    model.displayName = VarHelper::getString (object, "displayName", {});
    model.tier = VarHelper::getString (object, "tier", {});
    model.inputCostPerMillion = VarHelper::getDouble (object, "inputCostPerMillion", 0.0);
    model.outputCostPerMillion = VarHelper::getDouble (object, "outputCostPerMillion", 0.0);
    model.supportsReasoning = VarHelper::getBool (object, "supportsReasoning", false);
    model.reasoningMode = VarHelper::getString (object, "reasoningMode", {});
    model.contextWindow = VarHelper::getInt (object, "contextWindow", 0);
    model.apiModelId = VarHelper::getString (object, "apiModelId", {});
    model.defaultReasoningEffort = VarHelper::getString (object, "defaultReasoningEffort", {});
    model.reasoningEffortLocked = VarHelper::getBool (object, "reasoningEffortLocked", false);
    return model;
}

namespace ModelCatalogue
{
    std::vector<ModelInfo> defaultModelList()
    {
        std::vector<ModelInfo> models;
        models.reserve (std::size (kBuiltInModels));
        for (const auto& entry : kBuiltInModels)
        {
            ModelInfo model;
            model.id = entry.id;
            model.displayName = entry.displayName;
            model.tier = entry.tier;
            model.inputCostPerMillion = entry.input;
            model.outputCostPerMillion = entry.output;
            model.supportsReasoning = entry.reasoning;
            // The table has no mode of its own: a reasoning model gets "optional", any other an
            // empty text.
            model.reasoningMode = entry.reasoning ? "optional" : "";
            model.contextWindow = entry.contextWindow;
            model.defaultReasoningEffort = entry.defaultEffort;
            models.push_back (std::move (model));
        }
        return models;
    }

    juce::File applicationFolder()
    {
        auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
        // Only the folder directly around the executable is tested: a program in Tools/Name.app
        // gives Tools, one in Tools/bin gives Tools/bin.
        return folder.getFileName().endsWithIgnoreCase (".app") ? folder.getParentDirectory() : folder;
    }

    std::vector<ModelInfo> canonicalModelList()
    {
        // The data folder comes first, so a file there takes precedence over one beside the
        // application.
        return canonicalModelList ({ AppBrand::appDataRoot().getChildFile ("models.json"),
                                     applicationFolder().getChildFile ("models.json") });
    }

    std::vector<ModelInfo> canonicalModelList (const std::vector<juce::File>& candidates)
    {
        for (const auto& file : candidates)
        {
            auto models = readCatalogueFile (file);
            // Files are not combined. A single usable entry is enough to end the search, and the
            // list then has just that file's models; a file without one passes the turn to the
            // next candidate.
            if (! models.empty())
                return models;
        }
        return defaultModelList();
    }

    std::vector<ModelInfo> parseServerReply (const juce::var& reply)
    {
        std::vector<ModelInfo> models;
        // A reply that is no object or lacks the array gives an empty list, the same as a service
        // that offers no models.
        const auto list = reply.getDynamicObject() != nullptr ? reply.getProperty ("models", {}) : juce::var();
        if (! list.isArray())
            return models;

        for (const auto& element : *list.getArray())
        {
            if (element.getDynamicObject() == nullptr)
                continue;
            // Unlike entries from a file, these keep their id untrimmed, and a missing tier stays
            // empty.
            auto model = ModelInfo::fromVar (element);
            if (model.id.isNotEmpty())
                models.push_back (std::move (model));
        }
        return models;
    }

    std::vector<ModelInfo> mergeWithServer (const std::vector<ModelInfo>& canonical,
                                            const std::vector<ModelInfo>& server)
    {
        std::vector<ModelInfo> merged;
        // The first pass fixes the order: canonical models keep their places whether the service
        // lists them or not.
        for (const auto& known : canonical)
        {
            if (const auto* offered = findById (server, known.id))
            {
                // The provider id and the effort settings are ours to decide, not the service's.
                auto entry = *offered;
                entry.apiModelId = known.apiModelId;
                entry.defaultReasoningEffort = known.defaultReasoningEffort;
                entry.reasoningEffortLocked = known.reasoningEffortLocked;
                appendWithDisplayName (merged, std::move (entry));
            }
            else
            {
                // Models the service does not know, such as local ones, stay as they are; with an
                // empty service list the result is the canonical list, with missing display names
                // filled in.
                appendWithDisplayName (merged, known);
            }
        }

        for (const auto& offered : server)
            if (findById (merged, offered.id) == nullptr)
                appendWithDisplayName (merged, offered);

        return merged;
    }
}
