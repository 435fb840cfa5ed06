/*
 * Builds the list of tools that is offered to a chat model, as a JSON-like tree of juce::var
 * values. A static table holds one record per tool with its name, its instruction text, its
 * parameters and the names of the required ones. buildChatToolDefinitions walks that table in
 * order and hands each record to makeToolDefinition, which turns it into a function definition
 * with a JSON Schema for the arguments. The table is the only state and is not changed after it is
 * built, so adding or altering a tool means editing a record and not the conversion code. Nothing
 * here runs a tool.
 */
#include "ai/AISuggestionEngine.h"

#include "ai/parsing/ReplyParsing.h"

namespace
{
    // One argument of a tool. The table fills it by position, and all three fields are plain C
    // strings, so swapping two of them still compiles and shows only in the schema that goes out.
    // The pointers are not owned: they have to outlive the static table, which string literals do.
    struct ToolParameter
    {
        // Becomes the key under "properties", so it has to be unique within one tool: setting the
        // same key again would replace the earlier parameter without an error. It is passed on
        // without UTF-8 decoding, so keep it plain ASCII.
        const char* name;
        const char* type;   // "string", "number" or "boolean"
        // Read as UTF-8, unlike the name and the type. This text is also the sole place where a
        // condition such as "Required when scope='clip'" is stated, because the schema built below
        // has no conditional rules.
        const char* description;
    };

    // One tool, again filled by position: name, description, parameters, required names. The last
    // two are both braced lists, and an empty pair of braces at the end of a record means that no
    // argument is compulsory, as for export_midi.
    struct ToolSpec
    {
        // Goes out unchanged as the function's name, the string by which a model's reply picks the
        // tool. Renaming it here therefore changes the name that replies carry.
        const char* name;
        const char* description;
        std::vector<ToolParameter> parameters;
        // Each entry has to be spelled exactly like the name of a parameter in the same record.
        // Nothing compares the two lists, so a misspelt entry would demand an argument that the
        // schema does not describe.
        std::vector<const char*> required;
    };

    // Shared by the tools that take a single track with no further wording. change_vst has its own
    // text because it also accepts 'all', so a change here does not reach it, nor delete_track.
    constexpr const char* kTrackRef = "Track ID, name, or 1-based index";
    // Used by both quantize_notes and move_notes. Their trackId and clipId stay out of the
    // required lists because they matter for one scope only; listing them there would make the
    // schema demand them for 'active_tab' as well.
    constexpr const char* kScopedTrackId = "Required when scope='clip'. Track id from the active tab context.";
    constexpr const char* kScopedClipId = "Required when scope='clip'. Clip id on the target track.";
    // Shared by both export tools so that they state the same limit. Neither lists scope as
    // required, so a call may leave it out.
    constexpr const char* kExportScope = "Export scope. Currently supported: 'active_tab'. Do not use broader scopes "
                                         "unless the app adds explicit support.";

