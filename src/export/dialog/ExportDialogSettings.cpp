// ExportDialogComponent: the "export." keys of the settings file, the recent exports and the
// folder of the last export.
#include "export/dialog/ExportDialogComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"

namespace
{
    // Caps the list in addRecentExport and fixes how many numbered keys loadSettings reads and
    // saveSettings writes or removes.
    constexpr int kMaxRecentExports = 10;

    constexpr const char* kFormatKey = "export.formatId";
    constexpr const char* kSampleRateKey = "export.sampleRateId";
    constexpr const char* kBitDepthKey = "export.bitDepthId";
    constexpr const char* kBitrateKey = "export.bitrateId";
    constexpr const char* kStemsKey = "export.stems";
    constexpr const char* kLastOutputKey = "export.lastOutput";

    // Slots count from 0, so the newest export sits under "export.recent.0" and the last slot is
    // "export.recent.9".
    juce::String recentKey (int position)
    {
        return "export.recent." + juce::String (position);
    }

    /** A stored format id: MP3 cannot be exported here, so it reads as AAC / M4A. */
    int correctedFormatId (int stored)
    {
        // Zero and negative ids fall back to 1. Of the rest, just 2, 4 and 5 pass through
        // unchanged; 3, 6 and anything higher, such as 9, become 6.
        if (stored < 2)
            return 1;
        if (stored >= 6 || stored == 3)
            return 6;
        return stored;
    }

