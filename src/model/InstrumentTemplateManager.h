#pragma once

#include "model/MusicInstrument.h"

#include <vector>

/** A named, categorised instrument setting that can be put on a new track in one step. */
struct InstrumentTemplate
{
    juce::String name;
    juce::String category;            // "keys", "strings", "brass", "woodwinds", "drums", "synth", "other" or any text
    juce::String pluginId;            // empty for the built-in synthesiser
    juce::String pluginFormat;        // becomes the instrument's kind
    juce::String pluginProgramName;
    int pluginProgramIndex = -1;      // -1 none; the General MIDI program for built-in templates

    /** The instrument a track gets from this template. */
    MusicInstrument toMusicInstrument() const;

    juce::var toVar() const;
    static InstrumentTemplate fromVar (const juce::var& value);
};

/** The user's instrument templates ("instrument-templates.json" in the data folder), refilled with
    nine built-in templates whenever it is empty. Changes are saved only by saveToAppData().
    A copyable value; message thread only. */
class InstrumentTemplateManager
{
public:
    /** Loads the library; an empty one gets the built-in templates, saved at once. */
    InstrumentTemplateManager();

    bool loadFromAppData();
    bool saveToAppData() const;
    /** Reads a version-2 file, or converts a version-1 file (and rewrites it as version 2).
        False, with the list unchanged, when the file is missing or holds nothing usable. */
    bool loadFromFile (const juce::File& file);
    bool saveToFile (const juce::File& file) const;
    bool parseV2 (const juce::var& root);
    bool migrateV1ToV2 (const juce::var& root);

    const std::vector<InstrumentTemplate>& getTemplates() const { return templates; }
    void addTemplate (const InstrumentTemplate& instrumentTemplate);
    bool removeTemplate (int index);
    bool updateTemplate (int index, const InstrumentTemplate& instrumentTemplate);
    /** The first template whose name equals `name` ignoring case, or null. */
    const InstrumentTemplate* findByName (const juce::String& name) const;

    /** The Markdown section of the AI prompt that lists the templates by category; empty text for
        an empty library. */
    juce::String buildPromptSection() const;

private:
    std::vector<InstrumentTemplate> templates;   // file order, names not unique
};