    // The tools in the order the model sees them; allowed values and ranges live only in the texts.
    const std::vector<ToolSpec>& toolSpecs()
    {
        // Built once, on the first call; the language makes concurrent first callers wait until it
        // is complete. Neighbouring string literals are joined by the compiler, so a comma lost
        // between two texts merges two fields into one and shifts those after it. The non-ASCII
        // character in change_vst is written as hex escapes, and the blank after it matters: a hex
        // digit directly behind would be read as part of the last escape.
        static const std::vector<ToolSpec> specs {
            { "compose",
              "Generate new music OR edit/fix/rearrange the existing music (set edit_existing accordingly). This triggers "
              "the Compose pipeline which can create tracks/clips/notes and also replace or correct existing notes in place.",
              { { "prompt", "string", "The user's request VERBATIM, in its original language - do NOT translate, paraphrase, "
                                      "or summarize it. The compose engine reads the user's own words to decide between "
                                      "editing and creating. You may append extra context on new lines AFTER the verbatim text." },
                { "edit_existing", "boolean", "true when the user wants the EXISTING music edited/fixed/rearranged (wrong notes, "
                                              "note positions, voicing, arrangement). The pipeline then edits tracks in place "
                                              "and never appends a second arrangement. false only for brand-new music." } },
              { "prompt" } },

            { "set_volume", "Adjust a track's volume, pan, mute, or solo settings.",
              { { "trackId", "string", kTrackRef },
                { "volume", "number", "Volume level 0.0 to 1.0" },
                { "pan", "number", "Pan position -1.0 (left) to 1.0 (right)" },
                { "mute", "boolean", "Whether to mute the track" },
                { "solo", "boolean", "Whether to solo the track" } },
              { "trackId" } },

            { "set_instrument",
              "Change a track's instrument. Can use a registered instrument template by name or specify an instrument "
              "preset directly.",
              { { "trackId", "string", kTrackRef },
                { "templateName", "string", "Name of an instrument template to apply (from the available templates list)" },
                { "instrumentPreset", "string", "Instrument preset name if not using a template" } },
              { "trackId" } },

            { "recommend_vst",
              "Recommend VST plugins for a given instrument category or use case. Provides plugin names, descriptions, "
              "and where to find them.",
              { { "category", "string", "Instrument category to recommend for: 'strings', 'brass', 'woodwinds', 'keys', "
                                        "'drums', 'synth', 'effects', or 'general'" },
                { "useCase", "string", "Specific use case, e.g. 'orchestral scoring', 'electronic production'" } },
              {} },

            { "compose_with_templates",
              "Generate a composition using specific instrument templates. The templates define which VST plugins and "
              "programs to use for each track.",
              { { "prompt", "string", "The composition request, e.g. 'orchestral piece with strings and brass'" },
                { "templateNames", "string", "Comma-separated list of template names to use, e.g. 'Violin,Celli,French Horn'" } },
              { "prompt" } },

            { "set_track_eq",
              "Adjust the 3-band EQ (low shelf, mid peak, high shelf) for a track. Use a preset for quick tonal shaping or "
              "specify individual gain/frequency values. Examples: make vocal track brighter, reduce muddiness in bass, "
              "add punch to drums.",
              { { "trackId", "string", kTrackRef },
                { "preset", "string", "EQ preset name: 'vocal' (boost highs/cut lows), 'bass' (boost lows), 'bright' "
                                      "(boost highs), 'drums' (punch), 'flat' or 'reset' (flat response)" },
                { "enabled", "boolean", "Whether to enable the EQ (default: true when setting params)" },
                { "lowGainDb", "number", "Low shelf gain in dB, range -18 to +18" },
                { "midGainDb", "number", "Mid peak gain in dB, range -18 to +18" },
                { "highGainDb", "number", "High shelf gain in dB, range -18 to +18" },
                { "lowFreq", "number", "Low shelf frequency in Hz (e.g. 80-300)" },
                { "midFreq", "number", "Mid peak frequency in Hz (e.g. 500-5000)" },
                { "highFreq", "number", "High shelf frequency in Hz (e.g. 5000-12000)" } },
              { "trackId" } },

            { "set_track_compressor",
              "Adjust the dynamics compressor for a track. Use a preset for quick setup or specify individual parameters. "
              "Examples: add punch to drums, control dynamic range of vocals, glue the mix.",
              { { "trackId", "string", kTrackRef },
                { "preset", "string", "Compressor preset: 'drums' (fast attack, high ratio), 'vocal' (medium settings), "
                                      "'master' (gentle glue compression), 'off' (disable compressor)" },
                { "enabled", "boolean", "Whether to enable the compressor" },
                { "thresholdDb", "number", "Threshold in dB, e.g. -24.0" },
                { "ratio", "number", "Compression ratio, e.g. 4.0 means 4:1" },
                { "attackMs", "number", "Attack time in milliseconds, e.g. 10.0" },
                { "releaseMs", "number", "Release time in milliseconds, e.g. 100.0" },
                { "makeupGainDb", "number", "Makeup gain in dB to compensate for gain reduction" } },
              { "trackId" } },

            { "change_vst",
              "Assign an installed VST or VST3 instrument plugin to a track by name, optionally selecting a program "
              "(sound/patch) inside it. The plugin must already be scanned and available in the plugin list. Use this "
              "when the user asks to change or use a specific VST instrument on a track. When the user asks to apply one "
              "plugin to ALL tracks, emit one change_vst call PER track in the same response, choosing a suitable program "
              "for each track's role \xe2\x80\x94 never stop after a single track.",
              { { "trackId", "string", "Track ID, name, or 1-based index. Use 'all' to target every track in the active tab "
                                       "(only when the same plugin AND same program fit all tracks)." },
                { "pluginName", "string", "Full or partial name of the VST/VST3 plugin to assign, e.g. 'Surge XT', 'LABS', "
                                          "'SampleTank'. A fuzzy match is used so partial names work. Case-insensitive." },
                { "program", "string", "Optional sound/patch name to select inside the plugin after loading, e.g. 'Grand "
                                       "Piano', 'Fingered Bass', 'Strings Ensemble'. Essential for multi-timbral plugins "
                                       "like SampleTank or Kontakt: pick a program that matches the track's musical role "
                                       "(name/notes/register)." } },
              { "trackId", "pluginName" } },

            { "delete_track",
              "Delete/remove a track from the project. Use when the user asks to delete, remove, or get rid of a track.",
              { { "trackId", "string", "Track ID, name, or 1-based index of the track to delete" } },
              { "trackId" } },

            { "set_tempo", "Change the project tempo (BPM). Use when the user asks to change speed, tempo, or BPM.",
              { { "bpm", "number", "New tempo in beats per minute (20-300)" } },
              { "bpm" } },

            { "set_time_signature",
              "Change the project time signature. Use when the user asks to change time signature or meter.",
              { { "numerator", "number", "Time signature numerator (e.g. 3 for 3/4)" },
                { "denominator", "number", "Time signature denominator (e.g. 4 for 3/4)" } },
              { "numerator", "denominator" } },

            { "quantize_notes",
              "Quantize MIDI notes within an explicit target scope. Stay inside the active tab unless the user explicitly "
              "asks for broader scope.",
              { { "scope", "string", "Required target scope: 'selected_clip', 'clip', 'time_range', or 'active_tab'. Use "
                                     "selected_clip for a simple 'quantize this' request when a clip is selected." },
                { "trackId", "string", kScopedTrackId },
                { "clipId", "string", kScopedClipId },
                { "startTick", "number", "Required when scope='time_range'. Inclusive project tick where quantize starts." },
                { "endTick", "number", "Required when scope='time_range'. Exclusive project tick where quantize ends." },
                { "grid", "string", "Quantize grid: '1/4', '1/8', '1/16', '1/32', 'quarter', 'eighth', or 'sixteenth'" },
                { "gridTicks", "number", "Optional explicit grid size in ticks" },
                { "amount", "number", "Integer quantize strength from 0 to 100 percent. Use 100 for normal full quantize. "
                                      "Do not put words such as 'starts_only' here." },
                { "quantizeLengths", "boolean", "Whether note lengths should also be quantized. Use false for 'starts only' "
                                                "quantize." },
                { "meterNumerator", "number", "Optional meter numerator to apply with quantize" },
                { "meterDenominator", "number", "Optional meter denominator to apply with quantize" } },
              { "scope" } },

            { "move_notes",
              "Move/shift MIDI note positions by a tick offset without changing pitches or durations. Use when the user "
              "wants music to start earlier/later or a section moved in time. Without startTick the whole clip is moved.",
              { { "scope", "string", "Required target scope: 'clip', 'time_range', or 'active_tab'." },
                { "trackId", "string", kScopedTrackId },
                { "clipId", "string", kScopedClipId },
                { "startTick", "number", "Required when scope='time_range'. Inclusive project tick where the move range starts." },
                { "endTick", "number", "Optional exclusive end tick of the move range; omit for 'to the end'." },
                { "deltaTick", "number", "Required. Signed tick offset to move the notes by, e.g. -1920 moves everything one "
                                         "4/4 bar earlier (ppq 480)." } },
              { "scope", "deltaTick" } },

            { "export_midi",
              "Open the MIDI export dialog for the active tab. Use when the user asks to export or save the song as MIDI.",
              { { "scope", "string", kExportScope } },
              {} },

            { "export_audio",
              "Export the active tab as audio. Opens the audio export dialog by default; use quick=true only when the user "
              "explicitly asks for quick export.",
              { { "scope", "string", kExportScope },
                { "quick", "boolean", "True to run quick audio export immediately; false to open the export dialog" } },
              {} },
        };
        return specs;
    }

