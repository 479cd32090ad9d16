/*
 * Collects the emoji that a game's JSON files and C++ sources use, each with the names of the
 * files it occurs in. ScanGame walks both folders and hands each file's text to ScanTemplate or
 * ScanSource, which pull out the strings; these all end in EmojiIn, which splits a string into
 * emoji sequences. The results gather in one Uses passed by reference through the calls, while
 * files that fail to parse are reported as problems and the scan goes on.
 */
#include "EmojiScan.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/render/internal/TextLayout.h"

namespace emojiscan {
namespace {

constexpr std::string_view kEmojiPicture = "emoji:";

void Add(std::string_view text, bool bold, const std::string& file, const TextCovers& covers,
         Uses& uses) {
    for (auto& sequence : EmojiIn(text, bold, covers)) uses[sequence].insert(file);
}

// The nearest enclosing object with a boolean "bold" decides for the strings below it: in {"bold":
// true, "items": [{"text": "x"}]} the inner object has no flag, so "x" is looked up as bold.
// Object keys are not scanned.
void Walk(const nlohmann::json& value, bool bold, const std::string& file,
          const TextCovers& covers, Uses& uses) {
    if (value.is_string()) {
        Add(value.get_ref<const std::string&>(), bold, file, covers, uses);
    } else if (value.is_array()) {
        for (const auto& item : value) Walk(item, bold, file, covers, uses);
    } else if (value.is_object()) {
        const auto flag = value.find("bold");
        const bool inBold = flag != value.end() && flag->is_boolean() ? flag->get<bool>() : bold;
        for (const auto& [key, item] : value.items()) Walk(item, inBold, file, covers, uses);
    }
}

std::string ReadFile(const std::filesystem::path& file, bool& ok) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A failed open leaves the fail bit on the input stream. An empty file sets it only on the
    // output stream, so it still counts as read.
    ok = static_cast<bool>(in) || in.eof();
    return text.str();
}

}  // namespace

std::vector<std::string> EmojiIn(std::string_view text, bool bold, const TextCovers& covers) {
    // All that follows the prefix is one sequence, taken as it stands without asking the font.
    if (text.substr(0, kEmojiPicture.size()) == kEmojiPicture) {
        const std::string_view sequence = text.substr(kEmojiPicture.size());
        if (sequence.empty()) return {};
        return {std::string(sequence)};
    }
    // Where char is signed, bytes from 0x80 up are negative and would pass for ASCII without the
    // cast.
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return {};
    // Whatever the text font lacks is asked of the emoji: so it is drawn at run time when the
    // atlas has it, and so a character that nothing draws is found here rather than on screen.
    const engine::textlayout::FontCoverage coverage{
        [&](char32_t c) { return covers(c, bold); }, [](char32_t) { return true; }};
    std::vector<std::string> found;
    for (const auto& run : engine::textlayout::SplitRuns(text, coverage).runs)
        if (run.emoji) found.push_back(run.utf8);
    return found;
}

bool ScanTemplate(std::string_view json, const std::string& file, const TextCovers& covers,
                  Uses& uses, std::string& error) {
    // With exceptions off, malformed text gives a discarded value instead of throwing.
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) {
        error = file + ": not JSON";
        return false;
    }
    Walk(doc, false, file, covers, uses);
    return true;
}

void ScanSource(std::string_view code, const std::string& file, const TextCovers& covers,
                Uses& uses) {
    // Each branch leaves i on the last character of what it consumed, and the loop's own step
    // moves past it.
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
            i = code.find('\n', i);
            if (i == std::string_view::npos) return;
        } else if (c == '/' && i + 1 < code.size() && code[i + 1] == '*') {
            i = code.find("*/", i + 2);
            if (i == std::string_view::npos) return;
            ++i;
        } else if (c == '\'') {
            // A character literal ('"' among them): skipped whole.
            for (++i; i < code.size() && code[i] != '\''; ++i)
                if (code[i] == '\\') ++i;
        } else if (c == '"') {
            std::string literal;
            for (++i; i < code.size() && code[i] != '"' && code[i] != '\n'; ++i) {
                // The backslash is dropped and the character after it kept, so an escaped quote
                // does not end the literal.
                if (code[i] == '\\' && i + 1 < code.size()) ++i;
                literal += code[i];
            }
            Add(literal, false, file, covers, uses);
        }
    }
}

Uses ScanGame(const std::filesystem::path& assets, const std::filesystem::path& sources,
              const TextCovers& covers, std::vector<std::string>& problems) {
    Uses uses;
    const auto each = [&](const std::filesystem::path& root, auto&& visit) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        // An error ends the walk and is reported once for the root; files found before it are
        // still visited.
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec)) files.push_back(it->path());
        if (ec) problems.push_back(root.string() + ": " + ec.message());
        // Directory order is unspecified; sorting keeps the order of problems the same from run to
        // run.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) visit(file, file.lexically_relative(root).generic_string());
    };
    each(assets, [&](const std::filesystem::path& file, const std::string& name) {
        if (file.extension() != ".json") return;
        bool ok = false;
        const std::string text = ReadFile(file, ok);
        std::string error;
        if (!ok)
            problems.push_back(name + ": cannot be read");
        else if (!ScanTemplate(text, name, covers, uses, error))
            problems.push_back(error);
    });
    each(sources, [&](const std::filesystem::path& file, const std::string& name) {
        if (file.extension() != ".cpp" && file.extension() != ".h") return;
        bool ok = false;
        const std::string text = ReadFile(file, ok);
        if (ok) ScanSource(text, "src/" + name, covers, uses);
    });
    return uses;
}

std::string CodePoints(std::string_view utf8) {
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        // The longest result is a space, "U+", eight hex digits and the terminator: 12 bytes.
        char code[16];
        // NextCodePoint moves at forward. A heart with its variation selector, six bytes, gives
        // "U+2764 U+FE0F".
        std::snprintf(code, sizeof code, "%sU+%04X", out.empty() ? "" : " ",
                      static_cast<unsigned>(engine::textlayout::NextCodePoint(utf8, at)));
        out += code;
    }
    return out;
}

}  // namespace emojiscan
