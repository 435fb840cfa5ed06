/*
 * Shows a prompt and takes keys through two listener registrations: one on the component itself,
 * kept for its whole life, and one on the top-level window that holds it. parentHierarchyChanged
 * moves the second as the component changes windows. Both lead to keyPressed and the callback;
 * showNotice can then change the text, button and size while capture goes on.
 */
#include "settings/KeyCaptureComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/WindowPlacement.h"
#include "app/foundation/Theme.h"

KeyCaptureComponent::KeyCaptureComponent (std::function<void (const juce::KeyPress&)> onKey)
    : callback (std::move (onKey))
{
    prompt.setText (L10n::text ("Press a key combination\n(Esc to cancel)", "キー組み合わせを押してください\n（Escでキャンセル）"),
                    juce::dontSendNotification);
    prompt.setJustificationType (juce::Justification::centred);
    prompt.setColour (juce::Label::textColourId, Theme::textBright);
    prompt.setFont (Theme::fontOptions (18.0f));
    prompt.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (prompt);

    // The keys stay with the capture when the button is clicked.
    replaceButton.setButtonText (L10n::text ("Replace", "置き換え"));
    replaceButton.setWantsKeyboardFocus (false);
    addChildComponent (replaceButton);

    setSize (320, 96);
    setWantsKeyboardFocus (true);
    addKeyListener (this);
}

KeyCaptureComponent::~KeyCaptureComponent()
{
    // The window may be deleted first, in which case the SafePointer reads null.
    if (listenedWindow != nullptr)
        listenedWindow->removeKeyListener (this);
    removeKeyListener (this);
}

void KeyCaptureComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgPanel);
}

void KeyCaptureComponent::resized()
{
    auto area = getLocalBounds();
    // With the button, a notice is 176 high and 48 go to the button row, leaving the text the same
    // 128 it has without one.
    if (replaceButton.isVisible())
        replaceButton.setBounds (area.removeFromBottom (48).withSizeKeepingCentre (140, 32));
    prompt.setBounds (area.reduced (12, 0));
}

void KeyCaptureComponent::showNotice (const juce::String& message, std::function<void()> onReplace)
{
    prompt.setText (message, juce::dontSendNotification);
    prompt.setFont (Theme::fontOptions (15.0f));
    replaceButton.onClick = std::move (onReplace);
    // Visibility is set before setSize because both the height and resized() depend on it.
    replaceButton.setVisible (replaceButton.onClick != nullptr);
    // Room for three lines of the message and the button; the dialog follows its content's size.
    setSize (460, replaceButton.isVisible() ? 176 : 128);
    resized();
    if (auto* window = getTopLevelComponent(); window != this)
        WindowPlacement::recentreOver (*window, belongsTo.getComponent());
}

void KeyCaptureComponent::parentHierarchyChanged()
{
    auto* window = getTopLevelComponent();
    // Without a parent, getTopLevelComponent returns this component, which already listens to
    // itself.
    if (window == this)
        window = nullptr;
    if (window == listenedWindow.getComponent())
        return;
    if (listenedWindow != nullptr)
        listenedWindow->removeKeyListener (this);
    listenedWindow = window;
    if (window != nullptr)
        window->addKeyListener (this);
}

bool KeyCaptureComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (callback)
        callback (key);
    // True also stops JUCE from passing the key up to the window, where the second registration
    // would report it again.
    return true;
}
