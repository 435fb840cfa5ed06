/*
 * Keeps the list of instrument templates: loads it from a JSON file in the app's data folder,
 * fills it with built-in entries when nothing was loaded, and turns a template into a track's
 * instrument or the whole list into prompt text. Version-2 files go through parseV2(); older ones,
 * which map names to plug-in ids, are converted and saved again in the new form. Adding, removing
 * and updating change only the list in memory, so a caller must save afterwards to keep the
 * change.
 */
#include "model/InstrumentTemplateManager.h"

#include "app/foundation/AppBrand.h"
#include "model/InstrumentAssignment.h"
#include "model/JsonKeys.h"
#include "model/LibraryFile.h"
#include "model/VarHelper.h"

namespace
{
    using JsonKeys::kName;
    using JsonKeys::kPluginId;
    using JsonKeys::kPluginProgramIndex;
    using JsonKeys::kPluginProgramName;
    using JsonKeys::kVersion;
    const juce::Identifier kCategory ("category"), kPluginFormat ("pluginFormat"),
        kTemplates ("templates");

    struct BuiltIn { const char* name; const char* category; int program; };
    // For the melodic entries the number is a zero-based General MIDI program. 33 and 88 fall into
    // the ranges that InstrumentAssignment::roleFor calls bass and pad. The 0 of Drums is not used
    // as a program, because toMusicInstrument() sends drums to the percussion channel instead.
    constexpr BuiltIn kBuiltInTemplates[] = {
        { "Piano", "keys", 0 },   { "Strings", "strings", 48 }, { "Celli", "strings", 42 },
        { "Violin", "strings", 40 }, { "Brass", "brass", 61 }, { "Flute", "woodwinds", 73 },
        { "Synth Pad", "synth", 88 }, { "Bass", "keys", 33 }, { "Drums", "drums", 0 },
    };

    // Version-1 files named instruments only: the first list with a word in the name gives the
    // category ("bassoon" lands in strings, because "bass" comes first).
    struct CategoryWords { const char* words; const char* category; };
    // Both the order of the rows and substring matching matter: "Warm Pad Kit" becomes drums,
    // since "kit" stands in an earlier row than "pad". Moving a row changes how old files are
    // converted.
    constexpr CategoryWords kCategoryWords[] = {
        { "violin,viola,cello,celli,bass,contrabass,strings,harp", "strings" },
        { "trumpet,trombone,horn,tuba,brass", "brass" },
        { "flute,oboe,clarinet,bassoon,piccolo,woodwind", "woodwinds" },
        { "piano,organ,harpsichord,keys,keyboard", "keys" },
        { "drum,percussion,kit,cymbal,snare,kick", "drums" },
        { "synth,pad,lead,analog,digital", "synth" },
    };

    juce::String categoryForName (const juce::String& name)
    {
        // The words are in lower case and contains() respects case, so the name is lowered first.
        const auto lower = name.toLowerCase();
        for (const auto& entry : kCategoryWords)
            for (const auto& word : juce::StringArray::fromTokens (entry.words, ",", {}))
                if (lower.contains (word))
                    return entry.category;
        return "other";
    }

    juce::File templatesFile()
    {
        return AppBrand::appDataRoot().getChildFile ("instrument-templates.json");
    }

    bool isObject (const juce::var& value) { return value.isObject(); }

    // Call this only with an object, as the pointer is not checked. A missing version or version 1
    // means the old format; any higher number is read as version 2.
    bool isVersion2 (const juce::var& root)
    {
        return root.getDynamicObject()->hasProperty (kVersion) && VarHelper::toInt (root[kVersion]) > 1;
    }
}

//==============================================================================
MusicInstrument InstrumentTemplate::toMusicInstrument() const
{
    // The drums test comes before the built-in test, so a built-in drum template gets the channel
    // and keeps the default program. An index of -1, meaning no program, is clamped into the valid
    // range for other built-in templates.
    MusicInstrument instrument;
    instrument.kind = pluginFormat;
    instrument.preset = name;
    instrument.pluginId = pluginId;
    instrument.pluginProgramName = pluginProgramName;
    instrument.pluginProgramIndex = pluginProgramIndex;
    // The built-in synthesiser plays the General MIDI program that its templates keep as their
    // program index; a drum kit has no program of its own on the percussion channel.
    if (category.equalsIgnoreCase ("drums"))
        instrument.midiChannel = InstrumentAssignment::kDrumChannel;
    else if (pluginFormat == MusicInstrument::kBuiltInKind)
        instrument.gmProgram = MusicInstrument::kGmValueRange.clamp (pluginProgramIndex);
    return instrument;
}


