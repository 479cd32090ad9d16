// Pictures, fonts and the emoji atlas, read through the world's asset reader and kept; render
// targets sent to their textures when they change.
#include "engine/render/internal/RendererImpl.h"

#include <utility>

namespace engine {

// Loads pictures, fonts and emoji the first time they are asked for and keeps them in maps, so
// drawing code can ask again every frame at little cost. Picture() turns a sprite name into a
// texture through FromSurface(), and takes emoji from the atlas by way of EmojiSurface() and
// Atlas(). TextFont() opens fonts on bytes that FontFile() holds. Failures are remembered too, so
// a missing file is neither read nor reported every frame. TargetTexture() instead compares its
// copy with the live render target at each call. ForgetTextures() drops what belongs to the SDL
// renderer; ForgetAssets() also drops what came from the reader.
void Renderer::Impl::ForgetTextures() {
    // Texture has no destructor that frees its SDL texture, so each one is destroyed by hand
    // before its container is emptied.
    for (auto& [name, t] : pictures) Destroy(t);
    pictures.clear();
    for (auto& [key, t] : texts) Destroy(t.tex);
    texts.clear();
    for (auto& [name, t] : targets) Destroy(t.tex);
    targets.clear();
    Destroy(frameTexture);
    for (auto& t : scratch) Destroy(t);
    scratch.clear();
    shapes.Clear();
    FreeUnderlay();
    packed.Clear();
}

// Everything read from the assets, for a world with another reader.
void Renderer::Impl::ForgetAssets() {
    ForgetTextures();
    for (auto& [key, f] : fonts)
        if (f.font) TTF_CloseFont(f.font);
    fonts.clear();  // before the bytes they were opened on
    fontFiles.clear();
    atlas.reset();
    // A decode started for the old reader must not be picked up by the next Atlas() call.
    atlasPrefetch = {};
    if (atlasPicture) SDL_FreeSurface(atlasPicture);
    atlasPicture = nullptr;
    atlasTried = false;
    missingEmojiLogged.clear();
    fontErrorLogged = false;
}

// Takes over `surface` and frees it even when no texture can be made; null gives an empty Texture.
Texture Renderer::Impl::FromSurface(SDL_Surface* surface) {
    Texture t;
    if (!surface) return t;
    t.texture = SDL_CreateTextureFromSurface(sdl, surface);
    t.w = surface->w;
    t.h = surface->h;
    // The pixels stay on the CPU too: blended from there on a known surface, packed into the
    // atlas from there on a graphics card (when small enough to go there).
    const bool keep = directSurface || (t.w <= TextureAtlas::kMaxPictureWidth &&
                                        t.h <= TextureAtlas::kMaxPictureHeight);
    if (t.texture && keep && t.w > 0 && t.h > 0) {
        auto cpu = std::make_shared<CpuPixels>();
        cpu->w = t.w;
        cpu->h = t.h;
        cpu->argb.resize(static_cast<size_t>(t.w) * static_cast<size_t>(t.h));
        // Rows are packed tightly at four bytes a pixel, so a picture 10 wide has a pitch of 40.
        // If the conversion fails, `cpu` stays null and the texture is still returned.
        if (SDL_ConvertPixels(t.w, t.h, surface->format->format, surface->pixels, surface->pitch,
                              SDL_PIXELFORMAT_ARGB8888, cpu->argb.data(), t.w * 4) == 0)
            t.cpu = std::move(cpu);
    }
    SDL_FreeSurface(surface);
    if (t.texture) {
        t.serial = NewPictureSerial();
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    }
    return t;
}

// The bytes of a font: the game's own, else (on the desktop) the system's, with a line
// that says so. Empty when neither is there.
const std::string& Renderer::Impl::FontFile(const char* file) {
    if (auto it = fontFiles.find(file); it != fontFiles.end()) return it->second;
    // The empty entry goes in before reading, so a font that is not found is answered by the
    // lookup above next time. References into a std::map survive later insertions, which callers
    // and open fonts rely on.
    std::string& bytes = fontFiles[file];
    std::string why;
    const std::string assetPath = std::string(kFontFolder) + file;
    if (auto own = reader ? reader->Read(assetPath, why) : std::nullopt; own && !own->empty()) {
        bytes = std::move(*own);
        return bytes;
    }
    const auto system = platform::UsesSystemFonts() ? FindFontFile(file) : std::nullopt;
    if (system) {
        // Kept apart from `why`, so the messages below still give the reader's own reason.
        std::string systemWhy;
        if (auto read = FolderAssets(system->parent_path()).Read(file, systemWhy)) {
            Log::Warning("Font " + assetPath + " is not among the assets (" + why + "); using " +
                         system->string());
            bytes = std::move(*read);
            return bytes;
        }
    }
    // One flag serves every font file and OpenFont() too: after the first failure the rest stay
    // silent until ForgetAssets() clears it.
    if (!fontErrorLogged)
        Log::Error("Font " + assetPath + " cannot be read (" + why + ")" +
                   (platform::UsesSystemFonts()
                        ? ", nor found in $LAMPLIT_FONT_DIR or /usr/share/fonts/truetype"
                        : "") +
                   ". Text is not drawn.");
    fontErrorLogged = true;
    return bytes;
}

TTF_Font* Renderer::Impl::OpenFont(const char* file, int size) {
    const std::string& bytes = FontFile(file);
    if (bytes.empty()) return nullptr;
    // SDL reads these bytes in place without copying them, so the string in `fontFiles` must
    // outlive the font. The 1 passed below makes SDL_ttf close `rw`, even when opening fails.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
    if (!font && !fontErrorLogged) {
        Log::Error(std::string("Font ") + file + " cannot be opened: " + TTF_GetError());
        fontErrorLogged = true;
    }
    return font;
}

TTF_Font* Renderer::Impl::TextFont(bool bold, int px, int outline) {
    // The outline is a setting of the font object itself, so each outline width needs its own
    // entry beside weight and size.
    auto& entry = fonts[{bold, px, outline}];
    entry.lastUsed = frame;
    if (!entry.font) {
        entry.font = OpenFont(bold ? kBoldFont : kRegularFont, px);
        if (entry.font && outline > 0) TTF_SetFontOutline(entry.font, outline);
    }
    return entry.font;
}

// Finds null here once Atlas() has taken the picture over.
DecodedEmojiAtlas::~DecodedEmojiAtlas() {
    if (picture) SDL_FreeSurface(picture);
}

// Uses only the reader and its own result, no renderer state, so it can run ahead of the first
// frame. The result is never null; a failure shows as a missing index or picture, with the reason
// in `why`.
std::shared_ptr<DecodedEmojiAtlas> DecodeEmojiAtlas(const AssetReader& reader) {
    auto decoded = std::make_shared<DecodedEmojiAtlas>();
    std::string& why = decoded->why;
    const auto index = reader.Read(EmojiAtlasIndex::kIndexFile, why);
    const auto picture = index ? reader.Read(EmojiAtlasIndex::kPictureFile, why) : std::nullopt;
    if (!index || !picture) return decoded;
    decoded->index = EmojiAtlasIndex::Parse(*index, why);
    SDL_RWops* rw = SDL_RWFromConstMem(picture->data(), static_cast<int>(picture->size()));
    SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (loaded) {
        decoded->picture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
    }
    // Set only when the index parsed, so that a parsing error is not overwritten.
    if (decoded->index && !decoded->picture) why = std::string("picture: ") + IMG_GetError();
    return decoded;
}

// The atlas, read once (or taken from the decode started before the first frame); null (after
// one error line) when it cannot be.
const EmojiAtlasIndex* Renderer::Impl::Atlas() {
    if (atlasTried) return atlas ? &*atlas : nullptr;
    // Set before the work, so a failure is not tried again at every emoji.
    atlasTried = true;
    std::shared_ptr<DecodedEmojiAtlas> decoded;
    // Waits here if the early decode is still running.
    if (atlasPrefetch.valid())
        decoded = atlasPrefetch.get();
    else if (reader)
        decoded = DecodeEmojiAtlas(*reader);
    atlasPrefetch = {};
    if (decoded && decoded->index && decoded->picture) {
        atlas = std::move(decoded->index);
        atlasPicture = std::exchange(decoded->picture, nullptr);
        return &*atlas;
    }
    Log::Error("The emoji atlas cannot be read (" + (decoded ? decoded->why : std::string()) +
               "); emoji are not drawn");
    atlas.reset();
    return nullptr;
}

// A new surface with the emoji `sequence` as the emoji font draws it at its own size, or
// null (after one warning per sequence) when the atlas lacks it.
SDL_Surface* Renderer::Impl::EmojiSurface(const std::string& sequence) {
    const EmojiAtlasIndex* index = Atlas();
    const EmojiAtlasIndex::Cell* cell = index ? index->Find(sequence) : nullptr;
    if (!cell) {
        // Without an index Atlas() has already logged the error. The size is tested before
        // inserting, so the set stops at 256 sequences and later ones go unreported.
        if (index && missingEmojiLogged.size() < kMaxMissingGlyphTexts &&
            missingEmojiLogged.insert(sequence).second)
            Log::Warning("Emoji " + sequence +
                         " is not in the emoji atlas; run tools/make-emoji-atlas.sh");
        return nullptr;
    }
    SDL_Rect from{cell->x, cell->y, cell->w, cell->h};
    // A cell running past the picture's right or bottom edge is refused: x 100 and width 32 make
    // 132, too far for a picture 128 wide.
    if (cell->w <= 0 || cell->h <= 0 || cell->x + cell->w > atlasPicture->w ||
        cell->y + cell->h > atlasPicture->h)
        return nullptr;
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, cell->w, cell->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // Copies alpha as it is; blending onto the clear surface would darken half-transparent edges.
    SDL_SetSurfaceBlendMode(atlasPicture, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(atlasPicture, &from, out, nullptr);
    return out;
}

bool Renderer::Impl::AtlasHas(char32_t c) {
    const EmojiAtlasIndex* index = Atlas();
    return index && index->CodePoints().count(c) > 0;
}

const Texture* Renderer::Impl::Picture(std::string_view sprite) {
    auto it = pictures.find(sprite);
    // An entry without a texture is an earlier failure: null again, with no second read or
    // warning.
    if (it != pictures.end()) return it->second.texture ? &it->second : nullptr;
    Texture t;
    constexpr std::string_view emoji = "emoji:";
    if (sprite.substr(0, emoji.size()) == emoji) {
        const std::string glyph(sprite.substr(emoji.size()));
        if (!glyph.empty()) t = FromSurface(EmojiSurface(glyph));
    } else if (!IsSafeResourcePath(sprite)) {
        Log::Warning("Picture path refused: " + std::string(sprite));
    } else {
        std::string why;
        const auto bytes = reader ? reader->Read(sprite, why) : std::nullopt;
        SDL_RWops* rw = bytes && !bytes->empty()
                            ? SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()))
                            : nullptr;
        t = FromSurface(rw ? IMG_Load_RW(rw, 1) : nullptr);
        if (!t.texture)
            Log::Warning(
                "Picture not found: " + (reader ? reader->Where(sprite) : std::string(sprite)) +
                (bytes ? std::string(" (") + IMG_GetError() + ")" : ""));
    }
    // Reached after refusals and failures too, which stores them as empty entries. The returned
    // pointer holds until the entry is removed.
    auto& slot = pictures[std::string(sprite)];
    slot = t;
    return slot.texture ? &slot : nullptr;
}

