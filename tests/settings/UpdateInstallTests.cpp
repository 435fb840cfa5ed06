/*
 * Runs whole installs against a fake installed bundle: download from a local server, checksum,
 * extraction and the swap of the old bundle for the new. The fixture builds the 1.0.0 bundle,
 * hands its executable to UpdateManager through the seams and takes a snapshot that failure tests
 * compare with afterwards. Tests shape the archive or the reply, call runInstall and examine the
 * message, the reported stages and the files left on disk. Replaced rename functions force the
 * swap and its rollback to fail at chosen steps. A change to the seams takes part in a test only
 * after another setSeams call before the install.
 */
#include "settings/UpdateTestSupport.h"

#include "app/foundation/AppBrand.h"
#include "settings/UpdateBundle.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using TestSupport::LocalHttpServer;
using namespace UpdateTestSupport;

namespace
{
    constexpr const char* kArchivePath = "/release.zip";

    // Tests the owner's execute bit only. A path that cannot be examined counts as not executable,
    // so a missing file fails the expectation too.
    bool isExecutable (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
    }

    // A fake installed program in a folder of its own, the service played by a local server.
    class UpdateInstall : public ::testing::Test
    {
    protected:
        // The initializers depend on the declaration order of the members: the server must exist
        // before its address is read, makeBundle must run before the bundle folder is derived from
        // the executable, and the snapshot must come last to record the finished install.
        UpdateInstall()
            : service (AppBrand::kServiceUrlVariable, server.baseUrl()),
              installFolder (TestSupport::freshFolder ("install")),
              executable (makeBundle (installFolder, "1.0.0")),
              bundle (executable.getParentDirectory()),
              installedBefore (snapshot (installFolder))
        {
            // The state member is already constructed when the body runs, so these seams are set
            // after it and not overwritten by its construction.
            seams.executable = executable;
            UpdateManager::setSeams (seams);
        }

        // An empty digest here means "use the correct one". A test that needs a release without a
        // checksum therefore has to call releaseAt itself.
        UpdateManager::UpdateInfo releaseServed (const std::string& archive, juce::String digest = {})
        {
            LocalHttpServer::Response response;
            response.contentType = "application/zip";
            response.body = archive;
            server.setResponse (kArchivePath, response);
            return releaseAt (server.baseUrl() + kArchivePath, digest.isEmpty() ? sha256Of (archive) : digest);
        }

        static UpdateManager::UpdateInfo releaseAt (const juce::String& url, const juce::String& digest)
        {
            // The version is fixed at 1.0.1 whatever the archive holds; a later test serves a
            // 1.0.2 bundle under this record and expects 1.0.2 to be installed.
            return { "1.0.1", url, "Notes", digest };
        }

        // The snapshot covers the whole install folder, not just the bundle, so anything left
        // beside the bundle also counts as a change.
        void expectInstallUntouched (const juce::String& context)
        {
            EXPECT_EQ (snapshot (installFolder), installedBefore) << context;
        }

        LocalHttpServer server;
        TestSupport::ScopedEnvironmentVariable service;
        UpdateManager::Seams seams;
        ScopedUpdaterState state;
        // The order of these three matters, since each is initialized from the one before it.
        const juce::File installFolder, executable, bundle;
        const std::map<juce::String, juce::String> installedBefore;
    };

    // Entries are named relative to zipFrom when it is given, otherwise to the tree itself.
    // Zipping from a sub-folder lets an entry such as "../escaped.txt" point at a real file and
    // keep its climbing name in the archive.
    std::string archiveOfTree (const std::function<void (const juce::File& tree)>& build,
                               const juce::StringArray& entries = { "." }, const juce::String& zipFrom = {})
    {
        const auto tree = TestSupport::freshFolder ("tree");
        build (tree);
        return zipEntries (zipFrom.isEmpty() ? tree : tree.getChildFile (zipFrom), entries);
    }
}

