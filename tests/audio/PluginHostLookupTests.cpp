/*
 * Checks how PluginHost lists plug-in files and turns names into instruments, mostly with invented
 * descriptions put straight into the known list and with empty files and folders on disk. The host
 * merges these two sources, and the tests pin down which one wins, how entries are ordered and
 * what is left out. List and files must be in place before the host is asked. The order of the
 * known list matters too, because ties go to the earlier instrument. System folders may hold
 * further plug-ins, so results that include them are checked by chosen names and not as a whole.
 */
#include "audio/PluginTestSupport.h"

#include "support/TestSupport.h"

#include <algorithm>

namespace
{
    using Entry = PluginHost::FastPluginFileEntry;

    juce::PluginDescription fakeLookupDescription (const juce::String& name, const juce::String& file, bool isInstrument,
                                             const juce::String& category = {}, const juce::String& format = "VST3")
    {
        juce::PluginDescription description;
        description.name = name;
        description.fileOrIdentifier = file;
        description.isInstrument = isInstrument;
        description.category = category;
        description.pluginFormatName = format;
        // The id comes from name and file together, so equal names in different files count as
        // different plug-ins; the mask clears the sign bit and keeps the id from being negative.
        // It also becomes part of createIdentifierString().
        description.uniqueId = (int) (juce::String (name + file).hashCode() & 0x7fffffff);
        return description;
    }

    /** Makes the host's known list hold exactly these descriptions, in this order. */
    void setKnownList (PluginHost& host, const std::vector<juce::PluginDescription>& descriptions)
    {
        // Types that are already there, such as one a test got through describe(), would otherwise
        // stay behind the new ones.
        host.knownPluginList.clear();
        // For { A, B } this adds B, then A in front of it, which gives A, B. The tie cases rely on
        // that order.
        for (auto it = descriptions.rbegin(); it != descriptions.rend(); ++it)   // each added type goes first
            host.knownPluginList.addType (*it);
    }

    // Keeps the order of the entries, so comparing the result with a whole array checks the
    // sorting as well as the content.
    juce::StringArray namesOf (const std::vector<Entry>& entries)
    {
        juce::StringArray names;
        for (const auto& entry : entries)
            names.add (entry.name);
        return names;
    }

    // Listings and lookups read the user's ~/.vst3 (a temporary home here) and the system folders.
    class PluginLookup : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // A bundle left in this folder by an earlier run would turn up in the listings and
            // name lookups.
            userFolder.deleteRecursively();
            userFolder.createDirectory();
        }

        void TearDown() override { userFolder.deleteRecursively(); }

        juce::File userFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3");
        // With false the host does not write its list when it is destroyed, so the invented
        // descriptions do not reach the stored list.
        PluginHost host { false };
    };
}

TEST_F (PluginLookup, Vst3ListingFindsBundlesAndFilesOncePerPathSortedByName)
{
    auto root = TestSupport::freshFolder ("listing");
    // A bundle may be a folder or a plain file; the listing goes by the extension and takes both,
    // but not notes.txt.
    root.getChildFile ("Zeta.vst3").createDirectory();
    root.getChildFile ("alpha.vst3").create();
    root.getChildFile ("notes.txt").create();
    root.getChildFile ("Sub/Beta.vst3").createDirectory();
    root.getChildFile ("Dir/Twin.vst3").createDirectory();
    root.getChildFile ("dir/Twin.vst3").createDirectory();        // the same path but for letter case
    root.getChildFile ("Sub").createSymbolicLink (root.getChildFile ("Sub/loop"), true);   // a cycle

    juce::FileSearchPath folders;
    // The order decides which twin is kept: Dir is searched before dir, so the path from Dir is
    // the one expected below. The root is already in the list, so the last call adds nothing.
    folders.add (root);
    folders.add (root.getChildFile ("Dir"));
    folders.add (root.getChildFile ("dir"));
    folders.addIfNotAlreadyThere (root);

    const auto flat = host.listVST3PluginFilesFast (folders, false);
    // Sorting ignores case: a case-sensitive order would put "Zeta" before "alpha". Beta is absent
    // because Sub is not a search folder and this listing does not descend. Twin is there because
    // Dir was named itself.
    EXPECT_EQ (namesOf (flat), juce::StringArray ({ "alpha", "Twin", "Zeta" }));
    EXPECT_EQ (flat[1].path, root.getChildFile ("Dir/Twin.vst3").getFullPathName());
    for (const auto& entry : flat)
    {
        EXPECT_EQ (entry.format, "VST3");
        EXPECT_TRUE (entry.isVst3);
    }

    // Here the root alone is given and the walk has to descend. Beta can be reached again through
    // Sub/loop, yet it is expected once, and the walk must end. Which Twin is kept is left open,
    // since it would depend on the order in which the folders are read.
    const auto deep = host.listVST3PluginFilesFast (juce::FileSearchPath (root.getFullPathName()), true);
    EXPECT_EQ (namesOf (deep), juce::StringArray ({ "alpha", "Beta", "Twin", "Zeta" }));
}

