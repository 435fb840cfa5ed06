/*
 * Checks the assistant panel's template buttons from two sides: what the built-in list shows, and
 * what happens when a "templates.json" file replaces it. Most tests build a HeadlessMain, take its
 * settled panel and read the headings and buttons back from the viewport with templatesOf().
 * reloadWith() writes the file into the data folder and makes the panel rebuild its list, while
 * press() delivers a click, so that mode, prompt text and tab can be read afterwards. Tests that
 * must prove nothing is sent swap the panel's job launcher for one that fills a vector. The lookup
 * order of the two possible files is tested on readTemplateOverride() directly, without a panel.
 */
#include "app/foundation/AppBrand.h"
#include "assistant/AIPanelComponent.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"

#include "AIPanelTestAccess.h"

#include <gtest/gtest.h>

using AIPanelTestSupport::panelChild;
using UiTestSupport::HeadlessMain;

namespace
{
    /** The Templates section's content: its headings and buttons, in order. */
    struct TemplatesSection
    {
        // Both vectors hold plain pointers to components inside the panel and own nothing. Collect
        // a new section after the list is rebuilt, as reloadWith() does.
        std::vector<juce::Label*> headings;
        std::vector<juce::TextButton*> buttons;
    };

    // Walks the children of the viewport's content and sorts them by type, keeping child order
    // within each vector. Which button stands under which heading is not recorded. A viewport
    // without content gives an empty section, so tests check the size before they index.
    TemplatesSection templatesOf (AIPanelComponent& panel)
    {
        TemplatesSection section;
        auto* content = panelChild<juce::Viewport> (panel, "templatesViewport").getViewedComponent();
        if (content == nullptr)
            return section;
        for (auto* item : content->getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (item))
                section.headings.push_back (label);
            else if (auto* button = dynamic_cast<juce::TextButton*> (item))
                section.buttons.push_back (button);
        }
        return section;
    }

    juce::StringArray headingTexts (const TemplatesSection& section)
    {
        juce::StringArray texts;
        for (auto* heading : section.headings)
            texts.add (heading->getText());
        return texts;
    }

    /** Writes "templates.json" with `text` into the data folder and lets the panel read it again. */
    TemplatesSection reloadWith (AIPanelComponent& panel, const juce::String& text)
    {
        // The same path the panel reads its override from, so each call overwrites the file left
        // by the call before it.
        const auto file = AppBrand::appDataRoot().getChildFile ("templates.json");
        EXPECT_TRUE (file.replaceWithText (text));
        // The list must be read before the buttons are made from it; in the other order the
        // section would show the entries of the previous file.
        panel.buildTemplateList();
        panel.rebuildTemplatesUi();
        return templatesOf (panel);
    }

    /** Presses a template button as the user would and lets the click run. */
    void press (juce::TextButton& button)
    {
        button.triggerClick();
        EXPECT_TRUE (TestSupport::deliverPostedCalls());   // the click is delivered as a posted call
    }

    // Builds valid JSON that is nothing but depth: nestedArrays (3) gives "[[[]]]".
    juce::String nestedArrays (int depth)
    {
        return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
    }

    // Size of the built-in list. It also serves as the sign that an override was refused, since no
    // override in these tests has that many entries.
    constexpr int kBuiltInCount = 29;
}

