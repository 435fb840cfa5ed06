#include "main/KeyboardFocusKeeper.h"

#include <utility>

namespace
{
    /** A press this recent moved the focus itself (the focus notice comes a moment after it). */
    constexpr double kFocusByPressMs = 1000.0;
    /** How often the keeper checks that the program's focus is where the system sends the keys. */
    constexpr int kFocusCheckMs = 100;
}

KeyboardFocusKeeper::KeyboardFocusKeeper (juce::Component& contentToKeep) : content (contentToKeep)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    juce::Desktop::getInstance().addGlobalMouseListener (this);
    content.addComponentListener (this);
    // Content already in a window keeps its keys from the start; content put into one later (a
    // window takes in the content built before it) from the moment it is there.
    if (content.getTopLevelComponent() != &content)
        followWindow();
    startTimer (kFocusCheckMs);
}

KeyboardFocusKeeper::~KeyboardFocusKeeper()
{
    *alive = false;
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    content.removeComponentListener (this);
    if (window != nullptr)
        window->removeKeyListener (this);
}

void KeyboardFocusKeeper::giveKeysToContent()
{
    contentChosen = true;
    content.grabKeyboardFocus();
}

juce::Component& KeyboardFocusKeeper::getFocusToRestore() const
{
    if (canHoldFocus (lastFocused) && (lastFocused == &content || content.isParentOf (lastFocused)))
        return *lastFocused;
    return content;
}

bool KeyboardFocusKeeper::canHoldFocus (const juce::Component* component)
{
    return component != nullptr && component->isShowing() && component->isEnabled() && component->getWantsKeyboardFocus();
}

bool KeyboardFocusKeeper::windowHasTheKeys() const
{
    auto* peer = content.getPeer();
    return peer != nullptr && peer->isFocused();
}

void KeyboardFocusKeeper::componentParentHierarchyChanged (juce::Component&)
{
    if (content.getTopLevelComponent() != &content)
        followWindow();
}

void KeyboardFocusKeeper::followWindow()
{
    // The window, or the content itself when it is on the desktop on its own.
    auto* top = content.getTopLevelComponent();
    if (top == window.getComponent())
        return;
    if (window != nullptr)
        window->removeKeyListener (this);
    window = top;
    window->addKeyListener (this);
}

bool KeyboardFocusKeeper::focusIsOutsideContent() const
{
    // The framework may still hold the focus in another window of the program after the system
    // gave this one the keys (a box opened while the machine is busy): a key reaching this window
    // then belongs here.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* top = window.getComponent();
    return focused == nullptr || isWindowAroundContent (focused) || (top != nullptr && focused != top && ! top->isParentOf (focused));
}

bool KeyboardFocusKeeper::isWindowAroundContent (const juce::Component* component) const
{
    return component != nullptr && component == window.getComponent() && component != &content;
}

void KeyboardFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    const bool contentWasChosen = std::exchange (contentChosen, false);
    if (focused == nullptr)
    {
        // The component holding the keys was disabled, hidden or removed while the window kept
        // them; when another program took the keys, the component is still there to come back to.
        // A box or dialog of the program went while the window had the keys back already (the
        // window manager gave them while the box was still modal, and the framework then placed
        // them nowhere): they go back to where they were before it.
        if ((away ? canHoldFocus (lastFocused) : ! canHoldFocus (lastFocused)) && windowHasTheKeys())
            restoreFocusLater (nullptr);
        return;
    }

    const bool inside = focused == &content || content.isParentOf (focused);
    if (! inside && ! isWindowAroundContent (focused))
    {
        // Another window of the program (a box, a dialog, an editor) took the keys.
        if (! away)
            focusBeforeAway = lastFocused;
        away = true;
        return;
    }

    // Back from another window, or the component holding the focus went: the framework puts the
    // focus on the content itself or on the window, where it was not before. When the window gets
    // the keys back from the system, the framework gives them to the component that held them when
    // it last lost them, which may be older than the one the program put them back to meanwhile.
    const bool pressedInside = juce::Time::getMillisecondCounterHiRes() - lastPressInsideMs < kFocusByPressMs;
    const bool chosen = pressedInside || contentWasChosen;
    const bool landedByDefault = (focused == &content && ! chosen) || isWindowAroundContent (focused);
    const bool tookFromInside = focused == &content && lastFocused != &content && canHoldFocus (lastFocused)
                             && content.isParentOf (lastFocused);
    const bool cameBack = std::exchange (away, false);
    if (landedByDefault && (cameBack || tookFromInside || isWindowAroundContent (focused)))
    {
        if (cameBack)
            lastFocused = focusBeforeAway;
        restoreFocusLater (focused);
        return;
    }

    if (inside)
    {
        lastFocused = focused;
        followWindow();
    }
}

void KeyboardFocusKeeper::mouseDown (const juce::MouseEvent& event)
{
    // A press on a component that leaves the keys where they are (a toolbar button) moves no focus.
    auto* pressed = event.eventComponent;
    if ((pressed == &content || content.isParentOf (pressed)) && pressed->getMouseClickGrabsKeyboardFocus())
        lastPressInsideMs = juce::Time::getMillisecondCounterHiRes();
}

void KeyboardFocusKeeper::timerCallback()
{
    if (window == nullptr || ! content.isShowing() || content.isCurrentlyBlockedByAnotherModalComponent()
        || ! focusIsOutsideContent() || ! windowHasTheKeys())
        return;
    getFocusToRestore().grabKeyboardFocus();
}

void KeyboardFocusKeeper::restoreFocusLater (juce::Component* expectedFocus)
{
    juce::MessageManager::callAsync ([this, flag = alive, expected = juce::Component::SafePointer<juce::Component> (expectedFocus)]
    {
        if (*flag)
            restoreFocus (expected.getComponent());
    });
}

bool KeyboardFocusKeeper::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Only a key that reached the window with the focus nowhere inside it: the content's own keys
    // pass here too once nobody inside used them.
    if (! focusIsOutsideContent() || ! content.isShowing() || content.isCurrentlyBlockedByAnotherModalComponent())
        return false;

    auto& target = getFocusToRestore();
    target.grabKeyboardFocus();
    for (auto* component = &target; component != nullptr && component != window.getComponent();
         component = component->getParentComponent())
    {
        const juce::Component::SafePointer<juce::Component> stillThere (component);
        if (component->keyPressed (key))
            return true;
        if (stillThere == nullptr)
            return true;
    }
    return false;
}

void KeyboardFocusKeeper::restoreFocus (juce::Component* expectedFocus)
{
    if (window == nullptr || ! content.isShowing() || content.isCurrentlyBlockedByAnotherModalComponent()
        || juce::Component::getCurrentlyFocusedComponent() != expectedFocus || ! windowHasTheKeys())
        return;

    auto& target = getFocusToRestore();
    if (&target != expectedFocus)
        target.grabKeyboardFocus();
}