// The files are empty, so the extension alone decides and nothing is loaded; that is why the
// format says "unverified". The search is recursive, yet Bundle.vst and Plugin.so add no entry.
TEST_F (PluginLookup, Vst2ListingTakesOnlyDllFilesAsUnverified)
{
    auto root = TestSupport::freshFolder ("listing-vst2");
    root.getChildFile ("Synth.dll").create();
    root.getChildFile ("Bundle.vst").createDirectory();
    root.getChildFile ("Plugin.so").create();

    const auto entries = host.listVST2PluginFilesFast (juce::FileSearchPath (root.getFullPathName()), true);
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0].path, root.getChildFile ("Synth.dll").getFullPathName());
    EXPECT_EQ (entries[0].format, "VST2 (unverified)");
    EXPECT_EQ (entries[0].name, "Synth");
    EXPECT_FALSE (entries[0].isVst3);
}

TEST_F (PluginLookup, TheWholeListingAddsKnownInstrumentsOutsideTheStandardFoldersOnce)
{
    const auto linked = PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(), userFolder, "LinkedSynth");
    // This description has a display name, "Fixture Sine Synth", that differs from the file name
    // LinkedSynth, so the checks below can tell which source an entry came from.
    auto inUserFolder = PluginTestSupport::describe (host, linked);
    // The first instrument lies in a folder that the listing reads anyway and must not get a
    // second entry. The other three instruments are found on no disk and can come from this list
    // alone.
    setKnownList (host, { inUserFolder,
                          fakeLookupDescription ("", "/opt/synths/Unnamed.vst3", true),
                          fakeLookupDescription ("Elsewhere Synth", "/opt/synths/Elsewhere.vst3", true),
                          fakeLookupDescription ("Cloud Organ", "AudioUnit:Synths/aumu,clod,mnfr", true, {}, "AudioUnit"),
                          fakeLookupDescription ("Known Delay", "/opt/fx/Delay.vst3", false) });

    const auto entries = host.listAllPluginFilesFast();
    const auto names = namesOf (entries);
    EXPECT_TRUE (std::is_sorted (entries.begin(), entries.end(),
                                 [] (const Entry& a, const Entry& b) { return a.name.compareIgnoreCase (b.name) < 0; }));
    // The instrument without a name keeps its empty name, with none made up from Unnamed.vst3, and
    // an empty name sorts before the others.
    EXPECT_EQ (names[0], "");
    EXPECT_TRUE (names.contains ("LinkedSynth"));              // the file entry, not the display name
    EXPECT_FALSE (names.contains ("Fixture Sine Synth"));
    EXPECT_TRUE (names.contains ("Elsewhere Synth"));
    EXPECT_FALSE (names.contains ("Known Delay"));             // only instruments join from the known list
    if (PluginTestSupport::zamPluginsInstalled())
    {
        EXPECT_TRUE (names.contains ("ZamComp"));
    }

    // An AudioUnit identifier is not a file path, though it holds a slash. It has to come through
    // unchanged, with its own format and without the VST3 flag.
    const auto organ = std::find_if (entries.begin(), entries.end(), [] (const Entry& e) { return e.name == "Cloud Organ"; });
    ASSERT_NE (organ, entries.end());
    EXPECT_EQ (organ->path, "AudioUnit:Synths/aumu,clod,mnfr");
    EXPECT_EQ (organ->format, "AudioUnit");
    EXPECT_FALSE (organ->isVst3);
}

TEST_F (PluginLookup, KnownEffectFilesAreTrimmedAndLowerCased)
{
    // The path of Delay starts with a blank and has capitals. Synth is left out as an instrument,
    // and Nameless because its empty path would name no file.
    setKnownList (host, { fakeLookupDescription ("Delay", " /Library/Audio/Plug-Ins/VST3/Delay.vst3", false),
                          fakeLookupDescription ("Synth", "/Library/Audio/Plug-Ins/VST3/Synth.vst3", true),
                          fakeLookupDescription ("Nameless", "", false) });
    EXPECT_EQ (host.getKnownEffectFilePaths(), (std::set<juce::String> { "/library/audio/plug-ins/vst3/delay.vst3" }));
}

