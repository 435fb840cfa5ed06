#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The content of the small "Enter Shortcut" dialog: a prompt that takes the next key press,
    whatever it is, and hands it to a callback (320 x 96). Every key press is consumed, so none
    reaches the window behind it. It listens to the keys of its whole window: the window takes
    the focus itself when the system activates it, after the dialog was launched. */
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

    juce::Label& getPromptLabel() noexcept { return prompt; }

private:
    std::function<void (const juce::KeyPress&)> callback;
    juce::Label prompt;
    juce::Component::SafePointer<juce::Component> listenedWindow;

    JUCE_DECLARE_NON_COPYABLE (KeyCaptureComponent)
};
