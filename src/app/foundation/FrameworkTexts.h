#pragma once

/** The framework's own dialogs and lists (the plug-in list and its scan windows, the audio device
    settings, the file chooser) take their texts through its translation table; this fills that
    table for the interface language. */
namespace FrameworkTexts
{
    /** Installs the Japanese texts, or none (the framework's English) for English. Any thread. */
    void apply (bool japanese);
}
