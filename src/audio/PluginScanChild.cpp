/*
 * Scans a plug-in file in a separate process, so that a crash or hang there doesn't take the main
 * program down. Scanner::findPluginTypesFor calls scanFile, which starts this same executable with
 * switches naming the file, the format and a result file. In the child, runIfRequested recognises
 * the switches, scans, writes the descriptions as XML and ends the process. The parent waits under
 * a deadline, then reads and deletes the result file. An exit code of 0 with a readable result
 * means scanned; crashes and timeouts are passed to the onRefused hook.
 */
#include "audio/PluginScanChild.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/AtomicFile.h"
#include "app/foundation/ChildProcessGroup.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/X11ErrorHandler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace
{
    // scanFile writes these switches and runIfRequested reads them. Each ends in "=", so the value
    // starts right behind the prefix.
    constexpr const char* kFileSwitch = "--scan-plugin-file=";
    constexpr const char* kFormatSwitch = "--scan-plugin-format=";
    constexpr const char* kResultSwitch = "--scan-plugin-result=";
    constexpr const char* kResultTag = "PLUGINSCAN";
    constexpr const char* kErrorAttribute = "error";
    constexpr int kPollMs = 50;
    constexpr size_t kOutputChunkBytes = 4096;
    // 16 << 20 is 16,777,216 bytes (16 MiB), the limit given to the reader of a child's result.
    constexpr juce::int64 kMaxResultBytes = 16 << 20;

    // Returns the text behind the first argument that starts with prefix, read as UTF-8. A missing
    // switch and one without a value both give an empty string.
    juce::String scanChildArgument (int argc, char** argv, const char* prefix)
    {
        const auto length = std::strlen (prefix);
        for (int i = 1; i < argc; ++i)
            if (std::strncmp (argv[i], prefix, length) == 0)
                return juce::String::fromUTF8 (argv[i] + length);
        return {};
    }

    /** The child's work: the file's descriptions, or what the plug-in threw, as one XML element. */
    juce::XmlElement scanInThisProcess (const juce::String& path, const juce::String& formatName)
    {
        juce::XmlElement result (kResultTag);
        juce::AudioPluginFormatManager formats;
        formats.addDefaultFormats();

        juce::AudioPluginFormat* format = nullptr;
        // The name must equal the one scanFile took from its own format object; there is no
        // fallback to another format.
        for (auto* candidate : formats.getFormats())
            if (candidate->getName() == formatName)
                format = candidate;
        if (format == nullptr)
        {
            result.setAttribute (kErrorAttribute, "no plug-in format named " + formatName);
            return result;
        }

        try
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, path);
            // createXml hands over ownership, and release passes it on to the result element,
            // which deletes its children.
            for (const auto* description : found)
                if (description != nullptr)
                    result.addChildElement (description->createXml().release());
        }
        catch (const std::exception& e)
        {
            // Drops whatever was added before the exception, so a result with an error carries no
            // descriptions.
            result.deleteAllChildElements();
            result.setAttribute (kErrorAttribute, juce::String::fromUTF8 (e.what()));
        }
        catch (...)
        {
            result.deleteAllChildElements();
            result.setAttribute (kErrorAttribute, "unknown exception");
        }
        return result;
    }

    /** Reads a child's result; false when there is none (the child died before writing it). */
    bool readScanResult (const juce::File& file, const juce::String& path, juce::OwnedArray<juce::PluginDescription>& found)
    {
        juce::MemoryBlock bytes;
        if (! RegularFile::readBounded (file, kMaxResultBytes, bytes))
            return false;
        const auto xml = juce::parseXML (bytes.toString());
        if (xml == nullptr || ! xml->hasTagName (kResultTag))
            return false;

        // A plug-in that threw is logged but still counts as an answer: the function returns true
        // with nothing found, and the file isn't reported as crashed.
        if (xml->hasAttribute (kErrorAttribute))
            juce::Logger::writeToLog ("Plugin scan: scanAndAddFile exception for '" + path + "': "
                                      + xml->getStringAttribute (kErrorAttribute));
        // An element that doesn't load as a description is skipped; the others are still used.
        for (const auto* element : xml->getChildIterator())
        {
            auto description = std::make_unique<juce::PluginDescription>();
            if (description->loadFromXml (*element))
                found.add (description.release());
        }
        return true;
    }
}

