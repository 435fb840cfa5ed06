// The editors' constructors that take the main component: they hand it on as the editors' seam,
// so that the editors' own files need not know the main component.
#include "main/MainComponent.h"

#include "editors/ArrangementComponent.h"
#include "editors/DrumSequencerComponent.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "editors/RulerComponent.h"
#include "editors/TimelineComponent.h"
#include "editors/TimelineTabBarComponent.h"
#include "editors/VelocityLaneComponent.h"

// The main component fills both parameters of the delegated constructor. The second argument alone
// tells the two overloads apart, so no cast is needed.
ArrangementComponent::ArrangementComponent (MainComponent& mainComponent)
    : ArrangementComponent (mainComponent, mainComponent)
{
}

// The cast picks the EditContext overload. Without it the argument would match this very
// constructor best, and it would delegate to itself.
NoteGridComponent::NoteGridComponent (MainComponent& mainComponent)
    : NoteGridComponent (static_cast<EditContext&> (mainComponent))
{
}

// The grid is passed on by reference untouched; the cast on the first argument is again what
// selects the other overload.
VelocityLaneComponent::VelocityLaneComponent (MainComponent& mainComponent, NoteGridComponent& noteGrid)
    : VelocityLaneComponent (static_cast<EditContext&> (mainComponent), noteGrid)
{
}

// Both overloads take the track index, so only the cast type of the first argument separates them.
DrumSequencerComponent::DrumSequencerComponent (MainComponent& mainComponent, int trackIndex)
    : DrumSequencerComponent (static_cast<EditContext&> (mainComponent), trackIndex)
{
}

RulerComponent::RulerComponent (MainComponent& mainComponent)
    : RulerComponent (static_cast<EditContext&> (mainComponent))
{
}

// One object serves as both arguments, so both references share the main component's lifetime.
PianoRollComponent::PianoRollComponent (MainComponent& mainComponent)
    : PianoRollComponent (mainComponent, mainComponent)
{
}

ResponsivePianoRollComponent::ResponsivePianoRollComponent (MainComponent& mainComponent)
    : ResponsivePianoRollComponent (static_cast<EditContext&> (mainComponent))
{
}

// Delegates by argument count, as the arrangement and piano roll constructors do.
TimelineComponent::TimelineComponent (MainComponent& mainComponent)
    : TimelineComponent (mainComponent, mainComponent)
{
}

TimelineTabBarComponent::TimelineTabBarComponent (MainComponent& mainComponent)
    : TimelineTabBarComponent (static_cast<EditContext&> (mainComponent))
{
}
