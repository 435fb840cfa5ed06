#include "main/MainComponent.h"

#include "app/AppBrand.h"
#include "app/CrashRecovery.h"
#include "app/L10n.h"
#include "app/Theme.h"

#include <BinaryData.h>

std::atomic<MainComponent*> MainComponent::instanceForCrashSave { nullptr };

MainComponent::MainComponent()
    : crashSaveCopy (CrashRecovery::recoveryFile())
{
    refreshCrashSaveCopy();
    instanceForCrashSave = this;
    setSize (1600, 994);
}

MainComponent::~MainComponent()
{
    auto* self = this;
    instanceForCrashSave.compare_exchange_strong (self, nullptr);
}

void MainComponent::refreshCrashSaveCopy()
{
    crashSaveCopy.publish (project.toJson());
}

void MainComponent::emergencySaveOnCrash()
{
    if (auto* live = instanceForCrashSave.load())
        live->crashSaveCopy.writeNow();
}

void MainComponent::showSettingsDialog (int, std::function<void()>) {}
void MainComponent::debugStageUpdateAvailable() {}
void MainComponent::showAudioExportDialog() {}
void MainComponent::setInspectorCollapsed (bool) {}
void MainComponent::toggleAIPanelDetached() {}
void MainComponent::toggleLowerPanelDetached() {}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgEditor);

    const auto logo = juce::ImageCache::getFromMemory (BinaryData::brindlestavelogo_png, BinaryData::brindlestavelogo_pngSize);
    auto area = getLocalBounds().withSizeKeepingCentre (520, 260);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (logo, area.removeFromTop (140).toFloat(), juce::RectanglePlacement::centred);

    area.removeFromTop (24);
    g.setColour (Theme::textPrimary);
    g.setFont (Theme::fontOptions (26.0f, 1));
    g.drawText (AppBrand::kAppName, area.removeFromTop (36), juce::Justification::centred, false);
    g.setColour (Theme::textFaint);
    g.setFont (Theme::fontOptions (15.0f, 0));
    g.drawText (L10n::text ("Music composition workstation with an AI assistant",
                            "AIアシスタント付き作曲ワークステーション"),
                area.removeFromTop (28), juce::Justification::centred, false);
}
