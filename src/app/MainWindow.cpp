#include "app/MainWindow.h"

#include "app/L10n.h"
#include "app/SettingsFile.h"
#include "app/Theme.h"
#include "main/MainComponent.h"

#include <BinaryData.h>

namespace
{
    constexpr const char* kAlphaNoticeKey = "alphaNoticeAccepted";

    juce::String alphaNoticeMessage()
    {
        const char* const lines[][2] = {
            { "This is an early alpha preview.", "これは早期アルファ版です。" },
            { "", "" },
            { "- Crashes, data loss, and breaking changes may occur.", "・クラッシュ、データ消失、仕様変更が起こる可能性があります。" },
            { "- Save often and keep backups of important projects.", "・重要なプロジェクトはこまめに保存・バックアップしてください。" },
            { "- Built-in synth is used when VST plugins fail.", "・VST が失敗した場合は内蔵シンセで再生します。" },
            { "- Not intended for production use.", "・本番用途には使用しないでください。" },
            { "", "" },
            { "Thank you for testing Brindlestave.", "Brindlestave のテストにご協力ください。" },
        };

        juce::StringArray text;
        for (const auto& line : lines)
            text.add (L10n::text (line[0], line[1]));
        return text.joinIntoString ("\n");
    }
}

MainWindow::MainWindow (const juce::String& title)
    : juce::DocumentWindow (title, Theme::bgDarkest, juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (false);
    setTitleBarHeight (kTitleBarHeight);
    setContentOwned (new MainComponent(), true);
    setResizable (true, true);
    setResizeLimits (1024, 720, 3840, 2160);
    centreWithSize (1400, 900);
    setVisible (true);
    toFront (true);

    const auto icon = juce::ImageCache::getFromMemory (BinaryData::brindlestaveicon_png, BinaryData::brindlestaveicon_pngSize);
    if (icon.isValid())
    {
        setIcon (icon);
        if (auto* peer = getPeer())
            peer->setIcon (icon);
    }

    juce::Timer::callAfterDelay (400, [safeThis = juce::Component::SafePointer<MainWindow> (this)]
    {
        if (safeThis != nullptr)
            safeThis->showAlphaNoticeIfNeeded();
    });
}

MainComponent* MainWindow::getMainComponent() const
{
    return dynamic_cast<MainComponent*> (getContentComponent());
}

void MainWindow::showAlphaNoticeIfNeeded()
{
    {
        SettingsFile settings (0);
        // An unreadable settings file suppresses the notice: its acceptance could not be stored either.
        if (! settings.isValidFile() || settings.getBoolValue (kAlphaNoticeKey, false))
            return;
    }

    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::InfoIcon)
                       .withTitle (L10n::text ("Brindlestave Alpha Preview", "Brindlestave アルファ版"))
                       .withMessage (alphaNoticeMessage())
                       .withButton (L10n::text ("I understand", "理解しました"));

    juce::AlertWindow::showAsync (options, [] (int)
    {
        SettingsFile settings (0);
        if (settings.isValidFile())
            settings.setValue (kAlphaNoticeKey, true);
    });
}

void MainWindow::closeButtonPressed()
{
    requestClose();
}

void MainWindow::requestClose()
{
    juce::JUCEApplication::getInstance()->quit();
}
