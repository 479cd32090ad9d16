// Bakes every emoji the game uses into the emoji atlas: one picture and its index, among the
// assets (fonts/emoji-atlas.png, fonts/emoji-atlas.json). Run through tools/make-emoji-atlas.sh
// after adding an emoji to a template or to the code.
//
//   lamplit_emoji_atlas ASSETS SOURCES EMOJI_FONT
//
// Each emoji is drawn by the emoji font at its own size, exactly as the game drew it from the
// font, so pictures stay the same. Exit code 1 when an emoji cannot be drawn (the font lacks
// it) or a template cannot be read; nothing is written then.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EmojiScan.h"
#include "engine/render/internal/EmojiAtlas.h"
#include "engine/render/internal/TextLayout.h"

namespace {

// The colour emoji font is a bitmap font with one size.
constexpr int kEmojiFontSize = 109;
constexpr int kAtlasWidth = 2048;

struct Glyph {
    std::string sequence;
    SDL_Surface* surface;
    int advance;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "make-emoji-atlas: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4)
        return Fail("usage: lamplit_emoji_atlas ASSETS SOURCES EMOJI_FONT");
    const std::filesystem::path assets = argv[1], sources = argv[2], emojiFontFile = argv[3];
    if (TTF_Init() != 0) return Fail(std::string("TTF_Init: ") + TTF_GetError());

    TTF_Font* regular = TTF_OpenFont((assets / "fonts/DejaVuSans.ttf").string().c_str(), 32);
    TTF_Font* bold = TTF_OpenFont((assets / "fonts/DejaVuSans-Bold.ttf").string().c_str(), 32);
    if (!regular || !bold) return Fail("the text fonts in " + (assets / "fonts").string() + ": " + TTF_GetError());
    TTF_Font* emoji = TTF_OpenFont(emojiFontFile.string().c_str(), kEmojiFontSize);
    if (!emoji) return Fail("the emoji font " + emojiFontFile.string() + ": " + TTF_GetError());

    std::vector<std::string> problems;
    const emojiscan::Uses uses = emojiscan::ScanGame(
        assets, sources,
        [&](char32_t c, bool isBold) { return TTF_GlyphIsProvided32(isBold ? bold : regular, c) != 0; },
        problems);

    std::vector<Glyph> glyphs;
    for (const auto& [sequence, files] : uses) {
        const auto where = [&files = files] {
            std::string list;
            for (const auto& f : files) list += (list.empty() ? "" : ", ") + f;
            return list;
        };
        size_t at = 0;
        const char32_t base = engine::textlayout::NextCodePoint(sequence, at);
        int w = 0, h = 0;
        SDL_Surface* surface = nullptr;
        if (TTF_GlyphIsProvided32(emoji, base) && TTF_SizeUTF8(emoji, sequence.c_str(), &w, &h) == 0)
            surface = TTF_RenderUTF8_Blended(emoji, sequence.c_str(), {255, 255, 255, 255});
        if (!surface) {
            problems.push_back("\"" + sequence + "\" (" + emojiscan::CodePoints(sequence) +
                               ") used by " + where() + ": the emoji font does not draw it");
            continue;
        }
        glyphs.push_back({sequence, surface, w});
    }
    if (!problems.empty()) {
        for (const auto& p : problems) std::fprintf(stderr, "make-emoji-atlas: %s\n", p.c_str());
        return 1;
    }

    // Shelves left to right, top to bottom, in the order of the index: the same emoji give the
    // same picture, byte for byte.
    engine::EmojiAtlasIndex index;
    index.font = std::string(TTF_FontFaceFamilyName(emoji) ? TTF_FontFaceFamilyName(emoji) : "") +
                 " " + (TTF_FontFaceStyleName(emoji) ? TTF_FontFaceStyleName(emoji) : "");
    index.lineHeight = TTF_FontHeight(emoji);
    int x = 0, y = 0, shelf = 0, width = 0;
    for (const Glyph& g : glyphs) {
        if (x + g.surface->w > kAtlasWidth) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        index.cells[g.sequence] = {x, y, g.surface->w, g.surface->h, g.advance};
        x += g.surface->w;
        width = std::max(width, x);
        shelf = std::max(shelf, g.surface->h);
    }
    const int height = y + shelf;
    SDL_Surface* atlas = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1),
                                                        32, SDL_PIXELFORMAT_ARGB8888);
    if (!atlas) return Fail(SDL_GetError());
    SDL_FillRect(atlas, nullptr, 0);
    for (const Glyph& g : glyphs) {
        const auto& cell = index.cells[g.sequence];
        SDL_Rect to{cell.x, cell.y, cell.w, cell.h};
        SDL_SetSurfaceBlendMode(g.surface, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(g.surface, nullptr, atlas, &to);
        SDL_FreeSurface(g.surface);
    }
    const auto picture = assets / engine::EmojiAtlasIndex::kPictureFile;
    const auto indexFile = assets / engine::EmojiAtlasIndex::kIndexFile;
    if (IMG_SavePNG(atlas, picture.string().c_str()) != 0) return Fail(IMG_GetError());
    std::ofstream(indexFile, std::ios::binary | std::ios::trunc) << index.ToJson();
    std::printf("%zu emoji from %s into %s (%dx%d, %ju bytes) and %s\n", index.cells.size(),
                emojiFontFile.string().c_str(), picture.string().c_str(), atlas->w, atlas->h,
                static_cast<uintmax_t>(std::filesystem::file_size(picture)),
                indexFile.string().c_str());
    SDL_FreeSurface(atlas);
    return 0;
}