TEST_F (UpdateInstall, InstallsTheReleaseAndKeepsThePreviousBundleAside)
{
    struct Case
    {
        const char* name;
        std::string archive;
        bool announcesLength;
        bool upperCaseDigest;
    };
    const Case cases[] = {
        { "bundle at the top, with a length", releaseArchive ("1.0.1"), true, true },
        { "bundle in a sub-folder, without a length",
          archiveOfTree ([] (const juce::File& tree) { makeBundle (tree.getChildFile ("release-1.0.1"), "1.0.1"); }), false, false },
        { "bundle with a link to a file of its own",
          archiveOfTree ([] (const juce::File& tree)
          {
              // The link added next has a relative target that resolves beside it in lib. It stays
              // within the bundle, so the check on links must let it through.
              makeBundle (tree, "1.0.1");
              ::symlink ("version.txt", tree.getChildFile ("Brindlestave.app/lib/current.txt").getFullPathName().toRawUTF8());
          }), true, false },
        { "bundle with another nested inside it",
          archiveOfTree ([] (const juce::File& tree)
          {
              makeBundle (tree, "1.0.1");
              // The search must settle on the outer bundle; taking this one would install the
              // version "nested".
              makeBundle (tree.getChildFile ("Brindlestave.app/Contents"), "nested");
          }), true, false },
    };

    for (const auto& c : cases)
    {
        // Each case starts from the installed 1.0.0, as the one before left it.
        bundle.deleteRecursively();
        // The previous case left its old bundle here. Clearing it makes the later comparison with
        // bundleBefore prove that this case put the bundle there.
        UpdateBundle::previousFolderFor (bundle).deleteRecursively();
        makeBundle (installFolder, "1.0.0");
        // Taken after the rebuild, because each case later expects exactly these files in the
        // previous folder.
        const auto bundleBefore = snapshot (bundle);

        LocalHttpServer::Response response;
        response.body = c.archive;
        // Without an announced length the body goes out as two halves, and the installer has no
        // total from which to work out a share.
        if (! c.announcesLength)
            response.stream = LocalHttpServer::chunks ({ c.archive.substr (0, c.archive.size() / 2), c.archive.substr (c.archive.size() / 2) });
        server.setResponse (kArchivePath, response);
        // Hex digests have to match in either letter case, so one case sends the digest in
        // capitals.
        const auto digest = c.upperCaseDigest ? sha256Of (c.archive).toUpperCase() : sha256Of (c.archive);

        const auto outcome = runInstall (releaseAt (server.baseUrl() + kArchivePath, digest));

        ASSERT_EQ (outcome.doneCalls, 1) << c.name;
        EXPECT_TRUE (outcome.ok) << c.name << ": " << outcome.message;
        EXPECT_TRUE (outcome.message.isEmpty()) << c.name;
        EXPECT_FALSE (outcome.progressAfterDone) << c.name;
        EXPECT_TRUE (outcome.onMessageThread) << c.name;
        // Downloading is reported several times yet appears once here, so this list shows the
        // order of stages and not the number of reports.
        EXPECT_EQ (outcome.stages(), juce::StringArray ({ "Downloading", "Verifying", "Extracting", "Removing quarantine",
                                                          "Installing", "Installed" })) << c.name;

        // Downloading: 0 (or -1 without a length) first, rising shares, 1 last; every other stage -1
        // but the closing "Installed" 1.
        std::vector<double> shares;
        for (const auto& [fraction, stage] : outcome.progress)
        {
            if (stage == "Downloading")
                shares.push_back (fraction);
            else
                EXPECT_EQ (fraction, stage == "Installed" ? 1.0 : -1.0) << c.name << ": " << stage;
        }
        // Three is the least that holds the opening value, one report from the transfer and the
        // closing 1.
        ASSERT_GE (shares.size(), 3u) << c.name;
        EXPECT_EQ (shares.front(), c.announcesLength ? 0.0 : -1.0) << c.name;
        EXPECT_EQ (shares.back(), 1.0) << c.name;
        // The last share is left out because it is 1 in both modes. With shares of 0, 0.5 and 1
        // only the 0.5 is tested here; without a length the same place must hold -1.
        for (size_t i = 1; i + 1 < shares.size(); ++i)
        {
            if (c.announcesLength)
                EXPECT_TRUE (shares[i] >= shares[i - 1] && shares[i] <= 1.0) << c.name;
            else
                EXPECT_EQ (shares[i], -1.0) << c.name;
        }

        EXPECT_EQ (bundle.getChildFile ("lib/version.txt").loadFileAsString(), "1.0.1") << c.name;
        EXPECT_TRUE (executable.loadFileAsString().contains ("# 1.0.1")) << c.name;
        EXPECT_TRUE (isExecutable (executable)) << c.name;
        // The old bundle must be moved aside complete, not merged with or partly replaced by the
        // new one.
        EXPECT_EQ (snapshot (UpdateBundle::previousFolderFor (bundle)), bundleBefore) << c.name;
        EXPECT_FALSE (UpdateBundle::stagingFolderFor (bundle).exists()) << c.name;
        // The downloaded archive stays in the work folder after a successful install, while the
        // staging folder must be gone.
        EXPECT_TRUE (workFolder().getChildFile ("update.zip").existsAsFile()) << c.name;

        // The pending record is read under its own lock. After an install it names the executable,
        // at the same path as before the swap, but requested must still be false.
        const juce::ScopedLock sl (UpdateManager::pending().lock);
        EXPECT_EQ (UpdateManager::pending().executable, executable) << c.name;
        EXPECT_FALSE (UpdateManager::pending().requested) << c.name;
    }

    // The outer bundle was taken whole, the nested one with it.
    EXPECT_TRUE (bundle.getChildFile ("Contents/Brindlestave.app/lib/version.txt").existsAsFile());
}

