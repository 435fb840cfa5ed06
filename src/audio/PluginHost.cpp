// PluginHost: the known list and its file, folder scans with the skip list, the standard folders
// and the queries over the known list.
#include "audio/PluginHost.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/AtomicFile.h"
#include "app/foundation/RegularFile.h"
#include "audio/BackgroundPluginScan.h"

#include <utility>

namespace
{
    constexpr const char* kPluginListFileName = "plugin-list.xml";
    constexpr const char* kInflightFileName = "plugin-scan-inflight.txt";
    constexpr const char* kSkipListFileName = "plugin-scan-blacklist.txt";
    constexpr const char* kLegacyInflightRecordName = "deadmanspedal.txt";

    constexpr juce::int64 kMaxScanFileBytes = 64 << 20;   // the list file and the scan's own files

    juce::String scanFileText (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        return RegularFile::readBounded (file, kMaxScanFileBytes, bytes) ? bytes.toString() : juce::String();
    }

    juce::StringArray readSkipList (const juce::File& skipListFile)
    {
        juce::StringArray skip;
        for (const auto& line : juce::StringArray::fromLines (scanFileText (skipListFile)))
            if (line.trim().isNotEmpty())
                skip.add (line.trim());
        return skip;
    }

    /** A marker left by a scan that never finished names the plug-in it was scanning when the
        program was ended: it joins the skip list. */
    void moveLeftOverMarkerToSkipList (const juce::File& inflightFile, const juce::File& skipListFile)
    {
        const auto inflight = scanFileText (inflightFile).trim();
        if (inflight.isNotEmpty())
        {
            skipListFile.appendText (inflight + "\n", false, false, "\r\n");
            juce::Logger::writeToLog ("Plugin scan: '" + inflight
                                      + "' froze or crashed the previous scan - it will be skipped from now on.");
        }
        inflightFile.deleteFile();
    }

    juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& manager,
                                         const std::function<bool (const juce::String&)>& matches)
    {
        for (auto* format : manager.getFormats())
            if (matches (format->getName()))
                return format;
        return nullptr;
    }

    juce::FileSearchPath existingFolders (std::initializer_list<juce::File> candidates)
    {
        juce::FileSearchPath path;
        for (const auto& folder : candidates)
            if (folder.isDirectory())
                path.add (folder);
        return path;
    }
}

PluginHost::PluginHost (bool saveOnDestruction)
    : saveListOnDestruction (saveOnDestruction)
{
    formatManager.addDefaultFormats();

    PluginScanChild::Scanner::Hooks hooks;
    hooks.shouldStop = [this] { return BackgroundPluginScan::isStopRequested (*this); };
    hooks.isSkipped = [this] (const juce::String& path) { return isOnScanSkipList (path); };
    hooks.onRefused = [this] (const juce::String& path, PluginScanChild::Outcome why)
    {
        refuseScannedFile (path, why == PluginScanChild::Outcome::timedOut);
    };
    auto scanner = std::make_unique<PluginScanChild::Scanner> (std::move (hooks));
    childScanner = scanner.get();
    knownPluginList.setCustomScanner (std::move (scanner));
}

PluginHost::~PluginHost()
{
    // Quitting during a scan: the scan is stopped and its child killed.
    BackgroundPluginScan::stopFor (*this);

    delete pluginManagerDialog.getComponent();
    if (saveListOnDestruction)
        savePluginList();
}

//==============================================================================
juce::File PluginHost::getPluginListFile() const
{
    const auto folder = AppBrand::appDataRoot();
    folder.createDirectory();
    return folder.getChildFile (kPluginListFileName);
}

void PluginHost::loadPluginList()
{
    const auto file = getPluginListFile();
    // Earlier versions let the framework deactivate the plug-in whose scan was under way when the
    // program ended, through this record of the file in flight and the list's own blacklist; but
    // a plug-in is scanned in a child, so the program's end says nothing about it. Only the skip
    // list refuses files now, and what those versions stored is forgotten.
    file.getSiblingFile (kLegacyInflightRecordName).deleteFile();
    if (! file.existsAsFile())
        return;
    if (const auto xml = juce::parseXML (RegularFile::readText (file, kMaxScanFileBytes)))
    {
        knownPluginList.recreateFromXml (*xml);
        knownPluginList.clearBlacklistedFiles();
    }
}

void PluginHost::savePluginList()
{
    if (! writesListFile)
        return;
    if (const auto xml = knownPluginList.createXml())
        AtomicFile::writeText (getPluginListFile(), xml->toString());
}

//==============================================================================
bool PluginHost::scanAndAddFileSafely (juce::KnownPluginList& list, const juce::String& path, bool dontRescanIfAlreadyInList,
                                       juce::OwnedArray<juce::PluginDescription>& found, juce::AudioPluginFormat& format,
                                       const juce::String& context)
{
    try
    {
        return list.scanAndAddFile (path, dontRescanIfAlreadyInList, found, format);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (context + ": scanAndAddFile exception for '" + path + "': " + e.what());
    }
    catch (...)
    {
        juce::Logger::writeToLog (context + ": scanAndAddFile unknown exception for '" + path + "'");
    }
    return false;
}

