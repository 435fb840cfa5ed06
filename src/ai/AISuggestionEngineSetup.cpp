#include "ai/AISuggestionEngine.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/SafeJson.h"

AISuggestionEngine::AISuggestionEngine()
{
    loadInstrumentTemplatesFromAppData();
}

void AISuggestionEngine::setServerBaseUrl (const juce::String& url)
{
    auto trimmed = url;
    while (trimmed.endsWithChar ('/'))
        trimmed = trimmed.dropLastCharacters (1);
    serverBaseUrl = trimmed;
}

void AISuggestionEngine::setTemplateManager (const InstrumentTemplateManager* manager)
{
    templateManager = manager;
}

void AISuggestionEngine::setTrackPresetManager (const VstCollectionManager* manager)
{
    trackPresetManager = manager;
}

bool AISuggestionEngine::loadInstrumentTemplatesFromAppData()
{
    return loadInstrumentTemplates (AppBrand::appDataRoot().getChildFile ("instrument-templates.json"));
}

bool AISuggestionEngine::loadInstrumentTemplates (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto root = SafeJson::parse (file.loadFileAsString());
    auto* object = root.getDynamicObject();
    if (object == nullptr)
        return false;

    // Only text values are presets. The template library's own file shares this name, and its
    // "version" number and "templates" array must not reach the prompt as presets.
    rolePresetMap.clear();
    for (const auto& property : object->getProperties())
        if (property.value.isString() && property.value.toString().isNotEmpty())
            rolePresetMap.set (property.name.toString(), property.value.toString());
    return rolePresetMap.size() > 0;
}
