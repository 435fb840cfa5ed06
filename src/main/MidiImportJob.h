#pragma once

#include "main/MidiFileImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/** One Standard MIDI File read into a song on a worker thread, beside the window. While a large
    file is read, a progress window with a Cancel button stands over the parent (modal, as the
    window that opens a large song); Cancel closes it at once and stops the reading at its next
    step. Message thread. */
class MidiImportJob : private juce::Timer
{
public:
    /** What a job gives back. */
    struct Result
    {
        std::shared_ptr<MusicProject> song;   // the song read; null when refused or cancelled
        juce::String summary;
        juce::String error;                   // why the file was refused; empty when read or cancelled
        bool cancelled = false;
    };

    /** Reads a file as importMidiAsProject does; the views put a stand-in that holds its reading. */
    using Reader = std::function<bool (const juce::File&, MusicProject&, juce::String&, juce::String&, const MidiImportWatch&)>;

    /** Files from this size on are read behind the progress window (a file of about 150,000
        notes); smaller ones are read in a moment, too quickly for a window to help. */
    static constexpr juce::int64 kProgressShownFromBytes = (juce::int64) 1024 * 1024;

    /** Starts reading `file` with `read`. `onDone` runs once on the message thread after the
        worker has ended, after a cancel too, and never after the job has gone; it may delete the
        job. */
    MidiImportJob (const juce::File& file, juce::Component* parent, std::function<void (Result)> onDone, Reader read);
    /** Stops the reading and waits for the worker, which ends at its next step. */
    ~MidiImportJob() override;

private:
    /** What the worker and the message thread share. */
    struct Shared
    {
        std::atomic<double> progress { 0.0 };
        std::atomic<bool> stop { false };
    };

    void showProgressWindow (const juce::File& file, juce::Component* parent);
    void cancel();
    void finish (Result result);
    /** Copies the worker's progress into the window's bar. */
    void timerCallback() override;

    const std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    const std::shared_ptr<bool> alive = std::make_shared<bool> (true);   // message thread
    std::function<void (Result)> onDone;
    std::unique_ptr<juce::AlertWindow> progressWindow;
    double shownProgress = 0.0;   // the bar's value, message thread
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (MidiImportJob)
};