juce::var InstrumentTemplate::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kName, name);
    object->setProperty (kCategory, category);
    if (pluginId.isNotEmpty())
        object->setProperty (kPluginId, pluginId);
    object->setProperty (kPluginFormat, pluginFormat);
    if (pluginProgramName.isNotEmpty())
        object->setProperty (kPluginProgramName, pluginProgramName);
    // 0 is a real program and is stored; a negative index means none and is left out, and
    // fromVar() reads the missing key as -1.
    if (pluginProgramIndex >= 0)
        object->setProperty (kPluginProgramIndex, pluginProgramIndex);
    return object;
}

InstrumentTemplate InstrumentTemplate::fromVar (const juce::var& value)
{
    // A value that is not an object still gives a usable template, made up of the fallbacks below,
    // so a bad element in a list is kept as "Untitled Instrument" and not dropped.
    InstrumentTemplate result;
    if (auto* object = value.getDynamicObject())
    {
        result.name = VarHelper::getString (object, kName, {}, BoundedText::kMaxNameLength);
        result.category = VarHelper::getString (object, kCategory, {}, BoundedText::kMaxNameLength);
        result.pluginId = VarHelper::getString (object, kPluginId, {});
        result.pluginFormat = VarHelper::getString (object, kPluginFormat, {});
        result.pluginProgramName = VarHelper::getString (object, kPluginProgramName, {}, BoundedText::kMaxNameLength);
        result.pluginProgramIndex = VarHelper::getInt (object, kPluginProgramIndex, -1);
    }
    if (result.name.isEmpty())
        result.name = "Untitled Instrument";
    if (result.category.isEmpty())
        result.category = "other";
    if (result.pluginFormat.isEmpty())
        result.pluginFormat = "builtin_synth";
    // Every negative index becomes the single marker -1, and large ones are capped: -5 gives -1,
    // 20000 gives 16383.
    result.pluginProgramIndex = result.pluginProgramIndex < 0 ? -1 : std::min (result.pluginProgramIndex, 16383);
    return result;
}

//==============================================================================
InstrumentTemplateManager::InstrumentTemplateManager()
{
    // The list is tested, not the result, so a file with an empty list counts like a failed load:
    // removing and saving away every template brings the built-in ones back at the next start.
    loadFromAppData();
    if (! templates.empty())
        return;

    // Filled by position: name, category, plug-in id, format, program name, program index. The
    // conversion of old files below uses the same order.
    for (const auto& builtIn : kBuiltInTemplates)
        templates.push_back ({ builtIn.name, builtIn.category, {}, "builtin_synth", "Built-in Synth", builtIn.program });
    saveToAppData();
}

bool InstrumentTemplateManager::loadFromAppData()   { return loadFromFile (templatesFile()); }
bool InstrumentTemplateManager::saveToAppData() const { return saveToFile (templatesFile()); }

bool InstrumentTemplateManager::loadFromFile (const juce::File& file)
{
    const auto root = LibraryFile::read (file, [] (const juce::var& v)
    {
        // isObject must come first, because isVersion2 uses the object without checking it. A
        // version-2 file must also hold a template array to be accepted.
        return isObject (v) && (! isVersion2 (v) || v[kTemplates].isArray());
    });
    if (! root.isObject())
        return false;
    if (isVersion2 (root))
        return parseV2 (root);
    if (! migrateV1ToV2 (root))
        return false;
    // Writes the converted list back so that the conversion is needed once. The result is ignored:
    // if writing fails, the templates are still loaded and the next load converts again.
    saveToFile (file);
    return true;
}

