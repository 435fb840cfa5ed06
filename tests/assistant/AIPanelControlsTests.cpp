/*
 * Exercises the AI panel's controls as a user meets them: their texts, styles and colours in
 * English and Japanese, what a click opens, what gets painted, and how the panel copes with a late
 * network answer. Tests that need the whole panel build their own HeadlessMain and look controls
 * up by id through panelChild. Language and environment overrides are set up before the hub, so
 * the panel is built under them. Windows are found through JUCE's process-wide list of top-level
 * windows, so a dialog left open by one step would be seen by the next.
 */
#include "app/foundation/AppBrand.h"
#include "assistant/AIPanelComponent.h"
#include "assistant/AIPanelLookAndFeel.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedLanguage.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include "AIPanelTestAccess.h"

#include <gtest/gtest.h>

using AIPanelTestSupport::panelChild;
using UiTestSupport::HeadlessMain;

namespace
{
    /** How many pixels of `image` are brighter than the button's dark fill. */
    int brightPixels (const juce::Image& image)
    {
        // The comparison is strict and works per pixel: a fill of 0xff1a1a1d has brightness
        // 29/255, about 0.11, and is not counted, while white has 1.0 and is. A blended glyph edge
        // counts only above one half.
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return count;
    }

    // Returns the first DialogWindow in JUCE's list of top-level windows, whoever opened it, or
    // nullptr when there is none. Callers must therefore remove earlier dialogs before they take a
    // result as proof of a new one.
    juce::DialogWindow* openDialog()
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return dialog;
        return nullptr;
    }
}

TEST (AIPanelControls, EveryControlHasItsTextsAndLookInBothLanguages)
{
    for (bool japanese : { false, true })
    {
        // Declared before the hub, so the panel is built in this language and is destroyed before
        // the language scope ends.
        ScopedLanguage language (japanese);
        HeadlessMain hub;
        auto& panel = *hub->getAIPanel();
        const auto pick = [&] (const char* english, const char* other) { return juce::String::fromUTF8 (japanese ? other : english); };

        auto& send = panelChild<juce::TextButton> (panel, "sendButton");
        EXPECT_EQ (send.getButtonText(), juce::String::fromUTF8 ("\xe2\x9e\xa4"));
        EXPECT_EQ (send.getProperties()["aiButtonStyle"].toString(), "primary");
        // A property that was never set reads as a void var, which converts to false, so this also
        // fails when the flag is missing.
        EXPECT_TRUE ((bool) send.getProperties()["aiIconGlyph"]);
        EXPECT_EQ (send.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2e2820));

        EXPECT_EQ (panelChild<juce::TextButton> (panel, "sessionButton").getButtonText(), juce::String::fromUTF8 ("☰"));
        // Only the prefix is translated; the session title "Chat 1" is the same in both languages.
        EXPECT_EQ (panelChild<juce::TextButton> (panel, "sessionButton").getTooltip(), pick ("Chat sessions: Chat 1", "チャットセッション: Chat 1"))
            << "the first session's title";
        EXPECT_EQ (panelChild<juce::TextButton> (panel, "attachButton").getButtonText(), juce::String::fromUTF8 ("📎"));

        auto& model = panelChild<juce::TextButton> (panel, "modelSelectorBtn");
        EXPECT_EQ (model.getProperties()["aiTextAlign"].toString(), "left");
        EXPECT_EQ (model.getTooltip(), pick ("Select AI model", "AIモデルを選択"));

        auto& login = panelChild<juce::TextButton> (panel, "loginButton");
        EXPECT_EQ (login.getButtonText(), pick ("Log In", "ログイン"));
        EXPECT_EQ (login.getProperties()["aiButtonStyle"].toString(), "primary");

        auto& revert = panelChild<juce::TextButton> (panel, "revertHistoryButton");
        EXPECT_EQ (revert.getButtonText(), pick ("Revert", "元に戻す"));
        // The red text is a colour set on the button itself; its style is still "secondary", as
        // the loop below checks.
        EXPECT_EQ (revert.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffef4444));
        for (auto* id : { "useHistoryPromptButton", "reapplyHistoryButton", "revertHistoryButton" })
        {
            EXPECT_FALSE (panelChild<juce::TextButton> (panel, id).isEnabled()) << id << " waits for what it acts on";
            EXPECT_EQ (panelChild<juce::TextButton> (panel, id).getProperties()["aiButtonStyle"].toString(), "secondary") << id;
        }
        EXPECT_TRUE (panelChild<juce::TextButton> (panel, "addTabButton").isEnabled()) << "a tab can always be added";
        EXPECT_EQ (panelChild<juce::TextButton> (panel, "addTabButton").getProperties()["aiButtonStyle"].toString(), "secondary");

        EXPECT_EQ (panelChild<juce::TextButton> (panel, "addTabButton").getTooltip(), pick ("Create a new song tab", "新しい曲タブを作成"));
        EXPECT_EQ (panelChild<juce::TextEditor> (panel, "tabSearchEditor").getTextToShowWhenEmpty(), pick ("Search tabs...", "タブを検索..."));
        EXPECT_EQ (panelChild<juce::TextButton> (panel, "instrumentsTabButton").getButtonText(), pick ("Sounds", "音源"));
        EXPECT_EQ (panelChild<juce::TextButton> (panel, "chatTabButton").getProperties()["aiButtonStyle"].toString(), "tab");
        EXPECT_TRUE ((bool) panelChild<juce::TextEditor> (panel, "chatDisplay").getProperties()["flatPromptEditor"]);
        EXPECT_TRUE ((bool) panelChild<juce::TextEditor> (panel, "promptEditor").getProperties()["flatPromptEditor"]);
        // Compares addresses: the button must use the shared object itself, not an equal copy.
        EXPECT_EQ (&send.getLookAndFeel(), &AIPanelLookAndFeel::shared()) << "one look serves every panel";
    }
}

