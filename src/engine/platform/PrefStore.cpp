#include "engine/platform/PrefStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Bump when the table changes shape; a file with a higher number came from a newer build.
constexpr int kSchemaVersion = 1;
// Another copy of the game may briefly hold the write lock; wait rather than fail at once.
constexpr int kBusyTimeoutMs = 2000;

std::string CreateSchemaSql() {
    return "BEGIN IMMEDIATE;"
           "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind INTEGER NOT NULL, value);"
           "PRAGMA user_version = " +
           std::to_string(kSchemaVersion) + ";COMMIT;";
}
// PRAGMA table_info(prefs) of the table above, one "name:type:notnull:pk" per column.
constexpr const char* kExpectedShape = "key:TEXT:0:1,kind:INTEGER:1:0,value::0:0";

// The kind column holds the variant index plus one, so that 0 never means a valid kind.
constexpr std::int64_t kKindInt = 1;
constexpr std::int64_t kKindFloat = 2;
constexpr std::int64_t kKindString = 3;

constexpr const char* kNotSaved = "preferences will not be saved this session";

const char* KindWithArticle(std::size_t index) {
    switch (index) {
        case 0:
            return "an int";
        case 1:
            return "a float";
        default:
            return "a string";
    }
}

// SQLite binds a null pointer as NULL, which would turn an empty key or string into no value.
const char* NonNull(std::string_view text) {
    return text.data() != nullptr ? text.data() : "";
}

std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Shortest text that reads back to the same number.
template <typename Number>
std::string NumberText(Number value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return "?";
    return std::string(buffer, end);
}

const char* StorageName(int storage) {
    switch (storage) {
        case SQLITE_INTEGER:
            return "an integer";
        case SQLITE_FLOAT:
            return "a real";
        case SQLITE_TEXT:
            return "a text";
        case SQLITE_BLOB:
            return "a blob";
        default:
            return "a null";
    }
}

// Local time as YYYYMMDD-HHMMSS, for naming a moved-aside file.
std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
    return buffer;
}

bool PathExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() !=
               std::filesystem::file_type::not_found &&
           !ec;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path out = path;
    out += suffix;
    return out;
}

// SQLite's side files belong with the main file: a journal left behind would be played back
// into the fresh store.
constexpr const char* kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

// Renames a damaged store (and its side files) to <name>.corrupt-<stamp>[-n], never over an
// earlier copy. Returns the new name, or nothing with `error` set.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::string& error) {
    const std::filesystem::path base = WithSuffix(file, ".corrupt-" + TimeStamp());
    auto taken = [](const std::filesystem::path& candidate) {
        if (PathExists(candidate)) return true;
        for (const char* suffix : kSideFileSuffixes) {
            if (PathExists(WithSuffix(candidate, suffix))) return true;
        }
        return false;
    };
    std::filesystem::path target = base;
    for (int n = 2; taken(target); ++n) {
        target = base;
        target += '-';
        target += std::to_string(n);
    }

    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    for (const char* suffix : kSideFileSuffixes) {
        const std::filesystem::path side = WithSuffix(file, suffix);
        if (!PathExists(side)) continue;
        std::filesystem::rename(side, WithSuffix(target, suffix), ec);
        if (!ec) continue;
        if (!error.empty()) error += "; ";
        error += "could not move " + side.string() + ": " + ec.message();
    }
    return target;
}

// The file as an SQLite URI, so that no character of a folder's name ("?", "#", "%", or a leading
// "file:") can change what SQLite opens. `query` is added as it is.
std::string FileUri(const std::filesystem::path& file, std::string_view query) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec) absolute = file;
    std::string uri = "file:";
    constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : absolute.string()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '.' || c == '_' ||
                           c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xf];
        }
    }
    if (!query.empty()) {
        uri += '?';
        uri += query;
    }
    return uri;
}

