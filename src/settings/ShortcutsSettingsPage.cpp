/*
 * Lists the rebindable actions as rows and lets the user give each a new key through a capture
 * dialog. The page edits a working copy of the main component's bindings, taken once in the
 * constructor. A captured key is checked against the fixed keys and then the other bindings; an
 * accepted one goes into the copy, and applyBindings hands the copy to the owner, has it saved and
 * rebuilds the rows. The dialog runs asynchronously, so its callbacks reach the page and the
 * capture component through SafePointers, which turn null once their component is deleted.
 */
#include "settings/ShortcutsSettingsPage.h"

#include "app/foundation/L10n.h"
#include "app/foundation/ModalWindowFocus.h"
#include "app/foundation/Theme.h"
#include "app/foundation/WindowPlacement.h"
#include "main/FixedKeys.h"
#include "main/KeyBindingMatch.h"
#include "main/KeyBindingText.h"
#include "main/MainComponent.h"
#include "settings/KeyCaptureComponent.h"
#include "settings/SettingsUi.h"

namespace
{
    // The literals hold UTF-8 bytes, which juce::String's plain char constructor does not decode,
    // so Japanese text has to go through fromUTF8.
    juce::String shortcutJapanese (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    /** What the capture says of a key a fixed action of the program holds. */
    juce::String fixedKeyNotice (const juce::String& key, const juce::String& holder)
    {
        if (L10n::isJapanese())
            return key + shortcutJapanese (" は「") + holder + shortcutJapanese ("」のキーで、変更できません。\n"
                                                              "別のキー組み合わせを押してください（Escでキャンセル）。");
        return key + " is the key of " + holder + ", which cannot be changed.\nPress another key combination (Esc to cancel).";
    }

    /** What the capture says of a key another action's binding holds, when binding it to `action`. */
    juce::String heldKeyNotice (const juce::String& key, const juce::String& holder, const juce::String& action)
    {
        if (L10n::isJapanese())
            return key + shortcutJapanese (" は「") + holder + shortcutJapanese ("」のショートカットです。\n「置き換え」で「") + action
                 + shortcutJapanese ("」に移すと「") + holder + shortcutJapanese ("」のショートカットはなくなります。\n"
                                                           "別のキー組み合わせを押すこともできます（Escでキャンセル）。");
        return key + " is the shortcut of " + holder + ".\nReplace gives it to " + action + " and leaves " + holder
             + " without one,\nor press another key combination (Esc to cancel).";
    }

    // Ctrl plays the Command role here, so a captured Ctrl is kept as the command flag: Ctrl+A and
    // plain A stay different bindings.
    constexpr int kKeptModifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier
                                 | juce::ModifierKeys::commandModifier;

    constexpr int kShortcutsPageMargin = 18;
    constexpr int kActionColumn = 240, kColumnGap = 12, kKeyColumn = 200;

    // Cuts a strip off the top of `area` and then the gap below it. Both are clamped to what is
    // left, so on a page that is too short the later strips shrink to height 0 and never go
    // negative. From an area 100 high, a call with 32 and 6 returns 32 and leaves 62.
    juce::Rectangle<int> takeShortcutsTop (juce::Rectangle<int>& area, int height, int gapAfter)
    {
        auto taken = area.removeFromTop (juce::jmin (height, area.getHeight()));
        area.removeFromTop (juce::jmin (gapAfter, area.getHeight()));
        return taken;
    }

    /** The action column and the key column of one row. */
    void placeColumns (juce::Rectangle<int> row, juce::Component& action, juce::Component& key)
    {
        // Each cut is clamped to the width that remains: in a row 300 wide the action gets 240,
        // the gap 12 and the key the last 48.
        action.setBounds (row.removeFromLeft (juce::jmin (kActionColumn, row.getWidth())));
        row.removeFromLeft (juce::jmin (kColumnGap, row.getWidth()));
        key.setBounds (row.removeFromLeft (juce::jmin (kKeyColumn, row.getWidth())));
    }

    void styleHeader (juce::Label& label)
    {
        label.setFont (Theme::fontOptions (15.0f, juce::Font::bold));
        label.setColour (juce::Label::textColourId, Theme::textPrimary);
    }
}

//==============================================================================
ShortcutsSettingsPage::ShortcutsSettingsPage (MainComponent& mainComponent)
    : owner (mainComponent)
{
    titleLabel.setText (L10n::text ("Keyboard Shortcuts", "キーボードショートカット"), juce::dontSendNotification);
    SettingsUi::stylePageTitle (titleLabel);
    hintLabel.setText (L10n::text ("Click a shortcut to change it. Press the key combination in the dialog.",
                                   "変更するショートカットをクリックし、ダイアログでキー組み合わせを押してください。"),
                       juce::dontSendNotification);
    SettingsUi::styleHintLabel (hintLabel);
    actionHeader.setText (L10n::text ("Action", "操作"), juce::dontSendNotification);
    keyHeader.setText (L10n::text ("Key", "キー"), juce::dontSendNotification);
    styleHeader (actionHeader);
    styleHeader (keyHeader);

    resetButton.setButtonText (L10n::text ("Reset to Defaults", "既定に戻す"));
    resetButton.setColour (juce::TextButton::buttonColourId, Theme::buttonSecondaryBg);
    resetButton.setColour (juce::TextButton::textColourOffId, Theme::buttonSecondaryText);
    resetButton.setColour (juce::TextButton::textColourOnId, Theme::buttonSecondaryText);
    resetButton.onClick = [this] { resetToDefaults(); };

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &hintLabel, &resetButton, &actionHeader, &keyHeader })
        addAndMakeVisible (child);

    // The rows take their key text from this copy, so it must be filled before rebuildRows runs.
    bindings = owner.getKeyBindings();
    rebuildRows();
}

