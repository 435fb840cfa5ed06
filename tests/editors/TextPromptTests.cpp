#include "editors/ArrangementComponent.h"
#include "editors/RulerComponent.h"
#include "editors/TimelineTabBarComponent.h"
#include "editors/TimelineTestRig.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    struct PromptCase
    {
        const char* title;
        std::function<void (TimelineRig&)> open;
        std::function<juce::String (TimelineRig&)> name;
    };

    /** Delivers the key through the box's window to whatever holds the keyboard focus there,
        without moving the focus: what a user's key press does. */
    void pressInFocus (juce::Component& box, const juce::KeyPress& key)
    {
        if (auto* peer = box.getPeer())
            peer->handleKeyPress (key);
    }

    void typeInFocus (juce::Component& box, const juce::String& text)
    {
        for (const auto character : text)
            pressInFocus (box, juce::KeyPress ((int) character, {}, character));
    }

    /** The open box's text field, once it holds the keyboard focus; null when it never does. */
    juce::TextEditor* focusedFieldOf (const juce::String& title)
    {
        juce::TextEditor* field = nullptr;
        TestSupport::pumpMessagesUntil ([&]
        {
            auto* box = UiInput::findAlert (title);
            field = box != nullptr ? box->getTextEditor ("name") : nullptr;
            return field != nullptr && field->hasKeyboardFocus (false);
        }, 30000);
        // What the box posted while it opened is delivered before anyone can press a key.
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        TestSupport::pumpMessagesUntil ([delivered] { return *delivered; }, 10000);
        return field != nullptr && field->hasKeyboardFocus (false) ? field : nullptr;
    }
}

TEST (TextPrompt, ANamePromptTakesTheKeysWithItsTextSelectedAndReturnConfirms)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    ScopedLanguage english { false };

    const PromptCase cases[] = {
        { "Rename Track",
          [] (TimelineRig& rig) { rig.lanes().handleTrackMenuResult (ArrangementComponent::renameItem, rig.song().tracks[1].id); },
          [] (TimelineRig& rig) { return rig.song().tracks[1].name; } },
        { "Rename Tab",
          [] (TimelineRig& rig) { rig.timeline().getTabBar().handleTabMenuResult (TimelineTabBarComponent::renameItem, 0); },
          [] (TimelineRig& rig) { return rig.song().tabs[0].name; } },
        { "Rename Marker",
          [] (TimelineRig& rig) { rig.timeline().getRuler().handleMarkerMenuResult (RulerComponent::renameMarkerItem, 0, 0); },
          [] (TimelineRig& rig) { return rig.song().markers[0].name; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        auto song = TimelineRig::songOf (2, 2);
        song.ensureTabsExist();
        song.markers.push_back ({ 1920, "Verse" });
        TimelineRig rig (std::move (song));
        const auto before = c.name (rig);

        // Typing replaces the whole old name; Return confirms.
        c.open (rig);
        auto* field = focusedFieldOf (c.title);
        ASSERT_NE (field, nullptr) << "the field has the keyboard focus";
        EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, before.length())) << "its text is selected";
        auto& box = *UiInput::findAlert (c.title);
        typeInFocus (box, "Bass line");
        EXPECT_EQ (field->getText(), "Bass line") << "the typed name replaces the old one";
        pressInFocus (box, juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&c] { return UiInput::alertClosed (c.title); }, 10000));
        EXPECT_EQ (c.name (rig), "Bass line");

        // A click into the field, at the end of its text, and Return still confirms.
        c.open (rig);
        field = focusedFieldOf (c.title);
        ASSERT_NE (field, nullptr);
        UiInput::click (*field, { field->getWidth() - 4, field->getHeight() / 2 });
        auto& again = *UiInput::findAlert (c.title);
        typeInFocus (again, " 2");
        pressInFocus (again, juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&c] { return UiInput::alertClosed (c.title); }, 10000));
        EXPECT_EQ (c.name (rig), "Bass line 2");

        // Escape keeps the name.
        c.open (rig);
        ASSERT_NE (focusedFieldOf (c.title), nullptr);
        auto& third = *UiInput::findAlert (c.title);
        typeInFocus (third, "Lost");
        pressInFocus (third, juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&c] { return UiInput::alertClosed (c.title); }, 10000));
        EXPECT_EQ (c.name (rig), "Bass line 2");
    }
}
