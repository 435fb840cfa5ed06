// AIPanelComponent: the Templates section: the template list (built-ins or "templates.json"), its
// headings and buttons, and what a button does.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "app/foundation/RegularFile.h"
#include "app/foundation/SafeJson.h"
#include "app/foundation/Theme.h"
#include "assistant/AIPanelLookAndFeel.h"

namespace
{
    /** A file anyone may edit: a larger one is not a list of templates and is not read. */
    constexpr juce::int64 kMaxTemplateFileBytes = 1024 * 1024;

    // buildTemplateList looks for this name in two folders, the app data root first and then the
    // folder of the executable.
    const char* const kTemplateFileName = "templates.json";

    /** The heading of a group of templates in the interface language; an unknown key is its own heading. */
    juce::String headingFor (const juce::String& category)
    {
        // Keys are compared exactly, letter case included, so "Genre" in a file would be shown as
        // its own heading.
        if (category == "genre")   return L10n::text ("Genres", "ジャンル");
        if (category == "usecase") return L10n::text ("For your project", "用途別");
        if (category == "learn")   return L10n::text ("Learn & analyze", "学習・分析");
        if (category == "edit")    return L10n::text ("Edit current song", "今の曲を編集");
        return category;
    }

    // White space in front and letter case do not count, and only the beginning is compared, so "
    // compose a waltz" passes.
    bool beginsWithCompose (const juce::String& prompt)
    {
        return prompt.trimStart().startsWithIgnoreCase ("Compose");
    }

    /** 1 when the template writes music: every genre and use-case template, and any other whose
        prompt begins "Compose". */
    int composeFlagFor (const AIPanelComponent::AiTemplateEntry& entry)
    {
        // The category decides before the prompt is looked at. Entries that came without a
        // category land here too, because usableEntries files them under "genre".
        if (entry.category == "genre" || entry.category == "usecase")
            return 1;
        return beginsWithCompose (entry.prompt) ? 1 : 0;
    }

    /** The entries of a parsed file: objects with a label and a prompt, in file order. */
    std::vector<AIPanelComponent::AiTemplateEntry> usableEntries (const juce::var& parsed)
    {
        std::vector<AIPanelComponent::AiTemplateEntry> entries;
        // A root that is not an array leaves the list empty, and buildTemplateList then keeps the
        // built-in templates.
        if (const auto* elements = parsed.getArray())
        {
            for (const auto& element : *elements)
            {
                if (! element.isObject())
                    continue;
                // A missing property reads as an empty string, so the checks below treat absent
                // and blank values alike.
                AIPanelComponent::AiTemplateEntry entry { element["category"].toString().trim(), element["label"].toString().trim(),
                                                          element["label_ja"].toString().trim(), element["prompt"].toString() };
                // Without this the button would have no text in the Japanese interface.
                if (entry.labelJa.isEmpty())
                    entry.labelJa = entry.label;
                if (entry.category.isEmpty())
                    entry.category = "genre";
                if (entry.label.isNotEmpty() && entry.prompt.isNotEmpty())
                    entries.push_back (std::move (entry));
            }
        }
        return entries;
    }
}

// The first place where the file exists decides. If that file is too large or has no usable entry
// the result is empty, and later places are not tried. readFile is set to the file found and stays
// as it was when there is none.
std::vector<AIPanelComponent::AiTemplateEntry> AIPanelComponent::readTemplateOverride (const juce::Array<juce::File>& places,
                                                                                      juce::File& readFile)
{
    for (const auto& place : places)
    {
        if (! place.existsAsFile())
            continue;

        readFile = place;
        if (place.getSize() > kMaxTemplateFileBytes)
            return {};
        return usableEntries (SafeJson::parse (RegularFile::readText (place, kMaxTemplateFileBytes)));
    }
    return {};
}

// Starts from the built-ins and replaces them as a whole when the file gives at least one usable
// entry; the two lists are not merged. The buttons on screen change only when rebuildTemplatesUi
// runs afterwards.
void AIPanelComponent::buildTemplateList()
{
    templateEntries = defaultAiTemplates();

    const auto installFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    juce::File readFile;
    auto entries = readTemplateOverride ({ AppBrand::appDataRoot().getChildFile (kTemplateFileName),
                                           installFolder.getChildFile (kTemplateFileName) },
                                         readFile);
    if (entries.empty())
        return;

    templateEntries = std::move (entries);
    juce::Logger::writeToLog ("AI templates overridden from " + readFile.getFullPathName());
}

