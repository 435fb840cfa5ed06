#include "main/SongFileProgress.h"

#include "app/foundation/L10n.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    class ProgressWindow : public juce::ThreadWithProgressWindow
    {
    public:
        ProgressWindow (const juce::String& title, const juce::File& file, const ProjectManager::ReadWithProgress& workToRun,
                        juce::Component* parent)
            : juce::ThreadWithProgressWindow (title, true, false, -1, {}, parent),
              work (workToRun)
        {
            setStatusMessage (file.getFileName());
        }

        void run() override
        {
            work ([this] (double progress) { setProgress (progress); });
        }

    private:
        const ProjectManager::ReadWithProgress& work;
    };

    void run (const juce::String& title, const juce::File& file, juce::int64 bytes, const ProjectManager::ReadWithProgress& work,
              juce::Component* parent)
    {
        if (bytes < SongFileProgress::kShownFromBytes)
        {
            work ({});
            return;
        }
        ProgressWindow window (title, file, work, parent);
        window.runThread();
    }
}

namespace SongFileProgress
{
    void read (const juce::File& file, const ProjectManager::ReadWithProgress& readFile, juce::Component* parent)
    {
        run (L10n::text ("Opening Song", "曲を開いています"), file, file.getSize(), readFile, parent);
    }

    void write (const juce::File& file, juce::int64 bytes, const ProjectManager::WriteWithProgress& writeFile, juce::Component* parent)
    {
        run (L10n::text ("Saving Song", "曲を保存しています"), file, bytes, writeFile, parent);
    }

    void keepCopy (const juce::File& file, juce::int64 bytes, const ProjectManager::WriteWithProgress& writeFile, juce::Component* parent)
    {
        run (L10n::text ("Keeping a Copy of the Song", "曲のコピーを残しています"), file, bytes, writeFile, parent);
    }
}
