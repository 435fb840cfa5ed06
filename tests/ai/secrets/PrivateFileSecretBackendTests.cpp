/*
 * Exercises a secret backend that keeps its keys in one JSON file. The tests cover the file's
 * life: values survive reopening and the mode stays 0600, a file with wider permissions is
 * narrowed, and a symbolic link or content that is not a JSON object makes load return an empty
 * string and store and remove return false. File modes and contents are checked on the disk itself
 * and not taken from the backend.
 */
#include "ai/secrets/PrivateFileSecretBackend.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    unsigned secretFileModeOf (const juce::File& file)
    {
        // lstat looks at the path itself and does not follow a link. A failed call gives 0, which
        // cannot be mistaken for 0600.
        struct stat info {};
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (unsigned) (info.st_mode & 0777) : 0u;
    }
}

TEST (PrivateFileSecretBackend, KeepsSecretsInAFileOnlyTheUserCanReadAcrossInstances)
{
    const auto folder = TestSupport::freshFolder ("secrets-file");
    const auto token = juce::String::fromUTF8 ("eyJ.token \"quoted\" ключ");
    const auto file = folder.getChildFile ("Brindlestave.secrets");
    {
        PrivateFileSecretBackend backend (file);
        EXPECT_EQ (backend.load ("ai.apiKey"), "");
        ASSERT_TRUE (backend.store ("ai.apiKey", "sk-one"));
        ASSERT_TRUE (backend.store ("auth.jwt", token));
        ASSERT_TRUE (backend.store ("ai.apiKey", "sk-two"));
        EXPECT_EQ (secretFileModeOf (file), 0600u);
    }

    // A second object has nothing in memory from the first, so these values must come from the
    // file.
    PrivateFileSecretBackend reopened (file);
    EXPECT_EQ (reopened.load ("ai.apiKey"), "sk-two");
    EXPECT_EQ (reopened.load ("auth.jwt"), token);
    ASSERT_TRUE (reopened.remove ("ai.apiKey"));
    EXPECT_EQ (reopened.load ("ai.apiKey"), "");
    EXPECT_EQ (reopened.load ("auth.jwt"), token);
    EXPECT_EQ (secretFileModeOf (file), 0600u);
    EXPECT_TRUE (reopened.describeLocation().contains (file.getFullPathName()));

    // Only the file itself is left in the folder: no temporary siblings.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (PrivateFileSecretBackend, AFileOthersCouldReadIsTightenedBeforeUse)
{
    const auto file = TestSupport::freshFolder ("secrets-open").getChildFile ("Brindlestave.secrets");
    ASSERT_TRUE (file.replaceWithText ("{\"ai.apiKey\":\"sk-exposed\"}"));
    ::chmod (file.getFullPathName().toRawUTF8(), 0644);

    PrivateFileSecretBackend backend (file);
    // The 0644 file is narrowed yet its content is still used, so loosened permissions do not cost
    // the user a key.
    EXPECT_EQ (backend.load ("ai.apiKey"), "sk-exposed");
    EXPECT_EQ (secretFileModeOf (file), 0600u);
}

TEST (PrivateFileSecretBackend, AFileThatIsALinkOrNotAJsonObjectIsNeitherReadNorOverwritten)
{
    const auto folder = TestSupport::freshFolder ("secrets-unusable");
    const auto elsewhere = folder.getChildFile ("elsewhere.json");
    ASSERT_TRUE (elsewhere.replaceWithText ("{\"ai.apiKey\":\"sk-linked\"}"));

    struct Case { const char* name; std::function<void (const juce::File&)> prepare; };
    const Case cases[] = {
        { "symbolic link", [&] (const juce::File& f) { ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0); } },
        { "not JSON",      [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("ai.apiKey=sk-plain")); } },
        { "JSON array",    [] (const juce::File& f) { ASSERT_TRUE (f.replaceWithText ("[\"sk-array\"]")); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String (c.name).replaceCharacter (' ', '-'));
        c.prepare (file);
        // Reading follows the link, so in that case this is the text of elsewhere.json.
        const auto before = file.loadFileAsString();

        PrivateFileSecretBackend backend (file);
        EXPECT_EQ (backend.load ("ai.apiKey"), "");
        EXPECT_FALSE (backend.store ("ai.apiKey", "sk-new"));
        EXPECT_FALSE (backend.remove ("ai.apiKey"));
        EXPECT_EQ (file.loadFileAsString(), before);
    }
    // Writing through the link would have changed this target.
    EXPECT_EQ (elsewhere.loadFileAsString(), "{\"ai.apiKey\":\"sk-linked\"}");
}
