// The preference store: values survive reopening and killed processes, damaged files are kept
// and replaced, and a store that cannot be written still lets the game run.
#include "engine/platform/PrefStore.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "support/Sandbox.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing_support::ChildChecks;
using testing_support::RunInChild;

// A file whose size cannot be read gives a marker text with the reason instead of throwing, so
// comparing it with real content fails as an ordinary mismatch.
std::string ReadBytes(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return "<unreadable: " + ec.message() + ">";
    std::string bytes(size, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Compares file contents without printing kilobytes of binary on failure.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    // The message gives only the two sizes. Equal sizes in it mean the bytes differ somewhere
    // inside, not that something was cut off or added.
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "contents differ (" << actual.size() << " bytes, expected " << expected.size() << ")";
}

// Replaces the whole content. An empty string leaves a file of zero length, which
// ZeroLengthFileBecomesAnEmptyStore relies on. Parent folders are not made here, so the caller
// creates them first.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs `body` in a forked child and returns its wait status. The child never returns into the
// test framework.
int RunInChild(const std::function<int()>& body) {
    // Text still buffered in stdio would be copied into the child by the fork and could be printed
    // twice, so it is flushed first.
    std::fflush(nullptr);
    const pid_t pid = fork();
    // The body has returned by the time _exit runs, so its locals, an open store among them, have
    // been destroyed. What _exit leaves out is the parent's work: exit handlers, static
    // destructors and stdio buffers copied by the fork.
    if (pid == 0) _exit(body());
    int status = 0;
    // The raw wait status is returned, not the exit code, so that callers can tell a kill
    // (WIFSIGNALED) from an ordinary end (WIFEXITED).
    waitpid(pid, &status, 0);
    return status;
}

// Runs SQL on a file directly, to plant content the store itself would never write.
void ExecSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // sqlite3_open creates the file when there is none, which is how the damaged-file cases get a
    // database with foreign tables. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    // The connection must be gone before the test opens the store or reads the file's bytes, or it
    // would still hold the database open beside them.
    sqlite3_close(db);
}

// Gives each test a folder of its own under the system's temporary directory and removes it
// afterwards. SetUp only names prefs.db: the file does not exist until a test writes it or opens a
// store on it, so a test can plant damaged content first.
class PrefStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the random number
        // keeps the tests within one process apart.
        std::random_device seed;
        dir_ = fs::temp_directory_path() /
               ("lamplit-prefs-" + std::to_string(getpid()) + "-" + std::to_string(seed()));
        fs::create_directories(dir_);
        file_ = dir_ / "prefs.db";
    }
    void TearDown() override {
        std::error_code ec;
        // Tests take write permission away from this folder, and entries cannot be removed from a
        // folder its owner may not write to. The rights are therefore added back before
        // remove_all. Both calls report through `ec`, so a failed cleanup does not throw out of
        // TearDown.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    // The moved-aside copies of prefs.db in `dir` (not their side files).
    std::vector<fs::path> MovedAside(const fs::path& dir) const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            // regex_match has to cover the whole name. A counter such as -2 after the time is
            // accepted, while the same name with -wal or -shm at its end is not, so each moved
            // store counts once however many side files came with it.
            if (std::regex_match(name, std::regex(R"(prefs\.db\.corrupt-\d{8}-\d{6}(-\d+)?)"))) {
                out.push_back(entry.path());
            }
        }
        return out;
    }
    std::vector<fs::path> MovedAside() const { return MovedAside(dir_); }

    fs::path dir_;
    fs::path file_;
};

using Value = std::variant<int, float, std::string>;

// One key with its value. The type held by the variant decides which setter writes it and which
// getter reads it back, so a single table can mix ints, floats and strings.
struct RoundTripCase {
    std::string key;
    Value value;
};

// get_if gives null for the types the variant does not hold, so exactly one of the three setters
// runs.
void Set(PrefStore& store, const RoundTripCase& c) {
    if (const int* i = std::get_if<int>(&c.value)) store.SetInt(c.key, *i);
    if (const float* f = std::get_if<float>(&c.value)) store.SetFloat(c.key, *f);
    if (const std::string* s = std::get_if<std::string>(&c.value)) store.SetString(c.key, *s);
}

// Each getter is given a default that no case stores (12345, 42.0f, "<default>"), so a value that
// was lost or changed type cannot pass by coming back as the default.
void ExpectStored(const PrefStore& store, const RoundTripCase& c) {
    SCOPED_TRACE("key " + c.key);
    ASSERT_TRUE(store.HasKey(c.key));
    if (const int* i = std::get_if<int>(&c.value)) {
        EXPECT_EQ(store.GetInt(c.key, 12345), *i);
    }
    if (const float* f = std::get_if<float>(&c.value)) {
        // Floats are compared by their bits because == calls 0.0f and -0.0f equal. Their bit
        // patterns are 0x00000000 and 0x80000000, so a lost sign shows up here.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.GetFloat(c.key, 42.0f)),
                  std::bit_cast<std::uint32_t>(*f));
    }
    if (const std::string* s = std::get_if<std::string>(&c.value)) {
        EXPECT_EQ(store.GetString(c.key, "<default>"), *s);
    }
}

