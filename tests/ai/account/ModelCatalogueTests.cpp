/*
 * Checks the model list at two levels. The first tests call the catalogue's own functions, which
 * load a list from files, merge it with the service's list or parse the service's reply, and
 * compare the resulting ids and fields. The fixture tests drive AuthManager against a scripted
 * server, where a fetch answers through a callback that runs while messages are pumped. They share
 * the models.json file in the app data folder, which takes the place of the built-in list when
 * present, so the fixture deletes it after each test.
 */
#include "ai/AuthTestSupport.h"

#include <set>

using namespace AuthTestSupport;

namespace
{
    constexpr const char* kModels = "/api/ai-proxy/models";

    // Keeps list order and repeated ids, so comparing the result checks order and duplicates as
    // well as content.
    std::vector<juce::String> idsOf (const std::vector<ModelInfo>& models)
    {
        std::vector<juce::String> ids;
        for (const auto& model : models)
            ids.push_back (model.id);
        return ids;
    }

    std::vector<ModelInfo> modelsFromJson (const char* json)
    {
        std::vector<ModelInfo> models;
        const auto parsed = juce::JSON::parse (json);
        // The text must be a JSON array: getArray() gives null for anything else. Entries are
        // converted without filtering, so one with an empty id would reach the merge.
        for (const auto& entry : *parsed.getArray())
            models.push_back (ModelInfo::fromVar (entry));
        return models;
    }
}

TEST (ModelCatalogue, TheBuiltInListHasUniqueIdsAndFreeLocalAgents)
{
    const auto models = ModelCatalogue::defaultModelList();
    // The count is repeated further down: 22 where the built-in list is the fallback, and 23 where
    // one online model is added to it. Changing the built-in list means changing those too.
    ASSERT_EQ (models.size(), 22u);
    EXPECT_EQ (models.front().id, "local/codex-app-server");
    EXPECT_EQ (models.back().id, "openai/gpt-5.6-sol");

    std::set<juce::String> ids;
    for (const auto& model : models)
    {
        SCOPED_TRACE (model.id);
        // insert() reports false in second when the id is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE (ids.insert (model.id).second);
        // Comparing the two conditions checks both directions: a local tier needs the "local/"
        // prefix, and the prefix needs the local tier.
        EXPECT_EQ (model.tier == "local", model.id.startsWith ("local/"));
        if (model.tier == "local")
        {
            EXPECT_EQ (model.inputCostPerMillion + model.outputCostPerMillion, 0.0);
        }
        EXPECT_EQ (model.reasoningMode, model.supportsReasoning ? "optional" : "");
        EXPECT_GT (model.contextWindow, 0);
        EXPECT_TRUE (model.apiModelId.isEmpty() && ! model.reasoningEffortLocked);
    }
}

