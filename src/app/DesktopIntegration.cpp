/*
 * Writes a desktop entry and a MIME package below the user's data folder and refreshes the
 * desktop's caches for them. installForCurrentUser builds both texts and passes each to
 * replaceIfDifferent, whose result decides whether the matching cache tool runs. When both files
 * already hold the right text, no process is started. One MIME type constant goes into both texts,
 * which ties the entry to the declared file type.
 */
#include "app/DesktopIntegration.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/ChildProcessGroup.h"
#include "app/foundation/RegularFile.h"

namespace
{
    constexpr const char* kProjectMimeType = "application/x-brindlestave-project";

    // False means either that the text was already there or that the write failed, so the caller
    // refreshes a cache only after a successful write.
    bool replaceIfDifferent (const juce::File& file, const juce::String& text)
    {
        constexpr juce::int64 kMaxEntryBytes = 1 << 20;
        if (file.existsAsFile() && RegularFile::readText (file, kMaxEntryBytes) == text)
            return false;
        file.getParentDirectory().createDirectory();
        return file.replaceWithText (text, false, false, "\n");
    }

    void runQuietly (const juce::StringArray& command)
    {
        // A desktop without this tool is no error: the refresh is skipped and the written files
        // stay.
        if (! juce::File (command[0]).existsAsFile())
            return;
        ChildProcessGroup process;
        if (! process.start (command, ChildProcessGroup::Output::standardOutput))
            return;
        // Output is read and dropped in the callback; the stop condition turns true after 3000 ms,
        // so a hanging tool cannot hold up the caller for good.
        const auto deadline = juce::Time::getMillisecondCounter() + 3000;
        process.pumpOutput (4096, 50, [] (const char*, size_t) {}, [deadline] { return juce::Time::getMillisecondCounter() >= deadline; });
    }
}

namespace DesktopIntegration
{
    juce::String desktopEntryText (const juce::File& executable)
    {
        // Exec paths with blanks are quoted as the desktop entry format asks.
        auto path = executable.getFullPathName();
        // Backslashes are doubled before quotes are escaped; the other way round, the backslashes
        // added for the quotes would be doubled too. For example, /opt/My Apps/b becomes "/opt/My
        // Apps/b" in quotes.
        if (path.containsAnyOf (" \t\"\\"))
            path = "\"" + path.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";

        return juce::String()
             + "[Desktop Entry]\n"
             + "Type=Application\n"
             + "Name=Brindlestave\n"
             + "Comment=Music composition workstation with an AI assistant\n"
             + "Exec=" + path + " %U\n"
             + "Terminal=false\n"
             + "Categories=AudioVideo;Audio;Music;\n"
             + "MimeType=x-scheme-handler/brindlestave;" + kProjectMimeType + ";\n";
    }

    juce::String mimePackageText()
    {
        return juce::String()
             + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             + "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             + "  <mime-type type=\"" + kProjectMimeType + "\">\n"
             + "    <comment>Brindlestave project</comment>\n"
             + "    <sub-class-of type=\"application/json\"/>\n"
             + "    <glob pattern=\"*.tesk\"/>\n"
             + "  </mime-type>\n"
             + "</mime-info>\n";
    }

    bool installForCurrentUser (const juce::File& executable)
    {
        const auto data = AppBrand::xdgDataHome();
        const auto applications = data.getChildFile ("applications");
        const auto mime = data.getChildFile ("mime");

        // Both results are stored before they are combined, since calling the second inside the ||
        // would skip it whenever the first was true.
        const bool entryChanged = replaceIfDifferent (applications.getChildFile ("brindlestave.desktop"),
                                                      desktopEntryText (executable));
        const bool mimeChanged = replaceIfDifferent (mime.getChildFile ("packages").getChildFile ("brindlestave.xml"),
                                                     mimePackageText());
        if (entryChanged)
            runQuietly ({ "/usr/bin/update-desktop-database", applications.getFullPathName() });
        if (mimeChanged)
            runQuietly ({ "/usr/bin/update-mime-database", mime.getFullPathName() });
        return entryChanged || mimeChanged;
    }
}
