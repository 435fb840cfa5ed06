// PluginHost: the "Plugin Manager" dialog, the framework's plug-in list with a scan button.
#include "audio/PluginHost.h"

#include "app/foundation/L10n.h"
#include "app/foundation/ModalWindowFocus.h"
#include "app/foundation/Theme.h"
#include "app/foundation/WindowPlacement.h"

namespace
{
    constexpr int kHeaderHeight = 46;
    constexpr int kScanButtonWidth = 190;
    constexpr int kGap = 12;

    /** The list, a scan button and a hint above it; every change of the known list is announced
        through onListChanged. */
    class PluginManagerContent : public juce::Component,
                                 private juce::ChangeListener
    {
    public:
        PluginManagerContent (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list,
                              std::function<void()> listChanged)
            : formatManager (formats),
              knownList (list),
              // No record of the file in flight: a file is scanned in a child, so the program's
              // end says nothing about it. A crashed or hung child puts its file on the skip
              // list (PluginScanChild::Scanner), which the user sees and edits.
              pluginList (formats, list, juce::File(), nullptr, false),
              onListChanged (std::move (listChanged))
        {
            pluginList.setOptionsButtonText (L10n::text ("Folders / Manage", "フォルダ / 管理"));
            // Files are scanned on a worker of the list's own, one at a time (each in a child
            // process), so the windows answer while a plug-in holds its scan, and Cancel stops the
            // worker, whose child is then killed and its file not blamed.
            pluginList.setNumberOfThreadsForScanning (1);
            // The framework's table in the colours of the rest of the program.
            auto& table = pluginList.getTableListBox();
            for (auto* component : { static_cast<juce::Component*> (&pluginList), static_cast<juce::Component*> (&table) })
            {
                component->setColour (juce::ListBox::backgroundColourId, Theme::bgEditor);
                component->setColour (juce::ListBox::textColourId, Theme::textPrimary);
                component->setColour (juce::ListBox::outlineColourId, Theme::outline);
            }
            auto& header = table.getHeader();
            header.setColour (juce::TableHeaderComponent::backgroundColourId, Theme::bgSection);
            header.setColour (juce::TableHeaderComponent::textColourId, Theme::textSecondary);
            header.setColour (juce::TableHeaderComponent::outlineColourId, Theme::outlineSoft);
            header.setColour (juce::TableHeaderComponent::highlightColourId, Theme::bgTabActive);

            scanButton.setButtonText (L10n::text ("Scan for Plugins", "プラグインをスキャン"));
            scanButton.setColour (juce::TextButton::buttonColourId, Theme::buttonPrimaryBg);
            scanButton.setColour (juce::TextButton::textColourOffId, Theme::buttonPrimaryText);
            scanButton.setColour (juce::TextButton::textColourOnId, Theme::buttonPrimaryText);
            scanButton.onClick = [this]
            {
                for (auto* format : formatManager.getFormats())
                    pluginList.scanFor (*format);
            };

            hintLabel.setText (L10n::text ("First scan may take a while. Later scans skip plugins already found.",
                                            "初回は時間がかかることがあります。次回以降は検出済みのプラグインをスキップします。"),
                               juce::dontSendNotification);
            hintLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
            hintLabel.setFont (Theme::fontOptions (12.0f));

            pluginList.setOptionsButtonText (L10n::text ("Options...", "オプション..."));
            addAndMakeVisible (pluginList);
            addAndMakeVisible (scanButton);
            addAndMakeVisible (hintLabel);
            knownList.addChangeListener (this);
            setSize (880, 600);
        }

        ~PluginManagerContent() override
        {
            knownList.removeChangeListener (this);
        }

        void paint (juce::Graphics& g) override
        {
            g.setColour (Theme::bgPanel);
            g.fillRect (getLocalBounds().removeFromTop (kHeaderHeight));
        }

        void resized() override
        {
            auto area = getLocalBounds();
            auto header = area.removeFromTop (juce::jmin (kHeaderHeight, area.getHeight()));
            auto strip = header.reduced (10, 8);
            scanButton.setBounds (strip.removeFromLeft (juce::jmin (kScanButtonWidth, strip.getWidth())));
            strip.removeFromLeft (juce::jmin (kGap, strip.getWidth()));
            hintLabel.setBounds (strip);
            pluginList.setBounds (area);
        }

    private:
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            if (onListChanged)
                onListChanged();
        }

        juce::AudioPluginFormatManager& formatManager;
        juce::KnownPluginList& knownList;
        juce::PluginListComponent pluginList;
        juce::TextButton scanButton;
        juce::Label hintLabel;
        std::function<void()> onListChanged;

        JUCE_DECLARE_NON_COPYABLE (PluginManagerContent)
    };
}

void PluginHost::showPluginManagerDialog (juce::Component* parent)
{
    // One dialog at a time: the host remembers it, to close it when the host goes.
    if (pluginManagerDialog != nullptr)
    {
        pluginManagerDialog->toFront (true);
        return;
    }

    auto content = std::make_unique<PluginManagerContent> (formatManager, knownPluginList, [this] { savePluginList(); });

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = L10n::text ("Plugin Manager", "プラグインマネージャ");
    options.dialogBackgroundColour = Theme::bgPanel;
    options.content.setOwned (content.release());
    options.componentToCentreAround = parent;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = true;

    // Sized and placed before it is shown, so that it shows once, where it belongs.
    pluginManagerDialog = options.create();
    if (pluginManagerDialog != nullptr)
    {
        pluginManagerDialog->setResizeLimits (760, 480, 1800, 1200);
        // The framework sized the window for its own title bar before switching to the native one.
        pluginManagerDialog->setContentComponentSize (880, 600);
        WindowPlacement::recentreOver (*pluginManagerDialog, parent);
        pluginManagerDialog->enterModalState (true, nullptr, true);
        ModalWindowFocus::returnAfterClosing (*pluginManagerDialog);   // to the settings it was opened from
    }
}