TEST_F (UpdateInstall, FailuresLeaveTheInstalledProgramAsItWas)
{
    // Shortened so the stalled body fails quickly; that reply pauses for 60000 after its first 100
    // bytes.
    seams.silenceLimitMs = 400;
    UpdateManager::setSeams (seams);

    const auto good = releaseArchive ("1.0.1");

    LocalHttpServer::Response notFound;
    notFound.status = 404;
    notFound.body = "missing";
    // Left at its defaults: the reply counts as a success but carries no bytes, so it must be
    // caught by size and not by status.
    LocalHttpServer::Response emptyBody;
    LocalHttpServer::Response hungUpMidBody;
    hungUpMidBody.stream = [good] (LocalHttpServer::Stream& stream)
    {
        stream.write (good.substr (0, 100));
        stream.hangUp();
    };
    LocalHttpServer::Response shortBody;
    shortBody.body = good.substr (0, good.size() / 2);
    // Announces the full size but sends half, so the install must notice the missing bytes when
    // the body ends.
    shortBody.announcedLength = (long long) good.size();
    LocalHttpServer::Response stalledBody;
    stalledBody.stream = [good] (LocalHttpServer::Stream& stream)
    {
        stream.write (good.substr (0, 100));
        stream.pause (60000);
    };

    // Starts with the signature of a zip entry, followed by 200 bytes of filler. The digest is
    // taken from these same bytes, so the checksum passes and the failure has to come from unzip.
    const auto corrupt = std::string ("PK\x03\x04", 4) + std::string (200, 'x');
    const auto noBundle = archiveOfTree ([] (const juce::File& tree) { tree.getChildFile ("docs/readme.txt").create(); });
    const auto linkedBundle = archiveOfTree ([] (const juce::File& tree)
    {
        // The real bundle lies one level down, and the link created next puts its name at the top
        // of the tree. The install must refuse this archive, although a plain bundle in a
        // sub-folder is accepted elsewhere.
        makeBundle (tree.getChildFile ("payload"), "1.0.1");
        tree.getChildFile ("payload/Brindlestave.app").createSymbolicLink (tree.getChildFile ("Brindlestave.app"), true);
    });
    const auto withoutRunBit = archiveOfTree ([] (const juce::File& tree)
    {
        // The next line leaves the program readable but not runnable. Such a folder must not count
        // as a bundle, or the swap would put a program in place that cannot start.
        const auto program = makeBundle (tree, "1.0.1");
        ::chmod (program.getFullPathName().toRawUTF8(), 0644);
    });
    // Builds a complete bundle whose only flaw is one link in lib. From there one ".." reaches the
    // bundle's root and a second one leaves it.
    const auto linkingOut = [] (const juce::String& target)
    {
        return archiveOfTree ([target] (const juce::File& tree)
        {
            makeBundle (tree, "1.0.1");
            ::symlink (target.toRawUTF8(), tree.getChildFile ("Brindlestave.app/lib/outside").getFullPathName().toRawUTF8());
        });
    };
    const auto absoluteLink = linkingOut ("/etc/passwd");
    const auto relativeLink = linkingOut ("../../../../../../../../etc");
    const auto zeros = archiveOfTree ([] (const juce::File& tree)
    {
        makeBundle (tree, "1.0.1");
        // Eight MiB of zeros shrink to very little when zipped, so the unpacked size is out of all
        // proportion to the archive. The bundle around them is valid.
        juce::MemoryBlock nothing (8 << 20, true);
        tree.getChildFile ("Brindlestave.app/lib/padding.bin").replaceWithData (nothing.getData(), nothing.getSize());
    });
    // The archive pairs a valid bundle with an entry that climbs out of the extraction folder.
    // Unpacking must be refused as a whole, not just skip that entry.
    const auto escaping = archiveOfTree ([] (const juce::File& tree)
    {
        makeBundle (tree.getChildFile ("inner"), "1.0.1");
        tree.getChildFile ("escaped.txt").replaceWithText ("outside");
    }, { "../escaped.txt", "Brindlestave.app" }, "inner");

    enum class Digest { matching, empty, wrong };
    // Marks how far a case gets: when the download itself fails no archive may remain, while a
    // refusal at the checksum or later leaves update.zip in the work folder.
    enum class Archive { none, kept };
    struct Case
    {
        const char* name;
        LocalHttpServer::Response response;
        std::string archiveBytes;   // what the digest is made from
        Digest digest;
        // The open ending suits messages whose tail varies, such as the exit code of unzip or the
        // computed size limit.
        juce::String message;       // the whole message, or its start when it ends with "..."
        Archive archiveAfter;
    };

    const auto served = [] (const std::string& bytes)
    {
        LocalHttpServer::Response response;
        response.body = bytes;
        return response;
    };

    // Ordered by the step that fails: transfer, checksum, extraction, then the content of the
    // bundle. Apart from the two digest cases, each digest matches the bytes named in its row, so
    // a bad archive gets past the checksum and reaches the check it is meant for.
    const Case cases[] = {
        { "404", notFound, good, Digest::matching, "Download failed with HTTP status 404.", Archive::none },
        { "empty body", emptyBody, good, Digest::matching, "Download produced an empty file.", Archive::none },
        { "hang-up mid-body", hungUpMidBody, good, Digest::matching, "Download interrupted while reading.", Archive::none },
        { "shorter than announced", shortBody, good, Digest::matching, "Download interrupted while reading.", Archive::none },
        { "stalled body", stalledBody, good, Digest::matching, "Download interrupted while reading.", Archive::none },
        { "no digest", served (good), good, Digest::empty,
          "Update rejected: the update feed has no sha256 checksum for this release.", Archive::kept },
        { "wrong digest", served (good), good, Digest::wrong,
          "Update rejected: checksum mismatch (expected " + juce::String::repeatedString ("0", 64) + ", got " + sha256Of (good) + ").",
          Archive::kept },
        { "corrupt zip", served (corrupt), corrupt, Digest::matching,
          "Failed to extract update zip with unzip: /usr/bin/unzip exited with code ...", Archive::kept },
        { "no bundle", served (noBundle), noBundle, Digest::matching, "No .app bundle found inside the downloaded update.", Archive::kept },
        { "bundle is a link", served (linkedBundle), linkedBundle, Digest::matching,
          "No .app bundle found inside the downloaded update.", Archive::kept },
        { "executable without its run bit", served (withoutRunBit), withoutRunBit, Digest::matching,
          "No .app bundle found inside the downloaded update.", Archive::kept },
        { "entry above the folder", served (escaping), escaping, Digest::matching,
          "Failed to extract update zip with unzip: the archive holds an entry outside its folder: ../escaped.txt", Archive::kept },
        { "absolute link out of the bundle", served (absoluteLink), absoluteLink, Digest::matching,
          "Update rejected: the new app holds a link that points outside it: lib/outside", Archive::kept },
        { "relative link out of the bundle", served (relativeLink), relativeLink, Digest::matching,
          "Update rejected: the new app holds a link that points outside it: lib/outside", Archive::kept },
        { "unpacks to far more than the archive", served (zeros), zeros, Digest::matching,
          "Failed to extract update zip with unzip: the archive unpacks to more than ...", Archive::kept },
    };

    for (const auto& c : cases)
    {
        server.setResponse (kArchivePath, c.response);
        // Only the matching digest depends on archiveBytes. The wrong one is 64 zeros, the right
        // length for SHA-256, so it is refused as a mismatch and not for its form.
        const auto digest = c.digest == Digest::matching ? sha256Of (c.archiveBytes)
                          : c.digest == Digest::wrong ? juce::String::repeatedString ("0", 64) : juce::String();

        const auto outcome = runInstall (releaseAt (server.baseUrl() + kArchivePath, digest));

        ASSERT_EQ (outcome.doneCalls, 1) << c.name;
        EXPECT_FALSE (outcome.ok) << c.name;
        if (c.message.endsWith ("..."))
        {
            // Dropping three characters removes the dots, and what remains must open the actual
            // message.
            EXPECT_TRUE (outcome.message.startsWith (c.message.dropLastCharacters (3))) << c.name << ": " << outcome.message;
        }
        else
        {
            EXPECT_EQ (outcome.message, c.message) << c.name;
        }
        EXPECT_FALSE (outcome.progressAfterDone) << c.name;
        // The failure must come before the swap begins, so the installed bundle has not been moved
        // even for a moment.
        EXPECT_FALSE (outcome.stages().contains ("Installing")) << c.name;
        // A case that expects no archive but follows one that keeps it also requires the earlier
        // update.zip to be gone.
        EXPECT_EQ (workFolder().getChildFile ("update.zip").existsAsFile(), c.archiveAfter == Archive::kept) << c.name;
        expectInstallUntouched (c.name);
        // An entry named "../escaped.txt" could land in the work folder or beside it, depending on
        // how deep the extraction folder lies, so both places are examined.
        EXPECT_FALSE (workFolder().getChildFile ("escaped.txt").exists()) << c.name;
        EXPECT_FALSE (workFolder().getSiblingFile ("escaped.txt").exists()) << c.name;
    }
}

