// PluginHost: connecting the words the assistant and the track commands use for instruments (a
// plug-in name, a preset text, a role) to installed instrument plug-ins.
#include "audio/PluginHost.h"

namespace
{
    /** Containment either way; a name inside the key only counts from 6 characters, so short
        plug-in names do not match every longer request. */
    bool nameMatchesLoosely (const juce::String& name, const juce::String& key)
    {
        // Key "analog bass" finds a plug-in called "Analog" (6 characters), but "my synth lead"
        // doesn't find "Synth" (5). The other direction has no minimum: the key "an" matches
        // "Piano".
        return name.containsIgnoreCase (key) || (name.length() >= 6 && key.containsIgnoreCase (name));
    }

    // Prefers the identifier string that findKnownPluginDescription can match again, with the file
    // or identifier field as the fallback.
    juce::String identifierOf (const juce::PluginDescription& description)
    {
        const auto identifier = description.createIdentifierString();
        return identifier.isNotEmpty() ? identifier : description.fileOrIdentifier;
    }

    /** Lower-cased pieces of 3 or more characters between blanks, underscores and hyphens. */
    juce::StringArray tokensOf (const juce::String& text)
    {
        // "Warm-Pad_02" becomes "warm" and "pad"; "02" is too short. Repeated pieces are kept, and
        // scoreOf counts each of them.
        juce::StringArray tokens;
        for (const auto& piece : juce::StringArray::fromTokens (text.toLowerCase(), " \t\r\n_-", ""))
            if (piece.length() >= 3)
                tokens.add (piece);
        return tokens;
    }

    // The role is compared exactly, in lower case. Any other spelling or role adds no keywords,
    // though findBestInstrument still uses the words of the role itself.
    juce::StringArray roleKeywords (const juce::String& role)
    {
        if (role == "drums")
            return { "drum", "kit", "percussion", "battery" };
        if (role == "bass")
            return { "bass", "sub" };
        if (role == "melody" || role == "chords" || role == "pad")
            return { "piano", "synth", "keys", "analog", "pad" };
        return {};
    }

    // Sums the weights of tokens found anywhere in the name or category; one token can earn both.
    // With weights 10 and 5, "bass" scores 15 if both contain it. Name and category must already
    // be lower-cased, as the search is case-sensitive.
    int scoreOf (const juce::StringArray& tokens, const juce::String& lowName, const juce::String& lowCategory,
                 int nameWeight, int categoryWeight)
    {
        int score = 0;
        for (const auto& token : tokens)
            score += (lowName.contains (token) ? nameWeight : 0) + (lowCategory.contains (token) ? categoryWeight : 0);
        return score;
    }
}

// Lists the names of scanned instruments first, then those of plug-in files not known to be
// effects. Duplicates are compared with case, so two spellings of a name can both appear.
juce::StringArray PluginHost::getAiVisibleInstrumentNames() const
{
    juce::StringArray names;
    for (const auto& description : getInstrumentPlugins())
        if (description.name.isNotEmpty())
            names.addIfNotAlreadyThere (description.name);

    // The effect paths are looked up trimmed and lower-cased, so the set has to hold them in that
    // same form.
    const auto effects = getKnownEffectFilePaths();
    for (const auto& entry : listAllPluginFilesFast())
        if (entry.name.isNotEmpty() && effects.count (entry.path.trim().toLowerCase()) == 0)
            names.addIfNotAlreadyThere (entry.name);
    return names;
}

// Searches in four passes: scanned instruments by exact name, then loosely, then plug-in files the
// same way. The result is a description's identifier or a file path, or empty when nothing fits.
juce::String PluginHost::resolveInstrumentIdentifierByName (const juce::String& name) const
{
    const auto key = name.trim();
    if (key.isEmpty())
        return {};

    const auto instruments = getInstrumentPlugins();
    // The exact pass runs over the whole list first; otherwise a request for "Bass" could end at
    // an earlier "Bass Station".
    for (const auto& description : instruments)
        if (description.name.isNotEmpty() && description.name.equalsIgnoreCase (key))
            return identifierOf (description);
    for (const auto& description : instruments)
        if (description.name.isNotEmpty() && nameMatchesLoosely (description.name, key))
            return identifierOf (description);

    const auto effects = getKnownEffectFilePaths();
    const auto entries = listAllPluginFilesFast();
    // The path is required because it is what gets returned for a file.
    const auto usable = [&] (const FastPluginFileEntry& entry)
    {
        return entry.name.isNotEmpty() && entry.path.isNotEmpty() && effects.count (entry.path.trim().toLowerCase()) == 0;
    };
    for (const auto& entry : entries)
        if (usable (entry) && entry.name.equalsIgnoreCase (key))
            return entry.path;
    for (const auto& entry : entries)
        if (usable (entry) && nameMatchesLoosely (entry.name, key))
            return entry.path;
    return {};
}

// Scores each instrument by the words of the requested name and returns the best, or a
// default-constructed description when no word matches.
juce::PluginDescription PluginHost::findBestInstrument (const juce::String& role, const juce::String& instrumentName) const
{
    const auto instruments = getInstrumentPlugins();
    const auto nameTokens = tokensOf (instrumentName);
    // A name made only of short pieces, such as "X-5", leaves no tokens and therefore finds
    // nothing.
    if (instruments.isEmpty() || nameTokens.isEmpty())
        return {};

    auto roleTokens = tokensOf (role);
    roleTokens.addArray (roleKeywords (role));

    // The role only ranks instruments that match the name; it never brings one in on its own.
    juce::PluginDescription best;
    int bestScore = 0;
    for (const auto& description : instruments)
    {
        const auto lowName = description.name.toLowerCase();
        const auto lowCategory = description.category.toLowerCase();
        auto score = scoreOf (nameTokens, lowName, lowCategory, 10, 5);
        if (score <= 0)
            continue;
        // For "warm" with the role "melody", "Warm Piano" gets 10 for the name plus 2 for the
        // keyword "piano", and so beats "Warm Strings" with 10, given equal categories.
        score += scoreOf (roleTokens, lowName, lowCategory, 2, 1);
        // Strictly greater, so on a tie the instrument listed first stays.
        if (score > bestScore)
        {
            bestScore = score;
            best = description;
        }
    }
    return best;
}
