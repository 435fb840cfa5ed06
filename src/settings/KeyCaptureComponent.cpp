#include "settings/KeyCaptureComponent.h"

#include "app/foundation/L10n.h"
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

    setSize (320, 96);
    setWantsKeyboardFocus (true);
    addKeyListener (this);
}

KeyCaptureComponent::~KeyCaptureComponent()
{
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
    prompt.setBounds (getLocalBounds());
}

void KeyCaptureComponent::parentHierarchyChanged()
{
    auto* window = getTopLevelComponent();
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
    return true;
}