TEST (ModelCatalogue, TheCanonicalListComesFromTheFirstUsableModelsFile)
{
    const auto folder = TestSupport::freshFolder ("models-json");
    const auto first = folder.getChildFile ("data/models.json");
    const auto second = folder.getChildFile ("app/models.json");
    const auto builtInFirstId = ModelCatalogue::defaultModelList().front().id;

    // A null text means that file does not exist in the case, and a null firstId means the
    // built-in list is expected. A missing tier is read as "free", while a tier written as ""
    // stays empty. In "unusable entries" three of the four entries have no usable id, so one model
    // remains.
    const struct { const char* name; const char* firstText; const char* secondText; const char* firstId; const char* tier; } cases[] = {
        { "entry without tier",  R"([{"id":"  my/model  ","displayName":" Mine "}])", nullptr, "my/model", "free" },
        { "empty array",         "[]", R"([{"id":"beside/app","tier":"pro"}])", "beside/app", "pro" },
        { "object, not array",   R"({"models":[{"id":"x/y"}]})", nullptr, nullptr, nullptr },
        { "not JSON",            "models: all", R"([{"id":"beside/app"}])", "beside/app", "free" },
        { "unusable entries",    R"([{"id":""},{"displayName":"no id"},42,{"id":"ok/one","tier":""}])", nullptr, "ok/one", "" },
        { "no files",            nullptr, nullptr, nullptr, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The cases share one folder, so a file left by the previous case would be read in this
        // one.
        first.deleteFile();
        second.deleteFile();
        if (c.firstText != nullptr)
        {
            // create() also makes the parent folder, which has to exist before the text can be
            // written.
            ASSERT_TRUE (first.create().wasOk() && first.replaceWithText (c.firstText));
        }
        if (c.secondText != nullptr)
        {
            ASSERT_TRUE (second.create().wasOk() && second.replaceWithText (c.secondText));
        }

        // The order of the files is their priority. An empty array or unreadable text in the first
        // one passes the choice on to the second.
        const auto models = ModelCatalogue::canonicalModelList ({ first, second });
        // Stops here on an empty list, because front() below needs at least one element.
        ASSERT_FALSE (models.empty());
        if (c.firstId == nullptr)
        {
            EXPECT_EQ (models.size(), 22u);
            EXPECT_EQ (models.front().id, builtInFirstId);
            continue;
        }
        EXPECT_EQ (models.size(), 1u);
        EXPECT_EQ (models.front().id, c.firstId);
        EXPECT_EQ (models.front().tier, c.tier);
    }

    // The id is trimmed when a file is read, but the display name keeps its spaces.
    first.replaceWithText (R"([{"id":"my/model","displayName":" Mine "}])");
    EXPECT_EQ (ModelCatalogue::canonicalModelList ({ first }).front().displayName, " Mine ");
}

TEST (ModelCatalogue, MergingTakesTheServicesFieldsButKeepsOurProviderIdAndEffortSettings)
{
    const auto canonical = modelsFromJson (R"json([
        {"id":"local/claude-cli","displayName":"Claude Code (CLI)","tier":"local","contextWindow":200000,
         "apiModelId":"claude","defaultReasoningEffort":"high","reasoningEffortLocked":true},
        {"id":"a/b","displayName":"AB","tier":"free"}])json");
    const auto server = modelsFromJson (R"([
        {"id":"new/model-x","displayName":""},
        {"id":"local/claude-cli","displayName":"Claude Code v2","tier":"local","contextWindow":500000,
         "apiModelId":"server-id","defaultReasoningEffort":"low","reasoningEffortLocked":false,"inputCostPerMillion":1.5},
        {"id":"plain"},
        {"id":"vendor/family/model"},
        {"id":"new/model-x","displayName":"a second entry"}])");

    // Known models keep their canonical order, then the service's new ones follow in the order of
    // their first appearance. Of its five entries one matches a canonical id and one repeats
    // "new/model-x", so 2 + 3 = 5 models result.
    const auto merged = ModelCatalogue::mergeWithServer (canonical, server);
    ASSERT_EQ (idsOf (merged), (std::vector<juce::String> { "local/claude-cli", "a/b", "new/model-x", "plain", "vendor/family/model" }));

    const auto& claude = merged[0];
    EXPECT_EQ (claude.displayName, "Claude Code v2");
    EXPECT_EQ (claude.contextWindow, 500000);
    EXPECT_EQ (claude.inputCostPerMillion, 1.5);
    EXPECT_EQ (claude.apiModelId, "claude");
    EXPECT_EQ (claude.defaultReasoningEffort, "high");
    EXPECT_TRUE (claude.reasoningEffortLocked);

    // The service does not list "a/b", which neither removes nor changes it.
    EXPECT_EQ (merged[1].displayName, "AB");
    // An empty display name is filled from the id, with the text after the first slash:
    // "vendor/family/model" gives "family/model", and an id without a slash is used whole. The
    // later duplicate's name does not replace it.
    EXPECT_EQ (merged[2].displayName, "model-x");
    EXPECT_EQ (merged[3].displayName, "plain");
    EXPECT_EQ (merged[4].displayName, "family/model");
}

TEST (ModelCatalogue, TheServicesReplyKeepsEntriesWithAnIdAsWritten)
{
    const auto models = ModelCatalogue::parseServerReply (juce::JSON::parse (
        R"({"models":[{"id":" spaced "},{"id":""},3,{"id":"x/y","contextWindow":99999999999}]})"));
    // Unlike the ids in models.json, these are not trimmed, and a missing tier stays empty instead
    // of becoming "free".
    ASSERT_EQ (idsOf (models), (std::vector<juce::String> { " spaced ", "x/y" }));
    EXPECT_EQ (models[0].tier, "");
    // 99999999999 does not fit an int and is held at the largest value rather than wrapping.
    EXPECT_EQ (models[1].contextWindow, std::numeric_limits<int>::max());

    // The reply has to be an object whose "models" is an array; an object in that place or a bare
    // array gives no models.
    EXPECT_TRUE (ModelCatalogue::parseServerReply (juce::JSON::parse (R"({"models":{}})")).empty());
    EXPECT_TRUE (ModelCatalogue::parseServerReply (juce::JSON::parse (R"([{"id":"x"}])")).empty());
}

class ModelFetchTest : public AccountTest
{
protected:
    ~ModelFetchTest() override { AppBrand::appDataRoot().getChildFile ("models.json").deleteFile(); }

    // Starts a fetch and delivers messages until its callback ran.
    static bool fetchAndWait (AuthManager& auth)
    {
        // The callback shares ownership of the result, so it can still write to it if it runs
        // after the wait has timed out and this function has returned.
        auto result = std::make_shared<std::optional<bool>>();
        auth.fetchModelsAsync ([result] (bool ok) { *result = ok; });
        // An ASSERT would not compile in a function that returns a value. After a timeout the
        // failure is recorded and the result is false.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([result] { return result->has_value(); }, 30000));
        return result->value_or (false);
    }
};

