#include "ai/AISuggestionEngine.h"

#include "ai/prompts/PromptWords.h"

using PromptWords::containsAny;

namespace
{
    /** The two forms of a request the tests look at: Japanese words are sought in the trimmed
        text, English words in its lower-cased form. */
    struct RequestForms
    {
        explicit RequestForms (const juce::String& request)
            : trimmed (request.trim()), lower (trimmed.toLowerCase()) {}

        /** The forms without the words that refuse a continuation ("続けないで", "don't continue"),
            so that their 続け or "continue" asks for none. */
        RequestForms withoutRefusedContinuation() const
        {
            auto forms = *this;
            for (auto* words : { "続けないで", "続けなくて", "続けずに", "続けず", "続きではなく", "続きじゃなく", "続きは要らない",
                                 "続きはいらない", "続きは不要" })
                forms.trimmed = forms.trimmed.replace (juce::String::fromUTF8 (words), " ");
            for (auto* words : { "don't continue", "don’t continue", "do not continue", "dont continue", "not continue",
                                 "instead of continuing", "rather than continuing", "not a continuation", "no continuation",
                                 "don't extend", "do not extend", "not extend" })
                forms.lower = forms.lower.replace (juce::String::fromUTF8 (words), " ");
            return forms;
        }

        bool isEmpty() const { return trimmed.isEmpty(); }

        juce::String trimmed;
        juce::String lower;
    };

    juce::String intentFromValue (const juce::String& value)
    {
        if (value == "edit_in_place" || value == "edit")
            return "edit_in_place";
        if (value == "append_continuation" || value == "append")
            return "append_continuation";
        if (value == "add_accompaniment" || value == "accompaniment" || value == "accompany")
            return "add_accompaniment";
        if (value == "new_song" || value == "new")
            return "new_song";
        return {};
    }
}

bool AISuggestionEngine::promptLooksLikeAppendRequest (const juce::String& request)
{
    const auto text = RequestForms (request).withoutRefusedContinuation();
    if (text.isEmpty())
        return false;

    // 続け covers 続けて, 続けよう and 続ける; "the next 8 bars" and "次の8小節" go on from the end.
    return containsAny (text.lower, { "extend", "continue", "continuation", "keep going", "carry on", "go on with", "add more bars",
                                      "append", "add another", "after the song", "after the end" })
        || (containsAny (text.lower, { "next " }) && containsAny (text.lower, { "bar", "measure" }))
        || containsAny (text.trimmed, { "続き", "続け", "つづき", "つづけ", "続行", "伸ばし", "延長", "最後に追加", "後に足し",
                                        "後ろに足", "後ろに追加" })
        || (containsAny (text.trimmed, { "次の" }) && containsAny (text.trimmed, { "小節" }));
}

bool AISuggestionEngine::promptLooksLikeNewSongRequest (const juce::String& request)
{
    const RequestForms text (request);
    if (text.isEmpty())
        return false;

    // Words of fixing or rearranging win over every word of a new song.
    if (containsAny (text.trimmed, { "直し", "なおし", "修正", "弾き間違", "編曲", "ずれ" })
        || containsAny (text.lower, { "fix ", "correct ", "rearrange" }))
        return false;

    if (containsAny (text.trimmed, { "新曲", "新しい曲", "別の曲" })
        || containsAny (text.lower, { "brand-new", "brand new", "new song" })
        || containsAny (text.trimmed, { "別アレンジ", "アレンジで" }))
        return true;

    if (containsAny (text.trimmed, { "アレンジ" }) && containsAny (text.trimmed, { "作って", "作成", "作る" }))
        return true;

    // "再生成" is "play back / regenerate" wording, not a request for a new piece.
    return containsAny (text.trimmed, { "生成" }) && ! containsAny (text.trimmed, { "再生成" });
}