TEST_F (UpdateInstall, RefusesBeforeTouchingAnythingWhenTheAddressOrPlaceIsWrong)
{
    const auto good = releaseArchive ("1.0.1");
    const auto info = releaseServed (good);

    struct Case { const char* name; juce::String url; bool insideBundle; juce::String message; };
    // Plain http is accepted only from the service's own host and port, which is how the other
    // tests can download from the local server. Changing either one must bring back the https
    // rule. The port case adds 1, except that 65535 turns into 1 to stay in range.
    const Case cases[] = {
        { "empty address", "", true, "Update download URL is empty." },
        { "file address", "file://" + workFolder().getSiblingFile ("release.zip").getFullPathName(), true,
          "Update download URL must be an https address." },
        { "ftp address", "ftp://127.0.0.1/release.zip", true, "Update download URL must be an https address." },
        { "plain http from another host", info.url.replace ("127.0.0.1", "localhost"), true,
          "Update download URL must be an https address." },
        { "plain http from another port", "http://127.0.0.1:" + juce::String (server.port() == 65535 ? 1 : server.port() + 1) + "/release.zip",
          true, "Update download URL must be an https address." },
        { "program outside a bundle", info.url, false, "Updates are only available when running from an installed .app bundle." },
    };

    for (const auto& c : cases)
    {
        // A fresh copy for each case keeps the bare executable path from carrying over into the
        // next one.
        auto outside = seams;
        if (! c.insideBundle)
            outside.executable = TestSupport::freshFolder ("bare").getChildFile (kExecutableName);
        UpdateManager::setSeams (outside);
        // Removed beforehand so that its absence afterwards proves the refusal came before any
        // folder was created.
        workFolder().deleteRecursively();
        auto release = info;
        release.url = c.url;

        const auto outcome = runInstall (release);

        EXPECT_EQ (outcome.doneCalls, 1) << c.name;
        EXPECT_FALSE (outcome.ok) << c.name;
        EXPECT_EQ (outcome.message, c.message) << c.name;
        EXPECT_TRUE (outcome.progress.empty()) << c.name;
        EXPECT_FALSE (workFolder().exists()) << c.name;
        expectInstallUntouched (c.name);
    }
    // Covers all the cases together: none of them may send even one request for the archive.
    EXPECT_EQ (server.requestCount (kArchivePath), 0);
}

