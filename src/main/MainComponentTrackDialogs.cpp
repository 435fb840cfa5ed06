// MainComponent: the track and instrument dialogs (add track, change instrument, templates).
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/WindowPlacement.h"
#include "app/foundation/Theme.h"
#include "main/AddTrackDialogContent.h"
#include "main/ChangeInstrContent.h"
#include "main/TemplateManageContent.h"

namespace
{
    struct SizeLimits
    {
        int minWidth, minHeight, maxWidth, maxHeight;
    };

    /** Opens `content` (owned by the window) as a dialog within `limits`, centred on
        `centreAround`, closed by Escape, running modally without blocking. */
    juce::DialogWindow* launchDialog (const juce::String& title, juce::Component* content, juce::Component& centreAround,
                                      bool resizable, const SizeLimits& limits)
    {
        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = title;
        options.dialogBackgroundColour = Theme::bgDarker;
        options.content.setOwned (content);
        options.componentToCentreAround = &centreAround;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = resizable;
        options.useBottomRightCornerResizer = resizable;

        // The window switches to the native title bar after it has been sized around the content
        // with a title bar of its own: give the content its size back.
        const auto size = content->getBounds();
        auto* window = options.launchAsync();
        if (window != nullptr)
        {
            window->setContentComponentSize (size.getWidth(), size.getHeight());
            // The limits may change the size: the window is centred at the size it keeps.
            window->setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
            WindowPlacement::recentreOver (*window, &centreAround);
        }
        return window;
    }
}

void MainComponent::showTrackAddMenu()
{
    showAddTrackDialog();
}

void MainComponent::showAddTrackDialog()
{
    auto* content = new AddTrackDialogContent (*this);
    const auto height = content->getHeight();
    launchDialog (L10n::text ("Choose Instrument", "インストゥルメントを選択"), content, *this, false, { 440, 250, 640, height + 40 });
}

void MainComponent::showChangeInstrumentDialog (int trackIndex, bool newTrack)
{
    const auto count = (int) project.tracks.size();
    if (newTrack ? trackIndex != count : (trackIndex < 0 || trackIndex >= count))
        return;

    auto* content = new ChangeInstrContent (*this, trackIndex, newTrack, ChangeInstrContent::buildRows (pluginHost, newTrack));
    launchDialog (L10n::text ("Change Instrument", "インストゥルメントを変更"), content, *this, true, { 700, 480, 1600, 1200 });
}

void MainComponent::showTemplateManagementDialog()
{
    auto* content = new TemplateManageContent (*this);
    launchDialog (L10n::text ("Template Management", "テンプレート管理"), content, *this, true, { 620, 420, 1200, 900 });
}
