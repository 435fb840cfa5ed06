#include "editors/EditContext.h"

#include "model/ProjectUndoManager.h"

void EditContext::edit (const juce::String& name, const std::function<void (MusicProject&)>& change)
{
    auto& song = getProject();
    song.pushUndoSnapshot (name);
    change (song);
    dropStepIfUnchanged (song);
    projectChanged();
}

void EditContext::dropStepIfUnchanged (MusicProject& song)
{
    if (auto* history = song.getUndoManager())
        history->dropStepIfUnchanged();
}

//==============================================================================
EditGesture::EditGesture (EditContext& owner, juce::String description)
    : context (owner), name (std::move (description))
{
}

MusicProject& EditGesture::change()
{
    auto& song = context.getProject();
    if (ended)
        changed = ended = false;   // a change after the end is a step of its own, never one without undo
    if (! changed)
    {
        song.pushUndoSnapshot (name);
        changed = true;
    }
    return song;
}

void EditGesture::end()
{
    if (ended)
        return;
    ended = true;
    if (! changed)
        return;
    EditContext::dropStepIfUnchanged (context.getProject());
    context.projectChanged();
}
