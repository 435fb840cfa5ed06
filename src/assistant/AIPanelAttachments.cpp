// AIPanelComponent: files attached to the next prompt, chosen in a file chooser or pasted, and
// read for a request within their limits.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "app/foundation/RegularFile.h"
#include "assistant/ClipboardFiles.h"
#include "assistant/ConversationJob.h"
#include "assistant/PromptAttachments.h"
#include "main/FileBox.h"
#include "main/MainComponent.h"

namespace
{
    // The menu reports 0 when it is dismissed, so the ids start at 1. Attachment i has the id 100
    // + i, so fixed items must stay below 100.
    enum AttachMenuItem { attachFilesItem = 1, clearAllItem = 2, removeFirstItem = 100 };
}

void AIPanelComponent::showAttachMenu (juce::Component* menuParent)
{
    // With nothing attached the menu would hold a single useful item, so the chooser opens at
    // once.
    if (pendingAttachments.empty())
    {
        launchAttachChooser();
        return;
    }

    auto options = juce::PopupMenu::Options().withTargetComponent (&attachButton);
    if (menuParent != nullptr)
        options = options.withParentComponent (menuParent);

    // The menu answers later, when the panel may be gone, so the callback holds a safe pointer and
    // tests it.
    buildAttachMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<AIPanelComponent> (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handleAttachMenuResult (result);
    });
}

juce::PopupMenu AIPanelComponent::buildAttachMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (attachFilesItem, L10n::text ("Attach files...", "ファイルを添付..."));
    // The third file gets the id 102, which `handleAttachMenuResult` turns back into index 2.
    for (size_t i = 0; i < pendingAttachments.size(); ++i)
        menu.addItem (removeFirstItem + (int) i, juce::String::fromUTF8 ("\xe2\x9c\x95 ") + pendingAttachments[i].getFileName());
    if (! pendingAttachments.empty())
    {
        menu.addSeparator();
        menu.addItem (clearAllItem, L10n::text ("Clear all attachments", "添付を全てクリア"));
    }
    return menu;
}

void AIPanelComponent::handleAttachMenuResult (int result)
{
    if (result == 0)
        return;

    // The index is checked against the list as it is now, since the list may have changed while
    // the menu was open: 102 removes something only if at least three files are still attached.
    if (result == attachFilesItem)
        launchAttachChooser();
    else if (result == clearAllItem)
        pendingAttachments.clear();
    else if (const auto index = (size_t) (result - removeFirstItem); result >= removeFirstItem && index < pendingAttachments.size())
        pendingAttachments.erase (pendingAttachments.begin() + (std::ptrdiff_t) index);
    refreshSessionAndAttachButtons();
}

void AIPanelComponent::launchAttachChooser()
{
    // Kept in a member because the chooser must outlive this call, until its callback has run.
    attachChooser = std::make_unique<FileBox> (L10n::text ("Attach files (text / MIDI / image / audio)",
                                                           "ファイルを添付（テキスト / MIDI / 画像 / 音声）"),
                                               juce::File::getSpecialLocation (juce::File::userHomeDirectory), juce::String(), false);
    attachChooser->launchForSeveral ([safeThis = juce::Component::SafePointer<AIPanelComponent> (this)] (const juce::Array<juce::File>& chosen)
    {
        if (safeThis != nullptr)
            safeThis->addPendingAttachments (chosen);
    });
}

void AIPanelComponent::addPendingAttachments (const juce::Array<juce::File>& files)
{
    // Whatever is not a regular file is left out without a message; a file chosen twice is listed
    // twice.
    for (const auto& file : files)
        if (RegularFile::isRegular (file))
            pendingAttachments.push_back (file);
    refreshSessionAndAttachButtons();
}

// False leaves the key to the caller. True means the paste was taken over here and ends in
// `finishClipboardPaste`, with files or with the editor's text.
bool AIPanelComponent::pasteClipboardAttachments (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    if (! key.isKeyCode ('V') && ! key.isKeyCode ('v'))
        return false;
    // Ctrl and Command both count, but Shift makes it another shortcut.
    if (! (modifiers.isCommandDown() || modifiers.isCtrlDown()) || modifiers.isShiftDown())
        return false;

    // xclip asks the clipboard's owner for the data, and when that owner is this program the
    // message thread must be free to answer: the clipboard is read on a worker, and the editor
    // pastes its text afterwards when no file came.
    if (clipboardReadCancelFlag == nullptr)
        clipboardReadCancelFlag = std::make_shared<std::atomic<bool>> (false);
    const auto folder = AppBrand::appDataRoot().getChildFile ("pasted-attachments");
    // Shared so that the worker's function can be copied; made before the thread starts, so there
    // is no gap in which the read runs unregistered.
    auto registration = std::make_shared<ConversationJobs::Registration> (clipboardReadCancelFlag);
    // If the thread cannot be started this is false, and the key counts as not handled.
    return juce::Thread::launch ([safeThis = juce::Component::SafePointer<AIPanelComponent> (this), folder,
                                  flag = clipboardReadCancelFlag, registration]() mutable
    {
        // The worker uses only the folder and the flag. The panel is looked at in the posted
        // function alone, since safe pointers are meant for the message thread.
        auto files = ClipboardFiles::read (folder, [flag] { return flag->load(); });
        ConversationJobs::post ([safeThis, files = std::move (files)]
        {
            if (safeThis != nullptr)
                safeThis->finishClipboardPaste (files);
        });
        // Dropped only after the result is posted; the function is mutable for this line.
        registration.reset();
    });
}

void AIPanelComponent::finishClipboardPaste (const juce::Array<juce::File>& files)
{
    if (files.isEmpty())
        promptEditor.paste();
    else
        addPendingAttachments (files);
}

// Attachments serve one request: the list is emptied here even when some files brought only
// warnings.
std::vector<AISuggestionEngine::PromptAttachment> AIPanelComponent::collectAttachmentsForRequest()
{
    const auto apiModelId = mainComponent.getAuthManager().getApiModelIdForSelection (selectedModelId);
    const bool localAgent = AISuggestionEngine::isLocalClaudeCliModel (apiModelId) || AISuggestionEngine::isLocalCursorCliModel (apiModelId)
                         || AISuggestionEngine::isLocalCodexAppServerModel (apiModelId);

    // Local agents are told apart because the collector treats the files by whether the model runs
    // as one.
    auto collected = PromptAttachments::collect (pendingAttachments, localAgent);
    for (const auto& warning : collected.warnings)
        addChatMessage ("warning", warning);

    pendingAttachments.clear();
    refreshSessionAndAttachButtons();
    // A member of a local is not moved by a plain return, so without the move the attachments
    // would be copied.
    return std::move (collected.attachments);
}
