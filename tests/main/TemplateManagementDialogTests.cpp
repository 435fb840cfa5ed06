/*
 * Works the template dialog through its own buttons, list and alert forms, then compares the
 * result with the template manager, the info label and, where saving matters, a second manager
 * that reads the library back. The dialog tests first set the manager's entries with useTemplates,
 * then call open, and from there act only through the controls. A click also delivers posted
 * calls, so the form or question it asks for can be looked up right after. The last test opens no
 * dialog and checks the text of a row's detail line directly.
 */
#include "main/DialogTestSupport.h"
#include "main/TemplateManageContent.h"
#include "main/TemplateRows.h"

using namespace DialogTestSupport;

namespace
{
    class TemplateManagementDialog : public DialogTest
    {
    protected:
        InstrumentTemplateManager& templates() { return main().getTemplateManager(); }

        void useTemplates (const std::vector<InstrumentTemplate>& entries)
        {
            // Entry 0 is removed until the manager reports that nothing was removed, which empties
            // the list whatever an earlier test or the library file left in it.
            while (templates().removeTemplate (0)) {}
            for (const auto& entry : entries)
                templates().addTemplate (entry);
        }

        TemplateManageContent* open()
        {
            // The content is looked up after the dialog is shown and may come back null, so
            // callers assert on it before they use it.
            main().showTemplateManagementDialog();
            return findContent<TemplateManageContent>();
        }

        static void click (juce::Component& parent, const char* id)
        {
            auto& button = child<juce::TextButton> (parent, id);
            // The click position is in the button's own coordinates, hence the local bounds.
            UiInput::click (button, button.getLocalBounds().getCentre());
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
        }

        /** Fills the open form's text fields (name, pluginId, programName, programIndex) and
            confirms it with OK. */
        static void fillForm (const juce::String& title, const juce::StringPairArray& fields)
        {
            auto* form = findAlert (title);
            // A failed ASSERT leaves only this helper; the calling test runs on, so its own checks
            // must still hold the result to account.
            ASSERT_NE (form, nullptr) << title;
            // Only the keys passed in are written. The other fields keep what the form opened
            // with, which the editing test relies on. A key must name a text editor of the form,
            // as the pointer is used unchecked.
            for (const auto& key : fields.getAllKeys())
                form->getTextEditor (key)->setText (fields[key]);
            ASSERT_TRUE (clickAlertButton (*form, "OK"));
        }

        /** The templates as the library file now holds them. */
        static std::vector<InstrumentTemplate> savedTemplates()
        {
            // A fresh manager at each call sees what was stored, not what the dialog's manager
            // holds in memory, so a change that was never saved shows up here.
            InstrumentTemplateManager reloaded;
            return reloaded.getTemplates();
        }
    };

    juce::StringPairArray fields (std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        // A key given twice keeps its later value.
        juce::StringPairArray result;
        for (const auto& [key, value] : pairs)
            result.set (key, value);
        return result;
    }
}

TEST_F (TemplateManagementDialog, WithoutTemplatesNothingCanBeEditedOrDeleted)
{
    useTemplates ({});
    auto* content = open();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (child<juce::Label> (*content, "info").getText(), "0 templates");
    EXPECT_FALSE (child<juce::TextButton> (*content, "edit").isEnabled());
    EXPECT_FALSE (child<juce::TextButton> (*content, "delete").isEnabled());
    EXPECT_TRUE (child<juce::TextButton> (*content, "add").isEnabled());
}

TEST_F (TemplateManagementDialog, AddingWithANameOnlyStoresTheDefaults)
{
    useTemplates ({});
    auto* content = open();
    ASSERT_NE (content, nullptr);
    click (*content, "add");
    fillForm ("Add Template", fields ({ { "name", "  Violin  " } }));

    ASSERT_EQ (templates().getTemplates().size(), 1u);
    const auto added = templates().getTemplates()[0];
    EXPECT_EQ (added.name, "Violin");
    EXPECT_EQ (added.category, "strings");
    EXPECT_EQ (added.pluginFormat, "vst3");
    EXPECT_TRUE (added.pluginId.isEmpty());
    EXPECT_TRUE (added.pluginProgramName.isEmpty());
    EXPECT_EQ (added.pluginProgramIndex, -1);
    // The count goes in front of a fixed word, so a single entry also reads "templates".
    EXPECT_EQ (child<juce::Label> (*content, "info").getText(), "1 templates");
    ASSERT_EQ (savedTemplates().size(), 1u) << "saved at once";
    EXPECT_EQ (savedTemplates()[0].name, "Violin");

    // A blank name discards the form.
    click (*content, "add");
    fillForm ("Add Template", fields ({ { "name", "   " } }));
    EXPECT_EQ (templates().getTemplates().size(), 1u);
}