TEST (AIPanelTemplates, BuiltInsAreGroupedUnderFourHeadingsInTheInterfaceLanguage)
{
    for (bool japanese : { false, true })
    {
        // The language is set before the main component is built, and both are made anew in each
        // round, so the panel creates its texts in the language under test.
        ScopedLanguage language (japanese);
        HeadlessMain hub;
        auto& panel = AIPanelTestSupport::settledPanel (hub);
        const auto section = templatesOf (panel);

        // Stops the test here on a wrong count, because the checks below index up to button 28,
        // the last of 29.
        ASSERT_EQ ((int) section.buttons.size(), kBuiltInCount);
        EXPECT_EQ (headingTexts (section), japanese ? juce::StringArray (juce::String::fromUTF8 ("ジャンル"), juce::String::fromUTF8 ("用途別"),
                                                                         juce::String::fromUTF8 ("学習・分析"), juce::String::fromUTF8 ("今の曲を編集"))
                                                    : juce::StringArray ("Genres", "For your project", "Learn & analyze", "Edit current song"));
        EXPECT_EQ (section.buttons[1]->getButtonText(), japanese ? juce::String::fromUTF8 ("ロックアンセム") : juce::String ("Rock Anthem"));
        EXPECT_EQ (section.buttons[28]->getButtonText(), japanese ? juce::String::fromUTF8 ("ミックス調整") : juce::String ("Fix the Mix"));
        EXPECT_EQ (section.buttons[0]->getProperties()["aiButtonStyle"].toString(), "secondary");
    }
}

TEST (AIPanelTemplates, TheLayoutStacksHeadingsAndButtonsAndSizesTheContent)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    // Lays out for a width of 300. Headings are inset by 2 on both sides, which leaves 296, and
    // are 20 high in a slot of 24. Buttons take the full width and are 36 high in a slot of 40.
    panel.layoutTemplatesContent (300);
    const auto section = templatesOf (panel);

    // Genres (12 buttons), then "For your project" 8 below the twelfth button's slot.
    EXPECT_EQ (section.headings[0]->getBounds(), juce::Rectangle<int> (2, 0, 296, 20));
    EXPECT_EQ (section.buttons[0]->getBounds(), juce::Rectangle<int> (0, 24, 300, 36));
    // One heading slot, twelve button slots and the gap: 24 + 480 + 8 = 512. The first button of
    // the second group, index 12, follows one heading slot further down, at 536.
    EXPECT_EQ (section.headings[1]->getBounds(), juce::Rectangle<int> (2, 24 + 12 * 40 + 8, 296, 20));
    EXPECT_EQ (section.buttons[12]->getY(), 24 + 12 * 40 + 8 + 24);
    // Four headings and 29 buttons.
    EXPECT_EQ (section.buttons[0]->getParentComponent()->getHeight(), 4 * 24 + 3 * 8 + kBuiltInCount * 40 + 4);
}

TEST (AIPanelTemplates, EachBuiltInPicksComposeOrAutoAndFillsThePromptWithoutSending)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    std::vector<ConversationJob> jobs;
    // From here on a launched job lands in the vector instead of running, so an empty vector at
    // the end proves that no press sent anything. The launcher keeps a reference to the vector,
    // not a copy.
    AIPanelTestAccess::captureJobs (panel, jobs);
    const auto entries = AIPanelComponent::defaultAiTemplates();
    ASSERT_EQ ((int) entries.size(), kBuiltInCount);

    auto section = templatesOf (panel);
    for (int i = 0; i < kBuiltInCount; ++i)
    {
        // Each press ends on the Chat tab, so the Templates tab has to be selected again before
        // the next one.
        panel.selectAssistantTab (AIPanelComponent::AssistantTab::Templates);
        press (*section.buttons[(size_t) i]);

        // Templates 1 to 20 write music; the rest ask for ideas, analysis and edits.
        EXPECT_EQ (panel.getModeId(), i < 20 ? AIPanelComponent::composeMode : AIPanelComponent::autoMode) << "template " << i + 1;
        EXPECT_EQ (panelChild<juce::TextEditor> (panel, "promptEditor").getText(), entries[(size_t) i].prompt) << "template " << i + 1;
        EXPECT_EQ (panel.getCurrentTab(), AIPanelComponent::AssistantTab::Chat);
    }
    EXPECT_TRUE (jobs.empty()) << "a template only fills the prompt";
}

