/*
 * Keeps a JSON text and its parsed value side by side and edits the text by splicing bytes. An
 * edit finds the byte span of its target with Find and Entries, changes a copy of the text, and
 * hands it to Reparse, which takes over text and value together or neither. Spans and references
 * into the parsed value therefore hold only until the next successful edit. New values are
 * formatted by Pretty and Compact, while the bytes around them stay as they were.
 */
#include "editor/JsonSource.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace editor {
namespace {

using Json = nlohmann::ordered_json;

// Lines longer than this are broken when a value is written anew.
constexpr size_t kLineWidth = 100;

// Splits a JSON pointer into unescaped keys and indices: "/a~1b/0" gives "a/b" and "0". An empty
// pointer gives no tokens and so means the root, while "/" gives one empty token, a member with an
// empty key.
std::vector<std::string> PointerTokens(std::string_view pointer) {
    std::vector<std::string> tokens;
    if (pointer.empty()) return tokens;
    size_t at = pointer.front() == '/' ? 1 : 0;
    while (at <= pointer.size()) {
        const size_t slash = pointer.find('/', at);
        const std::string_view raw = pointer.substr(
            at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        std::string token;
        for (size_t i = 0; i < raw.size(); ++i) {
            // Each escape is decoded once, from left to right, so "~01" becomes "~1" and is not
            // decoded again into a slash.
            if (raw[i] == '~' && i + 1 < raw.size()) {
                token += raw[i + 1] == '1' ? '/' : '~';
                ++i;
            } else {
                token += raw[i];
            }
        }
        tokens.push_back(std::move(token));
        if (slash == std::string_view::npos) break;
        at = slash + 1;
    }
    return tokens;
}

// The reverse of the unescaping in PointerTokens: a key "a/b" becomes "a~1b" and stays one token
// when it is joined to a pointer.
std::string PointerToken(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// Reads the raw text of the file; the parser has already accepted it, so the scanner below can
// trust its shape and only needs to find where things are.
class Scanner {
  public:
    // Holds only a view, so the text must outlive the scanner and stay unchanged while it is used.
    explicit Scanner(std::string_view text) : text_(text) {}

    // Comments count as space here, since the parser is told to ignore them too. A line comment is
    // left at its newline, which the next round skips.
    size_t SkipSpace(size_t at) const {
        while (at < text_.size()) {
            const char c = text_[at];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++at;
            } else if (c == '/' && at + 1 < text_.size() && text_[at + 1] == '/') {
                while (at < text_.size() && text_[at] != '\n') ++at;
            } else if (c == '/' && at + 1 < text_.size() && text_[at + 1] == '*') {
                const size_t close = text_.find("*/", at + 2);
                at = close == std::string_view::npos ? text_.size() : close + 2;
            } else {
                break;
            }
        }
        return at;
    }

    // Expects `at` on the opening quote and returns the offset after the closing one. A backslash
    // takes the next character with it, so an escaped quote does not end the string.
    size_t SkipString(size_t at) const {
        for (++at; at < text_.size(); ++at) {
            if (text_[at] == '\\')
                ++at;
            else if (text_[at] == '"')
                return at + 1;
        }
        return text_.size();
    }

    // One past the end of the value that starts at `at`.
    size_t SkipValue(size_t at) const {
        if (at >= text_.size()) return at;
        const char c = text_[at];
        if (c == '"') return SkipString(at);
        if (c == '{' || c == '[') {
            at = SkipSpace(at + 1);
            while (at < text_.size() && text_[at] != '}' && text_[at] != ']') {
                if (text_[at] == ',') {
                    at = SkipSpace(at + 1);
                    continue;
                }
                // In an object this call passes the key, and the colon that follows shows that a
                // value still has to be passed; in a list it passes the item itself.
                at = SkipValue(at);
                at = SkipSpace(at);
                if (at < text_.size() && text_[at] == ':')
                    at = SkipSpace(SkipValue(SkipSpace(at + 1)));
            }
            return at < text_.size() ? at + 1 : at;
        }
        // Numbers, true, false and null have no closing mark, so they run to the next delimiter.
        // The slash is one because a comment may follow directly.
        while (at < text_.size() && text_[at] != ',' && text_[at] != '}' && text_[at] != ']' &&
               text_[at] != ' ' && text_[at] != '\n' && text_[at] != '\r' && text_[at] != '\t' &&
               text_[at] != '/')
            ++at;
        return at;
    }

    std::string_view Slice(size_t begin, size_t end) const {
        return text_.substr(begin, end - begin);
    }
    // Gives '\0' past the end, so callers can compare a character without checking the offset
    // first.
    char At(size_t at) const { return at < text_.size() ? text_[at] : '\0'; }

  private:
    std::string_view text_;
};

std::string WriteNumber(const Json& value) {
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // Whole floats are written without a fraction, 50.0 as "50", and come back from the parser
        // as integers. The limit of 1e15 keeps the cast within the range of long long.
        if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e15)
            return std::to_string(static_cast<long long>(v));
        // Short enough to read, exact enough for canvas units and colours.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.6g", v);
        return buffer;
    }
    return value.dump();
}

