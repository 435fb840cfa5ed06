/*
 * Talks to the keyring through libsecret's blocking calls. Each operation packs its call into a
 * lambda, which runBounded runs on a detached thread while the caller waits for a result or the
 * time limit. A call that was given up may still be running after its method has returned, so the
 * lambdas hold their own copies of the texts they use. A missing result becomes false or, in
 * tryLoad, no answer.
 */
#include "ai/secrets/SecretServiceBackend.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
    // Items are matched by their two attributes alone, so items written by other tools (for
    // example secret-tool with the same attributes) are found too.
    const SecretSchema kSchema = {
        "app.brindlestave.Credential",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            { "service", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "account", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr
    };

    // Runs `call` on a helper thread and waits at most kCallTimeoutMs. On time-out the call is
    // cancelled and left to finish on its own; its state is shared so it outlives this frame.
    template <typename Result>
    std::optional<Result> runBounded (std::function<Result (GCancellable*)> call)
    {
        // Owned by both the waiting caller and the helper thread; whichever lets go last releases
        // the cancellable.
        struct Shared
        {
            std::mutex mutex;
            std::condition_variable finished;
            bool done = false;
            Result result {};
            GCancellable* cancellable = g_cancellable_new();
            ~Shared() { g_object_unref (cancellable); }
        };

        auto shared = std::make_shared<Shared>();
        // Starting a thread throws when the system has none to give; this is reported like a call
        // without an answer.
        try
        {
            std::thread ([shared, call = std::move (call)]
            {
                // The call runs without the lock. Holding it here would keep the caller from
                // waking at the time limit, since wait_for must take the mutex again before it
                // returns.
                auto result = call (shared->cancellable);
                std::lock_guard<std::mutex> lock (shared->mutex);
                shared->result = std::move (result);
                shared->done = true;
                shared->finished.notify_all();
            }).detach();
        }
        catch (const std::system_error&)
        {
            return std::nullopt;
        }

        std::unique_lock<std::mutex> lock (shared->mutex);
        // The predicate covers a result that came before the wait began, as well as wake-ups
        // without a result.
        if (! shared->finished.wait_for (lock, std::chrono::milliseconds (SecretServiceBackend::kCallTimeoutMs),
                                         [&] { return shared->done; }))
        {
            // Cancelling only asks the call to stop. A result that still arrives goes into the
            // shared state and is dropped with it.
            g_cancellable_cancel (shared->cancellable);
            juce::Logger::writeToLog ("[Secrets] The Secret Service did not answer in time; the call was given up");
            return std::nullopt;
        }
        return shared->result;
    }

    // Logs and frees a libsecret error; true when there was one.
    bool takeError (GError* error, const char* operation)
    {
        if (error == nullptr)
            return false;
        juce::Logger::writeToLog (juce::String ("[Secrets] Secret Service ") + operation + " failed: "
                                  + juce::String::fromUTF8 (error->message));
        g_error_free (error);
        return true;
    }
}

bool SecretServiceBackend::isAvailable()
{
    auto answered = runBounded<bool> ([] (GCancellable* cancellable)
    {
        GError* error = nullptr;
        auto* service = secret_service_get_sync (SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
        if (service != nullptr)
            g_object_unref (service);
        if (error != nullptr)
        {
            // Freed without a log line, unlike in takeError, as having no service is one of the
            // answers this question expects.
            g_error_free (error);
            return false;
        }
        return service != nullptr;
    });
    return answered.value_or (false);
}

bool SecretServiceBackend::store (const juce::String& key, const juce::String& value)
{
    const auto account = key.toStdString();
    const auto secret = value.toStdString();
    // The label is only what a keyring manager shows; lookups go by the two attributes.
    const auto label = (juce::String (AppBrand::kAppName) + ": " + key).toStdString();

    auto stored = runBounded<bool> ([=] (GCancellable* cancellable)
    {
        GError* error = nullptr;
        // The attributes are a variable argument list of name and value pairs, which must end with
        // a null pointer.
        const bool ok = secret_password_store_sync (&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                    secret.c_str(), cancellable, &error,
                                                    "service", AppBrand::kAppName,
                                                    "account", account.c_str(), nullptr);
        // takeError stands first so that an error is freed whatever the call returned.
        return ! takeError (error, "store") && ok;
    });
    return stored.value_or (false);
}

juce::String SecretServiceBackend::load (const juce::String& key)
{
    return tryLoad (key).value_or (juce::String());
}

std::optional<juce::String> SecretServiceBackend::tryLoad (const juce::String& key)
{
    const auto account = key.toStdString();
    // Two layers of optional: the outer one is empty when runBounded gave up, the inner one when
    // libsecret reported an error. Both end as nullopt, while a key without an item gives an empty
    // text.
    auto loaded = runBounded<std::optional<juce::String>> ([=] (GCancellable* cancellable) -> std::optional<juce::String>
    {
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync (&kSchema, cancellable, &error,
                                                     "service", AppBrand::kAppName,
                                                     "account", account.c_str(), nullptr);
        if (takeError (error, "lookup"))
            return std::nullopt;
        // Null without an error means that no item matched.
        if (secret == nullptr)
            return juce::String();
        auto text = juce::String::fromUTF8 (secret);
        // The text has been copied by now; libsecret's own function must free its buffer, and it
        // wipes the memory as well.
        secret_password_free (secret);
        return text;
    });
    return loaded.value_or (std::nullopt);
}

bool SecretServiceBackend::remove (const juce::String& key)
{
    const auto account = key.toStdString();
    auto removed = runBounded<bool> ([=] (GCancellable* cancellable)
    {
        GError* error = nullptr;
        // The call also returns false when no item matched, so its result is ignored and only an
        // error counts as failure. Removing a key that was never stored thus succeeds.
        secret_password_clear_sync (&kSchema, cancellable, &error,
                                    "service", AppBrand::kAppName,
                                    "account", account.c_str(), nullptr);
        return ! takeError (error, "removal");
    });
    return removed.value_or (false);
}

juce::String SecretServiceBackend::describeLocation() const
{
    return L10n::text ("The system keyring (Secret Service)", "システムのキーリング (Secret Service)");
}