    /** A stored path as a file; the empty file for one that is not absolute (hand-edited settings). */
    juce::File storedFileAt (const juce::String& path)
    {
        // The test comes before the constructor because juce::File expects an absolute path and
        // asserts on a relative one in debug builds.
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    // An entry that is not an object gives an empty string, so callers can compare or store the
    // result without checking the type first.
    juce::String recentPath (const juce::var& entry)
    {
        return entry.isObject() ? entry.getProperty ("path", {}).toString() : juce::String();
    }

    juce::var makeRecentEntry (const juce::String& path)
    {
        // The raw pointer does not leak: DynamicObject is reference counted and the returned var
        // holds the reference.
        auto* object = new juce::DynamicObject();
        object->setProperty ("path", path);
        return juce::var (object);
    }
}

// Keeps the end of a long path, where the file name is. A 50-character path with maxChars 36
// becomes "..." plus its last 33 characters, 36 in all.
juce::String trimPathLabel (const juce::String& path, int maxChars)
{
    if (path.length() <= maxChars)
        return path;
    return "..." + path.getLastCharacters (juce::jmax (0, maxChars - 3));
}

//==============================================================================
std::unique_ptr<SettingsFile> ExportDialogComponent::createSettingsFile() const
{
    return std::make_unique<SettingsFile>();
}

// An invalid settings file leaves the controls, the recents and lastOutputFile as they are. The
// controls are set without notifications, so no change handler runs while only some of them are
// restored.
void ExportDialogComponent::loadSettings()
{
    const auto settings = createSettingsFile();
    if (! settings->isValidFile())
        return;

    formatBox.setSelectedId (correctedFormatId (settings->getIntValue (kFormatKey, 1)), juce::dontSendNotification);
    // Ids outside the range are pulled to its nearest end: a stored 9 reads as 3, a stored 0 as 1.
    sampleRateBox.setSelectedId (juce::jlimit (1, 3, settings->getIntValue (kSampleRateKey, 1)), juce::dontSendNotification);
    bitDepthBox.setSelectedId (settings->getIntValue (kBitDepthKey, 1) >= 2 ? 2 : 1, juce::dontSendNotification);
    bitrateBox.setSelectedId (juce::jlimit (1, 4, settings->getIntValue (kBitrateKey, 2)), juce::dontSendNotification);
    stemsToggle.setToggleState (settings->getBoolValue (kStemsKey, false), juce::dontSendNotification);

    // An empty value keeps the current lastOutputFile, while a relative path replaces it with the
    // empty file.
    if (const auto last = settings->getValue (kLastOutputKey).trim(); last.isNotEmpty())
        lastOutputFile = storedFileAt (last);

    // Cleared first so that a second load does not append to the first. Empty slots are skipped
    // and the list closes up: paths in slots 0 and 2 become entries 0 and 1.
    recentExports.clear();
    for (int i = 0; i < kMaxRecentExports; ++i)
        if (const auto path = settings->getValue (recentKey (i)).trim(); path.isNotEmpty())
            recentExports.add (makeRecentEntry (path));

    // Runs last because it depends on the format restored above, whose notification was
    // suppressed.
    updateFormatDependentControls();
}

void ExportDialogComponent::saveSettings() const
{
    const auto settings = createSettingsFile();
    settings->setValue (kFormatKey, formatBox.getSelectedId());
    settings->setValue (kSampleRateKey, sampleRateBox.getSelectedId());
    settings->setValue (kBitDepthKey, bitDepthBox.getSelectedId());
    settings->setValue (kBitrateKey, bitrateBox.getSelectedId());
    settings->setValue (kStemsKey, stemsToggle.getToggleState());
    // With no last export this stores an empty string, which loadSettings skips.
    settings->setValue (kLastOutputKey, lastOutputFile.getFullPathName());

    // Walks all ten slots, not just the filled ones, so that a shorter list leaves no stale paths
    // behind: with three recents, slots 0 to 2 are written and 3 to 9 removed.
    for (int i = 0; i < kMaxRecentExports; ++i)
    {
        if (i < recentExports.size())
            settings->setValue (recentKey (i), recentPath (recentExports.getReference (i)));
        else
            settings->removeValue (recentKey (i));
    }
    settings->save();
}

//==============================================================================
void ExportDialogComponent::updateRecentExportsUi()
{
    // Read before the clear, which drops the selection. It is a row number, so the same row is
    // selected afterwards even if another export has moved into it.
    const auto previous = recentBox.getSelectedItemIndex();
    recentBox.clear (juce::dontSendNotification);

    for (int i = 0; i < recentExports.size(); ++i)
    {
        if (! recentExports.getReference (i).isObject())
            continue;

        const auto path = recentPath (recentExports.getReference (i));
        const auto file = storedFileAt (path);
        const auto text = file.existsAsFile()
                            ? file.getFileName() + " | " + trimPathLabel (file.getParentDirectory().getFullPathName(), 36)
                            : L10n::text ("(missing) ", "（見つかりません） ") + trimPathLabel (path, 48);
        // The id is the array index plus one, since JUCE keeps id 0 for "nothing selected".
        // Skipped entries leave gaps in the ids, so getSelectedRecentExportFile must map back by
        // id and not by row.
        recentBox.addItem (text, i + 1);
    }

    // With nothing selected before, previous is -1 and the clamp picks the first row.
    if (recentBox.getNumItems() > 0)
        recentBox.setSelectedItemIndex (juce::jlimit (0, recentBox.getNumItems() - 1, previous), juce::dontSendNotification);
}

void ExportDialogComponent::addRecentExport (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    const auto path = file.getFullPathName();
    // Goes backwards so that a removal does not shift the entries still to be checked. Paths must
    // match exactly, including case.
    for (int i = recentExports.size(); --i >= 0;)
        if (recentPath (recentExports.getReference (i)) == path)
            recentExports.remove (i);

    recentExports.insert (0, makeRecentEntry (path));
    while (recentExports.size() > kMaxRecentExports)
        recentExports.removeLast();

    // Must be set before saveSettings, which writes it to the file together with the list.
    lastOutputFile = file;
    updateRecentExportsUi();
    saveSettings();
}

juce::File ExportDialogComponent::getSelectedRecentExportFile() const
{
    // No selection gives id 0 and so index -1, which the range check turns into the empty file.
    // The returned file need not exist any more.
    const auto index = recentBox.getSelectedId() - 1;
    if (index < 0 || index >= recentExports.size() || ! recentExports.getReference (index).isObject())
        return {};
    return storedFileAt (recentPath (recentExports.getReference (index)));
}

// Tries the last output, the selected recent export, the path in the settings file and finally the
// documents folder. Each candidate must still exist on disk, so a deleted export falls through to
// the next.
juce::File ExportDialogComponent::getLastExportDirectory() const
{
    if (lastOutputFile.existsAsFile())
        return lastOutputFile.getParentDirectory();
    if (lastOutputFile.isDirectory())
        return lastOutputFile;

    if (const auto recent = getSelectedRecentExportFile(); recent.existsAsFile())
        return recent.getParentDirectory();

    const auto stored = storedFileAt (createSettingsFile()->getValue (kLastOutputKey).trim());
    if (stored.existsAsFile())
        return stored.getParentDirectory();
    if (stored.isDirectory())
        return stored;

    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void ExportDialogComponent::showSelectedRecentExport()
{
    // An empty selection or a vanished file leaves the status text as it was.
    const auto file = getSelectedRecentExportFile();
    if (file != juce::File() && file.exists())
        setStatus (L10n::text ("Recent: ", "最近: ") + trimPathLabel (file.getFullPathName(), 62));
}
