#include "main/SongReadProgress.h"

#include "app/foundation/L10n.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    class ReadingWindow : public juce::ThreadWithProgressWindow
    {
    public:
        ReadingWindow (const juce::File& file, const ProjectManager::ReadWithProgress& readToRun, juce::Component* parent)
            : juce::ThreadWithProgressWindow (L10n::text ("Opening Song", "曲を開いています"), true, false, -1, {}, parent),
              read (readToRun)
        {
            setStatusMessage (file.getFileName());
        }

        void run() override
        {
            read ([this] (double progress) { setProgress (progress); });
        }

    private:
        const ProjectManager::ReadWithProgress& read;
    };
}

namespace SongReadProgress
{
    void run (const juce::File& file, const ProjectManager::ReadWithProgress& read, juce::Component* parent)
    {
        if (file.getSize() < kShownFromBytes)
        {
            read ({});
            return;
        }
        ReadingWindow window (file, read, parent);
        window.runThread();
    }
}