TEST_F (ModelFetchTest, ThreeFetchesInQuickSuccessionMakeOneRequestAndAnswerAllInOrder)
{
    storeSession ("tok-1", {});
    Response slow = Response::json (R"({"models":[{"id":"vendor/new-model","displayName":"New","tier":"pro"}]})");
    // The delay holds the first request open while the other two calls arrive, so they can join
    // it.
    slow.delayMs = 300;
    server.setResponse (kModels, slow);

    AuthManager auth;
    CountingListener listener;
    auth.addListener (&listener);
    EXPECT_FALSE (auth.hasModelCache());

    auto answers = std::make_shared<std::vector<std::pair<int, bool>>>();
    for (int i = 0; i < 3; ++i)
        auth.fetchModelsAsync ([answers, i] (bool ok) { answers->emplace_back (i, ok); });
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([answers] { return answers->size() == 3; }, 30000));

    EXPECT_EQ (*answers, (std::vector<std::pair<int, bool>> { { 0, true }, { 1, true }, { 2, true } }));
    EXPECT_EQ (server.requestCount (kModels), 1);
    EXPECT_EQ (server.requests().back().header ("Authorization"), "Bearer tok-1");
    EXPECT_TRUE (auth.hasModelCache());

    const auto cached = auth.getCachedModels();
    // The 22 built-in models plus the one the service added, which goes last.
    ASSERT_EQ (cached.size(), 23u);
    EXPECT_EQ (cached.back().id, "vendor/new-model");
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return listener.calls.load() >= 1; }, 5000));
    // The listener is destroyed before auth, being declared after it, so it has to be unregistered
    // first.
    auth.removeListener (&listener);

    // A fetch after the first ended asks again.
    EXPECT_TRUE (fetchAndWait (auth));
    EXPECT_EQ (server.requestCount (kModels), 2);
}

TEST_F (ModelFetchTest, AFailedFetchLeavesTheCanonicalListAlone)
{
    const struct { const char* name; Response response; } cases[] = {
        { "empty list", Response::json (R"({"models":[]})") },
        { "refused", Response::json (R"({"error":"unauthorized"})", 401) },
        { "not JSON", Response::json ("<html>maintenance</html>", 503) },
        { "no reply", Response::hungUp() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AuthManager auth;
        // A successful fetch first puts an extra model in the cache, so the effect of the failure
        // is visible: 23 entries drop back to the 22 built-in ones.
        answer (kModels, 200, R"({"models":[{"id":"vendor/only-online"}]})");
        ASSERT_TRUE (fetchAndWait (auth));
        ASSERT_EQ (auth.getCachedModels().size(), 23u);

        server.setResponse (kModels, c.response);
        EXPECT_FALSE (fetchAndWait (auth));
        EXPECT_TRUE (auth.hasModelCache());
        EXPECT_EQ (idsOf (auth.getCachedModels()), idsOf (ModelCatalogue::defaultModelList()));
    }
}

TEST_F (ModelFetchTest, LookupsUseTheCachedEntryFirstThenTheBuiltInList)
{
    AuthManager auth;
    // Nothing has been fetched yet, so this answer comes from the built-in list.
    EXPECT_EQ (auth.getDefaultReasoningEffortForSelection ("local/codex-app-server/gpt-5.5"), "medium");
    // An id found nowhere is returned as its own API id, with no default effort and no lock.
    EXPECT_EQ (auth.getApiModelIdForSelection ("unknown/model"), "unknown/model");
    EXPECT_EQ (auth.getDefaultReasoningEffortForSelection ("unknown/model"), "");
    EXPECT_FALSE (auth.isReasoningEffortLockedForSelection ("unknown/model"));

    // The canonical list from models.json becomes the cache when the service has nothing.
    ASSERT_TRUE (AppBrand::appDataRoot().getChildFile ("models.json").replaceWithText (
        R"([{"id":"local/codex-app-server/gpt-5.5"},{"id":"vendor/x","apiModelId":"vendor/x-2025","reasoningEffortLocked":true}])"));
    EXPECT_FALSE (fetchAndWait (auth));

    // The cached entry wins even though its effort is empty; the built-in "medium" for the same id
    // is not used to fill the gap.
    EXPECT_EQ (auth.getDefaultReasoningEffortForSelection ("local/codex-app-server/gpt-5.5"), "");
    EXPECT_EQ (auth.getApiModelIdForSelection ("vendor/x"), "vendor/x-2025");
    EXPECT_TRUE (auth.isReasoningEffortLockedForSelection ("vendor/x"));
    EXPECT_EQ (auth.getApiModelIdForSelection ("anthropic/claude-sonnet-5"), "anthropic/claude-sonnet-5");
    // This id is missing from models.json, so the lookup goes on to the built-in list.
    EXPECT_EQ (auth.getDefaultReasoningEffortForSelection ("local/codex-app-server/gpt-5.4"), "medium");
}
