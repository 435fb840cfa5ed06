#pragma once

#include <juce_core/juce_core.h>

// Names of the per-project backup folders and files, shared by the backup manager and by the
// undo history's AI-edit copies so that both always write into the same, safe folder.
namespace BackupNaming
{
    /** A file-system-safe folder name: trimmed, path and control characters replaced with "_",
        runs of blanks collapsed, every ".." replaced with "_" (so a name can never climb out of
        the backups folder). */
    juce::String sanitizePathSegment (juce::String text);

    /** sanitizePathSegment, then lower case with blanks turned into single hyphens; empty stays empty. */
    juce::String sanitizeSummary (juce::String text);

    /** sanitizeSummary, or "snapshot" when that is empty. */
    juce::String sanitizeKind (juce::String text);

    /** "_" and "-" become blanks, runs of blanks collapse, trimmed; letter case kept. */
    juce::String prettifyToken (juce::String text);

    /** The folder segment of a project: its name trimmed, else the existing file's name without
        extension, else "Untitled"; sanitised, and "Untitled" when that leaves nothing. */
    juce::String folderSegment (const juce::String& projectName, const juce::File& projectFile);

    /** The data folder's "backups" folder. */
    juce::File backupsRoot();

    /** Local time "%Y%m%d-%H%M%S", "-" and the millisecond counter modulo 1000 in three digits:
        the start of every backup file name. */
    juce::String timestampPrefix();
}