ShortcutsSettingsPage::~ShortcutsSettingsPage() = default;

void ShortcutsSettingsPage::rebuildRows()
{
    for (auto& row : rows)
    {
        removeChildComponent (&row->name);
        removeChildComponent (&row->key);
    }
    rows.clear();

    for (const auto member : KeyBindings::members())
    {
        // The row is held by pointer because its label and button are added to the page as
        // children: their addresses must not change when the vector grows.
        auto row = std::make_unique<ShortcutRow>();
        row->member = member;
        row->name.setText (KeyBindingText::actionName (member), juce::dontSendNotification);
        SettingsUi::styleFieldLabel (row->name);
        // `member` is a pointer to a member of KeyBindings, so the same loop reads whichever
        // binding it names out of the working copy.
        row->key.setButtonText (KeyBindingText::describe (bindings.*member));
        row->key.setColour (juce::TextButton::buttonColourId, SettingsUi::secondaryButton);
        row->key.setColour (juce::TextButton::textColourOffId, Theme::textBright);
        // Keeps the member and not the row, since a rebuild replaces the rows.
        row->key.onClick = [safeThis = juce::Component::SafePointer<ShortcutsSettingsPage> (this), member]
        {
            if (safeThis != nullptr)
                safeThis->captureShortcut (member);
        };
        addAndMakeVisible (row->name);
        addAndMakeVisible (row->key);
        rows.push_back (std::move (row));
    }
    // New rows have no bounds yet and a rebuild leaves the page's own size unchanged, so the
    // layout has to be run by hand.
    resized();
}

