// PluginHost: creating instances, turning stored plug-in identifiers into descriptions, and
// selecting programs.
#include "audio/PluginHost.h"

namespace
{
    // Only the second path is checked here; the first must already be absolute, as juce::File
    // expects. Comparing File objects follows the platform's rule on letter case.
    bool isSameFile (const juce::String& absolutePath, const juce::String& other)
    {
        return juce::File::isAbsolutePath (other) && juce::File (absolutePath) == juce::File (other);
    }

    // Accepts each form in which a plug-in may have been stored: identifier string, file or
    // identifier field, or plain name, all without regard to case. The file comparison is tried
    // only for a key that is an absolute path.
    bool matchesIdentifier (const juce::PluginDescription& description, const juce::String& key, bool keyIsAbsolutePath)
    {
        return description.createIdentifierString().equalsIgnoreCase (key)
            || description.fileOrIdentifier.equalsIgnoreCase (key)
            || description.name.equalsIgnoreCase (key)
            || (keyIsAbsolutePath && isSameFile (key, description.fileOrIdentifier));
    }

    /** The registered formats, those whose names contain formatName moved to the front (each in
        front of the ones moved before it). */
    juce::Array<juce::AudioPluginFormat*> formatsInTryOrder (const juce::AudioPluginFormatManager& manager,
                                                             const juce::String& formatName)
    {
        // With VST3, VST and LV2 registered in that order, the hint "VST" matches the first two
        // and gives VST, VST3, LV2. Formats that don't match remain in the list, so a wrong hint
        // changes the order but rules nothing out.
        juce::Array<juce::AudioPluginFormat*> ordered;
        for (auto* format : manager.getFormats())
        {
            if (formatName.isNotEmpty() && format->getName().containsIgnoreCase (formatName))
                ordered.insert (0, format);
            else
                ordered.add (format);
        }
        return ordered;
    }

    /** The file to scan among the plug-in files of the requested file's folder: the requested
        file itself, else the first whose path contains its base name (a bundle's inner file may
        be asked for by a path the format lists differently), else the path as given. The same
        file comes first so that "Synth.vst3" never loads a sibling "SynthPro.vst3". */
    juce::String chooseScanTarget (const juce::StringArray& candidates, const juce::String& filePath)
    {
        for (const auto& candidate : candidates)
            if (isSameFile (filePath, candidate))
                return candidate;

        const auto baseName = juce::File (filePath).getFileNameWithoutExtension();
        // The whole path is searched, not just the file name, so "Synth" also matches a file
        // inside a "Synth.vst3" folder.
        for (const auto& candidate : candidates)
            if (candidate.containsIgnoreCase (baseName))
                return candidate;

        return filePath;
    }
}

// Returns null with a non-empty error when the plug-in can't be created, including when its code
// throws a C++ exception. The caller owns the returned instance.
std::unique_ptr<juce::AudioPluginInstance> PluginHost::loadPlugin (const juce::PluginDescription& description,
                                                                   double sampleRate, int blockSize, juce::String& error)
{
    error.clear();
    // Checked before any plug-in code runs, because the instance is created in this process and
    // the handlers below catch exceptions, not crashes or hangs.
    if (isOnScanSkipList (description.fileOrIdentifier))
    {
        error = "Plugin is on the scan's skip list (it crashed or froze while it was scanned): " + description.fileOrIdentifier;
        juce::Logger::writeToLog ("PluginHost::loadPlugin: " + error);
        return {};
    }
    try
    {
        auto instance = formatManager.createPluginInstance (description, sampleRate, blockSize, error);
        if (instance == nullptr && error.isEmpty())
            error = "Plugin returned null without error message";
        return instance;
    }
    catch (const std::exception& e)
    {
        error = "Plugin threw exception: " + juce::String (e.what());
    }
    catch (...)
    {
        error = "Plugin threw unknown exception during instantiation";
    }
    // Reached from the two handlers only; a null result without an exception is reported through
    // error and not logged here.
    juce::Logger::writeToLog ("PluginHost::loadPlugin: " + error);
    return {};
}