// Size of a file, 0 when it is missing or unreadable.
std::uintmax_t SizeOrZero(const std::filesystem::path& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

bool SameValue(const std::variant<int, float, std::string>& a,
               const std::variant<int, float, std::string>& b) {
    if (a.index() != b.index()) return false;
    // Compare floats by bits: 0.0f == -0.0f, yet they are different preferences.
    if (const float* x = std::get_if<float>(&a)) {
        return std::bit_cast<std::uint32_t>(*x) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

}  // namespace

// The SQLite side of the store: one connection and the statements every write uses.
class PrefStore::Database {
  public:
    // Why a file could not be used, which decides whether it is moved aside.
    enum class Problem {
        None,
        Damaged,     // not a database, fails the check, or holds the wrong table
        Unwritable,  // read-only, disk full, I/O error, locked: a healthy file must stay put
        Newer,       // written by a newer build; leave it for that build
    };
    struct Outcome {
        std::unique_ptr<Database> database;
        Problem problem = Problem::None;
        std::string reason;
        // Unwritable because of the file's own permissions, not of the disk or the folder.
        bool readOnlyFile = false;
    };

    // Opens `file`, checks it, creates the table when missing and loads every valid row.
    static Outcome Open(const std::filesystem::path& file, ValueMap& values);
    // Checks `file` and loads every valid row without writing to the folder. Without a
    // write-ahead log to replay, the file is read as immutable: no lock, no side file.
    static Outcome Read(const std::filesystem::path& file, ValueMap& values);

    ~Database() {
        upsert_.reset();
        deleteOne_.reset();
        deleteAll_.reset();
        sqlite3_close(db_);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool Upsert(std::string_view key, const Value& value);
    bool Delete(std::string_view key);
    bool DeleteAll() { return Run(deleteAll_.get()); }
    // Rewrites the whole table in one transaction, to catch up after failed writes.
    bool ReplaceAll(const ValueMap& values);

    const std::string& LastError() const { return lastError_; }

  private:
    explicit Database(sqlite3* db) : db_(db) {}

    static Problem Classify(int rc);
    Outcome Fail(int rc) { return {nullptr, Classify(rc), ErrorText()}; }
    std::string ErrorText() const;

    int Exec(const char* sql);
    int QueryText(const char* sql, std::string& out);
    int QueryInt(const char* sql, std::int64_t& out);
    int Prepare(const char* sql, Statement& out, unsigned flags = 0);
    struct Shape {
        std::int64_t version = 0;
        bool hasTable = false;
    };
    Outcome Check(Shape& shape);
    Outcome SetUp(const std::filesystem::path& file, const Shape& shape, ValueMap& values);
    int ReadTableShape(std::string& shape);
    int Load(const std::filesystem::path& file, ValueMap& values);
    bool Run(sqlite3_stmt* statement);

    sqlite3* db_;
    Statement upsert_;
    Statement deleteOne_;
    Statement deleteAll_;
    std::string lastError_;
};

PrefStore::Database::Problem PrefStore::Database::Classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return Problem::Damaged;
        default:
            // Full disk, I/O error, permissions, locks: nothing says the file itself is bad.
            return Problem::Unwritable;
    }
}

std::string PrefStore::Database::ErrorText() const {
    if (db_ == nullptr) return "out of memory";
    std::string text = sqlite3_errmsg(db_);
    // The system error is only fresh when the failure came from the file system.
    const int code = sqlite3_errcode(db_) & 0xff;
    const bool fromFileSystem = code == SQLITE_IOERR || code == SQLITE_CANTOPEN ||
                                code == SQLITE_FULL || code == SQLITE_PERM;
    if (int err = sqlite3_system_errno(db_); fromFileSystem && err != 0) {
        text += ": ";
        text += std::strerror(err);
    }
    return text;
}

int PrefStore::Database::Exec(const char* sql) {
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) lastError_ = ErrorText();
    return rc;
}

int PrefStore::Database::Prepare(const char* sql, Statement& out, unsigned flags) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, flags, &raw, nullptr);
    out.reset(raw);
    return rc;
}

