/*
 * Fetches clipboard contents through short-lived xclip processes and turns them into a list of
 * files. read() first asks which formats are on offer, then tries the file lists, and turns to a
 * PNG image only when no list yields a regular file. Every request goes through readTarget, which
 * enforces the time limit, the size limit and the caller's stop request. Failure at any step ends
 * as an empty result, so callers can't tell an error from an empty clipboard.
 */
#include "assistant/ClipboardFiles.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/ChildProcessGroup.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/Utf8Text.h"
#include "assistant/PromptAttachments.h"

namespace ClipboardFiles
{
    namespace
    {
        constexpr int kTimeLimitMs = 2000;
        constexpr size_t kTextLimit = 1024 * 1024;
        constexpr size_t kImageLimit = 64 * 1024 * 1024;

        /** The clipboard's content of `target`; false when xclip is missing, fails, takes too
            long or writes more than `limit` bytes. */
        bool readTarget (const juce::String& target, size_t limit, const std::function<bool()>& shouldStop,
                         juce::MemoryBlock& output)
        {
            ChildProcessGroup xclip;
            if (! xclip.start ({ "xclip", "-selection", "clipboard", "-o", "-t", target }, ChildProcessGroup::Output::standardOutput))
                return false;

            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kTimeLimitMs;
            bool overflow = false;
            const bool stopped = xclip.pumpOutput (65536, 50, [&] (const char* data, size_t size)
            {
                // A chunk that would pass the limit is dropped whole, so `output` never exceeds
                // it; exactly `limit` bytes are still accepted.
                if (output.getSize() + size > limit)
                    overflow = true;
                else
                    output.append (data, size);
            },
            [&] { return overflow || juce::Time::getMillisecondCounter() >= deadline || (shouldStop && shouldStop()); });

            // `overflow` is tested beside `stopped` because the last chunk may set it just as the
            // output ends.
            if (stopped || overflow || ! xclip.waitForExit (200))
            {
                xclip.killGroup();
                return false;
            }
            return xclip.exitCode() == 0;
        }

        juce::String readText (const juce::String& target, const std::function<bool()>& shouldStop)
        {
            juce::MemoryBlock bytes;
            return readTarget (target, kTextLimit, shouldStop, bytes) ? Utf8Text::fromBytes (bytes.getData(), bytes.getSize()) : juce::String();
        }
    }

    juce::Array<juce::File> filesFromUriList (const juce::String& list)
    {
        juce::Array<juce::File> files;
        for (const auto& rawLine : juce::StringArray::fromLines (list))
        {
            const auto line = rawLine.trim();
            // This also skips the operation line of GNOME's list and any comment lines.
            if (! line.startsWithIgnoreCase ("file://"))
                continue;
            auto path = line.substring (7);
            if (! path.startsWithChar ('/'))
                path = path.fromFirstOccurrenceOf ("/", true, false);   // a host name before the path
            const juce::File file (juce::URL::removeEscapeChars (path));
            if (path.startsWithChar ('/') && RegularFile::isRegular (file))
                files.add (file);
        }
        return files;
    }

    juce::File firstFreeImageFile (const juce::File& folder)
    {
        for (int n = 1;; ++n)
        {
            // The name is only looked up, not reserved, which is why read() may have to ask again.
            const auto file = folder.getChildFile ("pasted-image" + (n == 1 ? juce::String() : juce::String (n)) + ".png");
            if (! file.exists())
                return file;
        }
    }

    juce::Array<juce::File> read (const juce::File& folder, const std::function<bool()>& shouldStop)
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            return {};

        const auto targets = juce::StringArray::fromLines (readText ("TARGETS", shouldStop));
        for (const auto* listTarget : { "text/uri-list", "x-special/gnome-copied-files" })
            if (targets.contains (listTarget))
                if (auto files = filesFromUriList (readText (listTarget, shouldStop)); ! files.isEmpty())
                    return files;

        if (! targets.contains ("image/png"))
            return {};

        juce::MemoryBlock png;
        // The folder is created only once image bytes have arrived, so a clipboard without an
        // image leaves no folder behind.
        if (! readTarget ("image/png", kImageLimit, shouldStop, png) || png.isEmpty() || ! AppBrand::createPrivateFolder (folder))
            return {};

        // Created exclusively: a name taken meanwhile moves on to the next free one.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto file = firstFreeImageFile (folder);
            if (AppBrand::writePrivateFile (file, png))
                return { file };
            // The write failed although the name is still free, so the cause is not a name clash
            // and another attempt is pointless.
            if (! file.exists())
                break;
        }
        return {};
    }
}