TEST_F(PrefStoreTest, EveryTypeSurvivesReopening) {
    // The ends of each type's range, plus text that breaks careless storage: a string with a NUL
    // inside, built with its length of 3 because a plain literal would stop after the "a", and
    // keys and values holding quotes and SQL, which would do harm if pasted into a statement.
    const std::vector<RoundTripCase> cases = {
        {"int.zero", 0},
        {"int.negative", -7},
        {"int.min", INT_MIN},
        {"int.max", INT_MAX},
        {"float.tenth", 0.1f},
        {"float.negative_zero", -0.0f},
        {"float.zero", 0.0f},
        {"float.denormal", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.lowest", std::numeric_limits<float>::lowest()},
        {"float.infinity", std::numeric_limits<float>::infinity()},
        {"string.empty", std::string()},
        {"string.unicode", std::string("Lampe \xC3\xA9t\xC3\xA9 \xE2\x9C\xA8 \xF0\x9F\x94\xA6")},
        {"string.with_nul", std::string("a\0b", 3)},
        {"string.control", std::string("line\nnext\ttab\\slash\r")},
        {"string.sql", std::string("'); DROP TABLE prefs;--")},
        {"key with 'quotes'; and \"semicolons\";", 3},
        {"'); DROP TABLE prefs;--", std::string("still here")},
        {"", std::string("empty key")},
    };
    {
        auto store = PrefStore::Open(file_);
        ASSERT_TRUE(store->IsDurable());
        // All cases are written before any is checked, so a key that overwrote another one would
        // be noticed. The surrounding block then closes the store, and the second round of checks
        // has to read from the file.
        for (const auto& c : cases) Set(*store, c);
        for (const auto& c : cases) ExpectStored(*store, c);
    }
    auto reopened = PrefStore::Open(file_);
    ASSERT_TRUE(reopened->IsDurable());
    // All 19 keys are different, so a smaller listing would mean that two of them were merged and
    // a larger one that something extra was stored.
    EXPECT_EQ(reopened->Listing().size(), cases.size());
    for (const auto& c : cases) ExpectStored(*reopened, c);
}

// A default string_view has no data pointer; it must still mean "", never SQL NULL.
TEST_F(PrefStoreTest, EmptyStringViewMeansTheEmptyString) {
    {
        auto store = PrefStore::Open(file_);
        store->SetString(std::string_view(), std::string_view());
        // A second entry, to show that deleting the empty key below removes that key alone and not
        // the whole table.
        store->SetInt("other", 1);
    }
    {
        auto store = PrefStore::Open(file_);
        EXPECT_TRUE(store->HasKey(""));
        EXPECT_EQ(store->GetString("", "<default>"), "");
        // The delete happens in a store that read the empty key from the file, and the reopening
        // below shows that it reached the file too.
        store->DeleteKey(std::string_view());
    }
    auto reopened = PrefStore::Open(file_);
    EXPECT_FALSE(reopened->HasKey(""));
    EXPECT_TRUE(reopened->HasKey("other"));
}

TEST_F(PrefStoreTest, AbsentKeyGivesTheDefaultQuietly) {
    auto store = PrefStore::Open(file_);
    LogCapture log;
    EXPECT_EQ(store->GetInt("missing", 9), 9);
    EXPECT_EQ(store->GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(store->GetString("missing", "fallback"), "fallback");
    EXPECT_FALSE(store->HasKey("missing"));
    // A missing key is normal, on a first run for instance, so it gives the default without a log
    // line, unlike a key that holds another type.
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

TEST_F(PrefStoreTest, ReadingAnotherTypeGivesTheDefaultWithOneWarning) {
    auto store = PrefStore::InMemory();
    store->SetInt("lives", 3);
    store->SetFloat("volume", 0.5f);
    store->SetString("name", "Ada");

    // The three values are written before the capture starts, so the lines counted below come from
    // the mismatched reads alone.
    LogCapture log;
    EXPECT_EQ(store->GetString("lives", "none"), "none");
    EXPECT_EQ(store->GetInt("volume", -1), -1);
    EXPECT_EQ(store->GetFloat("name", 1.5f), 1.5f);
    ASSERT_EQ(log.CountAt(LogLevel::Warning), 3) << log.Text();
    // Three lines in all and three warnings mean exactly one warning for each read and nothing at
    // any other level.
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0].text, "pref 'lives' holds an int, not a string; using the default");
    EXPECT_NE(log.Lines()[1].text.find("'volume'"), std::string::npos);
    EXPECT_NE(log.Lines()[1].text.find("float"), std::string::npos);
    EXPECT_NE(log.Lines()[1].text.find("int"), std::string::npos);
    // The stored value is untouched by the failed read.
    EXPECT_EQ(store->GetInt("lives"), 3);
}

// A key has one value of one type, and the last write decides both. Going from int to string and
// from float to int checks that nothing of the earlier type is left behind.
TEST_F(PrefStoreTest, OverwritingWithAnotherTypeReplacesTheType) {
    {
        auto store = PrefStore::Open(file_);
        store->SetInt("slot", 1);
        store->SetString("slot", "one");
        store->SetFloat("other", 1.0f);
        store->SetInt("other", 2);
    }
    auto reopened = PrefStore::Open(file_);
    EXPECT_EQ(reopened->GetString("slot"), "one");
    EXPECT_EQ(reopened->GetInt("other", -1), 2);
    LogCapture log;
    // The int 1 was stored under this key first. Getting -1 with a warning shows that the string
    // replaced it and was not stored beside it.
    EXPECT_EQ(reopened->GetInt("slot", -1), -1);
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 1);
}

TEST_F(PrefStoreTest, DeletesArePersisted) {
    {
        auto store = PrefStore::Open(file_);
        store->SetInt("keep", 1);
        store->SetInt("drop", 2);
        store->DeleteKey("drop");
        // Deleting a key that does not exist is allowed and has no effect on the others.
        store->DeleteKey("never-there");
        EXPECT_FALSE(store->HasKey("drop"));
    }
    {
        auto store = PrefStore::Open(file_);
        EXPECT_TRUE(store->HasKey("keep"));
        EXPECT_FALSE(store->HasKey("drop"));
        // The store stays usable after DeleteAll: "after" is written through the same object, and
        // the final listing must hold that entry alone, so neither "keep" nor the delete itself
        // was lost.
        store->DeleteAll();
        EXPECT_TRUE(store->Listing().empty());
        store->SetInt("after", 3);
    }
    auto reopened = PrefStore::Open(file_);
    using Listing = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(reopened->Listing(), (Listing{{"after", "3"}}));
}