bool InstrumentTemplateManager::saveToFile (const juce::File& file) const
{
    juce::Array<juce::var> list;
    for (const auto& entry : templates)
        list.add (entry.toVar());

    auto* root = new juce::DynamicObject();
    root->setProperty (kVersion, 2);
    // Moves the array into the object, so the list must not be used after this.
    root->setProperty (kTemplates, std::move (list));
    return LibraryFile::write (file, root);
}

bool InstrumentTemplateManager::parseV2 (const juce::var& root)
{
    const auto* list = root[kTemplates].getArray();
    // Checked before clearing, so a root without an array leaves the current templates in place.
    if (list == nullptr)
        return false;
    templates.clear();
    for (const auto& element : *list)
        templates.push_back (InstrumentTemplate::fromVar (element));
    return true;
}

bool InstrumentTemplateManager::migrateV1ToV2 (const juce::var& root)
{
    // Cleared before anything is known to be usable: when no entry can be converted, the method
    // returns false and the list stays empty.
    templates.clear();
    if (auto* object = root.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        for (int i = 0; i < properties.size(); ++i)
        {
            const auto name = BoundedText::name (properties.getName (i).toString());
            const auto pluginId = BoundedText::path (properties.getValueAt (i).toString());
            // An entry "Solo Violin" with a plug-in id becomes a "vst3" template in strings with
            // no program (-1). Entries lacking a name or an id are skipped.
            if (name.isNotEmpty() && pluginId.isNotEmpty())
                templates.push_back ({ name, categoryForName (name), pluginId.trim(), "vst3", {}, -1 });
        }
    }
    return ! templates.empty();
}

void InstrumentTemplateManager::addTemplate (const InstrumentTemplate& instrumentTemplate)
{
    // Duplicate names are accepted; findByName() then returns the earlier one. Growing the vector
    // can invalidate pointers that findByName() handed out.
    templates.push_back (instrumentTemplate);
}

bool InstrumentTemplateManager::removeTemplate (int index)
{
    if (index < 0 || index >= (int) templates.size())
        return false;
    // Later templates move down by one, so indexes a caller holds beyond this one must be
    // adjusted.
    templates.erase (templates.begin() + index);
    return true;
}

bool InstrumentTemplateManager::updateTemplate (int index, const InstrumentTemplate& instrumentTemplate)
{
    if (index < 0 || index >= (int) templates.size())
        return false;
    templates[(size_t) index] = instrumentTemplate;
    return true;
}

// Ignores case and returns the first match, or null. The pointer refers into the list, so use it
// before the list is changed or loaded again.
const InstrumentTemplate* InstrumentTemplateManager::findByName (const juce::String& name) const
{
    for (const auto& entry : templates)
        if (entry.name.equalsIgnoreCase (name))
            return &entry;
    return nullptr;
}

juce::String InstrumentTemplateManager::buildPromptSection() const
{
    // Without templates the prompt gets no heading either.
    if (templates.empty())
        return {};

    juce::String section = "\n## Available Instrument Templates\n"
                           "When creating tracks, you can use these pre-configured instrument templates.\n"
                           "Specify `templateName` in ADD_TRACK details to use a template.\n\n";

    // Collects categories in order of first appearance. Case counts here and in the comparison
    // below, so "Keys" and "keys" form two sections and no template is lost or listed twice.
    juce::StringArray categories;
    for (const auto& entry : templates)
        categories.addIfNotAlreadyThere (entry.category);

    for (const auto& category : categories)
    {
        section << "### " << category << "\n";
        for (const auto& entry : templates)
        {
            if (entry.category != category)
                continue;
            // The built-in piano gives "- **Piano** (Program: Built-in Synth) [builtin_synth]";
            // the id part is added only for templates that have one.
            section << "- **" << entry.name << "**";
            if (entry.pluginProgramName.isNotEmpty())
                section << " (Program: " << entry.pluginProgramName << ")";
            section << " [" << entry.pluginFormat << "]";
            // The separator is not ASCII, so it needs fromUTF8; JUCE's plain char constructor
            // expects ASCII text.
            if (entry.pluginId.isNotEmpty())
                section << juce::String::fromUTF8 (" \xE2\x80\x94 ") << entry.pluginId;
            section << "\n";
        }
    }
    return section;
}
