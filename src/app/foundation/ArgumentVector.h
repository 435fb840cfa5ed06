#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** The argument array a program is started with (posix_spawn, exec): the texts and the
    null-terminated pointers into them, built before the start, since nothing may allocate
    between fork() and exec(). Not copyable: the pointers point into this object. */
class ArgumentVector
{
public:
    explicit ArgumentVector (const juce::StringArray& arguments)
    {
        for (const auto& argument : arguments)
            texts.push_back (argument.toStdString());
        for (auto& text : texts)
            pointers.push_back (text.data());
        pointers.push_back (nullptr);
    }

    char* const* data() const { return pointers.data(); }
    const char* program() const { return pointers[0]; }

private:
    std::vector<std::string> texts;
    std::vector<char*> pointers;

    JUCE_DECLARE_NON_COPYABLE (ArgumentVector)
};
