/*
 * Builds and runs the page's sign-in area, which has two variants: the signed-out one with login
 * and token entry, and the signed-in one with the account, its remaining usage and a logout
 * button. The auth manager owns the sign-in state, and the code here asks it afresh instead of
 * keeping a copy. Login checks and token checks run asynchronously, with the three sign-in buttons
 * disabled until the reply comes. After a change of state the labels are refilled first and
 * resized() is called next, because layoutAccountRows() decides which variant's controls are
 * visible.
 */
#include "settings/GeneralSettingsPage.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"
#include "settings/SettingsUi.h"

// The General page's Account block: signing in happens in the browser, which issues a desktop
// token the user pastes here; the page never sees an e-mail address or password.

namespace
{
    void styleLinkButton (juce::TextButton& button)
    {
        button.setColour (juce::TextButton::buttonColourId, SettingsUi::secondaryButton);
        button.setColour (juce::TextButton::textColourOffId, SettingsUi::accentLink);
    }

    /** "5h: 12/40  Week: 300/1000", leaving out a window whose limit is unknown or 0. */
    juce::String usageText (const UserAccount& account)
    {
        // With 12 of 40 left and no week limit, the text is "Remaining 5h: 12/40". When both
        // limits are 0, nothing has been appended by the isEmpty() test and a dash is shown
        // instead of numbers.
        juce::String text;
        if (account.fiveHourLimit > 0)
            text << L10n::text ("5h: ", "5時間: ") << account.fiveHourRemaining << "/" << account.fiveHourLimit << "  ";
        if (account.weekLimit > 0)
            text << L10n::text ("Week: ", "週: ") << account.weekRemaining << "/" << account.weekLimit;
        if (text.isEmpty())
            text = L10n::text ("Usage: -", "利用状況: -");
        return L10n::text ("Remaining ", "残り ") + text;
    }
}

// Sets texts, colours and click handlers once. The account and usage labels get no text here,
// since refreshAccountUi() fills them after a sign-in.
void GeneralSettingsPage::buildAccountBlock()
{
    accountSectionLabel.setText (L10n::text ("Account", "アカウント"), juce::dontSendNotification);
    SettingsUi::styleSectionLabel (accountSectionLabel);

    accountLabel.setColour (juce::Label::textColourId, Theme::textBright);
    accountLabel.setFont (Theme::fontOptions (16.0f, juce::Font::bold));
    usageLabel.setColour (juce::Label::textColourId, Theme::textPrimary);
    usageLabel.setFont (Theme::fontOptions (18.0f));

    signInHintLabel.setText (L10n::text ("Login happens in the browser. The app never asks for your email address or password.",
                                         "ログインはブラウザーで行います。このアプリがメールアドレスやパスワードを尋ねることはありません。"),
                             juce::dontSendNotification);
    signInHintLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    signInHintLabel.setFont (Theme::fontOptions (18.0f));
    signInHintLabel.setJustificationType (juce::Justification::centredLeft);
    signInHintLabel.setMinimumHorizontalScale (0.82f);

    logInButton.setButtonText (L10n::text ("Log In", "ログイン"));
    stylePrimary (logInButton);
    checkLoginButton.setButtonText (L10n::text ("Check Login", "ログイン確認"));
    styleLinkButton (checkLoginButton);
    connectTokenButton.setButtonText (L10n::text ("Connect with Token", "トークンで接続"));
    styleLinkButton (connectTokenButton);
    logOutButton.setButtonText (L10n::text ("Log Out", "ログアウト"));
    logOutButton.setColour (juce::TextButton::buttonColourId, SettingsUi::secondaryButton);
    logOutButton.setColour (juce::TextButton::textColourOffId, Theme::rose500);

    tokenLabel.setText (L10n::text ("Desktop Token", "デスクトップトークン"), juce::dontSendNotification);
    SettingsUi::styleFieldLabel (tokenLabel);
    SettingsUi::styleTextEditor (tokenEditor, L10n::text ("Paste the token issued by the website", "Webサイトで発行されたトークンを貼り付け"));
    // The mask affects the display only; getText() still returns the real token for
    // connectWebAuthToken().
    tokenEditor.setPasswordCharacter ((juce::juce_wchar) '*');

    // Opening the browser changes no sign-in state here. The status line therefore names the next
    // step, pasting the token.
    logInButton.onClick = [this]
    {
        owner.launchBrowser (juce::URL (owner.getAuthManager().getWebSignInUrl()));
        setStatus (L10n::text ("Log in, then paste the desktop token to connect.", "ログイン後、デスクトップトークンを貼り付けて接続してください。"));
    };
    checkLoginButton.onClick = [this] { verifyWebLogin(); };
    connectTokenButton.onClick = [this] { connectWebAuthToken(); };
    logOutButton.onClick = [this]
    {
        // The order matters: logout() changes the state that the following calls read.
        // refreshAccountUi() then returns early and leaves the old label texts, which are hidden
        // once the signed-out rows are laid out.
        owner.getAuthManager().logout();
        refreshAccountUi();
        resized();
        setStatus (L10n::text ("Logged out.", "ログアウトしました。"));
    };

    // The element type is spelled out because labels, buttons and editors have different pointer
    // types, from which a plain braced list could not deduce one.
    for (auto* child : std::initializer_list<juce::Component*> { &accountSectionLabel, &accountLabel, &usageLabel, &signInHintLabel,
                                                                 &logInButton, &checkLoginButton, &tokenLabel, &tokenEditor,
                                                                 &connectTokenButton, &logOutButton })
        addAndMakeVisible (child);
}