TEST (AIPanelTemplates, ATemplatePressedWhileARequestRunsOnlyFillsThePrompt)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    std::vector<ConversationJob> jobs;
    AIPanelTestAccess::captureJobs (panel, jobs);
    // Sets just the busy flag; no request is really running. That is enough to see whether a press
    // starts a job or clears the flag.
    AIPanelTestAccess::setRequestBusy (panel, true);

    panel.selectAssistantTab (AIPanelComponent::AssistantTab::Templates);
    // Index 21 counts from 0 and is the same in the button list and in defaultAiTemplates(), which
    // is why the prompt can be compared by that index below.
    press (*templatesOf (panel).buttons[21]);

    EXPECT_EQ (panelChild<juce::TextEditor> (panel, "promptEditor").getText(), AIPanelComponent::defaultAiTemplates()[21].prompt);
    EXPECT_TRUE (jobs.empty());
    EXPECT_TRUE (panel.isRequestBusy()) << "the running request goes on";
}

TEST (AIPanelTemplates, AFileOfTheUsersReplacesTheBuiltInsWhenItHoldsAUsableEntry)
{
    struct Case
    {
        const char* what;
        const char* json;
        std::vector<const char*> headings;   // empty: the built-ins stay
        int buttons;
    };
    // The first case has five elements and keeps one: an empty label, a missing prompt, a number
    // and a string are each dropped without spoiling the rest. An entry without a category goes
    // under "Genres". In the third case edit, learn, edit gives three headings, so entries are
    // grouped by neighbours and not sorted. A label of blanks counts as empty.
    const Case cases[] = {
        { "one valid element among unusable ones, without a category",
          R"([{"label":"Waltz","prompt":"Write a waltz"}, {"label":"","prompt":"x"}, {"label":"No prompt"}, 7, "text"])",
          { "Genres" }, 1 },
        { "an unknown category is its own heading",
          R"([{"category":"mix","label":"Louder","prompt":"Raise the drums"}])", { "mix" }, 1 },
        { "a category that comes back starts a new group",
          R"([{"category":"edit","label":"A","prompt":"p"},{"category":"learn","label":"B","prompt":"p"},{"category":"edit","label":"C","prompt":"p"}])",
          { "Edit current song", "Learn & analyze", "Edit current song" }, 3 },
        { "no usable element", R"([{"label":"  ","prompt":"p"}, {"category":"edit"}])", {}, kBuiltInCount },
        { "an object instead of a list", R"({"label":"Waltz","prompt":"Write a waltz"})", {}, kBuiltInCount },
        { "damaged JSON", R"([{"label":"Waltz","prompt":"Write a w)", {}, kBuiltInCount },
    };

    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    // All cases run on one panel. The third leaves three buttons behind, so the 29 expected by the
    // fourth also show that a refused file drops the earlier override and brings the built-ins
    // back.
    for (const auto& c : cases)
    {
        const auto section = reloadWith (panel, c.json);
        EXPECT_EQ ((int) section.buttons.size(), c.buttons) << c.what;
        if (c.headings.empty())
            EXPECT_EQ (section.headings.size(), 4u) << c.what << ": the built-ins stay";
        else
        {
            juce::StringArray expected;
            for (auto* heading : c.headings)
                expected.add (heading);
            EXPECT_EQ (headingTexts (section), expected) << c.what;
        }
    }
}

TEST (AIPanelTemplates, AnOverlongOrEndlesslyNestedFileLeavesTheBuiltIns)
{
    // A file anyone may edit: neither a deep nest nor a huge file may overrun the reader.
    const juce::String valid = R"([{"label":"Waltz","prompt":"Write a waltz"}])";
    // The first text is depth alone. The second puts a usable entry after the nest, so the whole
    // file has to be refused and not just the deep element. The third is valid JSON whose trailing
    // spaces push it past 1,048,576 characters, so its size is the one thing against it.
    const juce::String cases[] = {
        nestedArrays (10000),
        "[" + nestedArrays (10000) + R"(, {"label":"Waltz","prompt":"Write a waltz"}])",
        valid + juce::String::repeatedString (" ", 1024 * 1024),
    };

    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    // Control for the third case: without the padding the entry gives one button. It also puts an
    // override in place, so the first refusal has something to replace.
    ASSERT_EQ ((int) reloadWith (panel, valid).buttons.size(), 1) << "the same entry is usable in a small file";
    for (const auto& text : cases)
    {
        const auto section = reloadWith (panel, text);
        EXPECT_EQ ((int) section.buttons.size(), kBuiltInCount) << text.length() << " characters";
    }
}