TEST_F (UpdateInstall, DownloadsAboveTheSizeLimitAreRefused)
{
    const auto good = releaseArchive ("1.0.1");
    // One byte less than the archive, so the download is refused at the smallest possible excess.
    seams.downloadLimitBytes = (juce::int64) good.size() - 1;
    UpdateManager::setSeams (seams);

    LocalHttpServer::Response withoutLength;
    withoutLength.stream = LocalHttpServer::chunks ({ good.substr (0, 100), good.substr (100) });
    // The first reply has a body whose size can be known up front. The second is streamed without
    // a length, so the excess shows only in the bytes that arrive.
    const LocalHttpServer::Response replies[] = { LocalHttpServer::Response(), withoutLength };

    // Copied because the loop fills in the body of the reply that has no stream.
    for (auto reply : replies)
    {
        if (! reply.stream)
            reply.body = good;
        server.setResponse (kArchivePath, reply);

        const auto outcome = runInstall (releaseAt (server.baseUrl() + kArchivePath, sha256Of (good)));

        EXPECT_FALSE (outcome.ok);
        EXPECT_EQ (outcome.message, "Download is larger than the update size limit.");
        EXPECT_FALSE (workFolder().getChildFile ("update.zip").exists());
        expectInstallUntouched (reply.stream ? "without a length" : "with a length");
    }
}

