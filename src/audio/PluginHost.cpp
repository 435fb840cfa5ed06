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
    constexpr const char* kSkipListFileName = "plugin-scan-blacklist.txt";
    constexpr const char* kLegacyInflightRecordName = "deadmanspedal.txt";

    constexpr juce::int64 kMaxScanFileBytes = 64 << 20;   // the list file and the scan's own files

    // When the read fails the text is empty, so a caller sees a file without lines and needs no
    // error path of its own.
    juce::String scanFileText (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        return RegularFile::readBounded (file, kMaxScanFileBytes, bytes) ? bytes.toString() : juce::String();
    }

    // Gives the first format whose name satisfies `matches`, or null when none does; scanFolders
    // takes that null and reports 0 new plug-ins.
    juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& manager,
                                         const std::function<bool (const juce::String&)>& matches)
    {
        for (auto* format : manager.getFormats())
            if (matches (format->getName()))
                return format;
        return nullptr;
    }

    // Keeps the candidates in the order given and drops those that are not folders, so the result
    // can be empty.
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
    // The hooks capture this host, and the scanner holding them is owned by the host's own known
    // list. They run during a scan, so what they touch is guarded by skipListLock or by the scan's
    // own stop request.
    hooks.shouldStop = [this] { return BackgroundPluginScan::isStopRequested (*this); };
    hooks.isSkipped = [this] (const juce::String& path) { return skipsFile (path); };
    hooks.onRefused = [this] (const juce::String& path, PluginScanChild::Outcome why)
    {
        // Every outcome passed here other than timedOut is logged as a crash.
        refuseScannedFile (path, why == PluginScanChild::Outcome::timedOut);
    };
    auto scanner = std::make_unique<PluginScanChild::Scanner> (std::move (hooks));
    // The raw pointer is taken before ownership moves to the known list. It serves the timeout
    // setter and getter, and stays valid only as long as the list keeps this scanner.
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
    // The folder is created even when a caller only wants to read. The skip list is a sibling of
    // this file, so it too can be appended to without creating the folder first.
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
    forgetEarlierVersionsBlame();
    if (! file.existsAsFile())
        return;
    // Text that does not parse gives null, and the known list then stays as it was.
    if (const auto xml = juce::parseXML (RegularFile::readText (file, kMaxScanFileBytes)))
    {
        knownPluginList.recreateFromXml (*xml);
        // Has to come after recreateFromXml, which brings back the blacklist entries stored in the
        // XML.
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
    // An exception is logged and turned into false, so one bad file does not end a scan over many.
    // False is no proof of failure: it also comes back for a file that is already listed and up to
    // date.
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
    // The result is the net growth of the list: from 40 types to 43 gives 3, and a rescan that
    // finds only known plug-ins gives 0.
    const auto sizeBefore = knownPluginList.getNumTypes();
    if (format == nullptr)
        return 0;

    // No record of the file in flight: each file is scanned in a child, so an end of the program
    // during its scan says nothing about the file. Only a child that crashed or ran past its time
    // puts its file on the skip list.
    const auto files = format->searchPathsForPlugins (folders, recursive, false);
    for (int i = 0; i < files.size(); ++i)
    {
        const auto& path = files[i];
        // Tested between files. Leaving by break still reaches the save below, so what was found
        // before the stop is kept.
        if (BackgroundPluginScan::isStopRequested (*this))
            break;
        if (skipsFile (path))
            continue;

        {
            const std::lock_guard<std::mutex> lock (scanProgressLock);
            // The number counts positions in the file list, not files scanned: if the third of
            // five files is on the skip list, the callback gets 1, 2, 4 and 5. It runs with the
            // lock held, so it must not call setScanProgressCallback, which takes the same
            // non-recursive mutex.
            if (onScanProgress)
                onScanProgress (path, i + 1, files.size());
        }

        juce::OwnedArray<juce::PluginDescription> found;
        scanAndAddFileSafely (knownPluginList, path, ! rescanAll, found, *format, context);
    }

    knownPluginList.scanFinished();
    savePluginList();
    return knownPluginList.getNumTypes() - sizeBefore;
}

void PluginHost::setScanProgressCallback (ScanProgressCallback callback)
{
    // Waits for a progress call under way. Once this returns the old callback is not called again,
    // so whatever it refers to may be destroyed.
    const std::lock_guard<std::mutex> lock (scanProgressLock);
    onScanProgress = std::move (callback);
}

