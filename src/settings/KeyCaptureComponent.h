#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the small "Enter Shortcut" dialog: a prompt that takes the next key press,
    whatever it is, and hands it to a callback (320 x 96). Every key press is consumed, so none
    reaches the window behind it. It listens to the keys of its whole window: the window takes
    the focus itself when the system activates it, after the dialog was launched. When a key
    cannot simply be taken, the dialog grows to say why and goes on taking keys; it may offer a
    "Replace" button as well. */
class KeyCaptureComponent : public juce::Component,
                            public juce::KeyListener
{
public:
    explicit KeyCaptureComponent (std::function<void (const juce::KeyPress&)> onKey);
    ~KeyCaptureComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    using juce::Component::keyPressed;

    /** Shows `message` in place of the prompt and goes on taking keys; with `onReplace`, a
        "Replace" button runs it when clicked. */
    void showNotice (const juce::String& message, std::function<void()> onReplace);

    /** The window the dialog stands centred over, also once it has grown. */
    juce::Component::SafePointer<juce::Component> belongsTo;

    juce::Label& getPromptLabel() noexcept { return prompt; }
    juce::TextButton& getReplaceButton() noexcept { return replaceButton; }

private:
    std::function<void (const juce::KeyPress&)> callback;
    juce::Label prompt;
    juce::TextButton replaceButton;
    juce::Component::SafePointer<juce::Component> listenedWindow;

    JUCE_DECLARE_NON_COPYABLE (KeyCaptureComponent)
};
