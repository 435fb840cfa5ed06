/*
 * Checks three instrument libraries kept as JSON files in the app's data folder: templates,
 * recently used instruments and collections. The tests write, delete and read back the files the
 * managers use, so they prepare the file before creating or loading a manager that depends on it.
 * Because the files are shared, tests running at the same time on one data folder would disturb
 * each other. Damaged input, limits, duplicate handling and the prompt text built from the lists
 * are checked along the way.
 */
#include "app/foundation/AppBrand.h"
#include "model/InstrumentTemplateManager.h"
#include "model/RecentInstrumentsManager.h"
#include "app/foundation/SafeJson.h"
#include "model/VstCollectionManager.h"

#include <gtest/gtest.h>

namespace
{
    // The names passed in must be the ones the managers use themselves, or a test would prepare a
    // file that no manager reads.
    juce::File dataFile (const char* name)
    {
        return AppBrand::appDataRoot().getChildFile (name);
    }

    juce::var readJson (const juce::File& file)
    {
        return SafeJson::parse (file.loadFileAsString());
    }

    // The preset is made from the id, so instruments with different ids differ in preset too,
    // unless a test sets the preset itself.
    MusicInstrument plugin (const juce::String& id)
    {
        MusicInstrument instrument;
        instrument.kind = "vst3";
        instrument.preset = "Preset of " + id;
        instrument.pluginId = id;
        return instrument;
    }

    // Leaves kind at its default, which the recents test sees as "builtin_synth", and sets no
    // plug-in id, so kind and preset are what identify it.
    MusicInstrument builtIn (const juce::String& preset)
    {
        MusicInstrument instrument;
        instrument.preset = preset;
        return instrument;
    }
}

//==============================================================================
TEST (InstrumentTemplates, AnEmptyLibraryGetsTheNineBuiltInsAndSavesThem)
{
    // Must come before the constructor, which reads the file and, when there is none, fills the
    // list and writes it.
    dataFile ("instrument-templates.json").deleteFile();
    const InstrumentTemplateManager manager;

    // Joining the rows into one text checks count, order, category and program in a single
    // comparison.
    juce::StringArray names;
    for (const auto& entry : manager.getTemplates())
        names.add (entry.name + "/" + entry.category + "/" + juce::String (entry.pluginProgramIndex));
    EXPECT_EQ (names.joinIntoString (","), "Piano/keys/0,Strings/strings/48,Celli/strings/42,Violin/strings/40,"
                                           "Brass/brass/61,Flute/woodwinds/73,Synth Pad/synth/88,Bass/keys/33,Drums/drums/0");
    EXPECT_EQ ((int) readJson (dataFile ("instrument-templates.json"))["version"], 2);

    // Categories appear in the order they are first met, and their templates are gathered under
    // them: Bass is eighth in the list but stands right after Piano under keys, ahead of strings.
    const auto section = manager.buildPromptSection();
    EXPECT_TRUE (section.startsWith ("\n## Available Instrument Templates\nWhen creating tracks, you can use these "
                                     "pre-configured instrument templates.\nSpecify `templateName` in ADD_TRACK details "
                                     "to use a template.\n\n### keys\n- **Piano** (Program: Built-in Synth) [builtin_synth]\n"
                                     "- **Bass** (Program: Built-in Synth) [builtin_synth]\n### strings\n"));
    EXPECT_TRUE (section.endsWith ("### drums\n- **Drums** (Program: Built-in Synth) [builtin_synth]\n"));

    // The search ignores case and returns a pointer to the manager's own entry, not a copy; an
    // unknown name gives null.
    EXPECT_EQ (manager.findByName ("piano"), &manager.getTemplates()[0]);
    EXPECT_EQ (manager.findByName ("Organ"), nullptr);
    // Valid indices run from 0 to 8, so 9 is one past the end and -1 one before the start. Both
    // calls must refuse and leave the nine entries alone.
    auto copy = manager;
    EXPECT_FALSE (copy.removeTemplate (9));
    EXPECT_FALSE (copy.updateTemplate (-1, {}));
    EXPECT_EQ (copy.getTemplates().size(), 9u);
    const auto instrument = copy.getTemplates()[5].toMusicInstrument();
    EXPECT_EQ (instrument.kind, "builtin_synth");
    EXPECT_EQ (instrument.preset, "Flute");
    EXPECT_EQ (instrument.pluginProgramIndex, 73);
    EXPECT_EQ (instrument.gmProgram, 73) << "the built-in synthesiser plays the template's program";
    EXPECT_EQ (instrument.midiChannel, 1);
    // Unlike the flute, the drums do not pass their template's program 0 on: gmProgram is -1 and
    // the channel selects the kit.
    const auto drums = copy.getTemplates()[8].toMusicInstrument();
    EXPECT_EQ (drums.midiChannel, 10) << "the drum kit's channel";
    EXPECT_EQ (drums.gmProgram, -1);
}