void PluginHost::setScanTimeoutMs (int timeoutMs)
{
    // Zero and negative times become 1 ms.
    childScanner->timeoutMs.store (juce::jmax (1, timeoutMs));
}

int PluginHost::getScanTimeoutMs() const
{
    return childScanner->timeoutMs.load();
}

juce::File PluginHost::getScanSkipListFile() const
{
    return getPluginListFile().getSiblingFile (kSkipListFileName);
}

// Reads the file afresh on each call and takes no lock itself: callers hold skipListLock, so that
// a read does not overlap an append by refuseScannedFile.
juce::StringArray PluginHost::readScanSkipList() const
{
    juce::StringArray skip;
    for (const auto& line : juce::StringArray::fromLines (scanFileText (getScanSkipListFile())))
        if (line.trim().isNotEmpty())
            skip.add (line.trim());
    return skip;
}

bool PluginHost::isOnScanSkipList (const juce::String& path) const
{
    const std::lock_guard<std::mutex> lock (skipListLock);
    // The comparison is case-sensitive and covers the whole path, apart from spaces at the ends.
    return readScanSkipList().contains (path.trim());
}

// Matches an identifier to a skipped file in three ways: it is the path itself, the known list
// maps it to that path, or it contains the path's hash. The last works even when the plug-in never
// entered the known list.
juce::String PluginHost::skippedFileNamedBy (const juce::String& identifier) const
{
    const auto key = identifier.trim();
    if (key.isEmpty())
        return {};
    juce::PluginDescription known;
    // Stays empty for an unknown identifier. That cannot match by accident, because
    // readScanSkipList drops blank lines.
    const auto knownFile = findKnownPluginDescription (key, known) ? known.fileOrIdentifier.trim() : juce::String();

    const std::lock_guard<std::mutex> lock (skipListLock);
    for (const auto& path : readScanSkipList())
    {
        // An identifier string made from the file carries the hash of its path.
        const auto madeFromFile = key.contains ("-" + juce::String::toHexString (path.hashCode()) + "-");
        // The hyphens on both sides demand the whole hash: a path hashing to 1a2b matches "-1a2b-"
        // but not "-1a2bc-".
        if (key == path || knownFile == path || madeFromFile)
            return path;
    }
    return {};
}

// Unlike isOnScanSkipList, this also notes the file for takeFilesSkippedByScans, so it is meant
// for scans and not for plain queries.
bool PluginHost::skipsFile (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (skipListLock);
    if (! readScanSkipList().contains (path.trim()))
        return false;
    skippedFiles.addIfNotAlreadyThere (path.trim());
    return true;
}

juce::StringArray PluginHost::takeFilesSkippedByScans()
{
    const std::lock_guard<std::mutex> lock (skipListLock);
    // Hands over the names and empties the store in one step under the lock, so a name noted by a
    // running scan is neither lost nor returned twice.
    return std::exchange (skippedFiles, {});
}

void PluginHost::refuseScannedFile (const juce::String& path, bool timedOut)
{
    const std::lock_guard<std::mutex> lock (skipListLock);
    // Check and append share one lock, which keeps a path from being written twice. Calling
    // skipsFile or isOnScanSkipList here would deadlock, as both take that lock again.
    if (! readScanSkipList().contains (path.trim()))
        getScanSkipListFile().appendText (path.trim() + "\n", false, false, "\r\n");
    skippedFiles.addIfNotAlreadyThere (path.trim());
    juce::Logger::writeToLog ("Plugin scan: '" + path + "' "
                              + (timedOut ? "did not finish its scan within " + juce::String (getScanTimeoutMs() / 1000.0, 1) + " s"
                                          : juce::String ("crashed while it was scanned"))
                              + " - it will be skipped from now on.");
}

bool PluginHost::beginBackgroundScan()
{
    bool expected = false;
    // Of several callers at once, exactly one changes false to true and gets true. Only that one
    // should call endBackgroundScan; another doing so would free the flag under a running scan.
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
    // An exact match, because a search for "VST" within the name would also accept "VST3".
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
    // Uses the same exact name as scanVST2Folders: when this returns false, that scan finds no
    // format and returns 0.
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
    // Paths are trimmed and lower-cased, so a caller must do the same to a path before looking it
    // up. A file holding several effects appears once.
    for (const auto& description : getEffectPlugins())
        if (description.fileOrIdentifier.isNotEmpty())
            paths.insert (description.fileOrIdentifier.trim().toLowerCase());
    return paths;
}