TEST (AIPanelControls, LogInOpensTheSignInPageThenTheGeneralSettings)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    HeadlessMain hub (AIPanelTestSupport::inWindow());
    auto& panel = AIPanelTestSupport::settledPanel (hub);

    // Whether the main window opens settings dialogs yet decides what the click can show.
    hub->showSettingsDialog (0, nullptr);
    const bool settingsBuilt = openDialog() != nullptr;
    // The probe's dialog has to go before the click. Otherwise openDialog() would find it and the
    // wait below could succeed without the click having opened any settings.
    if (auto* dialog = openDialog())
        delete dialog;

    auto& login = panelChild<juce::TextButton> (panel, "loginButton");
    ASSERT_TRUE (login.isShowing()) << "signed out, the Log In button is shown";
    UiInput::click (login, login.getLocalBounds().getCentre());
    // Waits for both effects, but for the dialog only if the probe showed that one can open. A
    // timeout does not end the test here, so the checks below can tell which effect is missing.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! hub.launchedUrls.empty() && (! settingsBuilt || openDialog() != nullptr); }, 10000))
        << "the sign-in page or the settings did not open";

    // Stops the test on an empty list, since front() would then be undefined, and also rules out a
    // second launch.
    ASSERT_EQ (hub.launchedUrls.size(), 1u);
    EXPECT_EQ (hub.launchedUrls.front().toString (true), hub->getAuthManager().getWebSignInUrl());
    EXPECT_TRUE (hub.launchedUrls.front().toString (true).endsWith ("/api/auth/desktop"));

    // Skips only after the sign-in address has been checked, so that half is tested in either
    // case.
    if (! settingsBuilt)
        GTEST_SKIP() << "the settings dialog is not built yet";
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr) << "the settings dialog opened";
    delete dialog;
}

TEST (AIPanelControls, TheAttachButtonDrawsAPaperclipNoFaceHolds)
{
    // Both buttons get the same style, colours and size, so a difference in bright pixels can come
    // only from the text on clip.
    juce::TextButton plain, clip;
    for (auto* button : { &plain, &clip })
    {
        button->getProperties().set ("aiButtonStyle", "secondary");
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1a1a1d));
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->setLookAndFeel (&AIPanelLookAndFeel::shared());
        button->setSize (36, 32);
    }
    clip.setButtonText (juce::String::charToString (AIPanelLookAndFeel::paperclipCharacter()) + "2");

    const auto withoutText = brightPixels (UiInput::paintEntire (plain));
    const auto withClip = brightPixels (UiInput::paintEntire (clip));
    // The margin is relative to the empty button: if plain had 10 bright pixels, clip would need
    // at least 51.
    EXPECT_GT (withClip, withoutText + 40) << "the paperclip and the count are drawn";

    // Detaches the shared look before the buttons go, as JUCE expects no component to be using a
    // look when that look is destroyed.
    for (auto* button : { &plain, &clip })
        button->setLookAndFeel (nullptr);
}