TEST_F (TemplateManagementDialog, TheProgramNumberIsReadLeniently)
{
    struct Case
    {
        const char* typed;
        int stored;
    };
    // An empty field gives -1 and not 0, "12abc" keeps its leading digits as 12, and the blanks
    // around 7 are ignored.
    const Case cases[] = { { "-1", -1 }, { "", -1 }, { "12abc", 12 }, { " 7 ", 7 } };

    useTemplates ({});
    auto* content = open();
    ASSERT_NE (content, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        click (*content, "add");
        fillForm ("Add Template", fields ({ { "name", "Piano" }, { "programIndex", c.typed } }));
        // The list is not emptied between cases, so it grows by one Piano each time and the newest
        // entry is the last.
        EXPECT_EQ (templates().getTemplates().back().pluginProgramIndex, c.stored);
    }
}

TEST_F (TemplateManagementDialog, EditingKeepsWhatTheUserDidNotTouch)
{
    InstrumentTemplate odd;
    odd.name = "Choir";
    odd.category = "voices";            // not one of the seven
    odd.pluginFormat = "au";            // not one of the three
    odd.pluginId = "/plugins/Choir.vst3";
    odd.pluginProgramName = "Aahs";
    odd.pluginProgramIndex = 4;
    useTemplates ({ odd });

    auto* content = open();
    ASSERT_NE (content, nullptr);
    auto& list = child<juce::ListBox> (*content, "list");
    // The true asks for the row's place relative to the list box itself, which is what a click on
    // the list needs.
    const auto row = list.getRowPosition (0, true);
    UiInput::click (list, row.getCentre());
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    ASSERT_TRUE (child<juce::TextButton> (*content, "edit").isEnabled());
    click (*content, "edit");

    auto* form = findAlert ("Edit Template");
    ASSERT_NE (form, nullptr);
    // The two unknown values fare differently: the category "voices" is shown as "other" and
    // stored that way on OK, while the format "au" keeps its own text and comes through unchanged.
    EXPECT_EQ (form->getComboBoxComponent ("category")->getText(), "other");
    EXPECT_EQ (form->getComboBoxComponent ("pluginFormat")->getText(), "au");
    EXPECT_EQ (form->getTextEditorContents ("programIndex"), "4");
    // Only the name is typed. The plug-in, program name and number are stored from what the form
    // was filled with, so the 4 goes out as text and comes back as a number.
    fillForm ("Edit Template", fields ({ { "name", "Choir Aahs" } }));

    ASSERT_EQ (templates().getTemplates().size(), 1u);
    const auto edited = templates().getTemplates()[0];
    EXPECT_EQ (edited.name, "Choir Aahs");
    EXPECT_EQ (edited.category, "other");
    EXPECT_EQ (edited.pluginFormat, "au");
    EXPECT_EQ (edited.pluginId, odd.pluginId);
    EXPECT_EQ (edited.pluginProgramName, odd.pluginProgramName);
    EXPECT_EQ (edited.pluginProgramIndex, 4);
}

TEST_F (TemplateManagementDialog, DeletingAsksFirst)
{
    InstrumentTemplate first, second;
    first.name = "Celli";
    second.name = "Flute";
    useTemplates ({ first, second });
    auto* content = open();
    ASSERT_NE (content, nullptr);
    auto& list = child<juce::ListBox> (*content, "list");
    list.selectRow (0);

    // Cancel has to come first, and the row is not selected again in between. Had Cancel removed
    // Celli, the second turn would find no question or remove Flute as well, and either way the
    // test would fail. As it should go, two entries stay two after Cancel and become one after
    // Delete.
    for (const auto* answer : { "Cancel", "Delete" })
    {
        SCOPED_TRACE (answer);
        click (*content, "delete");
        auto* question = findAlert ("Delete Template");
        ASSERT_NE (question, nullptr);
        ASSERT_TRUE (clickAlertButton (*question, answer));
    }

    ASSERT_EQ (templates().getTemplates().size(), 1u) << "Cancel kept it; Delete removed it";
    EXPECT_EQ (templates().getTemplates()[0].name, "Flute");
    EXPECT_EQ (savedTemplates().size(), 1u);
    EXPECT_EQ (child<juce::Label> (*content, "info").getText(), "1 templates");
}

TEST (TemplateRows, TheDetailLineNamesTheProgramTheFormatAndThePluginFile)
{
    struct Case
    {
        const char* programName;
        const char* format;
        const char* pluginId;
        const char* expected;
    };
    // Parts are joined by a bar and an empty part leaves no bar behind: no program name gives
    // "VST3  |  Strings.vst3", and nothing at all gives an empty line. The plug-in is cut to what
    // follows its last slash or backslash, so a Windows path also ends as "Pad.dll".
    const Case cases[] = {
        { "built-in synth", "builtin_synth", "", "Program: Built-in Synth  |  Built-in Synth" },
        { "", "vst3", "/usr/lib/vst3/Strings.vst3", "VST3  |  Strings.vst3" },
        { "Warm", "", "C:\\VST\\Pads\\Pad.dll", "Program: Warm  |  Pad.dll" },
        { "", "", "", "" },
    };

    for (const auto& c : cases)
    {
        InstrumentTemplate entry;
        entry.pluginProgramName = c.programName;
        entry.pluginFormat = c.format;
        entry.pluginId = c.pluginId;
        EXPECT_EQ (TemplateRows::detailLine (entry, true), c.expected);
    }
}
