#pragma once
// A JSON text that can be changed one value at a time while everything else in it stays as the
// person who wrote it left it: member order, line breaks, spacing, "//" comments and "_comment"
// members. Values are addressed by JSON pointer ("/children/2/rect/anchoredPosition").

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace editor {

class JsonSource {
  public:
    // The text must be one JSON value (comments allowed). On a fault: null, reason in `error`.
    static std::optional<JsonSource> FromText(std::string text, std::string& error);
    // The same for a file's text; the reason names the file.
    static std::optional<JsonSource> FromFile(const std::filesystem::path& file,
                                              std::string& error);
    // Writes the text over `file` in one step (a temporary file beside it, then renamed), so a
    // crash mid-write leaves the old file whole.
    bool WriteTo(const std::filesystem::path& file, std::string& error) const;

    const std::string& Text() const { return text_; }
    // The parsed value, member order as written.
    const nlohmann::ordered_json& Value() const { return value_; }

    // Each edit returns false (and leaves the text alone) when the pointer does not name what
    // the edit needs. A value written anew keeps the compact one-line style of the files, or
    // several indented lines for a large object.
    bool Replace(std::string_view pointer, const nlohmann::ordered_json& value);
    // Sets member `key` of the object at `pointer`: replaced when present, added at the end.
    bool SetMember(std::string_view pointer, std::string_view key,
                   const nlohmann::ordered_json& value);
    bool RemoveMember(std::string_view pointer, std::string_view key);
    // Inserts into the list at `pointer` before item `index` (at the end when index == size).
    bool InsertItem(std::string_view pointer, size_t index, const nlohmann::ordered_json& value);
    bool RemoveItem(std::string_view pointer, size_t index);

    // One value written the way the files write short ones: {"a": 1, "b": [1, 2]}.
    static std::string Compact(const nlohmann::ordered_json& value);

  private:
    struct Span {
        size_t begin = 0;  // first byte of the value
        size_t end = 0;    // one past its last byte
    };
    // Where the value at `pointer` lies in the text.
    std::optional<Span> Find(std::string_view pointer) const;
    // Spans of the members (key to value end) or items of the container at `span`.
    std::vector<Span> Entries(Span container) const;
    // Writes `value` for a place whose line starts with `indent`.
    std::string Write(const nlohmann::ordered_json& value, size_t atColumn) const;
    size_t ColumnOf(size_t offset) const;
    bool Reparse(std::string text);

    std::string text_;
    nlohmann::ordered_json value_;
};

}  // namespace editor
