/*
 * Gets a completion from the Codex command line tool by running a Node.js client script as a child
 * process. The script and a JSON request file are written to a private folder, and node receives
 * both paths. While it runs, each output line is checked for a status to show, and all output is
 * also collected. Once it ends, the last JSON object in that output is the reply; output without
 * one is searched for a likely cause. Both files are deleted on every path that follows their
 * creation.
 */
#include "ai/AISuggestionEngine.h"

#include "ai/transport/CodexClientScript.h"
#include "ai/transport/LocalAgentProcess.h"
#include "ai/transport/ProviderReplies.h"
#include "app/foundation/ReplyJson.h"
#include "ai/transport/StreamLineReader.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"

#include <sys/stat.h>

namespace
{
    constexpr int kCodexReadChunkBytes = 4096;
    constexpr int kReadSliceMs = 50;
    // Limits the output kept, and quoted in the error, when no JSON reply was found.
    constexpr int kRawResponseChars = 1200;

    // The script and the request (which holds the song) live in a folder only this user can enter,
    // so nobody else can read the request or swap the script before it runs.
    juce::File codexFolder()
    {
        // An empty File means failure, here and in codexFolder's own result, so the caller needs a
        // single test.
        const auto privateRoot = AppBrand::privateTempFolder();
        if (privateRoot == juce::File())
            return {};
        auto folder = privateRoot.getChildFile ("BrindlestaveCodex");
        if (! folder.isDirectory() && ! folder.createDirectory())
            return {};
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
        return folder;
    }

    // Guesses the cause from words in the output. The sign-in test comes first, so a text with
    // both "login" and "not found" is reported as a sign-in problem. Text that matches nothing is
    // quoted, and empty text gets general advice.
    juce::String diagnoseMissingReply (const juce::String& text)
    {
        const auto lower = text.toLowerCase();
        if (lower.contains ("login") || lower.contains ("auth") || lower.contains ("unauthorized"))
            return L10n::text ("Codex authentication is required. Sign in to Codex, then retry here.",
                               "Codexへのログインが必要です。Codexにログインしてから、もう一度お試しください。");
        if (lower.contains ("not found") || lower.contains ("no such file") || lower.contains ("not recognized"))
            return L10n::text ("Codex CLI could not be started. Install or enable Codex, then retry here.",
                               "Codex CLIを起動できませんでした。Codexをインストールするか有効にしてから、もう一度お試しください。");
        if (text.isNotEmpty())
            return L10n::withSuffix ("Codex could not start correctly: ", "Codexが正しく起動しませんでした: ", text);
        return L10n::text ("Codex produced no response. Open Codex, confirm that you are signed in, then retry here.",
                           "Codexから応答がありませんでした。Codexを開いてログインしていることを確かめてから、もう一度お試しください。");
    }
}