    // Turns one record into a definition, building from the inside out: the properties, then the
    // schema around them, then the function wrapper. For set_tempo the schema has one property,
    // bpm, with type "number" and its description, a required list holding "bpm", and
    // additionalProperties false.
    juce::var makeToolDefinition (const ToolSpec& spec)
    {
        // DynamicObject is reference counted, and this raw pointer holds no reference yet. It gets
        // its owner when it is wrapped in a juce::var below, so it must not be deleted by hand,
        // and a return added before that point would leak it.
        auto* properties = new juce::DynamicObject();
        // Descriptions go through fromUTF8 because juce::String's constructor from a plain char
        // pointer expects ASCII and would garble anything beyond it.
        for (const auto& parameter : spec.parameters)
            properties->setProperty (parameter.name, ReplyParsing::makeDetails ({ { "type", parameter.type },
                                                                                  { "description", juce::String::fromUTF8 (parameter.description) } }));

        auto* parameters = new juce::DynamicObject();
        // Arguments arrive as one JSON object with named members, so the top level of the schema
        // is an object even for a tool with a single parameter.
        parameters->setProperty ("type", "object");
        // From here on the schema object keeps the properties alive.
        parameters->setProperty ("properties", juce::var (properties));
        // With no compulsory argument the key is left out altogether instead of being sent as an
        // empty list; recommend_vst and the two export tools take this path.
        if (! spec.required.empty())
        {
            juce::Array<juce::var> required;
            for (const auto* name : spec.required)
                required.add (name);
            parameters->setProperty ("required", required);
        }
        // Tells the model that argument names outside "properties" are not allowed, so a new
        // argument has to be added to the table before the schema admits it.
        parameters->setProperty ("additionalProperties", false);

        // The name, description and schema sit one level down under "function", beside a "type"
        // that says which kind of tool this is. The wrapping var takes over the reference to the
        // schema object, which in turn holds the properties.
        return ReplyParsing::makeDetails ({ { "type", "function" },
                                            { "function", ReplyParsing::makeDetails ({ { "name", spec.name },
                                                                                       { "description", juce::String::fromUTF8 (spec.description) },
                                                                                       { "parameters", juce::var (parameters) } }) } });
    }
}

// Each call converts the whole table again and gives the caller a new array, while the table
// itself stays as it is. The array keeps the order of the table, so moving a record there moves
// the tool in the list.
juce::var AISuggestionEngine::buildChatToolDefinitions()
{
    juce::Array<juce::var> tools;
    for (const auto& spec : toolSpecs())
        tools.add (makeToolDefinition (spec));
    // The array converts to a juce::var here, so the caller receives one value that holds a list,
    // not an object with named tools.
    return tools;
}