void GeneralSettingsPage::refreshAccountUi()
{
    auto& auth = owner.getAuthManager();
    if (! auth.isLoggedIn())
        return;
    const auto account = auth.getAccount();
    accountLabel.setText (account.email, juce::dontSendNotification);
    usageLabel.setText (usageText (account), juce::dontSendNotification);
}

// Covers the sign-in buttons shown while signed out, so a second check can't be started from them
// while one is running. The token field stays editable meanwhile.
void GeneralSettingsPage::setAccountButtonsEnabled (bool enabled)
{
    for (auto* button : { &logInButton, &checkLoginButton, &connectTokenButton })
        button->setEnabled (enabled);
}

void GeneralSettingsPage::verifyWebLogin()
{
    setAccountButtonsEnabled (false);
    setStatus (L10n::text ("Checking saved web authentication...", "保存済みWeb認証を確認しています..."));
    // The reply may arrive after the dialog has closed. The SafePointer becomes null when the page
    // is deleted, so the callback tests it before touching a member.
    owner.getAuthManager().verifyAsync ([page = juce::Component::SafePointer<GeneralSettingsPage> (this)] (const AuthManager::AuthResult& result)
    {
        if (page == nullptr)
            return;
        // Comes before the success test because both outcomes must give the buttons back.
        page->setAccountButtonsEnabled (true);
        if (! result.success)
        {
            page->setStatus (L10n::text ("Not connected. Log in and connect a desktop token.",
                                         "未接続です。ログインしてデスクトップトークンを接続してください。"));
            return;
        }
        page->setStatus (L10n::text ("Login confirmed: ", "ログイン確認済み: ") + result.account.email);
        page->refreshAccountUi();
        page->resized();
    });
}

void GeneralSettingsPage::connectWebAuthToken()
{
    // Trimming drops spaces or a line break picked up by the paste. A field with nothing else in
    // it ends here, with no request sent.
    const auto token = tokenEditor.getText().trim();
    if (token.isEmpty())
    {
        setStatus (L10n::text ("Paste the desktop token issued by the website.", "Webサイトで発行されたデスクトップトークンを貼り付けてください。"));
        return;
    }

    setAccountButtonsEnabled (false);
    setStatus (L10n::text ("Verifying authentication token with the server...", "認証トークンをサーバーで確認しています..."));
    owner.getAuthManager().adoptWebAuthTokenAsync (token, [page = juce::Component::SafePointer<GeneralSettingsPage> (this)] (const AuthManager::AuthResult& result)
    {
        if (page == nullptr)
            return;
        page->setAccountButtonsEnabled (true);
        if (! result.success)
        {
            page->setStatus (L10n::text ("Could not verify authentication token: ", "認証トークンを確認できませんでした: ") + result.error);
            return;
        }
        // The token leaves the field only after it was accepted. After a failure it stays there,
        // so the user can correct it or try again.
        page->tokenEditor.clear();
        page->setStatus (L10n::text ("Connected with web auth: ", "Web認証で接続しました: ") + result.account.email);
        page->refreshAccountUi();
        page->resized();
    });
}

// Visibility is set for both variants on each pass, so a change of state hides the controls of the
// other one. The signed-in rows take 126 pixels with their gaps and the signed-out rows 186, so
// whatever follows moves when the state changes.
void GeneralSettingsPage::layoutAccountRows (const std::function<juce::Rectangle<int> (int, int)>& takeRow, int contentWidth)
{
    const auto signedIn = owner.getAuthManager().isLoggedIn();
    for (auto* control : std::initializer_list<juce::Component*> { &accountLabel, &usageLabel, &logOutButton })
        control->setVisible (signedIn);
    for (auto* control : std::initializer_list<juce::Component*> { &signInHintLabel, &logInButton, &checkLoginButton, &tokenLabel,
                                                                   &tokenEditor, &connectTokenButton })
        control->setVisible (! signedIn);

    if (signedIn)
    {
        accountLabel.setBounds (takeRow (26, 6));
        usageLabel.setBounds (takeRow (24, 10));
        auto row = takeRow (48, 12);
        // The returned rectangle is dropped on purpose: the call just moves the row's left edge,
        // which puts the button 180 pixels in.
        takeWidth (row, 180);
        logOutButton.setBounds (takeWidth (row, 130));
        return;
    }

    signInHintLabel.setBounds (takeRow (28, 10));
    auto buttons = takeRow (48, 10);
    logInButton.setBounds (takeWidth (buttons, 180));
    takeWidth (buttons, 10);
    checkLoginButton.setBounds (takeWidth (buttons, 150));
    tokenLabel.setBounds (takeRow (24, 6));
    auto tokenRow = takeRow (48, 12);
    // The 160 pixels kept back are the 10 pixel gap plus the 150 pixel button. A width of 600
    // gives the editor 440. At 300 the minimum of 220 applies, and the button gets the 70 that
    // remain. The outer jmin stops the editor from exceeding a width below 220.
    tokenEditor.setBounds (takeWidth (tokenRow, juce::jmin (contentWidth, juce::jmax (220, contentWidth - 160))));
    takeWidth (tokenRow, 10);
    connectTokenButton.setBounds (takeWidth (tokenRow, 150));
}
