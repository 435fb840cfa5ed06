#pragma once

#include <juce_core/juce_core.h>

#include <string>

// Characters of request text as the readers of lengths, keys and tempi see them: code points, with
// ASCII and full-width digits alike, ASCII letters in any case and Japanese blanks. Pure functions.
namespace PromptChars
{
    /** The code points of a UTF-8 literal (Japanese words in the source are UTF-8). */
    inline std::u32string fromUtf8 (const char* utf8)
    {
        std::u32string chars;
        for (auto c = juce::CharPointer_UTF8 (utf8); ! c.isEmpty();)
            chars.push_back ((char32_t) c.getAndAdvance());
        return chars;
    }

    /** The code points of a string. */
    inline std::u32string of (const juce::String& text)
    {
        std::u32string chars;
        for (auto c = text.getCharPointer(); ! c.isEmpty();)
            chars.push_back ((char32_t) c.getAndAdvance());
        return chars;
    }

    /** The digit's value for an ASCII or full-width digit, else -1. */
    inline int digitValue (char32_t c)
    {
        if (c >= '0' && c <= '9')
            return (int) (c - '0');
        if (c >= 0xff10 && c <= 0xff19)
            return (int) (c - 0xff10);
        return -1;
    }

    inline bool isDigit (char32_t c) { return digitValue (c) >= 0; }
    inline bool isPoint (char32_t c) { return c == '.' || c == 0xff0e; }
    inline bool isBlank (char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0x3000; }
    inline bool isAsciiLetter (char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    inline bool isWordChar (char32_t c) { return isDigit (c) || isAsciiLetter (c) || c == '_'; }
    inline char32_t lowerAscii (char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

    /** Whether `word` (lower-case where it has letters) is written at `at`, ASCII letters in any case. */
    inline bool writtenAt (const std::u32string& text, size_t at, const std::u32string& word)
    {
        if (at + word.size() > text.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (lowerAscii (text[at + i]) != word[i])
                return false;
        return true;
    }
}