std::string Pretty(const Json& value, size_t column) {
    std::string compact = JsonSource::Compact(value);
    // The column counts towards the width: a value of 97 characters stays on one line at column 3
    // but is broken at column 4. Scalars and empty containers are not broken at all.
    if (!value.is_structured() || value.empty() || column + compact.size() <= kLineWidth)
        return compact;
    // Entries stand two columns right of the value's own opening bracket, and the closing bracket
    // returns to that bracket's column.
    const std::string inner(column + 2, ' ');
    std::string out(1, value.is_object() ? '{' : '[');
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        out += first ? "\n" : ",\n";
        first = false;
        out += inner;
        if (value.is_object()) {
            const std::string key = Json(it.key()).dump(-1, ' ', false) + ": ";
            // The nested value starts after its key, so the key's length counts: at indent 6,
            // `"rect": ` takes 8 and the value begins at column 14.
            out += key + Pretty(it.value(), inner.size() + key.size());
        } else {
            out += Pretty(*it, inner.size());
        }
    }
    return out + "\n" + std::string(column, ' ') + (value.is_object() ? '}' : ']');
}

}  // namespace

// Builds containers by hand because dump on one line puts no space after commas and colons.
// Numbers go through WriteNumber at every depth, and the last argument of dump keeps non-ASCII
// characters unescaped.
std::string JsonSource::Compact(const Json& value) {
    if (value.is_number()) return WriteNumber(value);
    if (value.is_object()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first) out += ", ";
            first = false;
            out += Json(key).dump(-1, ' ', false) + ": " + Compact(item);
        }
        return out + "}";
    }
    if (value.is_array()) {
        std::string out = "[";
        for (size_t i = 0; i < value.size(); ++i) out += (i ? ", " : "") + Compact(value[i]);
        return out + "]";
    }
    return value.dump(-1, ' ', false);
}