AITextResult AISuggestionEngine::requestLocalCodexAppServerCompletion (const juce::String& modelId,
                                                                       const juce::String& systemPrompt,
                                                                       const juce::String& userPrompt, int maxTokens,
                                                                       StreamCallbacks callbacks,
                                                                       const juce::String& requestKind) const
{
    AITextResult result;
    // Spares each step below the test for a missing callback.
    auto status = [&] (const juce::String& text) { if (callbacks.onStatus) callbacks.onStatus (text); };
    status ("Starting local Codex composer...");

    const auto folder = codexFolder();
    if (folder == juce::File())
    {
        result.error = L10n::text ("Failed to create temporary directory for Codex composer request.",
                                   "Codexへのリクエスト用の一時フォルダーを作れませんでした。");
        return result;
    }

    // Written anew for each request. From here on every way out has to delete it.
    const auto script = LocalAgentProcess::writeNewPrivateFile (folder, "codex-app-server-client", ".mjs",
                                                                CodexClientScript::text());
    if (script == juce::File())
    {
        result.error = L10n::text ("Failed to write Codex composer client script.", "Codex用のスクリプトを書き込めませんでした。");
        return result;
    }

    auto workspace = AppBrand::appDataRoot().getChildFile ("ai-cli-workspace");
    workspace.createDirectory();
    // Images reach Codex as paths: the list goes into the request, and the script turns each entry
    // into an "-i" argument.
    const auto imagePaths = writeImageAttachmentsToDir (workspace);

    auto* request = new juce::DynamicObject();
    request->setProperty ("model", modelId);
    // When this is left out, the script takes the model from its environment variable or else its
    // built-in default.
    if (const auto codexModel = getLocalCodexAppServerModelOverride (modelId); codexModel.isNotEmpty())
        request->setProperty ("codexModel", codexModel);
    request->setProperty ("systemPrompt", systemPrompt);
    request->setProperty ("userPrompt", buildCliUserPrompt (userPrompt, {}));
    request->setProperty ("maxTokens", maxTokens);
    // This limit runs inside the script, apart from the watchdog's codexTimeoutMs below. If the
    // script's runs out first, its timeout arrives as a JSON error; if the watchdog's does, the
    // output is given up unread.
    request->setProperty ("timeoutMs", settings.transportLimits.localAgentTimeoutMs);
    // "tool_call" makes the script ask for a compact JSON payload; without a kind it asks for
    // music text.
    if (requestKind.isNotEmpty())
        request->setProperty ("requestKind", requestKind);
    if (settings.reasoningEffort.isNotEmpty())
        request->setProperty ("reasoningEffort", settings.reasoningEffort);
    if (! imagePaths.isEmpty())
    {
        juce::Array<juce::var> paths;
        for (const auto& path : imagePaths)
            paths.add (path);
        request->setProperty ("imagePaths", paths);
    }

    // A file keeps the prompts off node's command line. Wrapping `request` in a var also hands
    // over its ownership.
    const auto requestFile = LocalAgentProcess::writeNewPrivateFile (folder, "codex-app-server-request", ".json",
                                                                     juce::JSON::toString (juce::var (request), true));
    if (requestFile == juce::File())
    {
        // removeFiles does not exist yet, so the script is deleted directly.
        script.deleteFile();
        result.error = L10n::text ("Failed to write Codex composer request file.", "Codexへのリクエストファイルを書き込めませんでした。");
        return result;
    }
    auto removeFiles = [&] { script.deleteFile(); requestFile.deleteFile(); };

    ChildProcessGroup node;
    // Error output is captured too, so that a complaint from node itself reaches
    // diagnoseMissingReply.
    if (! node.start ({ "node", script.getFullPathName(), requestFile.getFullPathName() },
                      ChildProcessGroup::Output::standardOutputAndError))
    {
        removeFiles();
        result.error = L10n::text ("Failed to start Node.js for Codex composer. Install Node.js and make sure `node` is on PATH.",
                                   "Codexに必要なNode.jsを起動できませんでした。Node.jsをインストールし、`node` が PATH に入っているか確かめてください。");
        return result;
    }
    status ("Composing with local Codex");

    juce::MemoryOutputStream output;
    StreamLineReader lines;
    // Only lines that are JSON objects with a non-empty `status` are shown. The script's final
    // reply has no such field and passes through silently.
    auto handleLine = [&] (const juce::String& line)
    {
        const auto parsed = ReplyJson::parse (line.trim());
        if (const auto* object = parsed.getDynamicObject())
            if (const auto text = object->getProperty ("status").toString().trim(); text.isNotEmpty())
                status (text);
    };

    LocalAgentProcess::Watchdog watchdog (callbacks.shouldCancel, settings.transportLimits.codexTimeoutMs);
    const bool stopped = node.pumpOutput (kCodexReadChunkBytes, kReadSliceMs,
                                          [&] (const char* data, size_t size)
                                          {
                                              output.write (data, size);
                                              lines.feed (data, size, handleLine);
                                          },
                                          [&] { return watchdog.shouldStop(); });
    if (stopped)
    {
        removeFiles();
        // Cancelling and running out of time both stop the pump; only the watchdog's reason tells
        // them apart.
        result.error = watchdog.reason() == LocalAgentProcess::Watchdog::cancelled
                           ? L10n::text ("Local Codex composer request was cancelled.", "Codexへのリクエストを取り消しました。")
                           : L10n::text ("Local Codex composer request timed out.", "Codexが時間内に応答しませんでした。");
        return result;
    }
    // Gives the line reader the chance to deliver a last line that had no line break.
    lines.finish (handleLine);
    removeFiles();

    const auto whole = output.toUTF8();
    result.rawResponse = whole;
    // The script prints its status line before the reply, so the last object is the one that
    // counts.
    const auto reply = ProviderReplies::parseLastJsonObject (whole);
    if (const auto* object = reply.getDynamicObject())
    {
        const auto error = object->getProperty ("error").toString().trim();
        if (error.isNotEmpty())
        {
            result.error = L10n::withSuffix ("Codex composer: ", "Codex: ", error);
            // Text that came along with the error is kept for the caller.
            result.content = object->getProperty ("assistantContent").toString();
            return result;
        }
        result.content = object->getProperty ("assistantContent").toString().trim();
        if (result.content.isEmpty())
        {
            result.error = L10n::text ("Codex composer returned an empty composition.", "Codexの作曲結果が空でした。");
            return result;
        }
        // On success the raw response becomes the composition alone, without the status lines
        // around it.
        result.rawResponse = result.content;
        // This route has no partial text, so the whole composition is reported as one piece.
        if (callbacks.onContentDelta)
            callbacks.onContentDelta (result.content);
        return result;
    }

    result.rawResponse = whole.trim().substring (0, kRawResponseChars);
    result.error = diagnoseMissingReply (result.rawResponse);
    return result;
}
