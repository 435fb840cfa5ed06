#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

// Plain substring tests of request words, shared by the intent tests and the offline composer.
// Words are UTF-8 source text, so Japanese words are compared as written.
namespace PromptWords
{
    inline bool containsAny (const juce::String& text, std::initializer_list<const char*> words)
    {
        for (const auto* word : words)
            if (text.contains (juce::String::fromUTF8 (word)))
                return true;
        return false;
    }
}