TEST (InstrumentTemplates, VersionOneFilesAreMigratedAndRewritten)
{
    // A version one file is a flat object from name to plug-in id. Six pairs go in and four come
    // out: the one with an empty name and the one with an empty id are dropped, and the spaces
    // around id-oboe are trimmed.
    const auto file = dataFile ("instrument-templates.json");
    ASSERT_TRUE (file.replaceWithText (R"({"Solo Strings Lush": "id-strings", "Oboe d'amore": "  id-oboe  ", "": "x",
                                           "Silent": "", "Bassoon": "id-bassoon", "Theremin": "id-other"})"));
    const InstrumentTemplateManager manager;

    // ASSERT stops the test here if the count is wrong, since the loop below indexes four entries.
    ASSERT_EQ (manager.getTemplates().size(), 4u);
    struct Expected { const char* name; const char* category; const char* id; };
    // The old format has no category, so it is taken from the name: "Solo Strings Lush" gives
    // strings, "Oboe d'amore" woodwinds, and a name that matches nothing, such as "Theremin",
    // gives other.
    const Expected expected[] = { { "Solo Strings Lush", "strings", "id-strings" }, { "Oboe d'amore", "woodwinds", "id-oboe" },
                                  { "Bassoon", "strings", "id-bassoon" }, { "Theremin", "other", "id-other" } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (manager.getTemplates()[i].name, expected[i].name);
        EXPECT_EQ (manager.getTemplates()[i].category, expected[i].category);
        EXPECT_EQ (manager.getTemplates()[i].pluginId, expected[i].id);
        EXPECT_EQ (manager.getTemplates()[i].pluginFormat, "vst3");
    }
    EXPECT_EQ ((int) readJson (file)["version"], 2);
    // fromUTF8 is needed because the text holds bytes beyond ASCII, which the plain juce::String
    // constructor does not accept.
    EXPECT_TRUE (manager.buildPromptSection().contains (juce::String::fromUTF8 ("- **Theremin** [vst3] \xE2\x80\x94 id-other\n")));
}

TEST (InstrumentTemplates, TemplateObjectsReadWithDefaultsAndClamps)
{
    struct Case { const char* json; const char* expected; };
    // The program index is held between -1 and 16383: 20000 becomes 16383, -7 becomes -1, and a
    // missing one is -1 as well. A value that is no object reads like an object without keys.
    const Case cases[] = {
        { R"({"name":"A","category":"keys","pluginFormat":"vst3"})", "A|keys|vst3|-1" },
        { R"({"name":"A","pluginProgramIndex":20000})", "A|other|builtin_synth|16383" },
        { R"({"name":"","pluginProgramIndex":-7})", "Untitled Instrument|other|builtin_synth|-1" },
        { "42", "Untitled Instrument|other|builtin_synth|-1" },
    };
    for (const auto& c : cases)
    {
        // The brackets make each case the first element of an array, so the bare 42 goes through
        // the same parsing as the objects.
        const auto t = InstrumentTemplate::fromVar (SafeJson::parse (juce::String ("[") + c.json + "]")[0]);
        EXPECT_EQ (t.name + "|" + t.category + "|" + t.pluginFormat + "|" + juce::String (t.pluginProgramIndex), c.expected) << c.json;
    }
    // An index of -1 stands for no program and is left out when written, so reading it back gives
    // -1 again.
    EXPECT_FALSE (SafeJson::toString (InstrumentTemplate::fromVar (SafeJson::parse (R"([{"name":"A"}])")[0]).toVar())
                      .contains ("pluginProgramIndex"));
}