// Makes a button for each entry and a heading wherever the category differs from the entry before,
// so genre, genre, edit, genre gives three headings. layoutTemplatesContent walks the entries by
// the same rule and finds headings and buttons by counting, so the two must change together.
void AIPanelComponent::rebuildTemplatesUi()
{
    // The old buttons let go of the shared look-and-feel before they are cleared, and they go even
    // when there is no content component to build new ones in.
    for (auto* button : templateButtons)
        button->setLookAndFeel (nullptr);
    templateButtons.clear();
    templateHeadings.clear();
    if (templatesContent == nullptr)
        return;

    // Points into templateEntries, which must not change during the loop. Null marks the first
    // entry, which therefore gets a heading whatever its category is.
    const juce::String* previousCategory = nullptr;
    for (const auto& entry : templateEntries)
    {
        if (previousCategory == nullptr || *previousCategory != entry.category)
        {
            auto* heading = templateHeadings.add (new juce::Label ({}, headingFor (entry.category)));
            heading->setFont (Theme::fontOptions (12.5f, 1));
            heading->setColour (juce::Label::textColourId, Theme::textTertiary);
            templatesContent->addAndMakeVisible (heading);
        }
        previousCategory = &entry.category;

        auto* button = templateButtons.add (new juce::TextButton (L10n::isJapanese() ? entry.labelJa : entry.label));
        button->setWantsKeyboardFocus (false);
        button->getProperties().set ("aiButtonStyle", "secondary");
        button->setLookAndFeel (&AIPanelLookAndFeel::shared());
        button->setColour (juce::TextButton::buttonColourId, Theme::bgPanel);
        button->setColour (juce::TextButton::textColourOffId, Theme::textPrimary);
        // The prompt and the flag are copied into the callback, so a button does not depend on
        // templateEntries staying as it is.
        button->onClick = [this, prompt = entry.prompt, flag = composeFlagFor (entry)] { applyPreset (prompt, flag); };
        templatesContent->addAndMakeVisible (button);
    }

    if (templatesViewport.isVisible())
        layoutTemplatesContent (templatesContent->getWidth());
}

// Fills the prompt editor and leaves sending to the user. A composeFlag of 1 selects Compose and 0
// selects Auto; a negative one lets the beginning of the prompt decide.
void AIPanelComponent::applyPreset (const juce::String& prompt, int composeFlag)
{
    const bool writesMusic = composeFlag == 1 || (composeFlag < 0 && beginsWithCompose (prompt));
    modeSelector.setSelectedId (writesMusic ? composeMode : autoMode, juce::sendNotificationSync);
    // The false keeps the editor from announcing the change; refreshPromptLayout is called
    // directly below.
    promptEditor.setText (prompt, false);

    if (currentTab != AssistantTab::Chat)
        selectAssistantTab (AssistantTab::Chat);

    focusPromptEditor();
    refreshPromptLayout();
    // The layout pass may have moved the caret.
    focusPromptEditor();
}

// With one group of two buttons the heading sits at 0 and the buttons at 24 and 64, which leaves y
// at 104. A second group's heading would then start at 112.
void AIPanelComponent::layoutTemplatesContent (int width)
{
    if (templatesContent == nullptr)
        return;

    int y = 0, heading = 0, button = 0;
    const juce::String* previousCategory = nullptr;
    for (const auto& entry : templateEntries)
    {
        if (previousCategory == nullptr || *previousCategory != entry.category)
        {
            // The gap separates groups, so the first heading stays at the top.
            if (y > 0)
                y += 8;
            // The counter and y move on even when there is no label, so later rows keep their
            // places.
            if (auto* label = templateHeadings[heading++])
                label->setBounds (2, y, width - 4, 20);
            y += 24;
        }
        previousCategory = &entry.category;

        if (auto* textButton = templateButtons[button++])
            textButton->setBounds (0, y, width, 36);
        y += 40;
    }
    templatesContent->setSize (width, y + 4);
}
