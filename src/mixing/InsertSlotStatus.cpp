#include "mixing/InsertSlotStatus.h"

#include "app/foundation/L10n.h"
#include "audio/TrackProcessor.h"
#include "main/MainComponent.h"

namespace InsertSlotStatus
{
    bool isMissing (MainComponent& owner, int trackIndex, int slot)
    {
        if (! owner.isPluginHostingEnabled())
            return false;

        auto& engine = owner.getAudioEngine();
        if (trackIndex < 0)
        {
            auto& chain = engine.getMasterFxProcessor().getPluginChain();
            return slot < chain.getNumSlots() && chain.getSlot (slot) == nullptr;
        }

        const auto& tracks = owner.getProject().tracks;
        auto* strip = engine.getTrackProcessor (trackIndex);
        // A strip still to be rebuilt for this track says nothing about its plug-ins yet.
        if (strip == nullptr || ! juce::isPositiveAndBelow (trackIndex, (int) tracks.size())
            || strip->getTrackId() != tracks[(size_t) trackIndex].id)
            return false;
        auto& chain = strip->getPluginChain();
        return slot < chain.getNumSlots() && chain.getSlot (slot) == nullptr;
    }

    juce::String missingText()
    {
        return L10n::text ("Missing", "未検出");
    }
}
