#pragma once
// The game's preference store: small typed values under string keys, kept in an SQLite file so
// every write survives a crash, with an in-memory copy so reads never touch the disk.
// Main thread only.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class PrefStore {
  public:
    // Always returns a usable store. A damaged file is moved aside and replaced by a fresh one;
    // when no file can be used at all the store lives in memory only (IsDurable() is false).
    static std::unique_ptr<PrefStore> Open(const std::filesystem::path& file);
    static std::unique_ptr<PrefStore> InMemory();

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

    // The stored value when it has the wanted type; logs a mismatch.
    const Value* Find(std::string_view key, std::size_t wantedIndex) const;
    void Store(std::string_view key, Value value);
    void ReportFailedWrite(std::string_view what);

    std::filesystem::path file_;
    std::unique_ptr<Database> database_;  // null when the store lives in memory only
    ValueMap values_;
    // Set after a failed write: the file no longer matches memory until it is rewritten whole.
    bool fileBehind_ = false;
};

}  // namespace engine
