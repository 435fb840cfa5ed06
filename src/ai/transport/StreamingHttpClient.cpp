/*
 * Runs one HTTP transfer to its end on the calling thread while passing the reply on as it
 * arrives. post and get both go through perform, which sets up the libcurl handles and then loops:
 * let libcurl work, look for the end, ask for cancellation, check for silence, wait briefly.
 * libcurl calls writeBody and readHeader from inside that loop, on the same thread, so the
 * Transfer they share with it needs no lock. What they record there (an exception, a stop, the
 * last activity) decides after the loop which Outcome is returned or whether an exception is
 * rethrown.
 */
#include "ai/transport/StreamingHttpClient.h"

#include <curl/curl.h>

#include <exception>

namespace StreamingHttpClient
{
    namespace
    {
        constexpr int kPollSliceMs = 100;

        void initialiseCurlOnce()
        {
            // Before 7.84 curl_global_init is not thread-safe; a function-local static makes the
            // first caller run it exactly once.
            static const bool initialised = (curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK);
            juce::ignoreUnused (initialised);
        }

        // What the transfer's callbacks share with the polling loop.
        struct Transfer
        {
            // The references are borrowed from the caller of perform, which blocks until the
            // transfer is over, so they outlive this struct.
            const Request& request;
            const std::function<bool (const ReplyHead&)>& onHead;   // may be empty
            const std::function<bool (const char*, size_t)>& onData;
            CURL* easy = nullptr;
            std::exception_ptr failure {};
            juce::uint32 lastActivityMs = 0;
            bool connected = false;
            bool headDelivered = false;
            // Set when a receiver returned false. libcurl reports that as a write error, and this
            // flag is what tells it apart from a broken transfer.
            bool stopped = false;

            void markConnected()
            {
                // Renewed on every call, so each header line and body piece restarts the silence
                // timer; the rest of the method happens only the first time.
                lastActivityMs = juce::Time::getMillisecondCounter();
                if (! connected)
                {
                    connected = true;
                    if (request.onConnected)
                        request.onConnected();
                }
            }

            // Asked once the final reply's body starts, so redirects and interim replies are past.
            bool deliverHead()
            {
                // With no onHead, as in post, the answer is true and the transfer goes on. Later
                // pieces also get true here, because a false from onHead has already ended the
                // transfer.
                if (headDelivered || ! onHead)
                    return true;
                headDelivered = true;

                long status = 0;
                // Stays -1 when the length is unknown, the value ReplyHead uses for that.
                curl_off_t length = -1;
                curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status);
                curl_easy_getinfo (easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
                return onHead ({ (int) status, (juce::int64) length });
            }

            // Exceptions must not unwind through libcurl's C frames: the first one is kept for the
            // caller and the transfer is stopped by reporting a short write.
            template <typename Work>
            size_t guarded (size_t bytes, Work&& work)
            {
                try
                {
                    if (work())
                        return bytes;
                    stopped = true;
                    return 0;
                }
                catch (...)
                {
                    failure = std::current_exception();
                    return 0;
                }
            }
        };

        size_t writeBody (char* data, size_t size, size_t count, void* user)
        {
            auto& transfer = *static_cast<Transfer*> (user);
            const auto bytes = size * count;
            return transfer.guarded (bytes, [&]
            {
                // The order matters: onConnected comes before onHead, and onHead before the first
                // piece. If onHead returns false, onData never sees the piece.
                transfer.markConnected();
                return transfer.deliverHead() && transfer.onData (data, bytes);
            });
        }

        // Header lines only count as a sign of life. The head is not delivered from here, since
        // the headers of redirects and interim replies pass through as well.
        size_t readHeader (char*, size_t size, size_t count, void* user)
        {
            auto& transfer = *static_cast<Transfer*> (user);
            return transfer.guarded (size * count, [&] { transfer.markConnected(); return true; });
        }

        // Owns the header list along with the handle, because libcurl keeps only a pointer to the
        // list and it must exist for as long as the transfer runs.
        struct EasyHandle
        {
            CURL* handle = curl_easy_init();
            curl_slist* headers = nullptr;
            ~EasyHandle()
            {
                curl_slist_free_all (headers);
                if (handle != nullptr)
                    curl_easy_cleanup (handle);
            }
        };

        struct MultiHandle
        {
            CURLM* handle = curl_multi_init();
            ~MultiHandle()
            {
                if (handle != nullptr)
                    curl_multi_cleanup (handle);
            }
        };

        // Keeps the transfer in the multi handle for one scope, so that it is detached before
        // either handle is cleaned up.
        struct Attachment
        {
            Attachment (CURLM* m, CURL* e) : multi (m), easy (e) { curl_multi_add_handle (multi, easy); }
            ~Attachment() { curl_multi_remove_handle (multi, easy); }
            CURLM* multi;
            CURL* easy;
        };

        // The connect time stays 0 until the connection is made. Asking for it lets the silence
        // timer start even when the server accepts the connection and then sends nothing.
        bool isConnected (CURL* easy)
        {
            curl_off_t connectTime = 0;
            return curl_easy_getinfo (easy, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK && connectTime > 0;
        }

        void configure (CURL* e, const Request& request, curl_slist* headers, Transfer& transfer)
        {
            curl_easy_setopt (e, CURLOPT_URL, request.url.toRawUTF8());
            curl_easy_setopt (e, CURLOPT_PROTOCOLS_STR, request.schemes.toRawUTF8());
            // Redirects are held to the same schemes as the first address, so with "https" alone a
            // redirect to http fails.
            curl_easy_setopt (e, CURLOPT_REDIR_PROTOCOLS_STR, request.schemes.toRawUTF8());
            // Keeps libcurl from using signals for its time-outs, which would not be usable on
            // worker threads.
            curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt (e, CURLOPT_HTTPHEADER, headers);
            // libcurl takes 0 as its own default time-out, not as "at once", so 1 ms is the
            // smallest value passed.
            curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, (long) juce::jmax (1, request.connectTimeoutMs));
            curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, writeBody);
            curl_easy_setopt (e, CURLOPT_WRITEDATA, &transfer);
            curl_easy_setopt (e, CURLOPT_HEADERFUNCTION, readHeader);
            curl_easy_setopt (e, CURLOPT_HEADERDATA, &transfer);
        }

