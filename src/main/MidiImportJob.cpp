#include "main/MidiImportJob.h"

#include "app/foundation/L10n.h"

namespace
{
    constexpr int kProgressRefreshHz = 10;
    constexpr int kCancelResult = 1;
}

MidiImportJob::MidiImportJob (const juce::File& file, juce::Component* parent, std::function<void (Result)> onDoneToCall, Reader read)
    : onDone (std::move (onDoneToCall))
{
    if (file.getSize() >= kProgressShownFromBytes)
        showProgressWindow (file, parent);

    worker = std::thread ([file, read = std::move (read), shared = shared, alive = alive, this]
    {
        MidiImportWatch watch;
        watch.onProgress = [&shared] (double progress) { shared->progress = progress; };
        watch.shouldStop = [&shared] { return shared->stop.load(); };

        Result result;
        auto song = std::make_shared<MusicProject>();
        if (read (file, *song, result.summary, result.error, watch))
            result.song = std::move (song);

        // The last the worker does: the job waits for this thread before it hands the result on.
        juce::MessageManager::callAsync ([alive, this, result = std::move (result)]() mutable
        {
            if (*alive)
                finish (std::move (result));
        });
    });
}

MidiImportJob::~MidiImportJob()
{
    *alive = false;
    shared->stop = true;
    if (worker.joinable())
        worker.join();
}

void MidiImportJob::showProgressWindow (const juce::File& file, juce::Component* parent)
{
    // The same window as the one that opens a large song, with a Cancel button (Escape too).
    progressWindow.reset (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
        L10n::text ("Importing MIDI", "MIDIをインポートしています"), file.getFileName(), {}, {}, {},
        juce::MessageBoxIconType::NoIcon, 0, parent));
    progressWindow->addProgressBarComponent (shownProgress);
    progressWindow->addButton (L10n::text ("Cancel", "キャンセル"), kCancelResult, juce::KeyPress (juce::KeyPress::escapeKey));
    progressWindow->enterModalState (true, juce::ModalCallbackFunction::create ([alive = alive, this] (int choice)
    {
        if (*alive && choice == kCancelResult)
            cancel();
    }), false);
    startTimerHz (kProgressRefreshHz);
}

void MidiImportJob::cancel()
{
    shared->stop = true;
    stopTimer();
    progressWindow.reset();
}

void MidiImportJob::finish (Result result)
{
    worker.join();
    stopTimer();
    progressWindow.reset();
    if (shared->stop)
        result = { nullptr, {}, {}, true };   // a cancel the worker heard too late still cancels

    // Nothing of the job is touched after the call: it may delete the job.
    const auto call = std::move (onDone);
    call (std::move (result));
}

void MidiImportJob::timerCallback()
{
    shownProgress = shared->progress;
}
