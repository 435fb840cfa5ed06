// PluginHost: the editor windows of hosted plug-ins and the pictures of instrument editors.
#include "audio/PluginHost.h"

#include "app/foundation/AppBrand.h"
#include "audio/EditorPlacement.h"
#include "audio/InstrumentThumbnail.h"
#include "audio/X11ScreenGrab.h"

namespace
{
    constexpr int kFallbackWidth = 800;
    constexpr int kFallbackHeight = 600;
    constexpr int kLeastSide = 128;

    void logEditorEvent (const juce::String& message)
    {
        juce::Logger::writeToLog ("PluginHost::showPluginEditor: " + message);
    }

    /** The instance's own editor, or the generic one for a plug-in without; null when it failed (logged). */
    std::unique_ptr<juce::AudioProcessorEditor> createEditorFor (juce::AudioPluginInstance& instance)
    {
        try
        {
            if (! instance.hasEditor())
            {
                logEditorEvent ("plugin has no custom editor, using generic editor.");
                return std::make_unique<juce::GenericAudioProcessorEditor> (instance);
            }

            std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
            if (editor == nullptr)
                logEditorEvent ("createEditor() returned null.");
            return editor;
        }
        catch (const std::exception& e)
        {
            logEditorEvent (juce::String ("createEditor() threw: ") + e.what());
        }
        catch (...)
        {
            logEditorEvent ("createEditor() threw an unknown exception.");
        }
        return nullptr;
    }

    /** The window's picture for the instrument browser. The window alone shows only its flat
        background; the editor's own drawing comes next, and, as the editor may draw in a native
        child window that a snapshot cannot see, the window's area on screen last. A picture that
        comes out empty every way is not written. */
    void captureThumbnail (juce::Component& window, const juce::String& key)
    {
        auto image = window.createComponentSnapshot (window.getLocalBounds(), false, 1.0f);
        if (InstrumentThumbnail::looksEmpty (image))
            image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        if (InstrumentThumbnail::looksEmpty (image))
            image = X11ScreenGrab::grab (window.getScreenBounds());
        if (InstrumentThumbnail::looksEmpty (image))
            return;

        const auto scaled = InstrumentThumbnail::scaledForThumbnail (image);
        if (scaled.isValid())
            InstrumentThumbnail::writePng (scaled, AppBrand::instrumentThumbnailFile (key));
    }
}

PluginHost::PluginEditorWindow::PluginEditorWindow (const juce::String& title, juce::AudioPluginInstance& shown,
                                                    std::unique_ptr<juce::AudioProcessorEditor> editor,
                                                    const std::function<bool (const juce::KeyPress&)>& unusedKey_)
    : juce::DocumentWindow (title, juce::Colour (0xff1a1a1c), juce::DocumentWindow::closeButton, true),
      instance (shown), unusedKey (unusedKey_)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    editor->addKeyListener (this);
    setContentOwned (editor.release(), true);
    // The framework's least window size (128 square) counts the window manager's frame, which a
    // window manager leaves out until it has read the frame: it would grow a smaller editor's
    // window to that size after it opened (and after its picture was taken).
    setResizeLimits (juce::jmin (kLeastSide, getWidth()), juce::jmin (kLeastSide, getHeight()), 32768, 32768);
}

PluginHost::PluginEditorWindow::~PluginEditorWindow()
{
    if (auto* editor = getContentComponent())
        editor->removeKeyListener (this);
}

void PluginHost::PluginEditorWindow::closeButtonPressed()
{
    setVisible (false);
}

bool PluginHost::PluginEditorWindow::keyPressed (const juce::KeyPress& key)
{
    return unusedKey != nullptr && unusedKey (key);
}

// The editor's listener hears a key once the editor's children left it, before the editor itself:
// a hosted view swallows every key without using it, and the generic editor's controls have
// already had theirs.
bool PluginHost::PluginEditorWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return keyPressed (key);
}

bool PluginHost::showPluginEditor (juce::AudioPluginInstance* instance, const juce::String& title,
                                   juce::Rectangle<int> anchor, const juce::String& thumbnailKey)
{
    if (instance == nullptr)
        return false;

    // The same plug-in keeps its window where the user left it, and no new picture is taken.
    const auto existing = std::find_if (editorWindows.begin(), editorWindows.end(),
                                        [instance] (const auto& window) { return &window->getInstance() == instance; });
    if (existing != editorWindows.end())
    {
        auto kept = std::move (*existing);
        editorWindows.clear();
        editorWindows.push_back (std::move (kept));
        editorWindows.back()->setVisible (true);
        editorWindows.back()->toFront (true);
        return true;
    }

    closeAllPluginEditors();
    auto editor = createEditorFor (*instance);
    if (editor == nullptr)
        return false;

    try
    {
        auto window = std::make_unique<PluginEditorWindow> (title, *instance, std::move (editor), onUnusedEditorKey);
        auto width = window->getWidth(), height = window->getHeight();
        if (width <= 0 || height <= 0)
            width = kFallbackWidth, height = kFallbackHeight;

        window->setBounds (EditorPlacement::place (EditorPlacement::screenAreaFor (anchor), anchor, width, height));
        window->setVisible (true);
        window->setAlwaysOnTop (true);
        window->toFront (true);
        editorWindows.push_back (std::move (window));
    }
    catch (const std::exception& e)
    {
        logEditorEvent (juce::String ("window creation threw: ") + e.what());
        return false;
    }
    catch (...)
    {
        logEditorEvent ("window creation threw unknown exception.");
        return false;
    }

    if (thumbnailKey.isNotEmpty())
    {
        thumbnailCaptures.callAfterDelay (thumbnailDelayMs,
                                          [window = juce::Component::SafePointer<PluginEditorWindow> (editorWindows.back().get()),
                                           key = thumbnailKey]
        {
            // A window the user closed, or that went with its plug-in, gives no picture.
            if (window != nullptr && window->isVisible())
                captureThumbnail (*window, key);
        });
    }
    return true;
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