// Known instruments come first, in list order, then names of files on disk. Only an exact repeat
// is dropped: the third "Pad Machine" goes, while "pad machine" stays.
TEST_F (PluginLookup, NamesForTheAssistantComeFromKnownInstrumentsThenFilesThatAreNotKnownEffects)
{
    userFolder.getChildFile ("FancyKeysFile.vst3").createDirectory();
    userFolder.getChildFile ("Mystery Synth.vst3").createDirectory();
    userFolder.getChildFile ("DelayBox.vst3").createDirectory();
    setKnownList (host, { fakeLookupDescription ("Pad Machine", "/opt/a/PadMachine.vst3", true),
                          fakeLookupDescription ("pad machine", "/opt/b/PadMachine.vst3", true),
                          fakeLookupDescription ("Pad Machine", "/opt/c/PadMachine.vst3", true),
                          fakeLookupDescription ("Fancy Keys", userFolder.getChildFile ("FancyKeysFile.vst3").getFullPathName(), true),
                          fakeLookupDescription ("Delay Box", userFolder.getChildFile ("DelayBox.vst3").getFullPathName(), false) });

    const auto names = host.getAiVisibleInstrumentNames();
    EXPECT_EQ (names[0], "Pad Machine");
    EXPECT_EQ (names[1], "pad machine");
    EXPECT_EQ (names[2], "Fancy Keys");
    // FancyKeysFile belongs to the known "Fancy Keys" but is still offered, as its file name is a
    // different name. DelayBox is left out because its path is that of a known effect.
    for (auto* expected : { "FancyKeysFile", "Mystery Synth" })
        EXPECT_TRUE (names.contains (expected)) << expected;
    for (auto* unexpected : { "Delay Box", "DelayBox" })
        EXPECT_FALSE (names.contains (unexpected)) << unexpected;
    juce::StringArray unique (names);
    // The argument false makes the comparison case-sensitive; ignoring case would merge the two
    // pad machines and fail the check.
    unique.removeDuplicates (false);
    EXPECT_EQ (unique.size(), names.size());
}

TEST_F (PluginLookup, InstrumentNamesResolveToIdentifiersOrToPluginFiles)
{
    const auto mystery = userFolder.getChildFile ("Mystery Synth.vst3");
    mystery.createDirectory();
    userFolder.getChildFile ("DelayBox.vst3").createDirectory();
    const auto piano = fakeLookupDescription ("Grand Piano", "/opt/a/GrandPiano.vst3", true);
    const auto synth = fakeLookupDescription ("Synth", "/opt/a/Synth.vst3", true);
    const auto lead = fakeLookupDescription ("Analog Lead Pro", "/opt/a/Lead.vst3", true);
    // Piano comes first on purpose: "Analog Lead Pro" holds an "o" as well, so the one-character
    // case shows that list order decides.
    setKnownList (host, { piano, synth, lead,
                          fakeLookupDescription ("Delay Box", userFolder.getChildFile ("DelayBox.vst3").getFullPathName(), false) });

    // A known instrument gives its identifier string, a file found only on disk its full path, and
    // no match an empty string. "big synth" is in no name, and "Synth" is too short to be looked
    // for inside the key, whereas the 15 characters of "Analog Lead Pro" are enough.
    const struct { const char* name; juce::String expected; } cases[] = {
        { "  grand PIANO ", piano.createIdentifierString() },        // exact, ignoring case and blanks
        { "piano", piano.createIdentifierString() },                 // the name contains the key
        { "o", piano.createIdentifierString() },                     // one character: the first name holding it
        { "my analog lead pro patch", lead.createIdentifierString() },   // a long name inside the key
        { "big synth", "" },                                         // a 5-letter name never matches inside a key
        { "mystery", mystery.getFullPathName() },                    // found only on disk: its path
        { "DelayBox", "" },                                          // a known effect's file
        { "   ", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (host.resolveInstrumentIdentifierByName (c.name), c.expected) << c.name;
}

TEST_F (PluginLookup, TheBestInstrumentMatchesTheNameAndTheRoleOnlyRanks)
{
    setKnownList (host, { fakeLookupDescription ("Grand Piano", "/p/1.vst3", true, "Instrument|Piano"),
                          fakeLookupDescription ("Bass Station", "/p/2.vst3", true, "Synth"),
                          fakeLookupDescription ("Sub Bass Synth", "/p/3.vst3", true, "Instrument"),
                          fakeLookupDescription ("Drum Kit Pro", "/p/4.vst3", true, "Drum"),
                          fakeLookupDescription ("Keys Deluxe", "/p/5.vst3", true, "Instrument|Piano|Keys"),
                          fakeLookupDescription ("Studio Grand", "/p/6.vst3", true, "Instrument"),
                          fakeLookupDescription ("Bass Echo", "/p/7.vst3", false, "Fx") });

    // For "bass" both Bass Station and Sub Bass Synth match by name; the earlier one would win a
    // tie, so the expected later one shows the role at work. For "instrument" four categories
    // match and the first in the list wins. Where nothing qualifies, the result is a description
    // with an empty name.
    const struct { const char* role; const char* name; const char* expected; } cases[] = {
        { "melody", "Grand Piano", "Grand Piano" },
        { "bass", "bass", "Sub Bass Synth" },       // the role's keywords rank the two bass names
        { "drums", "EP", "" },                      // no word of 3 or more letters
        { "drums", "synth_pad", "Sub Bass Synth" }, // underscores split words
        { "Drums", "kit", "Drum Kit Pro" },
        { "bass", "organ", "" },                    // the role alone brings in nothing
        { "", "grand", "Grand Piano" },             // a tie goes to the earlier instrument
        { "", "instrument", "Grand Piano" },        // a category match qualifies too
        { "", "echo", "" },                         // effects are never chosen
    };
    for (const auto& c : cases)
        EXPECT_EQ (host.findBestInstrument (c.role, c.name).name, c.expected) << c.role << " / " << c.name;
}
