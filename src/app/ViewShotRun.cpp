/*
 * Takes the pictures one after another from a timer, so the message loop keeps running while a
 * window loads and paints. beginShot() closes the old window, moves to the next line, opens a new
 * window and starts the timer; timerCallback() then steps through opening, rebuilding and
 * settling; endShot() counts a failure and calls beginShot() again. The run ends in beginShot(),
 * which reports the failures once index has passed the last line.
 */
#include "app/ViewShotRun.h"

#include "app/CommandLine.h"
#include "app/foundation/AppBrand.h"
#include "app/WindowSnapshot.h"
#include "main/MainComponent.h"
#include "main/UiViews.h"

#include <cstring>

namespace
{
    constexpr int kTickMs = 100;
    /** How long the picture must stay the same before it is written. */
    constexpr double kStillMs = 400.0;
    /** A view that never holds still (an animation) is written after this long anyway. */
    constexpr double kLongestSettleMs = 6000.0;

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // An invalid image equals nothing, not even another invalid one, so the first settling
        // tick, with lastPicture cleared, counts as a change.
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
            return false;
        const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);
        // Compares the pixels alone: a line may end in padding bytes, whose content means nothing.
        const auto rowBytes = (size_t) (first.width * first.pixelStride);
        for (int y = 0; y < first.height; ++y)
            if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), rowBytes) != 0)
                return false;
        return true;
    }

    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }
}

ViewShotRun::ViewShotRun (const juce::StringArray& shotLines, CloseWindow close, OpenWindow open, Finished done)
    : lines (shotLines), closeWindow (std::move (close)), openWindow (std::move (open)), finished (std::move (done))
{
    // Each view starts from the settings the run started with, whatever an earlier view stored.
    hadSettings = AppBrand::settingsFile().loadFileAsData (settingsAtStart);
    // Deferred so that no callback runs before the constructor has returned; the weak reference
    // covers the object being deleted before the message arrives.
    juce::MessageManager::callAsync ([safeThis = juce::WeakReference<ViewShotRun> (this)]
    {
        if (safeThis != nullptr)
            safeThis->beginShot();
    });
}

ViewShotRun::~ViewShotRun()
{
    stopTimer();
    masterReference.clear();
}

juce::StringArray ViewShotRun::readList (const juce::File& list)
{
    juce::StringArray result;
    result.addLines (list.loadFileAsString());
    result.removeEmptyStrings (true);
    return result;
}

void ViewShotRun::beginShot()
{
    stopTimer();
    juce::PopupMenu::dismissAllActiveMenus();
    if (auto* modals = juce::ModalComponentManager::getInstanceWithoutCreating())
        modals->cancelAllModalComponents();
    closeWindow();

    if (++index >= lines.size())
    {
        finished (failed);
        return;
    }

    const auto& line = lines[index];
    const auto view = UiViews::find (CommandLine::findUiViewName (line));
    const auto path = CommandLine::findUiShotPath (line);
    if (! view.has_value() || path.isEmpty())
    {
        juce::Logger::writeToLog ("[Debug] UI shot line without a known view or a file: " + line);
        ++failed;
        juce::MessageManager::callAsync ([safeThis = juce::WeakReference<ViewShotRun> (this)]
        {
            if (safeThis != nullptr)
                safeThis->beginShot();
        });
        return;
    }

    stage = view->stage;
    target = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    // Done after the old window has closed and before the new one opens, so anything stored in the
    // file during the close is overwritten too.
    if (hadSettings)
        AppBrand::settingsFile().replaceWithData (settingsAtStart.getData(), settingsAtStart.getSize());
    UiViews::setInputFile (CommandLine::findUiViewInput (line));
    UiViews::setArguments (line);
    main = &openWindow();
    step = Step::opening;
    startTimer (kTickMs);
}

void ViewShotRun::endShot (bool written)
{
    if (! written)
        ++failed;
    beginShot();
}

void ViewShotRun::timerCallback()
{
    if (main == nullptr)
    {
        juce::Logger::writeToLog ("[Debug] UI shot: the main window closed: " + lines[index]);
        endShot (false);
        return;
    }

    if (step == Step::opening)
    {
        const auto song = CommandLine::findProjectFile (lines[index]);
        if (song != juce::File() && ! main->openProjectFile (song))
        {
            juce::Logger::writeToLog ("[Debug] UI shot: the song did not open: " + song.getFullPathName());
            endShot (false);
            return;
        }
        step = Step::rebuilding;
        return;
    }

    // Holds back staging and settling alike: a rebuild set off by the stage function pauses the
    // comparison, while the settling clock keeps running.
    if (main->isRebuildInProgress())
        return;

    if (step == Step::rebuilding)
    {
        stage (*main);
        step = Step::settling;
        settlingSinceMs = stillSinceMs = nowMs();
        lastPicture = {};
        return;
    }

    // Written once the picture has held still, as a person would take it.
    auto picture = WindowSnapshot::composite (*main);
    const auto now = nowMs();
    if (! samePixels (picture, lastPicture))
    {
        lastPicture = std::move (picture);
        stillSinceMs = now;
    }
    // With ticks of 100 ms, a picture first seen at 100 ms and unchanged since is written at about
    // 500 ms, the first tick with 400 ms of stillness.
    const bool still = now - stillSinceMs >= kStillMs;
    if (! still && now - settlingSinceMs < kLongestSettleMs)
        return;
    if (! still)
        juce::Logger::writeToLog ("[Debug] UI shot: the picture kept changing; written as it stands: " + target.getFullPathName());
    // Painted afresh for the file; the picture above serves only the comparison. The null check
    // keeps saveOpenWindows() off its path for a missing main component.
    endShot (main != nullptr && WindowSnapshot::saveOpenWindows (target, main.getComponent()) > 0);
}
