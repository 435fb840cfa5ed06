// MainComponent: the settings dialog and the keyboard-shortcut reference, each a modal dialog
// window that deletes itself when dismissed.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/WindowPlacement.h"
#include "app/foundation/Theme.h"
#include "settings/SettingsComponent.h"
#include "settings/ShortcutListComponent.h"

namespace
{
    /** Watches the settings dialog: when it goes, the device choices made in it are stored and the
        caller is told. Nothing happens once the main component is gone (a dialog closed at quit).
        Deletes itself with the dialog. */
    class CloseHandler : public juce::ComponentListener
    {
    public:
        CloseHandler (std::function<void()> callback, MainComponent& main)
            : onClosed (std::move (callback)), owner (&main)
        {
        }

        void componentBeingDeleted (juce::Component& window) override
        {
            window.removeComponentListener (this);
            if (owner != nullptr)
            {
                AudioEngine::saveDeviceManagerState (owner->getAudioEngine().getDeviceManager());
                if (onClosed)
                    onClosed();
            }
            delete this;
        }

    private:
        std::function<void()> onClosed;
        juce::Component::SafePointer<MainComponent> owner;
    };

    /** A modal, resizable dialog owning `content`, centred over `centreAround`, closed by Escape. */
    void fillDialogOptions (juce::DialogWindow::LaunchOptions& options, const juce::String& title, juce::Colour background,
                            juce::Component* content, juce::Component& centreAround)
    {
        options.dialogTitle = title;
        options.dialogBackgroundColour = background;
        options.content.setOwned (content);
        options.componentToCentreAround = &centreAround;
        options.escapeKeyTriggersCloseButton = true;
        options.resizable = true;
        options.useBottomRightCornerResizer = true;
    }
}

void MainComponent::showSettingsDialog (int page, std::function<void()> onClosed)
{
    // One settings dialog at a time (a second launch may ask again): the open one comes forward.
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (auto* settings = dynamic_cast<SettingsComponent*> (window->getContentComponent()))
            {
                if (juce::isPositiveAndBelow (page, settings->getTabs().getNumTabs()))
                    settings->getTabs().setCurrentTabIndex (page);
                window->toFront (true);
                if (onClosed)
                    window->addComponentListener (new CloseHandler (std::move (onClosed), *this));
                return;
            }

    juce::DialogWindow::LaunchOptions options;
    fillDialogOptions (options, L10n::text ("Settings", "設定"), Theme::bgDarkest, new SettingsComponent (*this, page), *this);
    options.useNativeTitleBar = false;

    if (auto* window = options.launchAsync())
    {
        window->setResizeLimits (1040, 720, 1900, 1400);
        // The settings component draws its own header, which drags and closes the dialog.
        window->setTitleBarHeight (0);
        WindowPlacement::recentreOver (*window, this);
        window->addComponentListener (new CloseHandler (std::move (onClosed), *this));
    }
}

void MainComponent::showAudioSettingsDialog()
{
    showSettingsDialog (0, {});
}

void MainComponent::showShortcutList()
{
    juce::DialogWindow::LaunchOptions options;
    fillDialogOptions (options, L10n::text ("Keyboard Shortcuts", "キーボードショートカット"), Theme::bgPanel,
                       new ShortcutListComponent (keyBindings), *this);
    options.useNativeTitleBar = true;

    if (auto* window = options.launchAsync())
    {
        window->setResizeLimits (400, 300, 800, 900);
        WindowPlacement::recentreOver (*window, this);
    }
}