TEST (AIPanelControls, AModelCatalogueAnsweredAfterThePanelWentChangesNothing)
{
    TestSupport::LocalHttpServer server;
    std::atomic<bool> release { false };
    server.setHandler ("/api/ai-proxy/models", [&] (const TestSupport::LocalHttpServer::Request&)
    {
        // Holds the answer back until the test sets release, which keeps the fetch running while
        // the second panel comes and goes. When the wait runs out, the answer is sent anyway.
        TestSupport::waitUntil ([&] { return release.load(); }, 10000);
        return TestSupport::LocalHttpServer::Response::json (R"({"models":[{"id":"vendor/model-a","name":"Model A"}]})");
    });
    TestSupport::ScopedEnvironmentVariable serviceUrl (AppBrand::kServiceUrlVariable, server.baseUrl());

    HeadlessMain hub;
    // The first request must have reached the server before the second panel exists; only then
    // does a count of one at the end show that the second panel joined it.
    ASSERT_TRUE (server.waitForRequests ("/api/ai-proxy/models", 1, 5000));

    // A second panel (the hidden one of the lower panel is such a panel) asks too and goes away.
    auto second = std::make_unique<AIPanelComponent> (hub.main());
    second.reset();

    release = true;
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getAuthManager().hasModelCache(); }, 10000));
    // Runs calls still queued once the cache is filled, so one aimed at the destroyed panel would
    // take effect before the checks.
    ASSERT_TRUE (TestSupport::deliverPostedCalls());

    EXPECT_EQ (server.requestCount ("/api/ai-proxy/models"), 1) << "the second panel joined the running fetch";
    EXPECT_NE (hub->getAIPanel(), nullptr);
    EXPECT_EQ (hub->getAIPanel()->getModeId(), AIPanelComponent::autoMode);
}

TEST (AIPanelControls, TheVariationsButtonOpensTheGeneratorWindowInEitherLanguage)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    // Matches by window title in the language current at the time of the call, so each pass looks
    // only for its own translation.
    const auto generatorWindow = []
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
                window->getName() == L10n::text ("MIDI Reference Generator", "MIDI参照ジェネレーター"))
                return window;
        // The cast gives this return the same type as the one above, which the lambda's deduced
        // return type requires.
        return (juce::TopLevelWindow*) nullptr;
    };
    for (bool japanese : { false, true })
    {
        ScopedLanguage language (japanese);
        HeadlessMain hub (AIPanelTestSupport::inWindow());
        auto& panel = AIPanelTestSupport::settledPanel (hub);
        auto& button = panelChild<juce::TextButton> (panel, "generatorButton");
        ASSERT_TRUE (button.isShowing()) << japanese;
        EXPECT_EQ (button.getButtonText(), juce::String::fromUTF8 (japanese ? "バリエーション..." : "Variations...")) << japanese;
        EXPECT_TRUE (button.getTooltip().contains (japanese ? juce::String::fromUTF8 ("MIDI参照ジェネレーター") : "MIDI Reference Generator")) << japanese;
        EXPECT_FALSE (button.getBounds().intersects (panelChild<juce::TextButton> (panel, "loginButton").getBounds())) << japanese;
        const auto font = AIPanelLookAndFeel::shared().getTextButtonFont (button, button.getHeight());
        // Leaves 8 pixels of the width free: a button 100 wide may hold a label of at most 92.
        EXPECT_LE (font.getStringWidthFloat (button.getButtonText()), (float) button.getWidth() - 8.0f) << "the label fits";

        ASSERT_EQ (generatorWindow(), nullptr);
        UiInput::click (button, button.getLocalBounds().getCentre());
        // Nothing is pumped between the click and this check, so the window must exist by the time
        // click() returns.
        ASSERT_NE (generatorWindow(), nullptr) << japanese;
        EXPECT_TRUE (generatorWindow()->isVisible());
    }
}