std::optional<JsonSource> JsonSource::FromText(std::string text, std::string& error) {
    JsonSource source;
    try {
        source.value_ = Json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    // The text is kept with its comments, which the parsed value lacks. It is moved only now
    // because the parser had to read it first.
    source.text_ = std::move(text);
    return source;
}

std::optional<JsonSource> JsonSource::FromFile(const std::filesystem::path& file,
                                               std::string& error) {
    // Binary mode keeps the bytes as they are, so "\r\n" line ends survive loading and saving.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto source = FromText(text.str(), error);
    if (!source) error = file.string() + ": " + error;
    return source;
}

bool JsonSource::WriteTo(const std::filesystem::path& file, std::string& error) const {
    const std::filesystem::path temp = file.string() + ".saving";
    {
        // The stream lives in its own block so that the file is closed before it is renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text_;
        // Without the flush, a write that fails on buffered bytes would show only after the check
        // below.
        out.flush();
        if (!out) {
            error = "cannot write " + temp.string();
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // The message is built before the clean-up, because remove puts its own result into ec.
        error = "cannot replace " + file.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool JsonSource::Reparse(std::string text) {
    try {
        // When the parser throws, nothing has been assigned yet, so value_ still matches the old
        // text_.
        value_ = Json::parse(text, nullptr, true, /*ignore_comments=*/true);
    } catch (const Json::exception&) {
        return false;  // an edit that would break the file is not made
    }
    text_ = std::move(text);
    return true;
}

std::optional<JsonSource::Span> JsonSource::Find(std::string_view pointer) const {
    const Scanner scan(text_);
    size_t at = scan.SkipSpace(0);
    for (const std::string& token : PointerTokens(pointer)) {
        const char open = scan.At(at);
        if (open != '{' && open != '[') return std::nullopt;
        // One level is scanned per token, and `at` then moves to the start of the chosen child.
        const std::vector<Span> entries = Entries({at, scan.SkipValue(at)});
        bool found = false;
        if (open == '[') {
            size_t index = 0;
            for (char c : token) {
                // An index is made of digits only, so "-" and "-1" are refused and cannot name a
                // place past the end.
                if (c < '0' || c > '9') return std::nullopt;
                index = index * 10 + static_cast<size_t>(c - '0');
            }
            if (token.empty() || index >= entries.size()) return std::nullopt;
            at = entries[index].begin;
            found = true;
        } else {
            for (const Span& member : entries) {
                const size_t keyEnd = scan.SkipString(member.begin);
                std::string key;
                try {
                    // The key is decoded by the parser, so one written with escapes still matches
                    // the plain token.
                    key = Json::parse(scan.Slice(member.begin, keyEnd)).get<std::string>();
                } catch (const Json::exception&) {
                    return std::nullopt;
                }
                // The search goes on after a match: of two members with one key the later wins, as
                // it does in the parsed value.
                if (key != token) continue;
                // Steps from the key over the colon to the value; the + 1 is the colon itself.
                at = scan.SkipSpace(scan.SkipSpace(keyEnd) + 1);
                found = true;
            }
        }
        if (!found) return std::nullopt;
    }
    return Span{at, scan.SkipValue(at)};
}

// A member's span runs from its key to the end of its value, an item's covers the item alone.
// Commas, spaces and comments between entries lie outside the spans, and the removals rely on
// that.
std::vector<JsonSource::Span> JsonSource::Entries(Span container) const {
    const Scanner scan(text_);
    std::vector<Span> entries;
    const bool object = scan.At(container.begin) == '{';
    size_t at = scan.SkipSpace(container.begin + 1);
    while (at < container.end - 1) {
        const char c = scan.At(at);
        if (c == '}' || c == ']') break;
        if (c == ',') {
            at = scan.SkipSpace(at + 1);
            continue;
        }
        const size_t begin = at;
        size_t end = scan.SkipValue(at);
        if (object) end = scan.SkipValue(scan.SkipSpace(scan.SkipSpace(end) + 1));
        entries.push_back({begin, end});
        at = scan.SkipSpace(end);
    }
    return entries;
}

size_t JsonSource::ColumnOf(size_t offset) const {
    // The search begins one byte before the offset. With a newline at 10, offset 15 is column 4;
    // on the first line the offset is itself the column. Columns are counted in bytes.
    const size_t lineStart = text_.rfind('\n', offset == 0 ? 0 : offset - 1);
    return lineStart == std::string::npos ? offset : offset - lineStart - 1;
}

std::string JsonSource::Write(const Json& value, size_t atColumn) const {
    return Pretty(value, atColumn);
}

bool JsonSource::Replace(std::string_view pointer, const Json& value) {
    const auto span = Find(pointer);
    if (!span) return false;
    std::string text = text_;
    text.replace(span->begin, span->end - span->begin, Write(value, ColumnOf(span->begin)));
    return Reparse(std::move(text));
}

bool JsonSource::SetMember(std::string_view pointer, std::string_view key, const Json& value) {
    const auto span = Find(pointer);
    if (!span || text_[span->begin] != '{') return false;
    const std::string memberPointer = std::string(pointer) + "/" + PointerToken(key);
    const Json* object = nullptr;
    try {
        object = &value_.at(Json::json_pointer(std::string(pointer)));
    } catch (const Json::exception&) {
        return false;
    }
    if (object->contains(std::string(key))) return Replace(memberPointer, value);

    const std::vector<Span> entries = Entries(*span);
    const std::string keyText = Json(std::string(key)).dump(-1, ' ', false) + ": ";
    std::string text = text_;
    if (entries.empty()) {
        text.replace(
            span->begin, span->end - span->begin,
            "{" + keyText + Write(value, ColumnOf(span->begin) + 1 + keyText.size()) + "}");
    } else {
        const Span last = entries.back();
        // A newline between the opening brace and the first member means one member per line, and
        // the new one follows that layout. When there is none, find gives npos, which is never
        // smaller.
        const bool ownLines = text_.find('\n', span->begin) < entries.front().begin;
        const size_t column = ColumnOf(last.begin);
        const std::string separator = ownLines ? ",\n" + std::string(column, ' ') : ", ";
        // The value's column decides where Pretty breaks it. On a shared line, a last member
        // ending at column 40 and a key text of 5 give 40 + 2 + 5 = 47.
        const size_t valueColumn = (ownLines ? column : ColumnOf(last.end) + 2) + keyText.size();
        text.insert(last.end, separator + keyText + Write(value, valueColumn));
    }
    return Reparse(std::move(text));
}

bool JsonSource::RemoveMember(std::string_view pointer, std::string_view key) {
    const auto span = Find(pointer);
    if (!span || text_[span->begin] != '{') return false;
    const auto member = Find(std::string(pointer) + "/" + PointerToken(key));
    if (!member) return false;
    const std::vector<Span> entries = Entries(*span);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Find gives the span of the value and Entries one that starts at the key, so only their
        // ends can be compared.
        if (member->end != entries[i].end) continue;
        std::string text = text_;
        // One comma has to go with the member. From {"a": 1, "b": 2}, removing "a" erases up to
        // the start of "b", and removing "b" erases from the end of 1. A sole member leaves "{}".
        if (i + 1 < entries.size())
            text.erase(entries[i].begin, entries[i + 1].begin - entries[i].begin);
        else if (i > 0)
            text.erase(entries[i - 1].end, entries[i].end - entries[i - 1].end);
        else
            text.replace(span->begin, span->end - span->begin, "{}");
        return Reparse(std::move(text));
    }
    return false;
}

bool JsonSource::InsertItem(std::string_view pointer, size_t index, const Json& value) {
    const auto span = Find(pointer);
    if (!span || text_[span->begin] != '[') return false;
    const std::vector<Span> items = Entries(*span);
    if (index > items.size()) return false;
    std::string text = text_;
    if (items.empty()) {
        text.replace(span->begin, span->end - span->begin,
                     "[" + Write(value, ColumnOf(span->begin) + 1) + "]");
        return Reparse(std::move(text));
    }
    const bool ownLines = text_.find('\n', span->begin) < items.front().begin;
    const size_t column = ColumnOf(items.front().begin);
    const std::string separator = ownLines ? ",\n" + std::string(column, ' ') : ", ";
    // The separator goes before an appended item but after one put in front of another: 9 at index
    // 1 of [1, 2] inserts "9, " before the 2.
    if (index == items.size())
        text.insert(items.back().end, separator + Write(value, column));
    else
        text.insert(items[index].begin, Write(value, column) + separator);
    return Reparse(std::move(text));
}

bool JsonSource::RemoveItem(std::string_view pointer, size_t index) {
    const auto span = Find(pointer);
    if (!span || text_[span->begin] != '[') return false;
    const std::vector<Span> items = Entries(*span);
    if (index >= items.size()) return false;
    std::string text = text_;
    // The same comma rule as in RemoveMember: from [1, 2, 3], index 0 takes "1, " and index 2
    // takes ", 3".
    if (index + 1 < items.size())
        text.erase(items[index].begin, items[index + 1].begin - items[index].begin);
    else if (index > 0)
        text.erase(items[index - 1].end, items[index].end - items[index - 1].end);
    else
        text.replace(span->begin, span->end - span->begin, "[]");
    return Reparse(std::move(text));
}

}  // namespace editor