TEST_F (UpdateInstall, AFailedSwapPutsThePreviousBundleBack)
{
    const auto staging = UpdateBundle::stagingFolderFor (bundle);
    seams.rename = [staging] (const juce::File& from, const juce::File& to)
    {
        // The comparison comes first, so a move out of staging fails without touching the disk
        // while other moves are real. The old bundle goes aside, the new one cannot take its
        // place, and the move back succeeds.
        return from != staging && std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    };
    UpdateManager::setSeams (seams);

    const auto outcome = runInstall (releaseServed (releaseArchive ("1.0.1")));

    EXPECT_FALSE (outcome.ok);
    EXPECT_EQ (outcome.message, "Failed to move the new app into place; the previous app was restored.");
    expectInstallUntouched ("after the rollback");
}

TEST_F (UpdateInstall, AfterAFailedRollbackTheNextInstallKeepsThePreservedBundle)
{
    const auto previous = UpdateBundle::previousFolderFor (bundle);
    seams.rename = [previous] (const juce::File& from, const juce::File& to)
    {
        // Only a move to the previous folder works. The old bundle goes aside, then both the new
        // bundle's move into place and the old one's return fail, leaving no bundle at the
        // installed path.
        return to == previous && std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    };
    UpdateManager::setSeams (seams);
    const auto bundleBefore = snapshot (bundle);

    // Has to exist before the install runs, since the critical line is logged during it.
    TestSupport::ScopedLogCapture log;
    const auto failed = runInstall (releaseServed (releaseArchive ("1.0.1")));

    EXPECT_FALSE (failed.ok);
    EXPECT_EQ (failed.message, "Failed to install the update AND could not restore the previous app. "
                               "The previous app is preserved at: " + previous.getFullPathName());
    EXPECT_TRUE (log.contains ("UpdateManager: CRITICAL — rollback failed; previous app at " + previous.getFullPathName()));
    EXPECT_FALSE (bundle.exists());
    EXPECT_EQ (snapshot (previous), bundleBefore);

    // With the replacement cleared, renames work again, and the next install starts with the
    // installed bundle missing.
    seams.rename = nullptr;
    UpdateManager::setSeams (seams);
    const auto next = runInstall (releaseServed (releaseArchive ("1.0.2")));

    EXPECT_TRUE (next.ok) << next.message;
    EXPECT_EQ (bundle.getChildFile ("lib/version.txt").loadFileAsString(), "1.0.2");
    // The preserved copy is the only remaining 1.0.0, so an install that finds no bundle to set
    // aside must not clear or replace it.
    EXPECT_EQ (snapshot (previous), bundleBefore);
}

TEST (UpdateHash, MatchesInAnyLetterCaseAndNamesBothDigestsOnAMismatch)
{
    const auto file = TestSupport::freshFolder ("hash").getChildFile ("archive.zip");
    ASSERT_TRUE (file.replaceWithText ("release bytes"));
    const auto digest = sha256Of ("release bytes");

    // The marker shows that a match leaves the caller's error text alone.
    juce::String error = "untouched";
    EXPECT_TRUE (UpdateManager::verifyDownloadHash (file, digest.toUpperCase(), error));
    EXPECT_EQ (error, "untouched");

    // The comparison does not trim: one trailing blank is a mismatch and shows up in the message
    // before the comma. Blanks in the feed are removed earlier, when the check reads the release.
    EXPECT_FALSE (UpdateManager::verifyDownloadHash (file, digest + " ", error));
    EXPECT_EQ (error, "Update rejected: checksum mismatch (expected " + digest + " , got " + digest + ").");

    // Text from the feed is cut short before it goes into a message.
    EXPECT_FALSE (UpdateManager::verifyDownloadHash (file, juce::String::repeatedString ("f", 5000), error));
    EXPECT_LT (error.length(), 300);

    // A file that cannot be read gets its own message and is not reported as a mismatch, although
    // the digest passed in is a valid one.
    EXPECT_FALSE (UpdateManager::verifyDownloadHash (file.getSiblingFile ("missing.zip"), digest, error));
    EXPECT_EQ (error, "Could not compute the downloaded file's checksum.");
}
