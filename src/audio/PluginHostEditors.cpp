// PluginHost: the editor windows of hosted plug-ins.
#include "audio/PluginHost.h"

PluginHost::PluginEditorWindow::PluginEditorWindow (const juce::String& title, juce::AudioPluginInstance& shown)
    : juce::DocumentWindow (title, juce::Colour (0xff1a1a1c), juce::DocumentWindow::closeButton, true),
      instance (shown)
{
}

void PluginHost::PluginEditorWindow::closeButtonPressed()
{
    setVisible (false);
}

void PluginHost::closeAllPluginEditors()
{
    editorWindows.clear();
}

bool PluginHost::hasOpenPluginEditors() const
{
    return std::any_of (editorWindows.begin(), editorWindows.end(), [] (const auto& window) { return window->isVisible(); });
}

juce::AudioPluginInstance* PluginHost::getOpenEditorPlugin() const
{
    for (const auto& window : editorWindows)
        if (window->isVisible())
            return &window->getInstance();
    return nullptr;
}