// Keys sort by unsigned byte value: "B" to "D" (0x42 to 0x44) come before "a" (0x61), and the
// accented key, which starts with 0xC3, comes last. With signed bytes it would come first.
TEST_F(PrefStoreTest, ListingIsSortedByBytesAndOneLinePerEntry) {
    auto store = PrefStore::InMemory();
    store->SetString("\xC3\xA9t\xC3\xA9", "summer");
    store->SetString("b", "multi\nline\r\ttab \\ backslash");
    store->SetInt("a", -42);
    store->SetFloat("B", 0.1f);
    store->SetFloat("C", -0.0f);
    // The nearest float to this is the smallest one above zero, about 1.4e-45. The listing is
    // expected to show it as 1e-45, a short text that still reads back as the same float.
    store->SetFloat("D", 1e-45f);
    store->SetString("key\nwith newline", "x");

    using Listing = std::vector<std::pair<std::string, std::string>>;
    // Newlines, returns, tabs and backslashes are written as two-character escapes, in keys as
    // well as in values, so that an entry cannot spread over several lines.
    EXPECT_EQ(store->Listing(), (Listing{
                                    {"B", "0.1"},
                                    {"C", "-0"},
                                    {"D", "1e-45"},
                                    {"a", "-42"},
                                    {"b", "multi\\nline\\r\\ttab \\\\ backslash"},
                                    {"key\\nwith newline", "x"},
                                    {"\xC3\xA9t\xC3\xA9", "summer"},
                                }));
}

TEST_F(PrefStoreTest, NaNIsRefusedAndThePreviousValueKept) {
    auto store = PrefStore::InMemory();
    store->SetFloat("volume", 0.75f);
    LogCapture log;
    store->SetFloat("volume", std::numeric_limits<float>::quiet_NaN());
    // 0.75 has an exact binary form, so plain equality is enough to show that the refused write
    // left the old value alone.
    EXPECT_EQ(store->GetFloat("volume"), 0.75f);
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 1);
}

// Neither "a" nor "b" exists beforehand. The path is opened again after the first store has
// closed, so the value must have come from a file inside the new folders.
TEST_F(PrefStoreTest, ParentDirectoriesAreCreated) {
    const fs::path nested = dir_ / "a" / "b" / "prefs.db";
    {
        auto store = PrefStore::Open(nested);
        ASSERT_TRUE(store->IsDurable());
        EXPECT_EQ(store->File(), nested);
        store->SetInt("x", 1);
    }
    EXPECT_EQ(PrefStore::Open(nested)->GetInt("x"), 1);
}

