#pragma once

#include "ai/AISuggestionEngine.h"

#include <utility>

/** The engine rebuilt with a change to its settings, as a caller would set it up for one request
    (the settings are fixed once an engine exists). */
template <typename Change>
AISuggestionEngine reconfigured (const AISuggestionEngine& engine, Change&& change)
{
    auto settings = engine.getSettings();
    std::forward<Change> (change) (settings);
    return AISuggestionEngine (std::move (settings));
}