TEST (InstrumentTemplates, AnUnreadableLibraryIsKeptAsideBeforeTheBuiltInsAreWritten)
{
    const auto file = dataFile ("instrument-templates.json");
    // Two kinds of damage: JSON cut off in the middle, and JSON that parses but holds a number
    // where the list should be.
    for (const auto* damaged : { "{\"version\": 2, \"templates\": [{\"name\": \"Mine\"", "{\"version\": 2, \"templates\": 5}" })
    {
        // Removes a copy left by an earlier run, so the one found below must come from this
        // constructor.
        file.getSiblingFile ("instrument-templates.json.corrupt").deleteFile();
        ASSERT_TRUE (file.replaceWithText (damaged));
        const InstrumentTemplateManager manager;
        EXPECT_EQ (manager.getTemplates().size(), 9u);
        EXPECT_EQ (file.getSiblingFile ("instrument-templates.json.corrupt").loadFileAsString(), damaged);
        EXPECT_EQ ((int) readJson (file)["version"], 2);
    }

    // Starts from the built-ins written in the last round. Removing index 0 moves the next entry
    // up, and the call returns false once the list is empty, which ends the loop.
    InstrumentTemplateManager empty;
    while (empty.removeTemplate (0)) {}
    EXPECT_TRUE (empty.buildPromptSection().isEmpty());
}

//==============================================================================
TEST (RecentInstruments, UsesMoveToTheFrontAndTheListKeepsThirty)
{
    RecentInstrumentsManager recents;
    // A built-in sound without a preset has nothing to be recognised by, so it is not recorded.
    recents.recordUsage (builtIn ({}));
    EXPECT_TRUE (recents.getEntries().empty());

    auto first = plugin ("synth-a");
    first.pluginProgramIndex = 3;
    recents.recordUsage (first);
    recents.recordUsage (builtIn ("Piano"));
    // synth-a is at index 1 by now, because Piano was used after it and went to the front.
    const auto before = recents.getEntries()[1].usedAt;
    auto again = plugin ("synth-a");
    again.pluginProgramIndex = 9;
    recents.recordUsage (again);

    ASSERT_EQ (recents.getEntries().size(), 2u);
    EXPECT_EQ (recents.getEntries()[0].key(), "synth-a");
    EXPECT_EQ (recents.getEntries()[0].useCount, 2);
    // Greater or equal, as both uses can fall within the same tick of the clock.
    EXPECT_GE (recents.getEntries()[0].usedAt, before);
    // A repeated use raises the count and moves the entry, but the instrument stays as first
    // recorded: 3, not 9.
    EXPECT_EQ (recents.getEntries()[0].instrument.pluginProgramIndex, 3);
    EXPECT_EQ (recents.getEntries()[1].key(), "builtin_synth:Piano");

    // Two entries plus 31 new ones make 33, so the three oldest, Piano, synth-a and p0, fall off
    // the end and p1 is last.
    for (int i = 0; i < 31; ++i)
        recents.recordUsage (plugin ("p" + juce::String (i)));
    EXPECT_EQ (recents.getEntries().size(), 30u);
    EXPECT_EQ (recents.getEntries()[0].key(), "p30");
    EXPECT_EQ (recents.getEntries().back().key(), "p1");

    ASSERT_TRUE (recents.saveToAppData());
    RecentInstrumentsManager reader;
    ASSERT_TRUE (reader.loadFromAppData());
    EXPECT_EQ (reader.getEntries().size(), 30u);
    EXPECT_EQ (reader.getEntries()[0].usedAt, recents.getEntries()[0].usedAt);
}

