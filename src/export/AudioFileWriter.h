#pragma once

#include "export/AudioExporter.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Cuts a render to the settings' tick range (when start < end), keeping the effect tail after
    the range's end; at least one frame remains. */
void cropBufferToTickRange (juce::AudioBuffer<float>& buffer, const MusicProject& project,
                            const AudioExporter::Settings& settings);

/** Writes the first two channels of the buffer as the settings' format. The file is written as a
    temporary sibling ("name.tmp-<uuid>") and renamed over outputFile only when complete, so a
    failure or cancellation leaves any old file untouched. `error` (not null, expected empty)
    receives the reason of a failure; it stays empty after a cancellation. Progress runs from
    progressStart to progressEnd. */
bool writeBuffer (const juce::AudioBuffer<float>& buffer, const juce::File& outputFile,
                  const AudioExporter::Settings& settings, std::function<void (double)> progress,
                  double progressStart, double progressEnd, juce::String* error);

/** The index of the quality option whose number is nearest to the bitrate (the first on a tie);
    options without a positive number are skipped; 0 when none has one. */
int qualityOptionNearestTo (const juce::StringArray& options, int bitrateKbps);