void ShortcutsSettingsPage::captureShortcut (Member member)
{
    // The callback closes its own dialog, so it learns the capture component once that exists.
    auto capture = std::make_shared<juce::Component::SafePointer<KeyCaptureComponent>>();
    juce::Component::SafePointer<ShortcutsSettingsPage> page (this);
    auto content = std::make_unique<KeyCaptureComponent> ([capture, page, member] (const juce::KeyPress& key)
    {
        // Finds the window through the capture component's parents, so it does nothing when that
        // component has already gone.
        const auto close = [capture]
        {
            if (auto* component = capture->getComponent())
                if (auto* window = component->findParentComponentOfClass<juce::DialogWindow>())
                    window->exitModalState (0);
        };
        // Escape is caught before any lookup, so this dialog cannot bind it.
        if (page == nullptr || key.getKeyCode() == juce::KeyPress::escapeKey)
            return close();
        // JUCE keeps mouse button flags in the same word as the key modifiers; the mask drops
        // them, leaving only Shift, Alt and the command flag in the binding.
        const KeyBindings::Binding wanted { KeyBindingMatch::keyCodeOf (key), key.getModifiers().getRawFlags() & kKeptModifiers };
        // When the key is held, the dialog stays open with its notice and this callback may run
        // again for the next key. `close` is handed on so that a confirmed replacement can end the
        // dialog itself.
        if (auto* component = capture->getComponent(); component != nullptr && page->sayWhoHoldsKey (*component, member, wanted, close))
            return;
        close();
        page->bindings.*member = wanted;
        page->applyBindings();
    });
    *capture = content.get();
    content->belongsTo = this;

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = L10n::text ("Enter Shortcut", "ショートカットを入力");
    // release() empties `content` and the launch options take over ownership, so the code below
    // reaches the component through `*capture`.
    options.content.setOwned (content.release());
    options.useNativeTitleBar = false;
    options.resizable = false;
    if (auto* window = options.launchAsync())
    {
        WindowPlacement::recentreOver (*window, this);
        ModalWindowFocus::returnAfterClosing (*window);   // to the settings
    }

    // Focus can only be taken once the component sits in a visible window, hence after the launch.
    // The SafePointer is read again in case the component did not survive it.
    if (auto* component = capture->getComponent())
        component->grabKeyboardFocus();
}

bool ShortcutsSettingsPage::sayWhoHoldsKey (KeyCaptureComponent& capture, Member member, const KeyBindings::Binding& wanted,
                                            std::function<void()> close)
{
    const auto key = KeyBindingText::describe (wanted);
    // Fixed keys are tested first and return from here, so they never reach the replace path
    // below.
    if (const auto fixed = FixedKeys::holderOf (wanted); fixed.isNotEmpty())
    {
        capture.showNotice (fixedKeyNotice (key, fixed), nullptr);
        return true;
    }

    // The holder comes back as a member pointer, which the replace action uses directly to clear
    // that binding.
    const auto holder = bindings.holderOf (wanted, member);
    if (holder == nullptr)
        return false;
    capture.showNotice (heldKeyNotice (key, KeyBindingText::actionName (holder), KeyBindingText::actionName (member)),
                        [page = juce::Component::SafePointer<ShortcutsSettingsPage> (this), member, holder, wanted, close]
                        {
                            // The dialog closes even when the page has gone; only the rebinding is
                            // skipped then.
                            close();
                            if (page == nullptr)
                                return;
                            // Both changes go out in one applyBindings call, so the owner is not
                            // handed a set in which both actions hold the key. When F5 moves from
                            // one action to another, the first ends with an empty Binding and the
                            // second with F5.
                            page->bindings.*holder = {};
                            page->bindings.*member = wanted;
                            page->applyBindings();
                        });
    return true;
}

void ShortcutsSettingsPage::resetToDefaults()
{
    // A freshly constructed KeyBindings carries the defaults, so this also brings back bindings
    // that a replacement had emptied.
    bindings = KeyBindings();
    applyBindings();
}

// The common last step of a capture, a replacement and a reset; the caller must have updated
// `bindings` first. It ends by destroying and remaking the rows, so no reference to a row may be
// used after it.
void ShortcutsSettingsPage::applyBindings()
{
    owner.setKeyBindings (bindings);
    owner.saveKeyBindings();
    rebuildRows();
}

void ShortcutsSettingsPage::resized()
{
    auto area = getLocalBounds().reduced (kShortcutsPageMargin);
    titleLabel.setBounds (takeShortcutsTop (area, 32, 6));
    hintLabel.setBounds (takeShortcutsTop (area, 24, 10));
    auto resetRow = takeShortcutsTop (area, 48, 12);
    resetButton.setBounds (resetRow.removeFromLeft (juce::jmin (170, resetRow.getWidth())));
    // The headers go through the same column split as the rows, which keeps them lined up at any
    // page width.
    placeColumns (takeShortcutsTop (area, 24, 6), actionHeader, keyHeader);
    for (auto& row : rows)
        placeColumns (takeShortcutsTop (area, 38, 4), row->name, row->key);
}