TEST (RecentInstruments, LoadingSkipsBadEntriesAndStopsAtThirty)
{
    // The first entry names no sound and is skipped. The second is kept with its count raised from
    // 0 to 1 and its time from -5 to 0. The third repeats x and is skipped, so the 7 is lost. The
    // fourth has its count cut to 1000000.
    juce::StringArray entries { R"({"instrument":{"kind":"builtin_synth","preset":""},"useCount":4})",
                                R"({"instrument":{"pluginId":"x"},"useCount":0,"usedAt":-5})",
                                R"({"instrument":{"pluginId":"x"},"useCount":7})",
                                R"({"instrument":{"pluginId":"y"},"useCount":5000000})" };
    for (int i = 0; i < 40; ++i)
        entries.add (R"({"instrument":{"kind":"vst3","pluginId":"many-)" + juce::String (i) + "\"}}");
    ASSERT_TRUE (dataFile ("recent-instruments.json").replaceWithText ("{\"version\":1,\"recents\":[" + entries.joinIntoString (",") + "]}"));

    RecentInstrumentsManager recents;
    ASSERT_TRUE (recents.loadFromAppData());
    ASSERT_EQ (recents.getEntries().size(), 30u);
    EXPECT_EQ (recents.getEntries()[0].key(), "x");
    EXPECT_EQ (recents.getEntries()[0].useCount, 1);
    EXPECT_EQ (recents.getEntries()[0].usedAt, 0);
    EXPECT_EQ (recents.getEntries()[1].useCount, 1000000);
    // x and y take two of the thirty places, which leaves 28 for many-0 to many-27.
    EXPECT_EQ (recents.getEntries().back().key(), "many-27");

    const auto file = dataFile ("recent-instruments.json");
    file.getSiblingFile ("recent-instruments.json.corrupt").deleteFile();
    // An array is valid JSON but not the expected object: loading fails, the list in memory stays
    // as it was and the file's text is kept in the copy.
    ASSERT_TRUE (file.replaceWithText ("[]"));
    EXPECT_FALSE (recents.loadFromAppData());
    EXPECT_EQ (recents.getEntries().size(), 30u);
    EXPECT_EQ (file.getSiblingFile ("recent-instruments.json.corrupt").loadFileAsString(), "[]");
}

//==============================================================================
TEST (VstCollections, EntriesAreDistinctByPluginOrByKindAndPreset)
{
    VstCollection collection;
    collection.addEntry ({ {}, "One", plugin ("p1") });
    collection.addEntry ({ "given", "Again", plugin ("p1") });
    collection.addEntry ({ {}, "Grand", builtIn ("Grand") });
    collection.addEntry ({ {}, "Grand again", builtIn ("Grand") });
    // Has a plug-in id of its own, but its kind and preset equal those of the "Grand" entry. That
    // match alone makes it a duplicate, so the collection stays at two.
    auto samePresetOtherPlugin = plugin ("p2");
    samePresetOtherPlugin.preset = "Grand";
    samePresetOtherPlugin.kind = "builtin_synth";
    collection.addEntry ({ {}, "Plug-in", samePresetOtherPlugin });

    ASSERT_EQ (collection.entries.size(), 2u);
    // The entry was added without an id and has been given one of 32 characters.
    EXPECT_EQ (collection.entries[0].id.length(), 32);
    EXPECT_TRUE (collection.removeEntry (collection.entries[0].id));
    EXPECT_FALSE (collection.removeEntry ("nope"));

    struct Case { const char* json; const char* label; };
    // The label falls back in steps: its own text, then the instrument's preset, then its kind.
    const Case cases[] = {
        { R"({"instrument":{"kind":"vst3","preset":"Grand"}})", "Grand" },
        { R"({"instrument":{"kind":"vst3"}})", "vst3" },
        { R"({"label":"Mine","instrument":{"kind":"vst3","preset":"Grand"}})", "Mine" },
    };
    for (const auto& c : cases)
    {
        const auto entry = VstEntry::fromVar (SafeJson::parse (juce::String ("[") + c.json + "]")[0]);
        EXPECT_EQ (entry.label, c.label) << c.json;
        EXPECT_EQ (entry.id.length(), 32);
    }
}

