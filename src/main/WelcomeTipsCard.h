#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The quick guide shown once per user over the lower left of the main window (410 x 240): three
    tips, a Log In button that opens the sign-in page in the browser, and a Close button. The
    buttons' component IDs are "login" and "close". */
class WelcomeTipsCard : public juce::Component
{
public:
    explicit WelcomeTipsCard (MainComponent& owner);

    /** The Log In button is shown exactly while the account is signed out. */
    void setLoginVisible (bool visible);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    MainComponent& owner;
    juce::TextButton loginButton, closeButton;

    JUCE_DECLARE_NON_COPYABLE (WelcomeTipsCard)
};
