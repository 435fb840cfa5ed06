#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Keeps the keys of a window with its content. It remembers the component inside `content` that
    last held the keyboard focus. When the focus comes back from another window of the program (a
    box or dialog closed) to where the framework puts it by default (the content itself or the
    window), when the framework moves it from a component inside to the content itself without the
    user or the program choosing that, or when the component holding it goes (removed, hidden or
    disabled), the focus returns to the component that held it before (or to `content` when that
    is gone or hidden); a key that reaches the window with the focus nowhere inside is handed to
    that component as if it had kept the focus. Message thread only. */
class KeyboardFocusKeeper : private juce::FocusChangeListener,
                            private juce::KeyListener,
                            private juce::MouseListener,
                            private juce::ComponentListener,
                            private juce::Timer
{
public:
    explicit KeyboardFocusKeeper (juce::Component& content);
    ~KeyboardFocusKeeper() override;

    /** The component the keys go back to now. */
    juce::Component& getFocusToRestore() const;

    /** Gives the keys to the content itself as the program's choice (a field finished its typing,
        the view it was in went), which is then kept like a component the user clicked. */
    void giveKeysToContent();

private:
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    /** Notes presses inside the content on components that take the keys when clicked: a focus
        they move there is the user's choice. */
    void mouseDown (const juce::MouseEvent& event) override;
    /** The content was put into a window (or taken out of one): the keeper follows it there. */
    void componentParentHierarchyChanged (juce::Component&) override;
    /** Gives the focus back to the content when the system gave its window the keys and the
        framework left its focus elsewhere: it may miss the notice of the keys arriving, while the
        machine is busy, and would then send every key typed to the window below. */
    void timerCallback() override;
    /** Listens to the keys of the window the content is in now. */
    void followWindow();
    /** True when `component` is there to take the keys: showing, enabled and wanting them. */
    static bool canHoldFocus (const juce::Component* component);
    /** True when the content's window is the one the keys go to. */
    bool windowHasTheKeys() const;
    /** True when `component` is the window the content is in (not the content on its own). */
    bool isWindowAroundContent (const juce::Component* component) const;
    /** True when the focus is on no component, on the content's window itself, or in another window. */
    bool focusIsOutsideContent() const;
    /** Gives the focus back to the component to restore once this notice has reached every
        listener, unless the focus moved from `expectedFocus` meanwhile or the window lost the keys. */
    void restoreFocusLater (juce::Component* expectedFocus);
    void restoreFocus (juce::Component* expectedFocus);

    juce::Component& content;
    juce::Component::SafePointer<juce::Component> lastFocused;
    /** Set while the focus is in another window of the program: where it was before it left. */
    bool away = false;
    juce::Component::SafePointer<juce::Component> focusBeforeAway;
    double lastPressInsideMs = -1.0e9;
    /** Set by giveKeysToContent until the next focus notice. */
    bool contentChosen = false;
    juce::Component::SafePointer<juce::Component> window;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (KeyboardFocusKeeper)
};