namespace PluginScanChild
{
    // Returns at once when the file switch is absent, which is a normal program start. Otherwise
    // it doesn't return: the process ends here with 0 if the result was written and 1 if not.
    void runIfRequested (int argc, char** argv)
    {
        const auto path = scanChildArgument (argc, argv, kFileSwitch);
        if (path.isEmpty())
            return;

        const juce::File resultFile (scanChildArgument (argc, argv, kResultSwitch));
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        // The plug-in may open windows of its own: an X error there is no crash of the plug-in.
        X11ErrorHandler::install();
        const auto result = scanInThisProcess (path, scanChildArgument (argc, argv, kFormatSwitch));
        const bool written = resultFile != juce::File() && AtomicFile::writeText (resultFile, result.toString());
        // The plug-in stays loaded: unloading it may crash once the result is safe, and the
        // process ends here anyway.
        std::fflush (nullptr);
        // _Exit runs no static destructors or exit handlers, nor the destructor of juceRuntime. It
        // need not flush open streams either, hence the fflush before it.
        std::_Exit (written ? 0 : 1);
    }

    // Blocks the calling thread until the child has answered, died, run out of time or been
    // stopped. Descriptions are added to found only when the outcome is scanned; notScanned also
    // covers a child that couldn't be started.
    Outcome scanFile (juce::AudioPluginFormat& format, const juce::String& path, int timeoutMs,
                      const std::function<bool()>& shouldStop, juce::OwnedArray<juce::PluginDescription>& found)
    {
        auto folder = AppBrand::privateTempFolder();
        if (folder == juce::File())
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
        // The random part keeps scans running at the same time from sharing a result file.
        const auto resultFile = folder.getChildFile ("plugin-scan-" + juce::Uuid().toString() + ".xml");
        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

        ChildProcessGroup child;
        if (! child.start ({ executable.getFullPathName(), kFileSwitch + path, kFormatSwitch + format.getName(),
                             kResultSwitch + resultFile.getFullPathName() },
                           ChildProcessGroup::Output::standardOutputAndError))
        {
            juce::Logger::writeToLog ("Plugin scan: could not start a scan child for '" + path + "'.");
            return Outcome::notScanned;
        }

        const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        auto ending = Outcome::scanned;
        // Records why the wait must end as well as reporting it. The stop request is tested before
        // the deadline, so a cancelled scan counts as notScanned even if its time is also up, and
        // the file isn't refused.
        const auto mustEnd = [&]
        {
            if (shouldStop && shouldStop())
                ending = Outcome::notScanned;
            else if (juce::Time::getMillisecondCounterHiRes() > deadline)
                ending = Outcome::timedOut;
            return ending != Outcome::scanned;
        };

        // What a plug-in prints is read and dropped, so that a talkative one never stalls on a full pipe.
        child.pumpOutput (kOutputChunkBytes, kPollMs, [] (const char*, size_t) {}, mustEnd);
        // A child can still be running once its output has ended, so its exit is awaited under the
        // same conditions. The loop is skipped if mustEnd already fired while output was being
        // read.
        while (ending == Outcome::scanned && child.isRunning())
        {
            if (mustEnd())
                break;
            juce::Thread::sleep (kPollMs);
        }
        if (ending != Outcome::scanned)
        {
            // The child is killed and given up to 1000 ms to go before the file is deleted, so
            // that it doesn't write the result again afterwards.
            child.killGroup();
            child.waitForExit (1000);
            resultFile.deleteFile();
            return ending;
        }

        // Both conditions count: a child that exits with 0 but leaves no readable result is
        // treated as crashed, and so is one that couldn't write its result and exited with 1.
        const bool answered = child.exitCode() == 0 && readScanResult (resultFile, path, found);
        resultFile.deleteFile();
        return answered ? Outcome::scanned : Outcome::crashed;
    }

    // Every hook is optional; each is tested before it is called.
    Scanner::Scanner (Hooks scannerHooks)
        : hooks (std::move (scannerHooks))
    {
    }

    // Called by the known plug-in list for each file it wants scanned. A file on the skip list
    // returns with no types and without starting a child.
    bool Scanner::findPluginTypesFor (juce::AudioPluginFormat& format, juce::OwnedArray<juce::PluginDescription>& result,
                                      const juce::String& fileOrIdentifier)
    {
        if (hooks.isSkipped && hooks.isSkipped (fileOrIdentifier))
            return true;

        // The plug-in manager's scan runs in the framework's thread pool, which asks its jobs to exit.
        const auto stop = [this] { return shouldExit() || (hooks.shouldStop && hooks.shouldStop()); };
        // The time limit is read once per file, so a change made during a scan applies from the
        // next file on.
        const auto outcome = scanFile (format, fileOrIdentifier, timeoutMs.load(), stop, result);
        // notScanned isn't passed on, so a cancelled scan or a child that failed to start doesn't
        // count against the file.
        if ((outcome == Outcome::crashed || outcome == Outcome::timedOut) && hooks.onRefused)
            hooks.onRefused (fileOrIdentifier, outcome);
        // True even for a refused file: the skip list keeps it out, not the list's own blacklist,
        // so that deleting its line there lets the user try it again.
        return true;
    }
}
