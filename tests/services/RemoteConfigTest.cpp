#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/net/HttpFetch.h"
#include "services/AdTestRig.h"
#include "services/HttpRemoteConfigService.h"
#include "services/RemoteConfigManager.h"
#include "services/ServiceHub.h"
#include "support/LocalHttpServer.h"
#include "support/TestWorld.h"

using testing_support::LocalHttpServer;
using testing_support::TempDir;
using testing_support::TestWorld;

namespace {

// Bounds every wait for the worker thread (about 5 s of wall time at most).
constexpr int kFrameLimit = 5000;

class RemoteConfigTest : public ::testing::Test {
  protected:
    TestWorld tw;
    engine::LogCapture log;
    LocalHttpServer server;
    TempDir dir;
    RemoteConfigManager* manager = nullptr;

    void Start(const std::string& address, std::function<DependencyStatus()> probe = nullptr) {
        ServiceHub& hub = tw->Service<ServiceHub>();
        hub.dataDir = dir.path;
        if (probe) {
            HttpRemoteConfigService::Endpoint endpoint{address, false, 10, 0.3};
            auto service = std::make_unique<HttpRemoteConfigService>(
                *tw, endpoint, dir.path / "remote_config.json");
            service->SetDependencyProbe(std::move(probe));
            hub.SetRemoteConfig(std::move(service));
        }
        auto node = tw->CreateDetached("RemoteConfigManager");
        manager = node->AddComponent<RemoteConfigManager>();
        manager->LevelPlayKey = "level_play";
        manager->AdsShowedKey = "ads_showed";
        manager->FullCappingTimeKey = "full_capping_time";
        manager->FullAdsKey = "ads_on";
        manager->SexyLevelKey = "level_order";
        manager->IsAdsOn = true;  // a scene start value: it becomes the registered default
        manager->configAddress = address;
        manager->totalTimeoutSeconds = 0.3f;
        tw->AddRoot(std::move(node));
    }
    // Runs frames until the values are applied; the fetch itself runs on a worker thread.
    bool WaitForValues() {
        for (int i = 0; i < kFrameLimit && !manager->IsFetchComplete; ++i) {
            tw.Step();
            // Gives the worker thread time; the game clock itself moves only by frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return manager->IsFetchComplete;
    }
};

TEST_F(RemoteConfigTest, FetchedValuesAreAppliedAndDefaultsFillTheRest) {
    server.Serve("/config", {200, R"({"full_capping_time": 40, "level_order": true,
                                      "level_play": 9, "ads_on": false})"});
    Start(server.Url("/config"));
    ASSERT_TRUE(WaitForValues()) << log.Text();
    EXPECT_FLOAT_EQ(manager->fullCappingTime, 40.0f);
    EXPECT_TRUE(manager->IsSexyLevelOn);
    EXPECT_FALSE(manager->IsAdsOn);
    EXPECT_EQ(manager->numLevelPlay, 9);
    EXPECT_EQ(manager->numAdsShowed, 4) << "absent key: the default";
    EXPECT_TRUE(log.Has("FirebaseInitComplete"));
    EXPECT_TRUE(log.Has("Firebase Fetch Complete"));
}

TEST_F(RemoteConfigTest, FailuresAndBadValuesFallBackToDefaults) {
    struct Case {
        const char* name;
        LocalHttpServer::Reply reply;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"not found", {404, "{}"}, "/missing"},
        {"server error", {500, "{}"}, "/config"},
        {"time-out", {200, R"({"full_capping_time": 40})", 5}, "/config"},
        {"malformed JSON", {200, R"({"full_capping_time": 40,)"}, "/config"},
        {"not an object", {200, R"([40])"}, "/config"},
        {"values of the wrong type",
         {200, R"({"full_capping_time": "40", "ads_on": 1, "level_play": 2.5})"},
         "/config"},
        {"too large", {200, "{\"pad\": \"" + std::string(1 << 20, 'x') + "\"}"}, "/config"},
        {"nested too deep",
         {200,
          "{\"full_capping_time\": " + std::string(200000, '[') + std::string(200000, ']') + "}"},
         "/config"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld world;
        LocalHttpServer local;
        local.Serve("/config", c.reply);
        std::swap(tw.world, world.world);
        manager = nullptr;
        Start(local.Url(c.path));
        ASSERT_TRUE(WaitForValues()) << log.Text();
        EXPECT_FLOAT_EQ(manager->fullCappingTime, 25.0f);
        EXPECT_TRUE(manager->IsAdsOn);
        EXPECT_EQ(manager->numLevelPlay, 5);
        tw.world.reset();
        std::swap(tw.world, world.world);
    }
}

TEST_F(RemoteConfigTest, NoAddressFailsTheFetchAndAppliesDefaults) {
    Start("");
    ASSERT_TRUE(WaitForValues());
    EXPECT_FLOAT_EQ(manager->fullCappingTime, 25.0f);
    EXPECT_TRUE(log.HasContaining("no address is configured"));
    EXPECT_TRUE(log.HasContaining("Remote configuration applied from defaults"));
}

TEST_F(RemoteConfigTest, ActivatedValuesServeTheNextRunWhenItsFetchFails) {
    server.Serve("/config", {200, R"({"full_capping_time": 40})"});
    Start(server.Url("/config"));
    ASSERT_TRUE(WaitForValues());
    tw.Reset(engine::PrefStore::InMemory());
    Start(server.Url("/gone"));
    ASSERT_TRUE(WaitForValues());
    EXPECT_FLOAT_EQ(manager->fullCappingTime, 40.0f);
}

// A document as large as a fetch accepts, of many small entries `"kN":value`, with the capping
// time first; `value` is how the server writes each entry's number.
std::string DocumentNearTheLimit(const std::string& value) {
    const size_t limit = HttpRemoteConfigService::kMaxDocumentBytes;
    std::string doc = "{\"full_capping_time\":40";
    for (int n = 0; doc.size() + 40 < limit; ++n) doc += ",\"k" + std::to_string(n) + "\":" + value;
    const size_t pad = limit - doc.size() - std::string(",\"pad\":\"\"}").size();
    doc += ",\"pad\":\"" + std::string(pad, 'x') + "\"}";
    return doc;
}

TEST_F(RemoteConfigTest, AcceptedDocumentAsLargeAsTheLimitReadsBackAtTheNextStart) {
    struct Case {
        const char* name;
        std::string document;
    };
    const std::vector<Case> cases = {
        // Laid out with line breaks and indents, these would outgrow the limit.
        {"many entries", DocumentNearTheLimit("1")},
        // Written out in full (1000000000000000.0) these would outgrow it too.
        {"numbers in their short form", DocumentNearTheLimit("1e15")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.document.size(), HttpRemoteConfigService::kMaxDocumentBytes);
        std::filesystem::remove(dir.path / "remote_config.json");
        tw.Reset(engine::PrefStore::InMemory());
        log.Clear();
        server.Serve("/config", {200, c.document});
        Start(server.Url("/config"));
        ASSERT_TRUE(WaitForValues());
        ASSERT_FLOAT_EQ(manager->fullCappingTime, 40.0f) << log.Text();
        EXPECT_LE(std::filesystem::file_size(dir.path / "remote_config.json"),
                  HttpRemoteConfigService::kMaxStoreBytes);

        // The next start cannot fetch: the stored values serve it.
        tw.Reset(engine::PrefStore::InMemory());
        log.Clear();
        Start(server.Url("/gone"));
        ASSERT_TRUE(WaitForValues());
        EXPECT_FLOAT_EQ(manager->fullCappingTime, 40.0f);
        EXPECT_FALSE(log.HasContaining("Ignoring the stored remote configuration")) << log.Text();
    }
}

// A document as large as a fetch accepts is parsed on a worker, fetched or stored, and handed to
// the main thread: the frames go on while it is parsed, and no frame parses it. Whatever the
// machine's speed, the main thread never parses a document.
TEST_F(RemoteConfigTest, AMegabyteDocumentIsParsedOffTheMainThreadAndApplied) {
    struct Parse {
        size_t bytes;
        bool onMainThread;
    };
    std::mutex mutex;
    std::vector<Parse> parses;
    auto startWatched = [&](const std::string& address) {
        ServiceHub& hub = tw->Service<ServiceHub>();
        hub.dataDir = dir.path;
        HttpRemoteConfigService::Endpoint endpoint{address, false, 10, 5};
        hub.SetRemoteConfig(std::make_unique<HttpRemoteConfigService>(
            *tw, endpoint, dir.path / "remote_config.json", [&](size_t bytes, bool onMainThread) {
                std::lock_guard lock(mutex);
                parses.push_back({bytes, onMainThread});
            }));
        Start(address);
    };
    const std::string document = DocumentNearTheLimit("1");
    server.Serve("/config", {200, document});
    startWatched(server.Url("/config"));
    ASSERT_TRUE(WaitForValues()) << log.Text();
    EXPECT_FLOAT_EQ(manager->fullCappingTime, 40.0f);
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(parses.size(), 1u);
        EXPECT_EQ(parses[0].bytes, document.size());
        EXPECT_FALSE(parses[0].onMainThread);
        parses.clear();
    }
    // The next start reads the stored megabyte on a worker too.
    tw.Reset(engine::PrefStore::InMemory());
    startWatched(server.Url("/gone"));
    ASSERT_TRUE(WaitForValues()) << log.Text();
    EXPECT_FLOAT_EQ(manager->fullCappingTime, 40.0f);
    std::lock_guard lock(mutex);
    ASSERT_EQ(parses.size(), 1u);
    EXPECT_GE(parses[0].bytes, document.size());
    EXPECT_FALSE(parses[0].onMainThread);
}

// Nesting is counted from the brackets outside strings: a value that holds brackets as text is
// any document's right, and only real depth past the limit is refused.
TEST(RemoteDocumentTest, DepthIsCountedOutsideStringsOnly) {
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    const auto nested = [](int levels) {
        return "{\"a\":" + std::string(static_cast<size_t>(levels - 1), '[') + "1" +
               std::string(static_cast<size_t>(levels - 1), ']') + "}";
    };
    const std::vector<Case> cases = {
        {"as deep as allowed", nested(64), true},
        {"one level deeper", nested(65), false},
        {"brackets inside a string", "{\"a\":\"" + std::string(500, '[') + "\"}", true},
        {"an escaped quote does not end the string",
         "{\"a\":\"\\\"" + std::string(500, '{') + "\"}", true},
        {"an escaped backslash does", "{\"a\":\"\\\\\"," + nested(65).substr(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(HttpRemoteConfigService::ParseDocument(c.text, &why).has_value(), c.accepted)
            << why;
        if (!c.accepted) {
            EXPECT_NE(why.find("nested deeper"), std::string::npos) << why;
        }
    }
}

TEST(RemoteStoreFormTest, StoredCompactAndNeverLongerThanWhatWasAccepted) {
    struct Case {
        std::string accepted;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"{\n  \"a\": 1,\n  \"b\": [true, null]\n}", R"({"a":1,"b":[true,null]})"},
        {R"({"a":1e15})", R"({"a":1e15})"},
        {R"({"a":"caf\u00e9"})", "{\"a\":\"caf\xc3\xa9\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accepted);
        auto doc = HttpRemoteConfigService::ParseDocument(c.accepted);
        ASSERT_TRUE(doc);
        const std::string stored = HttpRemoteConfigService::StoredForm(*doc, c.accepted);
        EXPECT_EQ(stored, c.stored);
        EXPECT_LE(stored.size(), c.accepted.size());
        EXPECT_EQ(HttpRemoteConfigService::ParseDocument(stored), doc);
    }
}

TEST_F(RemoteConfigTest, UnusableStoredValuesAreIgnored) {
    struct Case {
        const char* name;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{\"full_capping_time\": 40"},
        {"nested too deep",
         "{\"full_capping_time\": " + std::string(200000, '[') + std::string(200000, ']') + "}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tw.Reset(engine::PrefStore::InMemory());
        log.Clear();
        std::ofstream(dir.path / "remote_config.json", std::ios::binary | std::ios::trunc)
            << c.stored;
        Start("");
        ASSERT_TRUE(WaitForValues());
        EXPECT_FLOAT_EQ(manager->fullCappingTime, 25.0f);
        EXPECT_TRUE(log.HasContaining("Ignoring the stored remote configuration")) << log.Text();
    }
}

TEST_F(RemoteConfigTest, UnavailableDependenciesStopForTheRun) {
    server.Serve("/config", {200, R"({"full_capping_time": 40})"});
    Start(server.Url("/config"), [] { return DependencyStatus::UnavailableMissing; });
    tw.Step(30);
    EXPECT_FALSE(manager->IsFetchComplete);
    EXPECT_EQ(server.Requests(), 0);
    bool logged = false;
    for (const auto& line : log.Lines())
        logged |= line.level == engine::LogLevel::Error && line.text == "FirebaseInitFalse";
    EXPECT_TRUE(logged) << log.Text();
}

TEST_F(RemoteConfigTest, RepeatedKeyStopsTheRegistration) {
    struct Case {
        const char* why;
        std::string levelPlay, adsShowed, levelOrder;
    };
    for (const Case& c : {Case{"a key used twice", "same", "same", "level_order"},
                          Case{"an empty key", "level_play", "ads_showed", ""}}) {
        SCOPED_TRACE(c.why);
        tw.Reset(engine::PrefStore::InMemory());  // a fresh start: no controller registered yet
        log.Clear();
        auto node = tw->CreateDetached("RemoteConfigManager");
        manager = node->AddComponent<RemoteConfigManager>();
        manager->LevelPlayKey = c.levelPlay;
        manager->AdsShowedKey = c.adsShowed;
        manager->FullCappingTimeKey = "full_capping_time";
        manager->FullAdsKey = "ads_on";
        manager->SexyLevelKey = c.levelOrder;
        tw->AddRoot(std::move(node));
        tw.Step(10);
        EXPECT_FALSE(manager->IsFetchComplete);
        EXPECT_TRUE(log.HasContaining("Remote configuration keys must be")) << log.Text();
    }
}

TEST(HttpFetcherTest, WorldTornDownDuringAHangingFetchStopsItsWorkerWithoutAnswering) {
    LocalHttpServer server;
    server.Serve("/slow", {200, "{}", 60});
    bool answered = false;
    {
        TestWorld world;
        engine::FetchOptions options;
        options.totalTimeoutSeconds = 60;
        world->Service<engine::HttpFetcher>().Fetch(
            server.Url("/slow"), options, [&answered](engine::FetchResult) { answered = true; });
        for (int i = 0; i < kFrameLimit && server.Requests() == 0; ++i) {
            world.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(server.Requests(), 1);
        EXPECT_EQ(world->Service<engine::HttpFetcher>().InFlight(), 1u);
    }
    EXPECT_FALSE(answered);
}

TEST(RemoteValuesTest, NumbersBeyondTheFieldsRangeAreBroughtIntoIt) {
    struct Case {
        const char* name;
        nlohmann::json values;
        float capping;
        int levelPlay;
    };
    const float most = std::numeric_limits<float>::max();
    const int intMost = std::numeric_limits<int>::max(), intLeast = std::numeric_limits<int>::min();
    const std::vector<Case> cases = {
        {"a capping time beyond float", {{"capping", 1e300}}, most, 5},
        {"a capping time below float", {{"capping", -1e300}}, -most, 5},
        {"an integer beyond int", {{"level_play", int64_t{1} << 40}}, 25, intMost},
        {"an integer below int", {{"level_play", -(int64_t{1} << 40)}}, 25, intLeast},
        {"an integer beyond 64 bits", {{"level_play", uint64_t{1} << 63}}, 25, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture quiet;
        testing_support::AdTestRig rig;
        rig.remote = c.values;
        rig.Start();
        RemoteConfigManager* values = RemoteConfigManager::Ins;
        ASSERT_TRUE(values && values->IsFetchComplete);
        EXPECT_EQ(values->fullCappingTime, c.capping);
        EXPECT_EQ(values->numLevelPlay, c.levelPlay);
    }
}

TEST(FetchAddressTest, OnlySafeAddressesAreFetched) {
    struct Case {
        const char* address;
        bool allowFile;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"https://config.example.org/lamplit.json", false, true},
        {"http://127.0.0.1:8080/c", false, true},
        {"http://localhost/c", false, true},
        {"http://[::1]:80/c", false, true},
        {"http://config.example.org/c", false, false},
        {"http://127.0.0.1.example.org/c", false, false},
        {"file:///tmp/c.json", false, false},
        {"file:///tmp/c.json", true, true},
        {"ftp://127.0.0.1/c", false, false},
        {"", false, false},
        {"not an address", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::CheckFetchAddress(c.address, c.allowFile).empty(), c.accepted)
            << c.address;
}

TEST(FetchAddressTest, LogFormDropsCredentialsPathAndQuery) {
    EXPECT_EQ(engine::AddressForLog("https://user:secret@cfg.example.org/a?key=abc"),
              "https://cfg.example.org");
}

}  // namespace
