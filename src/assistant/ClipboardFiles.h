#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The files on the desktop clipboard, read with xclip: the copied files of a file manager, or else
// a copied image saved as a PNG file. Each xclip run is bounded in time and output. Never called
// on the message thread: when this program owns the clipboard, xclip waits for the message
// thread to answer it.
namespace ClipboardFiles
{
    /** The copied regular files, or else the copied image written as pasted-image[N].png into
        `folder` (made private: mode 0700, the file 0600); empty without xclip, a display, or either,
        and when `shouldStop` (polled while xclip runs) returns true. */
    juce::Array<juce::File> read (const juce::File& folder, const std::function<bool()>& shouldStop = {});

    /** The regular files named by the file:// lines of a URI list ("text/uri-list", or GNOME's
        copied-files list whose first line is the operation). */
    juce::Array<juce::File> filesFromUriList (const juce::String& list);

    /** The first free file of pasted-image.png, pasted-image2.png, ... in `folder`. */
    juce::File firstFreeImageFile (const juce::File& folder);
}
