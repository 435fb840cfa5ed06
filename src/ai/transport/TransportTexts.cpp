/*
 * Builds the messages and status lines for an AI request that is being set up, is running or has
 * failed. The fixed texts pass an English and a Japanese wording to L10n::text; those with a
 * number or a variant are joined from parts at call time. The functions share no state and need no
 * order of calls. logDetail stands apart: it writes to the JUCE log and returns nothing to
 * display.
 */
#include "ai/transport/TransportTexts.h"

#include "app/foundation/L10n.h"

namespace TransportTexts
{
    juce::String noCredentials()
    {
        return L10n::text ("No API key configured. Sign in or add an API key in Settings.",
                           "APIキーが設定されていません。ログインするか、設定でAPIキーを追加してください。");
    }

    juce::String noLoginOrKey()
    {
        return L10n::text ("No login session or API key is configured.",
                           "ログインしていないか、APIキーが設定されていません。");
    }

    juce::String offlineNotice()
    {
        return L10n::text ("Offline generation is enabled. Local fixed patterns will be used until you log in or set an API key.",
                           "オフライン生成が有効です。ログインするかAPIキーを設定するまで、決まったパターンをこのパソコンで生成します。");
    }

    juce::String offlineStatus()
    {
        return L10n::text ("Model unavailable, using offline generation...", "モデルを使えないため、オフライン生成を使用中...");
    }

    juce::String cancelled()
    {
        return L10n::text ("Request was cancelled.", "リクエストを取り消しました。");
    }

    // Only the English text heeds withFullStop; the Japanese sentence ends with its own full stop
    // either way.
    juce::String noConnection (bool proxy, bool withFullStop)
    {
        // fromUTF8 is needed for the Japanese literals, since juce::String's plain const char*
        // constructor expects ASCII.
        if (L10n::isJapanese())
            return juce::String::fromUTF8 (proxy ? "サーバーに接続できませんでした。" : "AIサービスに接続できませんでした。");
        // The first operand must be a juce::String, because two bare C strings cannot be added.
        return juce::String (proxy ? "Failed to connect to server" : "Failed to connect to API") + (withFullStop ? "." : "");
    }

    juce::String replyCutShort()
    {
        return L10n::text ("The connection closed before the reply ended. Try again.",
                           "応答の途中で接続が切れました。もう一度お試しください。");
    }

    // The number stands between two separately translated halves, so a new wording must read
    // correctly around it in both languages. A 503 gives "The AI service answered with an error
    // (HTTP 503). Try again later.", while 403 takes the branch about the key.
    juce::String serviceError (int httpStatus)
    {
        // A refused key or sign-in does not go away by waiting.
        if (httpStatus == 401 || httpStatus == 403)
            return L10n::text ("The AI service refused the API key or sign-in (HTTP ", "AIサービスがAPIキーまたはログインを受け付けませんでした (HTTP ")
                 + juce::String (httpStatus)
                 + L10n::text ("). Check the key in Settings, or sign in again.", ")。設定のAPIキーを確認するか、ログインし直してください。");
        return L10n::text ("The AI service answered with an error (HTTP ", "AIサービスがエラーを返しました (HTTP ")
             + juce::String (httpStatus) + L10n::text ("). Try again later.", ")。しばらくしてからもう一度お試しください。");
    }

    juce::String serviceFailedWhileAnswering()
    {
        return L10n::text ("The AI service failed while answering. Try again later.",
                           "AIサービスが応答の途中で失敗しました。しばらくしてからもう一度お試しください。");
    }

    juce::String unreadableReply()
    {
        return L10n::text ("The AI service sent a reply that could not be read. Try again.",
                           "AIサービスの応答を読み取れませんでした。もう一度お試しください。");
    }

    juce::String emptyReply()
    {
        return L10n::text ("Model returned an empty response. Try again or rephrase your prompt.",
                           "モデルの応答が空でした。もう一度試すか、言い方を変えてください。");
    }

    juce::String stoppedResponding (int idleSeconds)
    {
        // With idleSeconds 30 the English text ends in "(no data for 30 s).".
        return L10n::text ("The model service stopped responding (no data for ", "モデルサービスの応答が止まりました（")
             + juce::String (idleSeconds) + L10n::text (" s).", "秒間データがありません）。");
    }

    juce::String noUsableSuggestions (int replyChars)
    {
        // "Retried once" is fixed wording, so this text fits only after exactly one retry.
        return L10n::text ("The model returned no usable suggestions (reply was ", "モデルの応答から使える提案を読み取れませんでした（応答は")
             + juce::String (replyChars)
             + L10n::text (" characters, retried once). Try again, or switch model.",
                           "文字、1回再試行済み）。もう一度試すか、別のモデルを選んでください。");
    }

    // The "(tools)" mark stays untranslated: (false, true) gives "Connecting to model (tools)..."
    // in English.
    juce::String connectingStatus (bool proxy, bool tools)
    {
        if (L10n::isJapanese())
            return juce::String::fromUTF8 (proxy ? "サーバーに接続中" : "モデルに接続中") + juce::String (tools ? " (tools)..." : "...");
        return juce::String (proxy ? "Connecting to server" : "Connecting to model") + (tools ? " (tools)..." : "...");
    }

    juce::String waitingStatus()
    {
        return L10n::text ("Waiting for the AI service to answer...", "AIサービスの応答を待っています...");
    }

    juce::String receivingStatus()
    {
        return L10n::text ("Streaming response...", "応答を受信中...");
    }

    // The detail is logged exactly as passed, so callers must leave out whatever may not appear in
    // a log.
    void logDetail (const juce::String& what, const juce::String& detail)
    {
        juce::Logger::writeToLog ("[AI] " + what + ": " + detail);
    }
}
