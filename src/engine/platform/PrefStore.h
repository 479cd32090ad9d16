#pragma once
// The game's preference store: small typed values under string keys, kept in an SQLite file so
// every write survives a crash, with an in-memory copy so reads never touch the disk.
// Main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class PrefStore {
  public:
    // Always returns a usable store. Only a damaged file (not a database, failing its integrity
    // check, or holding another table) is moved aside and replaced by a fresh one. A file that
    // cannot be written (read-only, disk full, I/O error, locked) stays where it is: the run
    // plays on a copy in memory read from it (IsDurable() is false), and each later change tries
    // to save to it again. A file that cannot even be read is left alone for the whole run.
    static std::unique_ptr<PrefStore> Open(const std::filesystem::path& file);
    static std::unique_ptr<PrefStore> InMemory();
    // Reads `file` without writing, creating, moving or checkpointing anything; null with
    // `whyNot` set when it cannot be read. The store lives in memory and never saves. A missing
    // file reads as an empty store.
    static std::unique_ptr<PrefStore> OpenReadOnly(const std::filesystem::path& file,
                                                   std::string& whyNot);

    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // An absent key, or one holding another type, gives the default.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

    // Each write is on disk when the call returns. A write that fails is logged and kept in
    // memory, and saved again with the next write that succeeds.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Every key with its value as text, sorted by key in byte order. Backslash, newline,
    // carriage return and tab are escaped so that each entry prints as one line.
    std::vector<std::pair<std::string, std::string>> Listing() const;

    bool IsDurable() const { return database_ != nullptr; }
    const std::filesystem::path& File() const { return file_; }

  private:
    class Database;
    using Value = std::variant<int, float, std::string>;
    using ValueMap = std::map<std::string, Value, std::less<>>;

    PrefStore(std::filesystem::path file, std::unique_ptr<Database> database, ValueMap values);
    // A store playing on a copy of `file`, saved back once the file can be written.
    static std::unique_ptr<PrefStore> CopyWaitingForFile(const std::filesystem::path& file,
                                                         ValueMap values);

    // The stored value when it has the wanted type; logs a mismatch.
    const Value* Find(std::string_view key, std::size_t wantedIndex) const;
    void Store(std::string_view key, Value value);
    // Brings the file up to date after a change of `key` (`what` names it in the log).
    void Save(std::string_view key, bool deleted, std::string_view what);
    // For a copy waiting for its file: opens the file for writing, when it still holds what was
    // read from it. False while it cannot, and for good once the file has changed under us.
    bool Reconnect();
    void ReportFailedWrite(std::string_view what);

    std::filesystem::path file_;
    std::unique_ptr<Database> database_;  // null when the store lives in memory only
    ValueMap values_;
    // Set after a failed write: the file no longer matches memory until it is rewritten whole.
    bool fileBehind_ = false;
    // While the store waits for its file: what the file held when it was read. A file that
    // still holds exactly this can take this session's values without losing anyone's progress.
    std::optional<ValueMap> waitingFor_;
    // One log line per spell of failed writes, however many changes it lasts.
    bool failureReported_ = false;
};

}  // namespace engine
