#include "app/MainWindow.h"

#include "main/MainComponent.h"

MainWindow::MainWindow (const juce::String& title)
    : juce::DocumentWindow (title, juce::Colour (0xff1e1f24), juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent(), false);
    setResizable (true, true);
    setResizeLimits (1024, 720, 3840, 2160);
    centreWithSize (1400, 900);
    setVisible (true);
    toFront (true);
}

void MainWindow::closeButtonPressed()
{
    requestClose();
}

void MainWindow::requestClose()
{
    juce::JUCEApplication::getInstance()->quit();
}
