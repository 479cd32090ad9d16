#pragma once
// The colour emoji the game draws, baked into one picture with a small index beside it
// (fonts/emoji-atlas.png and fonts/emoji-atlas.json among the assets), so that no emoji font
// has to be on the player's machine. tools/make-emoji-atlas.sh makes both from the emoji font
// for every emoji the templates and the code use.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

struct SDL_Surface;

namespace engine {

class AssetReader;

struct EmojiAtlasIndex {
    static constexpr const char* kPictureFile = "fonts/emoji-atlas.png";
    static constexpr const char* kIndexFile = "fonts/emoji-atlas.json";

    // Where one emoji sequence lies in the picture, in pixels, and how far it advances a line
    // of text at the emoji font's own size.
    struct Cell {
        int x = 0, y = 0, w = 0, h = 0;
        int advance = 0;
        bool operator==(const Cell&) const = default;
    };

    std::string font;    // the emoji font it was made from, for people
    int lineHeight = 0;  // the emoji font's line height: emoji inside a text scale by it
    std::map<std::string, Cell, std::less<>> cells;  // by the sequence's UTF-8

    const Cell* Find(std::string_view sequence) const;
    // Every code point of every sequence: what counts as drawn by the emoji font when a text
    // is split into text and emoji pieces.
    const std::set<char32_t>& CodePoints() const { return codePoints_; }

    // Nothing, with the reason, when the text is not an index we made.
    static std::optional<EmojiAtlasIndex> Parse(std::string_view json, std::string& error);
    std::string ToJson() const;
    // After cells changed by hand (the tool), so CodePoints() follows.
    void Reindex();

  private:
    std::set<char32_t> codePoints_;
};

// The atlas as read and decoded: its index and its picture in ARGB8888, or why it could not be.
struct DecodedEmojiAtlas {
    std::optional<EmojiAtlasIndex> index;
    SDL_Surface* picture = nullptr;  // owned until taken
    std::string why;

    DecodedEmojiAtlas() = default;
    DecodedEmojiAtlas(const DecodedEmojiAtlas&) = delete;
    DecodedEmojiAtlas& operator=(const DecodedEmojiAtlas&) = delete;
    ~DecodedEmojiAtlas();
};

// Reads both files through `reader` and decodes the picture. Touches no renderer, so it may run
// on a worker thread.
std::shared_ptr<DecodedEmojiAtlas> DecodeEmojiAtlas(const AssetReader& reader);

}  // namespace engine