TEST (VstCollections, CollectionsAreAddedRenamedAndRemovedWithTheFileKeptInStep)
{
    const auto file = dataFile ("vst-collections.json");
    file.deleteFile();

    // Without any loading, a manager already holds one empty collection, and empty collections add
    // nothing to the prompt.
    VstCollectionManager manager;
    ASSERT_EQ (manager.collections.size(), 1u);
    EXPECT_EQ (manager.collections[0].name, "Default");
    EXPECT_TRUE (manager.buildPromptSection().isEmpty());

    auto* strings = manager.addCollection ("Strings");
    ASSERT_NE (strings, nullptr);
    ASSERT_TRUE (file.existsAsFile());
    // Deleting the file turns its existence into a signal: if it is back after the next call, that
    // call saved.
    file.deleteFile();
    // The name is trimmed and compared without case. The pointer is compared before another
    // collection is added, because a growing vector may move its elements; from there on the test
    // goes by index.
    EXPECT_EQ (manager.addCollection ("  strings "), strings);
    EXPECT_FALSE (file.exists());   // an existing collection is returned without saving
    EXPECT_EQ (manager.addCollection ("   ")->name, "Collection");

    EXPECT_FALSE (manager.renameCollection ("no-such-id", "X"));
    // Renaming to the name it already has succeeds without saving, while the trimmed new name
    // below does write the file.
    file.deleteFile();
    EXPECT_TRUE (manager.renameCollection (manager.collections[1].id, "Strings"));
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (manager.renameCollection (manager.collections[1].id, " Bows "));
    EXPECT_EQ (manager.collections[1].name, "Bows");
    EXPECT_TRUE (file.exists());

    // Entries are added on the collection itself, past the manager, so the test has to save
    // explicitly afterwards.
    manager.collections[1].addEntry ({ "e1", "Solo", plugin ("violin-plugin") });
    // With neither plug-in id nor preset, its prompt line ends after the label.
    MusicInstrument bare;
    bare.kind = "vst3";
    manager.collections[1].addEntry ({ "e2", "Bare", bare });
    manager.collections[2].addEntry ({ "e3", "Keys", builtIn ("Grand") });
    ASSERT_TRUE (manager.saveToAppData());
    // Default is empty and gets no heading. The first entry has a preset as well, but a plug-in id
    // takes its place in the line.
    EXPECT_EQ (manager.buildPromptSection(),
               "\n## Available VST Collections (user-saved instrument lists)\n"
               "Use `collectionEntryId` in ADD_TRACK to apply a saved instrument from a collection.\n"
               "Format: {\"action\":\"ADD_TRACK\",\"details\":{\"collectionEntryId\":\"<entryId>\",\"name\":\"...\",\"role\":\"...\"}}\n\n"
               "### Collection: \"Bows\"\n"
               "  - entryId=\"e1\" label=\"Solo\" plugin=violin-plugin\n"
               "  - entryId=\"e2\" label=\"Bare\"\n"
               "### Collection: \"Collection\"\n"
               "  - entryId=\"e3\" label=\"Keys\" preset=Grand\n");

    VstCollectionManager reader;
    ASSERT_TRUE (reader.loadFromAppData());
    ASSERT_EQ (reader.collections.size(), 3u);
    EXPECT_EQ (reader.collections[1].id, manager.collections[1].id);
    EXPECT_EQ (reader.collections[1].entries[0].instrument.pluginId, "violin-plugin");

    // Walks a copy, since removeCollection changes the list being emptied. When the last one goes,
    // a new Default with a new id takes its place, and the file is left with that one collection.
    for (const auto& collection : std::vector<VstCollection> (reader.collections))
        EXPECT_TRUE (reader.removeCollection (collection.id));
    ASSERT_EQ (reader.collections.size(), 1u);
    EXPECT_EQ (reader.collections[0].name, "Default");
    EXPECT_NE (reader.collections[0].id, manager.collections[0].id);
    EXPECT_EQ (readJson (file)["collections"].size(), 1);
}