// Picks out the identifiers that are existing absolute paths, match no known plug-in and aren't on
// the skip list. Keeps their order and lists each path text once.
juce::StringArray PluginHost::unscannedFilesNamedBy (const juce::StringArray& identifiers) const
{
    juce::StringArray files;
    for (const auto& identifier : identifiers)
    {
        const auto key = identifier.trim();
        juce::PluginDescription known;
        if (juce::File::isAbsolutePath (key) && juce::File (key).exists() && ! files.contains (key)
            && ! findKnownPluginDescription (key, known) && ! isOnScanSkipList (key))
            files.add (key);
    }
    return files;
}

// The first match in list order wins, which matters when several plug-ins share a file or a name.
// On failure out is left untouched.
bool PluginHost::findKnownPluginDescription (const juce::String& identifier, juce::PluginDescription& out) const
{
    const auto key = identifier.trim();
    if (key.isEmpty())
        return false;

    const auto keyIsAbsolutePath = juce::File::isAbsolutePath (key);
    for (const auto& description : knownPluginList.getTypes())
    {
        if (matchesIdentifier (description, key, keyIsAbsolutePath))
        {
            out = description;
            return true;
        }
    }
    return false;
}

// Looks in the known list first and scans the file only if that fails. A scan takes longer and
// also saves the plug-in list, so this isn't a pure lookup.
bool PluginHost::resolvePluginDescription (const juce::String& identifier, juce::PluginDescription& out,
                                           const juce::String& formatHint)
{
    const auto key = identifier.trim();
    if (key.isEmpty())
        return false;
    if (findKnownPluginDescription (key, out))
        return true;
    if (! juce::File::isAbsolutePath (key))
        return false;

    auto format = formatHint.trim();
    // ".vst3" may stand anywhere in the path, since the key can point inside a bundle, while
    // ".dll" has to end it. An empty result leaves the formats in their registered order.
    if (format.isEmpty())
        format = key.containsIgnoreCase (".vst3") ? "VST3" : key.endsWithIgnoreCase (".dll") ? "VST" : "";

    const auto found = resolvePluginDescriptionsFromFile (key, format);
    if (found.isEmpty())
        return false;
    // A file may hold several plug-ins; the first one found stands for the file.
    out = found.getFirst();
    return true;
}

// Like resolvePluginDescription, but accepts instruments only and uses the format hint as given,
// without deriving one from the extension. scannedFile becomes true only when the answer came from
// scanning the file.
bool PluginHost::resolveInstrumentDescription (const juce::String& identifier, const juce::String& formatHint,
                                               juce::PluginDescription& out, bool& scannedFile)
{
    scannedFile = false;
    const auto key = identifier.trim();
    juce::PluginDescription known;
    // A known match that is no instrument doesn't end the search: the lookup returns only its
    // first match, and the same file may also contain an instrument.
    if (findKnownPluginDescription (key, known) && known.isInstrument)
    {
        out = known;
        return true;
    }
    if (! juce::File::isAbsolutePath (key))
        return false;

    // An exception from the scan is logged and counts as not found, so it doesn't reach the
    // caller.
    try
    {
        for (const auto& candidate : resolvePluginDescriptionsFromFile (key, formatHint))
        {
            if (candidate.isInstrument)
            {
                out = candidate;
                scannedFile = true;
                return true;
            }
        }
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Failed to resolve plugin file: " + key);
    }
    return false;
}

