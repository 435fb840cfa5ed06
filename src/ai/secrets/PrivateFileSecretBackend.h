#pragma once

#include "ai/secrets/SecretBackend.h"

#include <mutex>
#include <optional>

/** Keeps secrets in one JSON file that only this user may read (mode 0600), for machines where no
    Secret Service answers. The file is replaced whole through a private temporary sibling, so a
    failed write leaves the earlier contents. A file that is a link, belongs to another user or does
    not hold a JSON object is never read or overwritten; group or world access bits are removed. */
class PrivateFileSecretBackend : public SecretBackend
{
public:
    explicit PrivateFileSecretBackend (juce::File file);

    bool store (const juce::String& key, const juce::String& value) override;
    juce::String load (const juce::String& key) override;
    bool remove (const juce::String& key) override;
    juce::String describeLocation() const override;

    const juce::File& getFile() const { return file; }

    /** The file in the settings folder: "Brindlestave.secrets". */
    static juce::File defaultFile();

private:
    /** The stored object, an empty object when the file does not exist, nothing when it is unusable. */
    std::optional<juce::var> readAll() const;
    bool writeAll (const juce::var& object) const;

    juce::File file;
    std::mutex mutex;
};
