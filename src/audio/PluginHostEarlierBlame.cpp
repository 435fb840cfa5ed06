// PluginHost: what earlier versions blamed on a plug-in for the end of the program during its scan.
#include "audio/PluginHost.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/AtomicFile.h"
#include "app/foundation/RegularFile.h"

#include <map>

namespace
{
    constexpr const char* kEarlierInflightRecordName = "plugin-scan-inflight.txt";
    // The shift gives 67,108,864 bytes; the one limit covers the record, the log and the skip list
    // alike.
    constexpr juce::int64 kMaxBlameFileBytes = 64 << 20;

    // The log's words about a skipped file: "Plugin scan: '<path>' <verdict>...".
    constexpr const char* kLogPrefix = "Plugin scan: '";
    // Compared word for word with lines already in users' logs, so rewording it would leave old
    // blame unrecognised.
    constexpr const char* kEarlierBlame = "' froze or crashed the previous scan - it will be skipped from now on.";
    constexpr const char* kCrashed = "' crashed while it was scanned";
    constexpr const char* kTimedOut = "' did not finish its scan within ";
    // Written by forgetEarlierVersionsBlame and read back from the log on later runs: as the
    // path's newest verdict it outranks the old blame, so a path that is released once is not
    // released again on the strength of the same line.
    constexpr const char* kReleased = "' was skipped only because an earlier version blamed it for the end of the program during its scan";

    // A file that cannot be read counts as empty text; for the log that means no path is blamed
    // and no entry is released.
    juce::String blameFileText (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        return RegularFile::readBounded (file, kMaxBlameFileBytes, bytes) ? bytes.toString() : juce::String();
    }

    /** The paths whose last verdict in the log is an earlier version's blame for the program's end. */
    juce::StringArray pathsLastBlamedForTheProgramsEnd (const juce::String& log)
    {
        // Lines are taken in log order and each verdict overwrites the one before, so a path
        // blamed first and logged as crashed later ends as false and stays on the skip list.
        std::map<juce::String, bool> blamed;
        for (const auto& line : juce::StringArray::fromLines (log))
        {
            if (! line.contains (kLogPrefix))
                continue;
            const auto rest = line.fromFirstOccurrenceOf (kLogPrefix, false, false);
            for (const auto* verdict : { kEarlierBlame, kCrashed, kTimedOut, kReleased })
                if (rest.contains (verdict))
                {
                    // Cutting at the verdict's last occurrence keeps apostrophes inside a path:
                    // "/p/Bob's.vst3' crashed while it was scanned" yields "/p/Bob's.vst3" with
                    // false.
                    blamed[rest.upToLastOccurrenceOf (verdict, false, false).trim()] = verdict == kEarlierBlame;
                    break;
                }
        }
        juce::StringArray paths;
        for (const auto& [path, blame] : blamed)
            if (blame && path.isNotEmpty())
                paths.add (path);
        return paths;
    }
}

void PluginHost::forgetEarlierVersionsBlame()
{
    // Held from the first read to the rewrite, so no path that another thread adds in between is
    // lost.
    const std::lock_guard<std::mutex> lock (skipListLock);
    const auto record = getPluginListFile().getSiblingFile (kEarlierInflightRecordName);
    if (record.exists())
    {
        juce::Logger::writeToLog ("Plugin scan: an earlier version's record of the file in flight ('"
                                  + blameFileText (record).trim() + "') is forgotten: it says nothing about the file.");
        record.deleteFile();
    }

    const auto skipList = readScanSkipList();
    if (skipList.isEmpty())
        return;
    const auto blamed = pathsLastBlamedForTheProgramsEnd (blameFileText (AppBrand::logFile()));
    juce::StringArray released;
    for (const auto& path : skipList)
        if (blamed.contains (path))
            released.addIfNotAlreadyThere (path);
    if (released.isEmpty())
        return;

    // Only the released lines go; every other line stays as the file has it.
    const auto file = getScanSkipListFile();
    juce::StringArray kept;
    for (const auto& line : juce::StringArray::fromLines (blameFileText (file)))
        if (! released.contains (line.trim()))
            kept.add (line);
    while (! kept.isEmpty() && kept[kept.size() - 1].isEmpty())
        kept.remove (kept.size() - 1);
    // A failed write must return before the release is logged; otherwise the next run would find
    // the release as the last verdict and keep the entry for good.
    if (! AtomicFile::writeText (file, kept.isEmpty() ? juce::String() : kept.joinIntoString ("\r\n") + "\r\n"))
        return;
    for (const auto& path : released)
        juce::Logger::writeToLog (kLogPrefix + path + kReleased + "; its next scan decides.");
}