int PluginHost::scanFolders (juce::AudioPluginFormat* format, const juce::FileSearchPath& folders, bool recursive,
                             bool rescanAll, const juce::String& context)
{
    const auto sizeBefore = knownPluginList.getNumTypes();
    if (format == nullptr)
        return 0;

    const auto files = format->searchPathsForPlugins (folders, recursive, false);
    const auto listFile = getPluginListFile();
    const auto inflightFile = listFile.getSiblingFile (kInflightFileName);
    {
        const std::lock_guard<std::mutex> lock (skipListLock);
        moveLeftOverMarkerToSkipList (inflightFile, listFile.getSiblingFile (kSkipListFileName));
    }

    for (int i = 0; i < files.size(); ++i)
    {
        const auto& path = files[i];
        if (BackgroundPluginScan::isStopRequested (*this))
            break;
        if (isOnScanSkipList (path))
            continue;

        {
            const std::lock_guard<std::mutex> lock (scanProgressLock);
            if (onScanProgress)
                onScanProgress (path, i + 1, files.size());
        }

        // Written before the file's child starts: if the program is killed meanwhile, the next
        // scan does not try it again.
        inflightFile.replaceWithText (path, false, false, "\r\n");
        juce::OwnedArray<juce::PluginDescription> found;
        scanAndAddFileSafely (knownPluginList, path, ! rescanAll, found, *format, context);
        inflightFile.deleteFile();
    }

    knownPluginList.scanFinished();
    savePluginList();
    return knownPluginList.getNumTypes() - sizeBefore;
}

void PluginHost::setScanProgressCallback (ScanProgressCallback callback)
{
    const std::lock_guard<std::mutex> lock (scanProgressLock);
    onScanProgress = std::move (callback);
}

void PluginHost::setScanTimeoutMs (int timeoutMs)
{
    childScanner->timeoutMs.store (juce::jmax (1, timeoutMs));
}

int PluginHost::getScanTimeoutMs() const
{
    return childScanner->timeoutMs.load();
}

bool PluginHost::isOnScanSkipList (const juce::String& path) const
{
    const std::lock_guard<std::mutex> lock (skipListLock);
    return readSkipList (getPluginListFile().getSiblingFile (kSkipListFileName)).contains (path.trim());
}

juce::StringArray PluginHost::takeFilesRefusedByScans()
{
    const std::lock_guard<std::mutex> lock (skipListLock);
    return std::exchange (refusedFiles, {});
}

void PluginHost::refuseScannedFile (const juce::String& path, bool timedOut)
{
    const std::lock_guard<std::mutex> lock (skipListLock);
    const auto skipListFile = getPluginListFile().getSiblingFile (kSkipListFileName);
    if (! readSkipList (skipListFile).contains (path.trim()))
        skipListFile.appendText (path.trim() + "\n", false, false, "\r\n");
    refusedFiles.addIfNotAlreadyThere (path.trim());
    juce::Logger::writeToLog ("Plugin scan: '" + path + "' "
                              + (timedOut ? "did not finish its scan within " + juce::String (getScanTimeoutMs() / 1000.0, 1) + " s"
                                          : juce::String ("crashed while it was scanned"))
                              + " - it will be skipped from now on.");
}

bool PluginHost::beginBackgroundScan()
{
    bool expected = false;
    return backgroundScanRunning.compare_exchange_strong (expected, true);
}

void PluginHost::endBackgroundScan()
{
    backgroundScanRunning.store (false);
}

int PluginHost::scanVST3Folders (const juce::FileSearchPath& folders, bool recursive, bool rescanAll)
{
    auto* format = findFormat (formatManager, [] (const juce::String& name) { return name.containsIgnoreCase ("VST3"); });
    return scanFolders (format, folders, recursive, rescanAll, "scanVST3Folders");
}

int PluginHost::scanVST2Folders (const juce::FileSearchPath& folders, bool recursive, bool rescanAll)
{
    auto* format = findFormat (formatManager, [] (const juce::String& name) { return name == "VST"; });
    return scanFolders (format, folders, recursive, rescanAll, "scanVST2Folders");
}

juce::FileSearchPath PluginHost::getRecommendedVST3Folders() const
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return existingFolders ({ home.getChildFile (".vst3"), juce::File ("/usr/lib/vst3"), juce::File ("/usr/local/lib/vst3") });
}

juce::FileSearchPath PluginHost::getRecommendedVST2Folders() const
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return existingFolders ({ home.getChildFile (".vst"), juce::File ("/usr/lib/vst"), juce::File ("/usr/local/lib/vst") });
}

bool PluginHost::isVST2HostAvailable() const
{
    for (auto* format : formatManager.getFormats())
        if (format->getName() == "VST")
            return true;
    return false;
}

//==============================================================================
bool PluginHost::hasScannedPlugins() const
{
    return knownPluginList.getNumTypes() > 0;
}

juce::Array<juce::PluginDescription> PluginHost::getInstrumentPlugins() const
{
    juce::Array<juce::PluginDescription> result;
    for (const auto& description : knownPluginList.getTypes())
        if (description.isInstrument)
            result.add (description);
    return result;
}

juce::Array<juce::PluginDescription> PluginHost::getEffectPlugins() const
{
    juce::Array<juce::PluginDescription> result;
    for (const auto& description : knownPluginList.getTypes())
        if (! description.isInstrument)
            result.add (description);
    return result;
}

std::set<juce::String> PluginHost::getKnownEffectFilePaths() const
{
    std::set<juce::String> paths;
    for (const auto& description : getEffectPlugins())
        if (description.fileOrIdentifier.isNotEmpty())
            paths.insert (description.fileOrIdentifier.trim().toLowerCase());
    return paths;
}
