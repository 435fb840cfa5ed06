#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The history of the open song's backups, with a preview and a restore; hidden until shown. */
class BackupBrowserComponent : public juce::Component
{
public:
    /** Asked before a backup replaces the open song. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** True lets the restore go on (the unsaved song was saved or may be discarded). */
        virtual bool confirmUnsavedChangesBeforeRestore() = 0;
    };

    explicit BackupBrowserComponent (MainComponent& owner);

    /** Lists the open song's backups and shows the browser. */
    void showForCurrentProject();

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;

    JUCE_DECLARE_NON_COPYABLE (BackupBrowserComponent)
};