TEST (AIPanelTemplates, TheDataFolderFileWinsAndTheInstallFolderFileIsThenNotRead)
{
    const auto data = TestSupport::freshFolder ("templates-data"), install = TestSupport::freshFolder ("templates-install");
    const auto dataFile = data.getChildFile ("templates.json"), installFile = install.getChildFile ("templates.json");
    ASSERT_TRUE (installFile.replaceWithText (R"([{"category":"learn","label":"Install","label_ja":"","prompt":"  compose from install"}])"));
    // The order of this array is the order of precedence: the data folder first, then the install
    // folder.
    const juce::Array<juce::File> places { dataFile, installFile };

    juce::File read;
    // The data folder is fresh and has no file yet, so the search goes on to the second place. The
    // file that was used comes back through the second argument.
    auto entries = AIPanelComponent::readTemplateOverride (places, read);
    ASSERT_EQ (entries.size(), 1u) << "without a data folder file, the install folder's is read";
    EXPECT_EQ (read, installFile);
    EXPECT_EQ (entries[0].labelJa, "Install") << "an empty Japanese label takes the English one";
    EXPECT_EQ (entries[0].prompt, "  compose from install") << "the prompt is kept untrimmed";

    ASSERT_TRUE (dataFile.replaceWithText (R"([{"label":"Data","prompt":"Write a waltz"}])"));
    entries = AIPanelComponent::readTemplateOverride (places, read);
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].label, "Data");
    EXPECT_EQ (read, dataFile);

    // The file exists but cannot be parsed. Existence alone settles which file is used, so the
    // result is empty even though the install folder still holds a usable entry.
    ASSERT_TRUE (dataFile.replaceWithText ("not json"));
    EXPECT_TRUE (AIPanelComponent::readTemplateOverride (places, read).empty())
        << "a damaged data folder file is not passed over for the install folder's";
}

TEST (AIPanelTemplates, AnOverrideIsLoggedAndItsComposeRuleFollowsCategoryAndPrompt)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    // The capture has to be in place before the reload, because the line checked below is logged
    // while the list is rebuilt.
    TestSupport::ScopedLogCapture log;
    const auto section = reloadWith (panel, R"([
        {"category":"edit","label":"Spaced","prompt":"  compose a coda in 3/4"},
        {"category":"learn","label":"Review","prompt":"Review my chords"},
        {"category":"usecase","label":"Trailer","prompt":"A trailer cue"}])");
    EXPECT_TRUE (log.contains ("AI templates overridden from " + AppBrand::appDataRoot().getChildFile ("templates.json").getFullPathName()));

    // "edit" gives compose because its prompt starts with that word, leading spaces aside. "learn"
    // with "Review my chords" gives auto. "usecase" gives compose by its category, as "A trailer
    // cue" does not start with the word. Neighbouring values differ, so each press after the first
    // must really change the mode.
    const int expected[] = { AIPanelComponent::composeMode, AIPanelComponent::autoMode, AIPanelComponent::composeMode };
    ASSERT_EQ (section.buttons.size(), std::size (expected));
    for (size_t i = 0; i < section.buttons.size(); ++i)
    {
        press (*section.buttons[i]);
        EXPECT_EQ (panel.getModeId(), expected[i]) << section.buttons[i]->getButtonText();
    }
}
