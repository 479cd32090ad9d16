/*
 * Converts the index of the emoji picture between JSON text and a map from UTF-8 sequence to pixel
 * cell. Parse rejects the whole text at the first bad entry, and ends with Reindex so that the
 * code point set matches the map; code that edits the map itself has to call Reindex too. ToJson
 * writes the same fields back in the map's sorted order, so equal indexes give equal text.
 */
#include "engine/render/internal/EmojiAtlas.h"

#include <nlohmann/json.hpp>

#include "engine/render/internal/TextLayout.h"

namespace engine {

const EmojiAtlasIndex::Cell* EmojiAtlasIndex::Find(std::string_view sequence) const {
    // The map's transparent comparator lets a string_view be looked up without building a string.
    // The result points into the map, so it lasts only while that entry does.
    const auto it = cells.find(sequence);
    return it == cells.end() ? nullptr : &it->second;
}

void EmojiAtlasIndex::Reindex() {
    codePoints_.clear();
    for (const auto& [sequence, cell] : cells)
        for (size_t at = 0; at < sequence.size();)
            codePoints_.insert(textlayout::NextCodePoint(sequence, at));
}

std::optional<EmojiAtlasIndex> EmojiAtlasIndex::Parse(std::string_view json, std::string& error) {
    // With exceptions switched off, broken text yields a discarded value, which is tested next.
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not JSON";
        return std::nullopt;
    }
    EmojiAtlasIndex index;
    const auto lineHeight = doc.find("lineHeight");
    const auto emoji = doc.find("emoji");
    if (lineHeight == doc.end() || !lineHeight->is_number_integer() || *lineHeight <= 0 ||
        emoji == doc.end() || !emoji->is_object()) {
        error = "no lineHeight or no emoji";
        return std::nullopt;
    }
    index.lineHeight = lineHeight->get<int>();
    if (const auto font = doc.find("font"); font != doc.end() && font->is_string())
        index.font = font->get<std::string>();
    for (const auto& [sequence, value] : emoji->items()) {
        // [x, y, w, h, advance]: small, and one line per emoji in the file.
        bool ok = value.is_array() && value.size() == 5;
        // `ok` guards each step, so a value that is not a five-element array is never indexed.
        for (size_t i = 0; ok && i < 5; ++i)
            ok = value[i].is_number_integer() && value[i].get<long long>() >= 0 &&
                 value[i].get<long long>() <= 1 << 20;
        if (!ok || sequence.empty()) {
            error = "bad cell for \"" + sequence + "\"";
            return std::nullopt;
        }
        index.cells[sequence] = {value[0].get<int>(), value[1].get<int>(), value[2].get<int>(),
                                 value[3].get<int>(), value[4].get<int>()};
    }
    index.Reindex();
    return index;
}

std::string EmojiAtlasIndex::ToJson() const {
    // Written by hand so that each emoji is one line: a new emoji is a one-line change.
    std::string out = "{\n  \"font\": " + nlohmann::json(font).dump() +
                      ",\n  \"lineHeight\": " + std::to_string(lineHeight) + ",\n  \"emoji\": {";
    bool first = true;
    for (const auto& [sequence, c] : cells) {
        // The comma goes before each entry but the first, since JSON allows none after the last.
        out += first ? "\n" : ",\n";
        first = false;
        out += "    " + nlohmann::json(sequence).dump(-1, ' ', false) + ": [" +
               std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.w) +
               ", " + std::to_string(c.h) + ", " + std::to_string(c.advance) + "]";
    }
    out += "\n  }\n}\n";
    return out;
}

}  // namespace engine