bool AISuggestionEngine::promptLooksLikeArrangeEditRequest (const juce::String& request)
{
    const RequestForms text (request);
    if (text.isEmpty() || promptLooksLikeAppendRequest (request) || promptLooksLikeNewSongRequest (request))
        return false;

    if (containsAny (text.trimmed, { "編曲", "アレンジ", "直し", "なおし", "修正", "弾き間違", "ずれ" }))
        return true;

    if (containsAny (text.lower, { "fix the", "fix wrong", "correct the", "clean up the", "rearrange", "re-arrange",
                                   "improve the arrangement", "improve arrangement", "arrange the current",
                                   "arrange this", "arrange my", "arrange existing", "edit the existing",
                                   "rewrite the current", "rework the" }))
        return true;

    return containsAny (text.lower, { "arrange", "arrangement" })
        && ! containsAny (text.lower, { "compose", "create", "generate", "new " });
}

bool AISuggestionEngine::promptLooksLikeAccompanimentRequest (const juce::String& request)
{
    const RequestForms text (request);
    if (text.isEmpty() || promptLooksLikeAppendRequest (request))
        return false;

    if (containsAny (text.trimmed, { "伴奏", "伴走", "ハモ" })
        || containsAny (text.lower, { "accompan", "backing", "harmoniz", "play along" }))
        return true;

    const bool namesPart = containsAny (text.lower, { "chord", "bass", "drum", "pad", "string", "instrument", "track" })
                        || containsAny (text.trimmed, { "コード", "ベース", "ドラム", "パッド", "ストリングス", "音源",
                                                        "楽器", "トラック", "パート" });
    if (! namesPart)
        return false;
    if (containsAny (text.lower, { "add " }) || containsAny (text.trimmed, { "入れて", "足して", "加えて", "追加" }))
        return true;

    // A part written for the song, or beside music the request keeps ("メロディは今ので十分、ベースを作曲して",
    // "compose a bass line, keep everything else"), unless the request also changes the music or asks
    // for a new piece. A change the request forbids ("don't change") is no change.
    const bool writes = containsAny (text.lower, { "compose", "write", "create", "generate", "make a", "make an", "make some" })
                     || containsAny (text.trimmed, { "作曲", "作って", "書いて", "作成" });
    const bool keeps = containsAny (text.lower, { "keep", "leave", "as is", "untouched", "don't change", "do not change" })
                    || containsAny (text.trimmed, { "十分", "そのまま", "今ので", "今のまま", "残して", "変えないで", "変えずに",
                                                    "いじらないで", "触らないで" });
    const auto lowerChanges = text.lower.replace ("don't change", " ").replace ("do not change", " ").replace ("without changing", " ");
    const auto trimmedChanges = text.trimmed.replace (juce::String::fromUTF8 ("変えないで"), " ").replace (juce::String::fromUTF8 ("変えずに"), " ");
    const bool changes = promptLooksLikeArrangeEditRequest (request)
                      || containsAny (lowerChanges, { "change", "rewrite", "replace", "redo", "remake", "fix", "improve", "modify" })
                      || containsAny (trimmedChanges, { "変えて", "変更", "書き直", "差し替え", "作り直", "直して", "良くして", "よくして" });
    return (writes || keeps) && ! changes && ! promptLooksLikeNewSongRequest (request);
}

juce::String AISuggestionEngine::parseDeclaredIntent (const juce::String& reply)
{
    for (const auto& rawLine : juce::StringArray::fromLines (reply))
    {
        const auto line = rawLine.removeCharacters ("*`\"'#").trim();
        if (line.isEmpty())
            continue;

        const auto lower = line.toLowerCase();
        if (! lower.startsWith ("intent:") && ! lower.startsWith ("intent="))
            continue;

        // A value with a blank is prose ("edit_in_place because ..."), not a declaration.
        const auto value = line.substring (7).trim().toLowerCase().replaceCharacter ('-', '_');
        if (value.containsChar (' '))
            continue;

        if (auto intent = intentFromValue (value); intent.isNotEmpty())
            return intent;
    }
    return {};
}