const Texture* Renderer::Impl::TargetTexture(World& world, const std::string& name) {
    auto* registry = world.FindService<RenderTargets>();
    RenderTarget* target = registry ? registry->Find(name) : nullptr;
    if (!target) {
        // Only the warning is remembered, not the failure: a target registered later under this
        // name is found at the next call.
        if (std::find(missingTargetsLogged.begin(), missingTargetsLogged.end(), name) ==
            missingTargetsLogged.end()) {
            Log::Warning("RawImage: no render target named \"" + name + "\"");
            missingTargetsLogged.push_back(name);
        }
        return nullptr;
    }
    auto& entry = targets[name];
    entry.lastUsed = frame;
    // A different serial means the texture was made for another target, perhaps of another size,
    // so it is rebuilt rather than updated.
    if (entry.serial != target->Serial() || !entry.tex.texture) {
        Destroy(entry.tex);
        entry.tex.texture =
            SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                              target->Width(), target->Height());
        if (!entry.tex.texture) return nullptr;
        SDL_SetTextureBlendMode(entry.tex.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(entry.tex.texture, SDL_ScaleModeLinear);
        entry.tex.w = target->Width();
        entry.tex.h = target->Height();
        entry.serial = target->Serial();
        // The new texture holds nothing yet, so the version the old one had reached no longer
        // applies.
        entry.version = 0;
    }
    UploadChanges(*target, entry.tex.texture, entry.version);
    return &entry.tex;
}

}  // namespace engine
