#pragma once

#include "app/foundation/L10n.h"

// Sets the cached interface language for the lifetime of the object and restores it after.
class ScopedLanguage
{
public:
    explicit ScopedLanguage (bool japanese) : previous (L10n::detail::cachedLanguage().exchange (japanese ? 1 : 0)) {}
    ~ScopedLanguage() { L10n::detail::cachedLanguage().store (previous); }

private:
    int previous;
};
