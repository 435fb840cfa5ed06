#pragma once

#include "app/foundation/FrameworkTexts.h"
#include "app/foundation/L10n.h"

// Sets the cached interface language (and the framework's texts with it, as a change of the
// setting does) for the lifetime of the object and restores it after.
class ScopedLanguage
{
public:
    explicit ScopedLanguage (bool japanese) : previous (L10n::detail::cachedLanguage().exchange (japanese ? 1 : 0))
    {
        FrameworkTexts::apply (japanese);
    }

    ~ScopedLanguage()
    {
        L10n::detail::cachedLanguage().store (previous);
        FrameworkTexts::apply (previous == 1);
    }

private:
    int previous;
};
