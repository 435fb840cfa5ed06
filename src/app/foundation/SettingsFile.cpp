#include "app/foundation/SettingsFile.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/AtomicFile.h"
#include "app/foundation/KeepAside.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/TemporarySiblings.h"

#include <mutex>

namespace
{
    // Serialises the read-merge-write of saves within this process.
    std::mutex& saveMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    std::map<juce::String, juce::String> readFromDisk (const juce::File& target, bool& loadedOk)
    {
        // A pipe or device in the settings file's place would block the read for ever.
        if (target.exists() && ! RegularFile::isRegular (target))
        {
            loadedOk = false;
            return {};
        }

        auto options = AppBrand::makeSettingsOptions();
        options.doNotSave = true;
        juce::PropertiesFile file (target, options);
        loadedOk = file.isValidFile();

        std::map<juce::String, juce::String> result;
        const auto& all = file.getAllProperties();
        for (int i = 0; i < all.size(); ++i)
            result[all.getAllKeys()[i]] = all.getAllValues()[i];
        return result;
    }

    /** The properties in the XML form the framework's properties file reads (and writes): a value
        that is itself XML is kept as an element, any other as an attribute. */
    juce::String propertiesText (const juce::StringPairArray& properties)
    {
        juce::XmlElement document ("PROPERTIES");
        for (int i = 0; i < properties.size(); ++i)
        {
            auto* entry = document.createNewChildElement ("VALUE");
            entry->setAttribute ("name", properties.getAllKeys()[i]);
            if (auto element = juce::parseXML (properties.getAllValues()[i]))
                entry->addChildElement (element.release());
            else
                entry->setAttribute ("val", properties.getAllValues()[i]);
        }
        return document.toString();
    }
}

SettingsFile::SettingsFile (int delayMs)
    : SettingsFile (AppBrand::settingsFile(), delayMs)
{
}

SettingsFile::SettingsFile (const juce::File& target, int delayMs)
    : file (target), values (readFromDisk (target, loadedOk)), saveDelayMs (delayMs)
{
}

SettingsFile::~SettingsFile()
{
    if (! pending.empty())
        save();
}

juce::String SettingsFile::getValue (const juce::String& key, const juce::String& fallback) const
{
    auto found = values.find (key);
    return found != values.end() ? found->second : fallback;
}

int SettingsFile::getIntValue (const juce::String& key, int fallback) const
{
    return containsKey (key) ? getValue (key).getIntValue() : fallback;
}

double SettingsFile::getDoubleValue (const juce::String& key, double fallback) const
{
    return containsKey (key) ? getValue (key).getDoubleValue() : fallback;
}

bool SettingsFile::getBoolValue (const juce::String& key, bool fallback) const
{
    if (! containsKey (key))
        return fallback;
    const auto text = getValue (key).trim();
    return text.equalsIgnoreCase ("true") || text.getIntValue() != 0;
}

bool SettingsFile::containsKey (const juce::String& key) const
{
    return values.count (key) > 0;
}

juce::StringArray SettingsFile::getAllKeys() const
{
    juce::StringArray keys;
    for (const auto& entry : values)
        keys.add (entry.first);
    return keys;
}

void SettingsFile::setValue (const juce::String& key, const juce::var& value)
{
    const auto text = value.toString();
    values[key] = text;
    pending[key] = text;
    if (saveDelayMs == 0)
        save();
}

void SettingsFile::removeValue (const juce::String& key)
{
    values.erase (key);
    pending[key] = std::nullopt;
    if (saveDelayMs == 0)
        save();
}

bool SettingsFile::save()
{
    if (pending.empty())
        return true;

    std::lock_guard<std::mutex> lock (saveMutex());

    auto options = AppBrand::makeSettingsOptions();
    file.getParentDirectory().createDirectory();

    // Re-read the file as it stands now and apply only this object's own changes. A file that
    // exists but cannot be read is kept aside first rather than silently replaced.
    if (file.existsAsFile() && (! RegularFile::isRegular (file) || ! juce::PropertiesFile (file, options).isValidFile()))
    {
        const auto keptAside = KeepAside::renameUnreadableFile (file);
        if (keptAside == juce::File())
            return false;
        juce::Logger::writeToLog ("[Settings] Kept an unreadable settings file aside as " + keptAside.getFileName());
    }

    // Written whole through an unnamed temporary file, so a kill during the save leaves the old
    // file and nothing beside it.
    options.doNotSave = true;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile merged (file, options);
    for (const auto& [key, value] : pending)
    {
        if (value.has_value())
            merged.setValue (key, *value);
        else
            merged.removeValue (key);
    }

    if (! AtomicFile::writeText (file, propertiesText (merged.getAllProperties())))
        return false;
    removeLeftOverTemporaryFiles (file);

    pending.clear();
    return true;
}

void SettingsFile::removeLeftOverTemporaryFiles (const juce::File& target)
{
    TemporarySiblings::removeAbandoned (target);
    // Earlier versions saved through the framework's temporary sibling ("Brindlestave_temp….settings");
    // nothing writes such a file any more.
    const auto pattern = target.getFileNameWithoutExtension() + "_temp*" + target.getFileExtension();
    for (const auto& left : target.getParentDirectory().findChildFiles (juce::File::findFiles, false, pattern))
        left.deleteFile();
}

void SettingsFile::reload()
{
    auto fresh = readFromDisk (file, loadedOk);
    for (const auto& [key, value] : pending)
    {
        if (value.has_value())
            fresh[key] = *value;
        else
            fresh.erase (key);
    }
    values = std::move (fresh);
}