        Result perform (const Request& request, bool isPost,
                        const std::function<bool (const ReplyHead&)>& onHead,
                        const std::function<bool (const char*, size_t)>& onData)
        {
            initialiseCurlOnce();

            Result result;
            // Destruction runs in reverse: the Attachment in the inner scope goes first, then the
            // multi handle, then the easy handle with its header list.
            EasyHandle easy;
            MultiHandle multi;
            if (easy.handle == nullptr || multi.handle == nullptr)
            {
                result.errorText = "could not create an HTTP transfer";
                return result;
            }

            for (const auto& header : request.headers)
                easy.headers = curl_slist_append (easy.headers, header.toRawUTF8());
            // No "Expect: 100-continue" round trip before large bodies.
            easy.headers = curl_slist_append (easy.headers, "Expect:");

            Transfer transfer { request, onHead, onData, easy.handle };
            configure (easy.handle, request, easy.headers, transfer);
            if (isPost)
            {
                curl_easy_setopt (easy.handle, CURLOPT_POST, 1L);
                // libcurl does not copy the body, so request.body must stay unchanged until
                // perform returns. The explicit size lets it contain zero bytes.
                curl_easy_setopt (easy.handle, CURLOPT_POSTFIELDS, request.body.data());
                curl_easy_setopt (easy.handle, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) request.body.size());
            }
            else if (request.maxRedirects > 0)
            {
                curl_easy_setopt (easy.handle, CURLOPT_FOLLOWLOCATION, 1L);
                curl_easy_setopt (easy.handle, CURLOPT_MAXREDIRS, (long) request.maxRedirects);
            }

            bool cancelled = false, timedOut = false;
            CURLcode finalCode = CURLE_OK;
            {
                Attachment attachment (multi.handle, easy.handle);
                for (bool finished = false; ! finished;)
                {
                    int running = 0;
                    if (curl_multi_perform (multi.handle, &running) != CURLM_OK)
                    {
                        finalCode = CURLE_FAILED_INIT;
                        break;
                    }

                    int queued = 0;
                    // The queue is emptied before the cancel and silence checks, so a transfer
                    // that ended in this pass keeps its own result even if a cancel arrives at the
                    // same moment.
                    while (auto* message = curl_multi_info_read (multi.handle, &queued))
                    {
                        if (message->msg == CURLMSG_DONE)
                        {
                            finalCode = message->data.result;
                            finished = true;
                        }
                    }
                    if (finished || running == 0 || transfer.failure != nullptr)
                        break;

                    if (request.shouldCancel && request.shouldCancel())
                    {
                        cancelled = true;
                        break;
                    }

                    // The connection's own time-out covers the connect; silence is timed from then on.
                    if (! transfer.connected && isConnected (easy.handle))
                        transfer.markConnected();
                    // The unsigned subtraction stays right when the millisecond counter wraps:
                    // from 0xFFFFFF00 to 0x00000100 gives 512. Bytes of the request being sent do
                    // not renew lastActivityMs.
                    if (transfer.connected
                        && (juce::int32) (juce::Time::getMillisecondCounter() - transfer.lastActivityMs) > request.idleTimeoutMs)
                    {
                        timedOut = true;
                        break;
                    }

                    // Returns early when the socket has something to do, so data is not delayed;
                    // the slice only bounds how long shouldCancel goes unasked.
                    curl_multi_poll (multi.handle, nullptr, 0, kPollSliceMs, nullptr);
                }

                long status = 0;
                curl_easy_getinfo (easy.handle, CURLINFO_RESPONSE_CODE, &status);
                result.status = (int) status;
            }

            // Rethrown only here, with no libcurl frame on the stack and the transfer already
            // detached. It takes precedence over every outcome.
            if (transfer.failure != nullptr)
                std::rethrow_exception (transfer.failure);

            // Tested before finalCode, which after a stop by a receiver holds a write error and
            // would read as interrupted.
            if (cancelled || transfer.stopped)
                result.outcome = Outcome::cancelled;
            else if (timedOut)
                result.outcome = Outcome::timedOut;
            else if (finalCode == CURLE_OK)
                result.outcome = transfer.deliverHead() ? Outcome::complete : Outcome::cancelled;
            else
            {
                result.errorText = curl_easy_strerror (finalCode);
                // Status 0 means that no reply header came. With a 200 already received, the same
                // libcurl error counts as interrupted.
                result.outcome = result.status == 0 ? Outcome::noConnection : Outcome::interrupted;
            }
            return result;
        }
    }

    Result post (const Request& request, const std::function<void (const char*, size_t)>& onData)
    {
        // onData has no way to refuse a piece, so a post ends early only through shouldCancel, a
        // time-out, a failure or an exception.
        return perform (request, true, {}, [&] (const char* data, size_t size)
        {
            onData (data, size);
            return true;
        });
    }

    Result get (const Request& request,
                const std::function<bool (const ReplyHead&)>& onHead,
                const std::function<bool (const char*, size_t)>& onData)
    {
        return perform (request, false, onHead, onData);
    }
}