int PrefStore::Database::QueryText(const char* sql, std::string& out) {
    Statement statement;
    if (int rc = Prepare(sql, statement); rc != SQLITE_OK) return rc;
    int rc = sqlite3_step(statement.get());
    out.clear();
    if (rc == SQLITE_ROW) {
        if (const unsigned char* text = sqlite3_column_text(statement.get(), 0)) {
            out = reinterpret_cast<const char*>(text);
        }
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int PrefStore::Database::QueryInt(const char* sql, std::int64_t& out) {
    Statement statement;
    if (int rc = Prepare(sql, statement); rc != SQLITE_OK) return rc;
    int rc = sqlite3_step(statement.get());
    out = rc == SQLITE_ROW ? sqlite3_column_int64(statement.get(), 0) : 0;
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int PrefStore::Database::ReadTableShape(std::string& shape) {
    Statement statement;
    if (int rc = Prepare("PRAGMA table_info(prefs)", statement); rc != SQLITE_OK) return rc;
    shape.clear();
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        auto text = [&](int column) {
            const unsigned char* value = sqlite3_column_text(statement.get(), column);
            return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
        };
        if (!shape.empty()) shape += ',';
        shape += text(1) + ':' + text(2) + ':' + text(3) + ':' + text(5);
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Reads every row, skipping (with a warning) any whose stored value this build cannot trust.
int PrefStore::Database::Load(const std::filesystem::path& file, ValueMap& values) {
    Statement statement;
    if (int rc = Prepare("SELECT key, kind, value FROM prefs", statement); rc != SQLITE_OK) {
        return rc;
    }
    sqlite3_stmt* row = statement.get();
    int rc;
    while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
        if (sqlite3_column_type(row, 0) == SQLITE_NULL) {
            Log::Warning("pref store " + file.string() + ": ignoring a stored pref without a key");
            continue;
        }
        const auto* keyText = static_cast<const char*>(sqlite3_column_blob(row, 0));
        std::string key(keyText ? keyText : "",
                        static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
        const std::int64_t kind = sqlite3_column_int64(row, 1);
        const int storage = sqlite3_column_type(row, 2);

        std::optional<Value> value;
        std::string problem;
        if (kind == kKindInt && storage == SQLITE_INTEGER) {
            const std::int64_t number = sqlite3_column_int64(row, 2);
            if (number >= std::numeric_limits<int>::min() &&
                number <= std::numeric_limits<int>::max()) {
                value = static_cast<int>(number);
            } else {
                problem = "int value " + std::to_string(number) + " is out of range";
            }
        } else if (kind == kKindFloat && storage == SQLITE_FLOAT) {
            const double number = sqlite3_column_double(row, 2);
            // Converting a double beyond float range is undefined, so refuse it first.
            if (std::isfinite(number) && std::fabs(number) > std::numeric_limits<float>::max()) {
                problem = "float value " + NumberText(number) + " is out of range";
            } else {
                value = static_cast<float>(number);
            }
        } else if (kind == kKindString && storage == SQLITE_TEXT) {
            const auto* text = static_cast<const char*>(sqlite3_column_blob(row, 2));
            value = std::string(text ? text : "",
                                static_cast<std::size_t>(sqlite3_column_bytes(row, 2)));
        } else {
            problem = "kind " + std::to_string(kind) + " with " + StorageName(storage) + " value";
        }

        if (value) {
            values.insert_or_assign(std::move(key), std::move(*value));
        } else {
            Log::Warning("pref store " + file.string() + ": ignoring stored pref '" + Escaped(key) +
                         "' (" + problem + ")");
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

PrefStore::Database::Outcome PrefStore::Database::Open(const std::filesystem::path& file,
                                                       ValueMap& values) {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(FileUri(file, "").c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    // The connection is closed by the destructor whatever happens below.
    std::unique_ptr<Database> database(new Database(raw));
    if (rc != SQLITE_OK) return database->Fail(rc);

    // Until the file has passed its checks, closing must not checkpoint a write-ahead log into
    // it: a damaged file is kept exactly as it was found.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);

    // SQLite quietly opens a write-protected file for reading only. Reading it here would leave
    // a write-ahead log beside it with the file's read-only mode, which would keep failing
    // writes after the file itself is made writable again.
    if (sqlite3_db_readonly(raw, "main") == 1) {
        return {nullptr, Problem::Unwritable, "the file is read-only", true};
    }
    Shape shape;
    if (Outcome failed = database->Check(shape); failed.problem != Problem::None) {
        return failed;
    }
    if (Outcome failed = database->SetUp(file, shape, values); failed.problem != Problem::None) {
        values.clear();
        return failed;
    }
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return {std::move(database), Problem::None, {}};
}

PrefStore::Database::Outcome PrefStore::Database::Read(const std::filesystem::path& file,
                                                       ValueMap& values) {
    // A log left by a killed writer holds committed values, so it must be read, which needs the
    // shared index beside it; without one, the main file is all there is.
    const bool logToReplay = SizeOrZero(WithSuffix(file, "-wal")) > 0;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(FileUri(file, logToReplay ? "mode=ro" : "immutable=1").c_str(),
                                   &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    std::unique_ptr<Database> database(new Database(raw));
    if (rc != SQLITE_OK) return database->Fail(rc);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);

    Shape shape;
    if (Outcome failed = database->Check(shape); failed.problem != Problem::None) {
        return failed;
    }
    if (shape.hasTable) {
        if (int loaded = database->Load(file, values); loaded != SQLITE_OK) {
            values.clear();
            return database->Fail(loaded);
        }
    }
    return {std::move(database), Problem::None, {}};
}

// Reads only: decides whether the file is a store this build understands.
PrefStore::Database::Outcome PrefStore::Database::Check(Shape& found) {
    std::int64_t& version = found.version;
    std::string check;
    if (int rc = QueryText("PRAGMA quick_check", check); rc != SQLITE_OK) return Fail(rc);
    if (check != "ok") return {nullptr, Problem::Damaged, "failed its integrity check: " + check};

    if (int rc = QueryInt("PRAGMA user_version", version); rc != SQLITE_OK) return Fail(rc);
    if (version > kSchemaVersion) {
        return {nullptr, Problem::Newer,
                "schema version " + std::to_string(version) + ", this build reads up to " +
                    std::to_string(kSchemaVersion)};
    }

    std::int64_t prefsTables = 0;
    std::int64_t otherTables = 0;
    int rc = QueryInt("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'",
                      prefsTables);
    if (rc == SQLITE_OK) {
        rc = QueryInt(
            "SELECT count(*) FROM sqlite_schema "
            "WHERE name <> 'prefs' AND name NOT LIKE 'sqlite!_%' ESCAPE '!'",
            otherTables);
    }
    if (rc != SQLITE_OK) return Fail(rc);
    found.hasTable = prefsTables > 0;
    if (prefsTables > 0) {
        std::string shape;
        if (rc = ReadTableShape(shape); rc != SQLITE_OK) return Fail(rc);
        if (shape != kExpectedShape) {
            return {nullptr, Problem::Damaged,
                    "its prefs table has the wrong columns (" + shape + ")"};
        }
    } else if (otherTables > 0) {
        return {nullptr, Problem::Damaged, "it holds other tables and no prefs table"};
    } else if (version != 0) {
        return {nullptr, Problem::Damaged, "its prefs table is missing"};
    }
    return {};
}

// Sets up a file that passed Check: journal, table, kept statements, and the values.
PrefStore::Database::Outcome PrefStore::Database::SetUp(const std::filesystem::path& file,
                                                        const Shape& shape, ValueMap& values) {
    std::string mode;
    if (int rc = QueryText("PRAGMA journal_mode = WAL", mode); rc != SQLITE_OK) return Fail(rc);
    if (mode != "wal") {
        Log::Warning("pref store " + file.string() +
                     " cannot use a write-ahead log (journal mode " + mode +
                     "); saving still works");
    }
    if (int rc = Exec("PRAGMA synchronous = FULL"); rc != SQLITE_OK) return Fail(rc);
    if (shape.version != kSchemaVersion) {
        if (int rc = Exec(CreateSchemaSql().c_str()); rc != SQLITE_OK) {
            Outcome failed = Fail(rc);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return failed;
        }
    }

    int rc = Prepare(
        "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
        upsert_, SQLITE_PREPARE_PERSISTENT);
    if (rc == SQLITE_OK) {
        rc = Prepare("DELETE FROM prefs WHERE key = ?1", deleteOne_, SQLITE_PREPARE_PERSISTENT);
    }
    if (rc == SQLITE_OK) rc = Prepare("DELETE FROM prefs", deleteAll_, SQLITE_PREPARE_PERSISTENT);
    if (rc == SQLITE_OK) rc = Load(file, values);
    if (rc != SQLITE_OK) return Fail(rc);
    return {};
}

bool PrefStore::Database::Run(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    const bool done = rc == SQLITE_DONE;
    if (!done) lastError_ = ErrorText();
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

bool PrefStore::Database::Upsert(std::string_view key, const Value& value) {
    sqlite3_stmt* statement = upsert_.get();
    sqlite3_bind_text64(statement, 1, NonNull(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int64(statement, 2, static_cast<std::int64_t>(value.index()) + 1);
    if (const int* number = std::get_if<int>(&value)) {
        sqlite3_bind_int64(statement, 3, *number);
    } else if (const float* real = std::get_if<float>(&value)) {
        sqlite3_bind_double(statement, 3, static_cast<double>(*real));
    } else {
        const std::string& text = std::get<std::string>(value);
        sqlite3_bind_text64(statement, 3, text.c_str(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    return Run(statement);
}

bool PrefStore::Database::Delete(std::string_view key) {
    sqlite3_bind_text64(deleteOne_.get(), 1, NonNull(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    return Run(deleteOne_.get());
}

bool PrefStore::Database::ReplaceAll(const ValueMap& values) {
    bool ok = Exec("BEGIN IMMEDIATE") == SQLITE_OK && DeleteAll();
    for (auto it = values.begin(); ok && it != values.end(); ++it) {
        ok = Upsert(it->first, it->second);
    }
    ok = ok && Exec("COMMIT") == SQLITE_OK;
    if (!ok && !sqlite3_get_autocommit(db_)) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return ok;
}

PrefStore::PrefStore(std::filesystem::path file, std::unique_ptr<Database> database,
                     ValueMap values)
    : file_(std::move(file)), database_(std::move(database)), values_(std::move(values)) {}

PrefStore::~PrefStore() {
    // A copy that changed gets one last chance at its file; the line at open said the rest.
    if (!database_ && waitingFor_ && fileBehind_ && !Reconnect()) return;
    if (database_ && fileBehind_ && !database_->ReplaceAll(values_)) {
        Log::Error("could not save preferences to " + file_.string() + " before closing (" +
                   database_->LastError() + "); changes since the last failed write are lost");
    }
}

std::unique_ptr<PrefStore> PrefStore::InMemory() {
    return std::unique_ptr<PrefStore>(new PrefStore({}, nullptr, {}));
}

std::unique_ptr<PrefStore> PrefStore::CopyWaitingForFile(const std::filesystem::path& file,
                                                         ValueMap values) {
    std::unique_ptr<PrefStore> store(new PrefStore(file, nullptr, values));
    store->waitingFor_ = std::move(values);
    // The caller has said the file cannot be written; failed retries add nothing to that.
    store->failureReported_ = true;
    return store;
}

std::unique_ptr<PrefStore> PrefStore::Open(const std::filesystem::path& file) {
    auto inMemory = [&file] {
        return std::unique_ptr<PrefStore>(new PrefStore(file, nullptr, {}));
    };
    auto durable = [&file](std::unique_ptr<Database> database, ValueMap values) {
        return std::unique_ptr<PrefStore>(
            new PrefStore(file, std::move(database), std::move(values)));
    };
    auto cannotCreate = [&](const std::string& reason) {
        Log::Error("cannot create pref store " + file.string() + " (" + reason +
                   "); playing this session in memory, saved once the file can be created");
        return CopyWaitingForFile(file, {});
    };
    if (file.empty()) {
        Log::Error(std::string("cannot create a pref store: no file name given; ") + kNotSaved);
        return inMemory();
    }

    std::string directoryError;
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            directoryError = "cannot create " + file.parent_path().string() + ": " + ec.message();
        }
    }

    ValueMap values;
    Database::Outcome first = Database::Open(file, values);
    if (first.database) return durable(std::move(first.database), std::move(values));

    auto newer = [&](const std::string& reason) {
        Log::Error("pref store " + file.string() + " was written by a newer version of the game (" +
                   reason + "); leaving it untouched, " + kNotSaved);
        return inMemory();
    };
    if (first.problem == Database::Problem::Newer) return newer(first.reason);
    if (!PathExists(file)) {
        // SQLite's own message names its last attempt, not the cause; a folder that cannot be
        // written is the usual one.
        const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
        if (directoryError.empty() && access(folder.c_str(), W_OK | X_OK) != 0) {
            directoryError = "cannot write to " + folder.string() + ": " + std::strerror(errno);
        }
        return cannotCreate(directoryError.empty() ? first.reason : directoryError);
    }
    if (first.problem == Database::Problem::Unwritable) {
        // A healthy file that cannot be written now (read-only, disk full, I/O error) stays
        // exactly where it is; this run plays on what can be read from it.
        ValueMap copy;
        Database::Outcome read = Database::Read(file, copy);
        if (read.database) {
            Log::Error("cannot write to pref store " + file.string() + " (" + first.reason +
                       "); playing this session on a copy in memory, saved to the file once it "
                       "can be written");
            return CopyWaitingForFile(file, std::move(copy));
        }
        if (read.problem == Database::Problem::Newer) return newer(read.reason);
        // A damaged file is moved aside only when nothing but its own mode kept it from being
        // opened for writing; a failing disk may also be why it reads as damaged.
        if (read.problem != Database::Problem::Damaged || !first.readOnlyFile) {
            Log::Error("cannot read pref store " + file.string() + " (" + first.reason + "; " +
                       read.reason + "); leaving it untouched, playing this session with " +
                       "defaults; " + kNotSaved);
            return inMemory();
        }
        first.reason = read.reason;
    }

    std::string moveError;
    std::optional<std::filesystem::path> moved = MoveAside(file, moveError);
    if (!moved) {
        Log::Error("pref store " + file.string() + " is unusable (" + first.reason +
                   ") and could not be moved aside (" + moveError + "); " + kNotSaved);
        return inMemory();
    }
    Log::Error("pref store " + file.string() + " is unusable (" + first.reason + "); moved it to " +
               moved->string() + (moveError.empty() ? "" : " (" + moveError + ")") +
               " and started a fresh one");

    values.clear();
    Database::Outcome fresh = Database::Open(file, values);
    if (fresh.database) return durable(std::move(fresh.database), std::move(values));
    return cannotCreate(fresh.reason);
}

std::unique_ptr<PrefStore> PrefStore::OpenReadOnly(const std::filesystem::path& file,
                                                   std::string& whyNot) {
    if (!PathExists(file)) return std::unique_ptr<PrefStore>(new PrefStore(file, nullptr, {}));
    ValueMap values;
    Database::Outcome read = Database::Read(file, values);
    if (!read.database) {
        switch (read.problem) {
            case Database::Problem::Damaged:
                whyNot = "it is damaged (" + read.reason + ")";
                break;
            case Database::Problem::Newer:
                whyNot = "it was written by a newer version of the game (" + read.reason + ")";
                break;
            case Database::Problem::Unwritable:
            case Database::Problem::None:
                whyNot = read.reason;
                break;
        }
        return nullptr;
    }
    return std::unique_ptr<PrefStore>(new PrefStore(file, nullptr, std::move(values)));
}

const PrefStore::Value* PrefStore::Find(std::string_view key, std::size_t wantedIndex) const {
    auto it = values_.find(key);
    if (it == values_.end()) return nullptr;
    if (it->second.index() != wantedIndex) {
        Log::Warning("pref '" + Escaped(key) + "' holds " + KindWithArticle(it->second.index()) +
                     ", not " + KindWithArticle(wantedIndex) + "; using the default");
        return nullptr;
    }
    return &it->second;
}

int PrefStore::GetInt(std::string_view key, int defaultValue) const {
    const Value* value = Find(key, 0);
    return value ? std::get<int>(*value) : defaultValue;
}

float PrefStore::GetFloat(std::string_view key, float defaultValue) const {
    const Value* value = Find(key, 1);
    return value ? std::get<float>(*value) : defaultValue;
}

std::string PrefStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* value = Find(key, 2);
    return value ? std::get<std::string>(*value) : std::string(defaultValue);
}

void PrefStore::SetInt(std::string_view key, int value) {
    Store(key, value);
}

void PrefStore::SetFloat(std::string_view key, float value) {
    // SQLite turns NaN into NULL, so it could never be read back; keep the old value instead.
    if (std::isnan(value)) {
        Log::Warning("pref '" + Escaped(key) + "' cannot hold NaN; keeping its previous value");
        return;
    }
    Store(key, value);
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
    Store(key, std::string(value));
}

void PrefStore::Store(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it != values_.end() && !fileBehind_ && SameValue(it->second, value)) return;
    if (it == values_.end()) {
        it = values_.emplace(std::string(key), std::move(value)).first;
    } else {
        it->second = std::move(value);
    }
    Save(it->first, false, "the new value of pref '" + Escaped(key) + "'");
}

bool PrefStore::Reconnect() {
    if (file_.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
    }
    ValueMap onDisk;
    Database::Outcome opened = Database::Open(file_, onDisk);
    if (!opened.database) return false;
    if (onDisk != *waitingFor_) {
        waitingFor_.reset();
        Log::Error("pref store " + file_.string() +
                   " changed on disk while this session played on a copy; leaving it as it is, "
                   "this session's changes are kept in memory only");
        return false;
    }
    waitingFor_.reset();
    database_ = std::move(opened.database);
    fileBehind_ = true;
    Log::Info("pref store " + file_.string() +
              " can be written again; saving this session's "
              "changes to it");
    return true;
}

void PrefStore::Save(std::string_view key, bool deleted, std::string_view what) {
    if (!database_) {
        if (!waitingFor_) {  // memory only: nothing is ever behind
            fileBehind_ = false;
            return;
        }
        fileBehind_ = true;
        if (!Reconnect()) return;
    }
    bool saved;
    if (fileBehind_) {
        saved = database_->ReplaceAll(values_);
    } else if (deleted) {
        saved = database_->Delete(key);
    } else {
        saved = database_->Upsert(key, values_.find(key)->second);
    }
    if (saved) {
        fileBehind_ = false;
        failureReported_ = false;
    } else {
        ReportFailedWrite(what);
    }
}

void PrefStore::ReportFailedWrite(std::string_view what) {
    fileBehind_ = true;
    // A full disk fails every write until space is freed: one line for the whole spell.
    if (failureReported_) return;
    failureReported_ = true;
    Log::Error("could not write to " + file_.string() + " (" + database_->LastError() + "): " +
               std::string(what) + " is kept for this session and saved with the next change");
}

bool PrefStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void PrefStore::DeleteKey(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    // Runs even for a key not in memory: the file may hold a row that was ignored at load.
    Save(key, true, "the deletion of pref '" + Escaped(key) + "'");
}

void PrefStore::DeleteAll() {
    values_.clear();
    // Rewriting the whole (now empty) table is the deletion of every row.
    fileBehind_ = true;
    Save({}, true, "the deletion of all prefs");
}

std::vector<std::pair<std::string, std::string>> PrefStore::Listing() const {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) {
        std::string text;
        if (const int* number = std::get_if<int>(&value)) {
            text = std::to_string(*number);
        } else if (const float* real = std::get_if<float>(&value)) {
            text = NumberText(*real);
        } else {
            text = Escaped(std::get<std::string>(value));
        }
        // Keys are escaped too: a newline in a key would break the one-entry-per-line promise.
        out.emplace_back(Escaped(key), std::move(text));
    }
    return out;
}

}  // namespace engine
