#include "editors/ArrangementComponent.h"
#include "editors/RulerComponent.h"
#include "editors/TimelineTabBarComponent.h"
#include "editors/TimelineTestRig.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/DesktopFocus.h"
#include "support/ui/UiInput.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    struct PromptCase
    {
        const char* title;
        const char* titleInJapanese;
        std::function<void (TimelineRig&)> open;
        std::function<juce::String& (MusicProject&)> name;
    };

    /** The open box once a key pressed now reaches its window (the system gave it the keys), as a
        user waits to see it come up; null when that never happens. */
    juce::AlertWindow* boxHoldingTheKeys (const juce::String& title)
    {
        juce::AlertWindow* box = nullptr;
        TestSupport::pumpMessagesUntil ([&]
        {
            box = UiInput::findAlert (title);
            return box != nullptr && box->getPeer() != nullptr && DesktopFocus::keysReach (*box->getPeer());
        }, 30000);
        return box != nullptr && box->getPeer() != nullptr && DesktopFocus::keysReach (*box->getPeer()) ? box : nullptr;
    }

    /** Types on the display's keyboard, to wherever the program's focus is, and lets the program
        read the keys. */
    bool typeOnKeyboard (juce::Component& box, const juce::String& text)
    {
        return X11Desktop::typeText (text) && UiInput::readDisplayNotices (box);
    }

    bool pressOnKeyboard (juce::Component& box, int keyCode)
    {
        return UiInput::pressOnKeyboard (box, juce::KeyPress (keyCode));
    }
}

// A name prompt takes the keys typed the moment it shows, from wherever the program left its focus:
// the keys come from the display's keyboard, as a user's do.
TEST (TextPrompt, ANamePromptTakesTheKeysWithItsTextSelectedAndReturnConfirms)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const PromptCase cases[] = {
        { "Rename Track", "トラック名を変更",
          [] (TimelineRig& rig) { rig.lanes().handleTrackMenuResult (ArrangementComponent::renameItem, rig.song().tracks[1].id); },
          [] (MusicProject& song) -> juce::String& { return song.tracks[1].name; } },
        { "Rename Tab", "タブ名を変更",
          [] (TimelineRig& rig) { rig.timeline().getTabBar().handleTabMenuResult (TimelineTabBarComponent::renameItem, 0); },
          [] (MusicProject& song) -> juce::String& { return song.tabs[0].name; } },
        { "Rename Marker", "マーカー名を変更",
          [] (TimelineRig& rig) { rig.timeline().getRuler().handleMarkerMenuResult (RulerComponent::renameMarkerItem, 0, 0); },
          [] (MusicProject& song) -> juce::String& { return song.markers[0].name; } },
    };

    for (const bool japanese : { false, true })
    {
        const ScopedLanguage language (japanese);
        for (const auto& c : cases)
        {
            const juce::String title = japanese ? juce::String::fromUTF8 (c.titleInJapanese) : juce::String (c.title);
            SCOPED_TRACE (title);
            auto song = TimelineRig::songOf (2, 2);
            song.ensureTabsExist();
            song.markers.push_back ({ 1920, "Verse" });
            TimelineRig rig (std::move (song));
            const auto closed = [&title] { return TestSupport::pumpMessagesUntil ([&title] { return UiInput::alertClosed (title); }, 10000); };
            /** The song as it was with only the prompt's name changed. */
            const auto renamed = [&rig, &c] (const juce::String& name)
            {
                auto expected = rig.song();
                c.name (expected) = name;
                return expected.toJson();
            };

            // Typing replaces the whole old name; Return confirms; nothing else changes.
            auto expected = renamed ("Bass line");
            const auto before = c.name (rig.song());
            c.open (rig);
            auto* box = boxHoldingTheKeys (title);
            ASSERT_NE (box, nullptr) << "the box came up with the keys";
            auto* field = box->getTextEditor ("name");
            ASSERT_NE (field, nullptr);
            EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, before.length())) << "its text is selected";
            ASSERT_TRUE (typeOnKeyboard (*box, "Bass line"));
            EXPECT_EQ (field->getText(), "Bass line") << "the typed name replaces the old one";
            ASSERT_TRUE (pressOnKeyboard (*box, juce::KeyPress::returnKey));
            ASSERT_TRUE (closed());
            EXPECT_TRUE (rig.song().toJson() == expected) << "only the name changed";

            // A click into the field, at the end of its text, and Return still confirms.
            expected = renamed ("Bass line 2");
            c.open (rig);
            box = boxHoldingTheKeys (title);
            ASSERT_NE (box, nullptr);
            field = box->getTextEditor ("name");
            UiInput::click (*field, { field->getWidth() - 4, field->getHeight() / 2 });
            ASSERT_TRUE (typeOnKeyboard (*box, " 2"));
            ASSERT_TRUE (pressOnKeyboard (*box, juce::KeyPress::returnKey));
            ASSERT_TRUE (closed());
            EXPECT_TRUE (rig.song().toJson() == expected);

            // Escape keeps the name.
            c.open (rig);
            box = boxHoldingTheKeys (title);
            ASSERT_NE (box, nullptr);
            ASSERT_TRUE (typeOnKeyboard (*box, "Lost"));
            ASSERT_TRUE (pressOnKeyboard (*box, juce::KeyPress::escapeKey));
            ASSERT_TRUE (closed());
            EXPECT_TRUE (rig.song().toJson() == expected) << "Escape changed nothing";
        }
    }
}