// Tries the formats one by one and returns the descriptions from the first whose scan yields any.
// The known list is saved at the end even when the result is empty.
juce::Array<juce::PluginDescription> PluginHost::resolvePluginDescriptionsFromFile (const juce::String& filePath,
                                                                                    const juce::String& formatName)
{
    // Searches the file's parent folder, because formats list plug-ins by folder; chooseScanTarget
    // then picks the right one. For a missing file the search path stays empty.
    juce::FileSearchPath searchPath;
    if (juce::File::isAbsolutePath (filePath) && juce::File (filePath).exists())
        searchPath.add (juce::File (filePath).getParentDirectory());

    juce::Array<juce::PluginDescription> result;
    for (auto* format : formatsInTryOrder (formatManager, formatName))
    {
        juce::StringArray candidates;
        try
        {
            // The flags ask for a recursive search and leave out plug-ins that need asynchronous
            // instantiation. A format that throws here is skipped and the next one gets its turn.
            candidates = format->searchPathsForPlugins (searchPath, true, false);
        }
        catch (const std::exception& e)
        {
            juce::Logger::writeToLog ("resolvePlugin: searchPaths exception for format " + format->getName() + ": " + e.what());
            continue;
        }
        catch (...)
        {
            juce::Logger::writeToLog ("resolvePlugin: searchPaths unknown exception for format " + format->getName());
            continue;
        }

        if (candidates.isEmpty())
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        if (scanAndAddFileSafely (knownPluginList, chooseScanTarget (candidates, filePath), false, found, *format, "resolvePlugin")
            && ! found.isEmpty())
        {
            // Copies the descriptions, since found owns its objects and deletes them when this
            // pass of the loop ends.
            for (const auto* description : found)
                result.add (*description);
            break;
        }
    }

    // Tells the list's custom scanner, if it has one, that this round of scanning is over.
    knownPluginList.scanFinished();
    savePluginList();
    return result;
}

// A valid index takes precedence over the name. The outputs are reset first, so after a failure
// appliedIndex is -1, appliedName is empty and error holds the reason.
bool PluginHost::applyProgramSelection (juce::AudioPluginInstance& instance, int programIndex, const juce::String& programName,
                                        int& appliedIndex, juce::String& appliedName, juce::String& error) const
{
    appliedIndex = -1;
    appliedName.clear();
    error.clear();

    const auto numPrograms = instance.getNumPrograms();
    if (numPrograms < 1)
    {
        error = "Plugin exposes no programs via JUCE";
        return false;
    }

    auto target = -1;
    // An index outside 0 to numPrograms - 1 isn't an error yet: index 7 of 5 programs with the
    // name "Lead" goes on to search for "Lead".
    if (juce::isPositiveAndBelow (programIndex, numPrograms))
    {
        target = programIndex;
    }
    else if (programName.isNotEmpty())
    {
        // An exact match, ignoring case, is sought among all programs before containment is tried;
        // the target < 0 condition stops at the first hit.
        for (int i = 0; i < numPrograms && target < 0; ++i)
            if (instance.getProgramName (i).equalsIgnoreCase (programName))
                target = i;

        // Short names would match almost anything by containment.
        if (target < 0 && programName.length() >= 3)
        {
            const auto wanted = programName.toLowerCase();
            for (int i = 0; i < numPrograms && target < 0; ++i)
            {
                const auto name = instance.getProgramName (i).toLowerCase();
                // Works both ways: "pad" finds "Warm Pad", and "Warm Pad 2" finds "Warm Pad". The
                // length check also shuts out unnamed programs, as an empty name is contained in
                // every text.
                if (name.length() >= 3 && (name.contains (wanted) || wanted.contains (name)))
                    target = i;
            }
        }
    }

    if (target < 0)
    {
        error = "Requested program not found";
        return false;
    }

    instance.setCurrentProgram (target);
    // Read back from the plug-in, which may not have followed the request, so the caller learns
    // the program really in effect.
    appliedIndex = instance.getCurrentProgram();
    if (juce::isPositiveAndBelow (appliedIndex, numPrograms))
        appliedName = instance.getProgramName (appliedIndex);
    // An unnamed program, or a reported index out of range, still gets a name to show, such as
    // "Program 4".
    if (appliedName.isEmpty())
        appliedName = "Program " + juce::String (appliedIndex);
    return true;
}