TEST_F(PrefStoreTest, KilledWriterKeepsEveryValueWrittenBeforeTheKill) {
    constexpr int kCount = 200;
    // Return codes 1 and 2 stand for a store that did not open durably and a kill that did not
    // happen. Either makes the child exit normally, which the signal check below rejects.
    const int status = RunInChild([&] {
        auto store = PrefStore::Open(file_);
        if (!store->IsDurable()) return 1;
        for (int i = 0; i < kCount; ++i) store->SetInt("value." + std::to_string(i), i * 7);
        // SIGKILL cannot be caught and runs no destructors, so the store gets no chance to save on
        // closing. Each SetInt must have put its value where a later open finds it before it
        // returned.
        raise(SIGKILL);
        return 2;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    auto store = PrefStore::Open(file_);
    ASSERT_TRUE(store->IsDurable());
    // The keys are all different, so 200 entries mean none is missing, and the loop then checks
    // each value, up to 199 * 7 = 1393.
    EXPECT_EQ(store->Listing().size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(store->GetInt("value." + std::to_string(i), -1), i * 7) << i;
    }
}

// Disk full, simulated with a file size limit in a child process: the failed write is logged,
// kept in memory, and reaches the file with the next write that succeeds.
TEST_F(PrefStoreTest, FailedWriteIsLoggedKeptAndSavedLater) {
    // 256 KiB, four times the 64 KiB file size limit set below, so this write cannot fit whatever
    // else is in the file.
    const std::string big(256 * 1024, 'x');
    const int status = RunInChild([&] {
        // Going over the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored the write fails with an error instead, as it would on a full disk,
        // and the store can react.
        signal(SIGXFSZ, SIG_IGN);
        auto store = PrefStore::Open(file_);
        if (!store->IsDurable()) return 10;
        store->SetInt("before", 1);

        rlimit original{};
        getrlimit(RLIMIT_FSIZE, &original);
        rlimit tight = original;
        // Only the soft limit is lowered. The hard limit stays as it was, which is what lets the
        // same process raise the soft one again further down.
        tight.rlim_cur = 64 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &tight) != 0) return 11;
        {
            LogCapture log;
            store->SetString("big", big);
            if (log.CountAt(LogLevel::Error) != 1) return 12;
            if (!log.HasContaining("'big'")) return 13;
            // The failed value must already be readable from memory, before anything has brought
            // it to the file.
            if (store->GetString("big") != big) return 14;
        }
        if (setrlimit(RLIMIT_FSIZE, &original) != 0) return 15;
        LogCapture log;
        // The write of "after" has to carry the pending "big" with it, since nothing sets "big"
        // again. It must also do so without a log line. A capture of its own keeps the earlier
        // error out of this check.
        store->SetInt("after", 2);
        if (!log.Lines().empty()) return 16;
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    // Each check in the child ends with its own code from 10 to 16, so the value shown here on
    // failure names the step that went wrong.
    ASSERT_EQ(WEXITSTATUS(status), 0);

    auto store = PrefStore::Open(file_);
    EXPECT_EQ(store->GetInt("before"), 1);
    EXPECT_EQ(store->GetString("big"), big);
    EXPECT_EQ(store->GetInt("after"), 2);
}

// A way to spoil a store file. `make` gets the path of a file that does not exist yet, in a folder
// that does.
struct DamagedFileCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

std::string RandomBytes(std::size_t size) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. Each
    // character takes the low eight bits of one random number.
    std::mt19937 random(1234);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// A store with enough rows to span many pages, cut short.
void WriteTruncatedStore(const fs::path& file) {
    {
        // The store is closed at the end of this block, before the file is cut, so that the rows
        // are in the file itself and not in its write-ahead log. 400 values of 200 bytes make at
        // least 80,000 bytes.
        auto store = PrefStore::Open(file);
        for (int i = 0; i < 400; ++i) {
            store->SetString("entry." + std::to_string(i), std::string(200, 'a' + i % 26));
        }
    }
    // SQLite files are a whole number of pages, and page sizes are powers of two from 512 up. Half
    // the size plus 100 bytes therefore never falls on a page boundary: the cut leaves pages
    // missing and the last one incomplete.
    fs::resize_file(file, fs::file_size(file) / 2 + 100);
}

TEST_F(PrefStoreTest, DamagedFileIsMovedAsideUnchangedAndReplaced) {
    // The first four are not usable databases. The last two are sound SQLite files with foreign
    // tables, so a file is judged by its layout as well as by whether SQLite can read it.
    const std::vector<DamagedFileCase> cases = {
        {"random bytes", [](const fs::path& f) { WriteBytes(f, RandomBytes(8192)); }},
        {"short text", [](const fs::path& f) { WriteBytes(f, "volume=0.5\n"); }},
        {"sqlite header only",
         [](const fs::path& f) { WriteBytes(f, std::string("SQLite format 3\0", 16)); }},
        {"truncated store", WriteTruncatedStore},
        {"wrong columns",
         [](const fs::path& f) { ExecSql(f, "CREATE TABLE prefs(name TEXT, v INTEGER);"); }},
        {"another program's database",
         [](const fs::path& f) { ExecSql(f, "CREATE TABLE scores(who TEXT, points INTEGER);"); }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Each case has a folder of its own, so that MovedAside finds only the copy made by this
        // case.
        const fs::path dir = dir_ / ("case" + std::to_string(i));
        const fs::path file = dir / "prefs.db";
        fs::create_directories(dir);
        cases[i].make(file);
        // Taken before the store sees the file, since afterwards this path holds the fresh
        // replacement.
        const std::string original = ReadBytes(file);

        LogCapture log;
        auto store = PrefStore::Open(file);
        ASSERT_TRUE(store->IsDurable()) << log.Text();
        EXPECT_TRUE(store->Listing().empty());

        const std::vector<fs::path> moved = MovedAside(dir);
        ASSERT_EQ(moved.size(), 1u) << log.Text();
        EXPECT_TRUE(SameBytes(ReadBytes(moved[0]), original));
        ASSERT_EQ(log.CountAt(LogLevel::Error), 1) << log.Text();
        // The one error line has to name both the damaged file and the place it went, so that a
        // player's data can still be found.
        EXPECT_TRUE(log.HasContaining(file.string())) << log.Text();
        EXPECT_TRUE(log.HasContaining(moved[0].string())) << log.Text();

        // The fresh store really is on disk.
        store->SetInt("fresh", 1);
        // Closes the store before the same file is opened again, so the value below is read from
        // disk.
        store.reset();
        EXPECT_EQ(PrefStore::Open(file)->GetInt("fresh"), 1);
    }
}

// SQLite takes an empty file for a new, empty database. Nothing in it can be lost, so it is filled
// in place, with no copy and no error.
TEST_F(PrefStoreTest, ZeroLengthFileBecomesAnEmptyStore) {
    WriteBytes(file_, "");
    LogCapture log;
    auto store = PrefStore::Open(file_);
    EXPECT_TRUE(store->IsDurable());
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_EQ(log.CountAt(LogLevel::Error), 0) << log.Text();
}

TEST_F(PrefStoreTest, MovingAsideTakesSideFilesAndNeverOverwritesAnEarlierCopy) {
    WriteBytes(file_, RandomBytes(4096));
    WriteBytes(dir_ / "prefs.db-wal", "stale log");
    WriteBytes(dir_ / "prefs.db-shm", "stale index");
    // Earlier copies under the name this second (and the next) would get.
    std::vector<fs::path> earlier;
    // The name of a moved file carries the time to the second. The clock may tick between here and
    // Open, so the names for this second and the next are both taken. Whichever one the store
    // wants, it has to add a counter.
    for (int ahead = 0; ahead < 2; ++ahead) {
        const std::time_t when = std::time(nullptr) + ahead;
        std::tm local{};
        // Local time, because the names must equal the ones the store makes; stamps in another
        // time zone would not collide and the test would prove nothing.
        localtime_r(&when, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        earlier.push_back(dir_ / (std::string("prefs.db.corrupt-") + stamp));
        WriteBytes(earlier.back(), "earlier copy");
    }

    auto store = PrefStore::Open(file_);
    ASSERT_TRUE(store->IsDurable());
    for (const auto& path : earlier) EXPECT_EQ(ReadBytes(path), "earlier copy");

    std::vector<fs::path> numbered;
    for (const auto& path : MovedAside()) {
        // Picks the copy just made: its name ends in the six digits of the time followed by -2.
        // The two earlier copies end in the time itself and do not match.
        if (std::regex_match(path.filename().string(), std::regex(R"(.*-\d{6}-2)"))) {
            numbered.push_back(path);
        }
    }
    ASSERT_EQ(numbered.size(), 1u);
    // The side files take the full new name of the database with their own ending added. SQLite
    // looks for a log under exactly that name, so the moved set still belongs together.
    EXPECT_EQ(ReadBytes(numbered[0].string() + "-wal"), "stale log");
    // The index is rebuilt by SQLite on sight, so only its move is checked.
    EXPECT_TRUE(fs::exists(numbered[0].string() + "-shm"));
}

TEST_F(PrefStoreTest, UnreadableStoredValuesAreSkippedNotFatal) {
    {
        auto store = PrefStore::Open(file_);
        store->SetInt("good", 5);
    }
    // Rows the setters would not write. The second column is the kind, 1 for ints and 2 for
    // floats. 9000000000 is beyond the largest int, 2147483647, and 1e300 is beyond the largest
    // float, about 3.4e38. The others have a value of the wrong type, an unknown kind, a NULL
    // value or a NULL key.
    ExecSql(file_,
            "INSERT INTO prefs VALUES('too_big', 1, 9000000000);"
            "INSERT INTO prefs VALUES('int_as_text', 1, 'seven');"
            "INSERT INTO prefs VALUES('huge_float', 2, 1e300);"
            "INSERT INTO prefs VALUES('unknown_kind', 9, 1);"
            "INSERT INTO prefs VALUES('null_value', 3, NULL);"
            "INSERT INTO prefs VALUES(NULL, 1, 1);");
    LogCapture log;
    auto store = PrefStore::Open(file_);
    ASSERT_TRUE(store->IsDurable());
    EXPECT_EQ(store->GetInt("good"), 5);
    for (const char* key : {"too_big", "int_as_text", "huge_float", "unknown_kind", "null_value"}) {
        EXPECT_FALSE(store->HasKey(key)) << key;
        EXPECT_TRUE(log.HasContaining(std::string("'") + key + "'")) << key;
    }
    // Six warnings: one for each of the five keys above and one for the row whose key is NULL,
    // which has no name to look for.
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 6) << log.Text();
    EXPECT_TRUE(MovedAside().empty());

    // Writing over a bad row, and deleting one, reaches the file.
    store->SetInt("too_big", 1);
    // HasKey already says this key is absent, because its row was skipped on loading. The delete
    // must reach the file all the same, or the bad row would be reported on every start.
    store->DeleteKey("int_as_text");
    store.reset();
    log.Clear();
    auto reopened = PrefStore::Open(file_);
    EXPECT_EQ(reopened->GetInt("too_big"), 1);
    // Of the six bad rows one was overwritten and one deleted, which leaves four to warn about.
    EXPECT_EQ(log.CountAt(LogLevel::Warning), 4) << log.Text();
    EXPECT_FALSE(log.HasContaining("int_as_text")) << log.Text();
}

TEST_F(PrefStoreTest, StoreFromANewerBuildIsLeftUntouched) {
    {
        auto store = PrefStore::Open(file_);
        store->SetInt("x", 1);
    }
    // Raises the version number kept in the file's header while the store is closed. The bytes are
    // read only after this, so they are the state that must be preserved.
    ExecSql(file_, "PRAGMA user_version = 99;");
    const std::string original = ReadBytes(file_);

    LogCapture log;
    auto store = PrefStore::Open(file_);
    EXPECT_FALSE(store->IsDurable());
    EXPECT_EQ(log.CountAt(LogLevel::Error), 1) << log.Text();
    // This change may live in memory only. The store is then closed before the bytes are compared,
    // so a write made on closing would be caught as well.
    store->SetInt("x", 2);
    store.reset();
    EXPECT_TRUE(MovedAside().empty());
    EXPECT_TRUE(SameBytes(ReadBytes(file_), original));
}

// Run as a plain user even by root, for whom permissions are not enforced.
TEST_F(PrefStoreTest, UnwritableDirectoryFallsBackToMemory) {
    const std::string garbage = RandomBytes(4096);
    WriteBytes(dir_ / "damaged.db", garbage);
    // Runs in a child so that the change of user does not carry over to the test process and the
    // tests after it. The damaged file is written before that, while the folder still takes new
    // files.
    EXPECT_CHILD_PASSES(RunInChild([&](ChildChecks& check) {
        std::string why;
        if (!testing_support::BecomePlainUser(dir_, why)) check.Skip(why);
        // Read and execute let files in the folder be found and opened, but none can be created,
        // renamed or removed. That rules out new stores, SQLite's side files and moving a damaged
        // file aside.
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec,
                        fs::perm_options::replace);
        // Some users and file systems do not enforce the mode. If the probe can be created, the
        // checks below would say nothing about an unwritable folder.
        if (std::ofstream(dir_ / "probe")) check.Skip("the folder stays writable to this user");
        // A missing subfolder, a missing file, and a damaged file that cannot be moved aside.
        for (const fs::path& file :
             {dir_ / "sub" / "prefs.db", dir_ / "prefs.db", dir_ / "damaged.db"}) {
            const std::string name = file.string() + ": ";
            LogCapture log;
            auto store = PrefStore::Open(file);
            check.Expect(!store->IsDurable(), name + "a store in memory");
            // File() still gives the path that was asked for, even though the values live in
            // memory.
            check.Expect(store->File() == file, name + "keeps its file name");
            check.Expect(log.CountAt(LogLevel::Error) == 1, name + "one error line\n" + log.Text());

            store->SetInt("volume", 3);
            check.Expect(store->GetInt("volume") == 3, name + "the change is kept");
            // The error was logged at opening. The later change fails to reach the disk for the
            // same reason, and it must not add another line.
            check.Expect(log.CountAt(LogLevel::Error) == 1, name + "no more lines\n" + log.Text());
        }
        check.Expect(ReadBytes(dir_ / "damaged.db") == garbage, "the damaged file is unchanged");
    }));
}

// Runs for every user, root included: no one can make a folder where a file stands.
TEST_F(PrefStoreTest, FolderBlockedByAFileFallsBackToMemory) {
    WriteBytes(dir_ / "blocker", "not a folder");
    LogCapture log;
    auto store = PrefStore::Open(dir_ / "blocker" / "prefs.db");
    EXPECT_FALSE(store->IsDurable());
    EXPECT_EQ(log.CountAt(LogLevel::Error), 1) << log.Text();
    store->SetInt("volume", 3);
    EXPECT_EQ(store->GetInt("volume"), 3);
    // The file in the way belongs to someone else as far as the store knows, so it must be neither
    // replaced nor moved.
    EXPECT_TRUE(SameBytes(ReadBytes(dir_ / "blocker"), "not a folder"));
}

TEST_F(PrefStoreTest, InMemoryStoreIsNotDurable) {
    auto store = PrefStore::InMemory();
    EXPECT_FALSE(store->IsDurable());
    store->SetString("k", "v");
    EXPECT_EQ(store->GetString("k"), "v");
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("k"));
}

// The player's saved data for the tests below: what a first run would lose.
const std::vector<RoundTripCase> kProgress = {
    {"Lamp", 777},
    {"CurLevel", 9},
    {"IsSFXOn", 0},
    {"SpinLastTime", std::string("{\"value\":-8584625904154775808}")},
};

// Writes kProgress and closes the store cleanly, or (killedWriter) is killed right after the
// last write, leaving the write-ahead log that holds it.
void WriteProgress(const fs::path& file, bool killedWriter) {
    // The writer is always a separate process, since the killed case must not take the test with
    // it. In the clean case the lambda returns, which destroys the store and closes the file
    // before the child exits.
    const int status = RunInChild([&] {
        auto store = PrefStore::Open(file);
        for (const auto& c : kProgress) Set(*store, c);
        if (killedWriter) raise(SIGKILL);
        return 0;
    });
    // The outcome has to be the one asked for: ended by a signal for a killed writer, exit code 0
    // for a clean close. Otherwise the following test would start from the wrong kind of file.
    ASSERT_TRUE(killedWriter ? WIFSIGNALED(status) : WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Empty when `store` holds kProgress; else what differs.
std::string DifferencesFromProgress(const PrefStore& store) {
    std::string out;
    for (const auto& c : kProgress) {
        const auto* i = std::get_if<int>(&c.value);
        const auto* text = std::get_if<std::string>(&c.value);
        // The default of -1 is not a value in kProgress, so a missing entry counts as a
        // difference, even for IsSFXOn, whose saved value is 0.
        if (i && store.GetInt(c.key, -1) != *i) {
            out += c.key + " is " + std::to_string(store.GetInt(c.key, -1)) + "; ";
        }
        if (text && store.GetString(c.key) != *text) {
            out += c.key + " is '" + store.GetString(c.key) + "'; ";
        }
    }
    return out;
}

// A disk that fills up never costs the save: the file is read and kept where it is, the run
// plays on a copy, one line says so, and the copy reaches the file once there is room again.
TEST_F(PrefStoreTest, FullDiskNeverCostsTheSave) {
    const fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    EXPECT_CHILD_PASSES(RunInChild([&](ChildChecks& check) {
        std::string why;
        if (!testing_support::EnterPrivateMounts(why) ||
            !testing_support::MountTinyDisk(disk, 256 * 1024, why)) {
            check.Skip(why);
        }
        const fs::path file = disk / "prefs.db";
        // The save is written and closed while there is still room; only then is the disk filled.
        WriteProgress(file, false);
        if (!check.Expect(testing_support::FillDisk(disk), "the disk could not be filled")) return;
        {
            LogCapture log;
            auto store = PrefStore::Open(file);
            check.Expect(!store->IsDurable(), "a full disk cannot take writes");
            const std::string differences = DifferencesFromProgress(*store);
            check.Expect(differences.empty(), "the copy in memory differs: " + differences);
            // Twenty changes, from 778 to 797, all made while the disk is full. The error count
            // below must still be 1, so attempts that fail again stay silent.
            for (int i = 1; i <= 20; ++i) store->SetInt("Lamp", 777 + i);
            check.Expect(store->GetInt("Lamp") == 797, "changes are kept in memory");
            check.Expect(log.CountAt(LogLevel::Error) == 1 && log.HasContaining(file.string()),
                         "one line names the file\n" + log.Text());
            check.Expect(MovedAside(disk).empty(), "nothing is moved aside");

            fs::remove(disk / "filler");
            // Freeing the space does nothing by itself; it is the next change that makes the store
            // try the file again. From then on it counts as durable.
            store->SetInt("CurLevel", 10);
            check.Expect(store->IsDurable(), "the next change after space is freed saves");
        }
        {
            auto store = PrefStore::Open(file);
            check.Expect(store->IsDurable(), "the file is healthy");
            // 797 was set while the disk was full and 10 after it was freed. Finding both shows
            // that the successful save took the whole copy along, not just the change that set it
            // off.
            check.Expect(store->GetInt("Lamp") == 797 && store->GetInt("CurLevel") == 10,
                         "the copy's changes reached the file");
            check.Expect(store->GetInt("IsSFXOn", -1) == 0, "the rest is still there");

            // The disk fills up again during play.
            check.Expect(testing_support::FillDisk(disk, "filler2"), "the disk fills up again");
            LogCapture log;
            // About 120,000 bytes of new text for a disk with no room left. This time the store
            // was durable when the trouble began, so the error is reported during play and not at
            // opening.
            for (int i = 0; i < 40; ++i) {
                store->SetString("Note" + std::to_string(i), std::string(3000, 'a' + i % 26));
            }
            check.Expect(log.CountAt(LogLevel::Error) == 1,
                         "one line for the whole spell\n" + log.Text());
            fs::remove(disk / "filler2");
            // One small change after space is freed must also bring the notes that failed; Note39,
            // the last of them, is checked after reopening.
            store->SetInt("Lamp", 800);
            check.Expect(log.CountAt(LogLevel::Error) == 1,
                         "nothing more once saved\n" + log.Text());
        }
        auto store = PrefStore::Open(file);
        check.Expect(store->GetInt("Lamp") == 800, "the last change is on disk");
        check.Expect(store->GetString("Note39").size() == 3000, "so are the failed ones");
        check.Expect(MovedAside(disk).empty(), "nothing is moved aside in the end");
    }));
}

// One way for a save to be read-only. The file is written first, by a writer that closed cleanly
// or was killed, and `restrict` then runs inside the child that opens the store.
struct ReadOnlyCase {
    const char* name;
    bool killedWriter;
    // Makes the saved data read-only for this process; false with `why` when it cannot.
    std::function<bool(const fs::path& dir, std::string& why)> restrict;
};

bool MakeReadOnlyFile(const fs::path& dir, std::string& why) {
    if (!testing_support::BecomePlainUser(dir, why)) return false;
    fs::permissions(dir / "prefs.db",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    // The reason is set before the probe and means something only when the probe shows the file
    // can still be written and false is returned.
    why = "the file stays writable to this user";
    // Opened for appending because opening for plain output would empty the save whenever the
    // probe succeeded.
    return !std::ofstream(dir / "prefs.db", std::ios::app);
}

bool MakeReadOnlyFolder(const fs::path& dir, std::string& why) {
    if (!testing_support::BecomePlainUser(dir, why)) return false;
    fs::permissions(dir,
                    fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);
    why = "the folder stays writable to this user";
    // With the mode in force the probe cannot be created, so a successful restriction leaves no
    // extra file in the folder.
    return !std::ofstream(dir / "probe");
}

bool MakeReadOnlyFileSystem(const fs::path& dir, std::string& why) {
    // The order matters: the mounts are made private to this process first, so that the read-only
    // mount is not seen outside it. If the first step fails the second is not tried, and `why`
    // keeps the first reason.
    return testing_support::EnterPrivateMounts(why) && testing_support::MountReadOnly(dir, why);
}

// After a killed writer the latest values may be only in the write-ahead log beside prefs.db.
// Those cases check that the log is read too, although it cannot be folded into the file.
const ReadOnlyCase kReadOnlyCases[] = {
    {"prefs.db of mode 444", false, MakeReadOnlyFile},
    {"prefs.db of mode 444 after a killed writer", true, MakeReadOnlyFile},
    {"folder of mode 555", false, MakeReadOnlyFolder},
    {"read-only file system", false, MakeReadOnlyFileSystem},
    {"read-only file system after a killed writer", true, MakeReadOnlyFileSystem},
};

// Saves that cannot be written are read and played with; nothing is moved or changed.
TEST_F(PrefStoreTest, ReadOnlySavesArePlayedFromACopyAndNeverMoved) {
    for (std::size_t i = 0; i < std::size(kReadOnlyCases); ++i) {
        const ReadOnlyCase& c = kReadOnlyCases[i];
        SCOPED_TRACE(c.name);
        const fs::path dir = dir_ / ("case" + std::to_string(i));
        fs::create_directories(dir);
        const fs::path file = dir / "prefs.db";
        WriteProgress(file, c.killedWriter);
        // Read before the child starts, while the file is still under its normal permissions. The
        // child has a copy of the string to compare with.
        const std::string original = ReadBytes(file);

        EXPECT_CHILD_PASSES(RunInChild([&](ChildChecks& check) {
            std::string why;
            if (!c.restrict(dir, why)) check.Skip(why);
            LogCapture log;
            {
                auto store = PrefStore::Open(file);
                check.Expect(!store->IsDurable(), "the store cannot be durable");
                const std::string differences = DifferencesFromProgress(*store);
                check.Expect(differences.empty(), "the copy in memory differs: " + differences);
                // Twelve changes and a delete, with one error line allowed for all of them
                // together.
                for (int lamp = 778; lamp < 790; ++lamp) store->SetInt("Lamp", lamp);
                store->DeleteKey("IsSFXOn");
                check.Expect(store->GetInt("Lamp") == 789 && !store->HasKey("IsSFXOn"),
                             "changes are kept in memory");
            }
            // Checked after the block has closed the store, so a second line written while closing
            // would count as well.
            check.Expect(log.CountAt(LogLevel::Error) == 1 && log.HasContaining(file.string()),
                         "one line names the file\n" + log.Text());
            check.Expect(MovedAside(dir).empty(), "nothing is moved aside");
            check.Expect(ReadBytes(file) == original, "the file is unchanged");
        }));
        // What the read-only run could not save is still the progress on disk.
        auto store = PrefStore::Open(file);
        // The child ended with Lamp at 789 and IsSFXOn deleted. Seeing 777 and 0 again shows that
        // those changes stayed in its memory.
        EXPECT_EQ(DifferencesFromProgress(*store), "");
    }
}

// The copy of a file that could not be written reaches it once it can be, unless someone else
// has written to it meanwhile: then the file wins and the copy stays in memory.
TEST_F(PrefStoreTest, CopyIsSavedOnceTheFileCanBeWrittenAndNeverOverAnotherWrite) {
    WriteProgress(file_, false);
    const auto readOnly = fs::perms::owner_read;
    const auto readWrite = fs::perms::owner_read | fs::perms::owner_write;
    EXPECT_CHILD_PASSES(RunInChild([&](ChildChecks& check) {
        std::string why;
        if (!testing_support::BecomePlainUser(dir_, why)) check.Skip(why);
        fs::permissions(file_, readOnly, fs::perm_options::replace);
        {
            LogCapture log;
            auto copy = PrefStore::Open(file_);
            copy->SetInt("Lamp", 800);
            check.Expect(!copy->IsDurable(), "read-only at first");
            fs::permissions(file_, readWrite, fs::perm_options::replace);
            // Changing the permissions does not wake the store; this next change makes it try
            // again. The save must include Lamp = 800, set while the file was still read-only.
            copy->SetInt("CurLevel", 10);
            check.Expect(copy->IsDurable(), "writable again with the next change");
            check.Expect(log.CountAt(LogLevel::Error) == 1, "one error line\n" + log.Text());
        }
        {
            auto store = PrefStore::Open(file_);
            check.Expect(store->GetInt("Lamp") == 800 && store->GetInt("CurLevel") == 10,
                         "every change of the copy is saved");
        }

        fs::permissions(file_, readOnly, fs::perm_options::replace);
        LogCapture log;
        // The second half: this copy is loaded from a read-only file that is then made writable,
        // so only the other write below can keep it from being saved.
        auto copy = PrefStore::Open(file_);
        fs::permissions(file_, readWrite, fs::perm_options::replace);
        // A temporary store that opens, writes 900 and closes within this one statement. The file
        // is now newer than what `copy` was loaded from.
        PrefStore::Open(file_)->SetInt("Lamp", 900);
        copy->SetInt("Lamp", 801);
        check.Expect(!copy->IsDurable() && copy->GetInt("Lamp") == 801, "the copy stays in memory");
        // Closing must not save the copy either, so the store is destroyed before the log and the
        // file are checked.
        copy.reset();
        // The first line came at opening, because the file could not be written; the second says
        // that it has changed since.
        check.Expect(log.CountAt(LogLevel::Error) == 2 && log.HasContaining("changed on disk"),
                     "a second line says why it is not saved\n" + log.Text());
        check.Expect(PrefStore::Open(file_)->GetInt("Lamp") == 900, "the other write is kept");
    }));
}

TEST_F(PrefStoreTest, ReadingOnlyChangesNothingAndSaysWhyItCannot) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* whyNot;  // empty when the file reads
    };
    const Case cases[] = {
        {"a cleanly closed store", [](const fs::path& f) { WriteProgress(f, false); }, ""},
        {"a killed writer's store", [](const fs::path& f) { WriteProgress(f, true); }, ""},
        {"random bytes", [](const fs::path& f) { WriteBytes(f, RandomBytes(8192)); }, "damaged"},
        {"a newer build's store",
         [](const fs::path& f) {
             WriteProgress(f, false);
             ExecSql(f, "PRAGMA user_version = 99;");
         },
         "newer version"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const fs::path dir = dir_ / ("case" + std::to_string(i));
        fs::create_directories(dir);
        const fs::path file = dir / "prefs.db";
        cases[i].make(file);
        // Every file in the folder with its bytes. Comparing this map with a later one shows files
        // added or removed as well as changed content.
        std::map<std::string, std::string> before;
        for (const auto& entry : fs::directory_iterator(dir)) {
            before[entry.path().filename().string()] = ReadBytes(entry.path());
        }

        std::string whyNot;
        auto store = PrefStore::OpenReadOnly(file, whyNot);
        if (*cases[i].whyNot == '\0') {
            ASSERT_TRUE(store) << whyNot;
            EXPECT_EQ(DifferencesFromProgress(*store), "");
            // Setting a value is allowed on a store opened for reading, but it stays in memory;
            // the folder comparison below would reveal a write.
            store->SetInt("Lamp", 1);
            EXPECT_FALSE(store->IsDurable());
        } else {
            EXPECT_FALSE(store);
            EXPECT_NE(whyNot.find(cases[i].whyNot), std::string::npos) << whyNot;
        }
        // Closes the store before the second listing, so that anything done on closing is part of
        // the comparison.
        store.reset();

        std::map<std::string, std::string> after;
        for (const auto& entry : fs::directory_iterator(dir)) {
            after[entry.path().filename().string()] = ReadBytes(entry.path());
        }
        // The shared index of a write-ahead log is SQLite's scratch memory, not saved data.
        before.erase("prefs.db-shm");
        // Dropped from both maps, since it may be there before, after or both, depending on how
        // the writer ended.
        after.erase("prefs.db-shm");
        EXPECT_TRUE(before == after) << "the folder changed";
    }
    std::string whyNot;
    // A file that does not exist is no failure: it reads as an empty store, and the folder it
    // would be in is not created.
    auto missing = PrefStore::OpenReadOnly(dir_ / "none" / "prefs.db", whyNot);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->Listing().empty());
    EXPECT_FALSE(fs::exists(dir_ / "none"));
}

// A child changing values is killed at random moments, over and over: in the middle of a write,
// of opening, of closing (which folds the write-ahead log into the file). Every value it
// reported as written survives, and the store always opens healthy.
TEST_F(PrefStoreTest, KilledAtRandomMomentsKeepsEveryCommittedValue) {
    constexpr int kKills = 150;
    // The fixed seed repeats the children's seeds and the number of reports waited for on every
    // run. The exact moment of each kill still depends on timing.
    std::mt19937 random(20261225);
    // The counter found after the latest kill. It is the floor for the next round, so a value once
    // seen on disk may not go backwards.
    int counterSeen = 0;
    for (int k = 0; k < kKills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const unsigned childSeed = random();
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child only writes to the pipe and the parent only reads from it; each closes the
            // end it does not use.
            close(fds[0]);
            std::mt19937 childRandom(childSeed);
            for (;;) {
                // The store is opened again after every one to six rounds of writes, so that kills
                // also fall into opening and closing. Counting goes on from the stored value,
                // which carries the sequence across all the children.
                auto store = PrefStore::Open(file_);
                int n = store->GetInt("Counter");
                const int writes = 1 + static_cast<int>(childRandom() % 6);
                for (int w = 0; w < writes; ++w) {
                    ++n;
                    // In this order, so that after any kill Counter >= Note >= Ratio >= Counter-1.
                    store->SetInt("Counter", n);
                    // The number comes first and is followed by up to 2999 letters, so atoi reads
                    // it back by stopping at the first letter. The changing length makes the row
                    // grow and shrink.
                    store->SetString("Note",
                                     std::to_string(n) + std::string(childRandom() % 3000, 'n'));
                    store->SetFloat("Ratio", static_cast<float>(n));
                    // Scratch is deleted when n is a multiple of 4 and written again with 5000
                    // bytes two steps later, so kills also hit deletes and the reuse of freed
                    // space.
                    if (n % 4 == 0) store->DeleteKey("Scratch");
                    if (n % 4 == 2) store->SetString("Scratch", std::string(5000, 's'));
                    // A number is reported only after all its writes have returned, so whatever
                    // the parent reads must be on disk. The child has no other way out of its loop
                    // than a kill or exit code 3 when the pipe fails.
                    if (write(fds[1], &n, sizeof n) != sizeof n) _exit(3);
                }
            }
        }
        // The parent must give up its copy of the writing end. Otherwise the loop that empties the
        // pipe after the kill would wait forever instead of reaching the end.
        close(fds[1]);
        // Kill after a random number of reported writes (none: while it opens the store).
        const int wanted = static_cast<int>(random() % 10);
        // With no report in this round, the last known counter is still the least that must be
        // found.
        int reported = counterSeen;
        int value = 0;
        for (int got = 0; got < wanted && read(fds[0], &value, sizeof value) == sizeof value;
             ++got) {
            reported = value;
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is really gone, so that it can neither report nor write any more
        // when the pipe is emptied and the store opened.
        waitpid(pid, &status, 0);
        // Reports still in the pipe were written before the kill too.
        while (read(fds[0], &value, sizeof value) == sizeof value) reported = value;
        close(fds[0]);
        // Exit code 3, or any other normal end, would mean the child stopped on its own and the
        // round tested no kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;

        LogCapture log;
        auto store = PrefStore::Open(file_);
        ASSERT_TRUE(store->IsDurable()) << log.Text();
        // Recovering from a kill is routine, so it must not log anything at all, not even a
        // warning.
        ASSERT_EQ(log.Lines().size(), 0u) << log.Text();
        const int counter = store->GetInt("Counter");
        const int note = std::atoi(store->GetString("Note", "0").c_str());
        // A float holds whole numbers exactly up to 16,777,216, far more than the counter reaches
        // here, so the cast gives back the number that was stored.
        const int ratio = static_cast<int>(store->GetFloat("Ratio"));
        // The counter may be ahead of the last report. If 12 was reported and the kill came right
        // after Counter became 13, the store holds 13, 12 and 12, which passes both this check and
        // the next.
        ASSERT_GE(counter, reported);
        ASSERT_TRUE(counter >= note && note >= ratio && ratio >= counter - 1)
            << counter << " " << note << " " << ratio;
        counterSeen = counter;
    }
    EXPECT_TRUE(MovedAside().empty());
    sqlite3* db = nullptr;
    // Opened directly and for reading only, so that SQLite itself examines the file after all the
    // kills without the store's own handling in between.
    ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    // For a sound database integrity_check gives a single row with the text "ok"; otherwise its
    // rows describe the problems, and the first one appears in the failure message.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
    std::printf("%d kills; the counter reached %d\n", kKills, counterSeen);
}

}  // namespace
}  // namespace engine
