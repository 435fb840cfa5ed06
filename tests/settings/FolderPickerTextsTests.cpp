#include "support/ScopedLanguage.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace
{
    /** The texts of the component's buttons, deep. */
    juce::StringArray folderPickerButtonTexts (juce::Component& component)
    {
        juce::StringArray texts;
        std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
        {
            if (auto* button = dynamic_cast<juce::Button*> (&c))
                texts.add (button->getButtonText());
            for (auto* child : c.getChildren())
                collect (*child);
        };
        collect (component);
        return texts;
    }

    // The folder picker of the plug-in scan (the framework's folder list in "Select folders to
    // scan...") and the boxes it opens speak the interface's language: its "change..." button, the
    // titles of its folder boxes and the scan's warning about a whole disk.
    TEST (FolderPickerTexts, ThePluginFolderPickerSpeaksJapanese)
    {
        {
            const ScopedLanguage english (false);
            juce::FileSearchPathListComponent picker;
            EXPECT_TRUE (folderPickerButtonTexts (picker).contains ("change..."));
        }
        const ScopedLanguage japanese (true);
        juce::FileSearchPathListComponent picker;
        const auto buttons = folderPickerButtonTexts (picker);
        EXPECT_TRUE (buttons.contains (juce::String::fromUTF8 ("変更..."))) << buttons.joinIntoString (", ");
        EXPECT_FALSE (buttons.contains ("change...")) << buttons.joinIntoString (", ");

        for (const auto* english : { "Change folder...", "Add a folder...",
                                     "If you choose to scan folders that contain non-plugin files, then scanning may take a long time, "
                                     "and can cause crashes when attempting to load unsuitable files.",
                                     "Are you sure you want to scan the folder \"XYZ\"?" })
        {
            SCOPED_TRACE (english);
            const auto translated = juce::translate (english);
            EXPECT_NE (translated, english);
        }
        EXPECT_TRUE (juce::translate ("Are you sure you want to scan the folder \"XYZ\"?").contains ("XYZ"))
            << "the folder's place holder stays";
    }
}
