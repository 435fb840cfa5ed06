/*
 * Prepares the suggestion engine's settings: it trims the server address and, if the caller
 * supplied no presets, fills the preset map from a JSON file in the app data folder.
 */
#include "ai/AISuggestionEngine.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/SafeJson.h"

AISuggestionEngine::AISuggestionEngine (Settings initialSettings)
    : settings (std::move (initialSettings))
{
    // Loops because there may be several slashes: "host//" becomes "host".
    while (settings.serverBaseUrl.endsWithChar ('/'))
        settings.serverBaseUrl = settings.serverBaseUrl.dropLastCharacters (1);
    if (settings.rolePresetMap.size() == 0)
        loadInstrumentTemplatesFromAppData();
}

AISuggestionEngine::AISuggestionEngine()
    : AISuggestionEngine (Settings {})
{
}

bool AISuggestionEngine::loadInstrumentTemplatesFromAppData()
{
    return loadInstrumentTemplates (AppBrand::appDataRoot().getChildFile ("instrument-templates.json"));
}

bool AISuggestionEngine::loadInstrumentTemplates (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    constexpr juce::int64 kMaxTemplateFileBytes = 64 << 20;
    const auto root = SafeJson::parse (RegularFile::readText (file, kMaxTemplateFileBytes));
    auto* object = root.getDynamicObject();
    // Text that did not parse and a top-level array both end here, before the clear below, so the
    // presets already held survive.
    if (object == nullptr)
        return false;

    // Only text values are presets. The template library's own file shares this name, and its
    // "version" number and "templates" array must not reach the prompt as presets.
    settings.rolePresetMap.clear();
    for (const auto& property : object->getProperties())
        if (property.value.isString() && property.value.toString().isNotEmpty())
            settings.rolePresetMap.set (property.name.toString(), property.value.toString());
    // False can also mean the map was just emptied: {"version": 2} is an object without text
    // values.
    return settings.rolePresetMap.size() > 0;
}
