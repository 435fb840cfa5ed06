// libFuzzer target: arbitrary reply text through every parser and every requested format, and
// through the compose length scan (a compose tool call carries the model's text as its prompt).
// Besides the sanitizers' findings, any output beyond the reply caps or outside the song's ranges
// aborts.

#include "FuzzChecks.h"

#include "ai/prompts/ComposeLengthTarget.h"
#include "ai/prompts/RequestedKeyAndTempo.h"

using namespace FuzzChecks;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto reply = textOf (data, size);

    // Resolutions that exercise rescaling both ways, the declared fallback and the clamps.
    static const int kProjectPpqs[] = { 480, 960, 96, 0, 100000 };
    const auto ppq = kProjectPpqs[size % 5];

    checkScoreActions (ReplyParsers::parseLaneScoreFormat (reply, ppq));
    checkScoreActions (ReplyParsers::parseCompactPitchFormat (reply, ppq));
    checkActionCount (ReplyParsers::parseMarkdownSuggestions (reply));
    checkActionCount (ReplyParsers::parseJsonSuggestions (reply));

    for (int format = -1; format <= 5; ++format)
        checkActionCount (ReplyParsers::parseAssistantContent (reply, static_cast<Format> (format), ppq));

    static const MusicProject defaultSong;
    const auto bars = ComposeLengthTarget::requestedBars (reply, defaultSong);
    if (bars < 0 || bars > 256)
        fail ("a compose length target outside 0 to 256 bars");
    ComposeLengthTarget::buildInstruction (reply, defaultSong);

    // The offline composer reads a key and a tempo from the same kind of text.
    if (const auto key = RequestedKeyAndTempo::key (reply); key && (key->root < 0 || key->root > 11))
        fail ("a requested key root outside 0 to 11");
    if (const auto tempo = RequestedKeyAndTempo::tempo (reply); tempo && (*tempo < 20.0 || *tempo > 300.0))
        fail ("a requested tempo outside 20 to 300 BPM");

    return 0;
}
