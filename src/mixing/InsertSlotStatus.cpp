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

        // A strip still to be rebuilt for this song or track says nothing about its plug-ins yet.
        auto& engine = owner.getAudioEngine();
        auto* strip = trackIndex < 0 ? engine.masterStripOf (owner.getProject()) : engine.stripOf (owner.getProject(), trackIndex);
        if (strip == nullptr)
            return false;
        auto& chain = strip->getPluginChain();
        return slot < chain.getNumSlots() && chain.getSlot (slot) == nullptr;
    }

    juce::String missingText()
    {
        return L10n::text ("Missing", "未検出");
    }
}
