#pragma once

#include <juce_core/juce_core.h>

// The folders of an update: finding the release's bundle among the unpacked files, and copying it
// beside the installed bundle (the framework can neither move a folder across file systems nor
// copy permission bits, and the executable must keep its run bit).
namespace UpdateBundle
{
    /** Where the new bundle is copied before it is renamed into place: "<installed>.staging". */
    juce::File stagingFolderFor (const juce::File& installedBundle);

    /** Where the installed bundle is kept while and after it is replaced: "<installed>.previous". */
    juce::File previousFolderFor (const juce::File& installedBundle);

    /** The release's bundle under `extract`: the first folder entry named "*.app" (letter case
        ignored) in breadth-first order with names sorted, never looking inside a bundle (so an
        outer bundle wins over one nested in it) or a symbolic link. Empty when there is none, or
        when it is not a real folder holding `executableName` as a regular executable file. */
    juce::File findReleaseBundle (const juce::File& extract, const juce::String& executableName);

    /** The path (relative to `bundle`) of the first symbolic link under it, in name order, that
        does not lead to an existing entry inside the bundle once every link on its way is
        followed; empty when every link stays inside. */
    juce::String findLinkLeaving (const juce::File& bundle);

    /** Copies the folder `source` to `target` (which must not exist yet) with permission bits;
        symbolic links are copied as links. False on any failure or on an entry that is neither
        folder, file nor link; a partial target is then left for the caller to delete. */
    bool copyTree (const juce::File& source, const juce::File& target);
}
