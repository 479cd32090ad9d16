#include "engine/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <type_traits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/AssetReader.h"
#include "engine/platform/Platform.h"
#include "engine/render/Canvas.h"
#include "engine/render/EmojiAtlas.h"
#include "engine/render/Geometry.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderTargets.h"
#include "engine/render/PixelBlend.h"
#include "engine/render/ShapeCache.h"
#include "engine/render/TriangleSpans.h"
#include "engine/render/ShapeRaster.h"
#include "engine/render/TextLayout.h"
#include "engine/render/UIParticleEffect.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"

// SDL_ttf aligns the lines of a wrapped text itself from 2.20 on (Ubuntu 22.04 has 2.0.18);
// before that, centred and right-aligned texts of several lines are laid out by the renderer.
// (Defined from outside, the older way can be tried on a newer SDL_ttf.)
#ifndef LAMPLIT_TTF_ALIGNS_WRAPPED_LINES
#if SDL_TTF_MAJOR_VERSION > 2 || (SDL_TTF_MAJOR_VERSION == 2 && SDL_TTF_MINOR_VERSION >= 20)
#define LAMPLIT_TTF_ALIGNS_WRAPPED_LINES 1
#else
#define LAMPLIT_TTF_ALIGNS_WRAPPED_LINES 0
#endif
#endif

namespace engine {

float CanvasViewWidth(const World& world) {
    const auto* view = world.FindService<CanvasView>();
    return view && view->width > kCanvasWidth ? view->width : kCanvasWidth;
}

CanvasViewport Letterbox(int outputWidth, int outputHeight, float viewWidth) {
    CanvasViewport v;
    const float w = static_cast<float>(std::max(outputWidth, 1));
    const float h = static_cast<float>(std::max(outputHeight, 1));
    const float across = std::isfinite(viewWidth) ? std::max(viewWidth, kCanvasWidth) : kCanvasWidth;
    v.scale = std::min(w / across, h / kCanvasHeight);
    v.x = (w - kCanvasWidth * v.scale) / 2;
    v.y = (h - kCanvasHeight * v.scale) / 2;
    return v;
}

std::optional<std::filesystem::path> FindFontFile(std::string_view fileName) {
    std::vector<std::filesystem::path> folders;
    if (const char* dir = std::getenv("LAMPLIT_FONT_DIR"); dir && *dir) folders.emplace_back(dir);
    folders.insert(folders.end(), {"/usr/share/fonts/truetype/dejavu",
                                   "/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype"});
    std::error_code ec;
    for (const auto& folder : folders) {
        const auto file = folder / fileName;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

namespace {

constexpr const char* kRegularFont = "DejaVuSans.ttf";
constexpr const char* kBoldFont = "DejaVuSans-Bold.ttf";
// The game's own fonts lie here among the assets; the system's are only a fallback.
constexpr const char* kFontFolder = "fonts/";
// Height of an emoji inside a text, per pixel of font size: a little taller than capitals.
constexpr float kEmojiHeightPerPixelSize = 1.15f;
// Texts with glyphs no font has that are remembered, so each warns once.
constexpr size_t kMaxMissingGlyphTexts = 256;
// Larger text pictures are refused rather than allocated.
constexpr int kMaxTextSurfaceSide = 16384;
// A text's picture holds at most this many canvases of pixels (at the output's scale).
constexpr double kMaxTextScreens = 4;
// Longer texts are cut here: laying out a runaway string would stall the frame for seconds.
constexpr size_t kMaxTextBytes = 4096;
// Cached text and fonts unused for this many frames are freed (sizes change in tweens).
constexpr uint64_t kEvictAfterFrames = 120;

const SDL_Color kInk{0x2D, 0x2A, 0x4A, 0xFF};
const SDL_Color kCream{0xFF, 0xF4, 0xE0, 0xFF};

// Output pixels stay within this distance of the screen once clipped; every float becomes an int
// only after it is brought into this range (a NaN counts as 0), so no conversion overflows.
constexpr float kPixelRange = 1 << 24;
int PixelInt(float v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -kPixelRange, kPixelRange));
}
int RoundedPixel(float v) {
    return PixelInt(std::round(v));
}

// Geometry this far outside the clip is cut to it before it reaches the rasteriser, which works
// in fixed point and would overflow (or walk endless rows) on a far-off vertex.
constexpr float kGuardBand = 2048;

// The part of triangle `tri` inside `box`, as a fan of triangles appended to `out`; colours and
// texture coordinates are carried along the cut edges. Worked in doubles: a far-off corner
// leaves a float no precision for where its edge crosses the screen.
void ClipTriangle(const SDL_Vertex* tri, const SDL_FRect& box, std::vector<SDL_Vertex>& out) {
    struct V {
        double x, y, r, g, b, a, u, v;
    };
    const auto from = [](const SDL_Vertex& s) {
        return V{s.position.x, s.position.y, static_cast<double>(s.color.r),
                 static_cast<double>(s.color.g), static_cast<double>(s.color.b),
                 static_cast<double>(s.color.a), s.tex_coord.x, s.tex_coord.y};
    };
    const auto mix = [](const V& p, const V& q, double t) {
        const auto m = [t](double x, double y) { return x + (y - x) * t; };
        return V{m(p.x, q.x), m(p.y, q.y), m(p.r, q.r), m(p.g, q.g),
                 m(p.b, q.b), m(p.a, q.a), m(p.u, q.u), m(p.v, q.v)};
    };
    std::vector<V> poly{from(tri[0]), from(tri[1]), from(tri[2])}, next;
    const double x0 = box.x, y0 = box.y, x1 = box.x + box.w, y1 = box.y + box.h;
    // Each of the four sides: how far a vertex lies inside it.
    const auto side = [&](int k, const V& v) {
        switch (k) {
            case 0: return v.x - x0;
            case 1: return x1 - v.x;
            case 2: return v.y - y0;
            default: return y1 - v.y;
        }
    };
    for (int k = 0; k < 4 && !poly.empty(); ++k) {
        next.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const V& p = poly[i];
            const V& q = poly[(i + 1) % poly.size()];
            const double dp = side(k, p), dq = side(k, q);
            if (dp >= 0) next.push_back(p);
            if ((dp >= 0) != (dq >= 0)) next.push_back(mix(p, q, dp / (dp - dq)));
        }
        poly.swap(next);
    }
    const auto to = [](const V& v) {
        const auto channel = [](double c) { return static_cast<Uint8>(std::clamp(c + 0.5, 0.0, 255.0)); };
        return SDL_Vertex{{static_cast<float>(v.x), static_cast<float>(v.y)},
                          {channel(v.r), channel(v.g), channel(v.b), channel(v.a)},
                          {static_cast<float>(v.u), static_cast<float>(v.v)}};
    };
    for (size_t i = 1; i + 1 < poly.size(); ++i)
        out.insert(out.end(), {to(poly[0]), to(poly[i]), to(poly[i + 1])});
}

uint8_t Channel(float v) {
    if (!(v > 0)) return 0;  // NaN from a template too: converting it would be undefined
    return static_cast<uint8_t>(std::min(v, 1.0f) * 255.0f + 0.5f);
}
SDL_Color ToSdl(const Color& c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// A picture's pixels kept on the CPU (ARGB, rows from the top) for a software renderer's
// drawer, with one copy scaled to the size it was last shown at while that size holds.
struct CpuPixels {
    int w = 0, h = 0;
    std::vector<uint32_t> argb;
    int askedW = 0, askedH = 0;  // the size asked for last
    uint64_t askedFrame = 0;
    int scaledW = 0, scaledH = 0;
    std::vector<uint32_t> scaled;
    std::vector<uint32_t> padded;  // alpha multiplied in, a clear border: for turned copies
};

struct Texture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::shared_ptr<CpuPixels> cpu;
};

void Destroy(Texture& t) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    t.texture = nullptr;
    t.cpu.reset();
}

struct TextStyle {
    bool bold;
    int px;       // font size in pixels
    int outline;  // pixels, 0 for none
    int wrapPx;   // 0: no wrapping
    int column;   // 0 left, 1 centre, 2 right
    SDL_Color fill, edge;
};

// Pixels of `src` laid over `dst` with its top-left corner at (x, y); both hold ARGB8888 with
// straight alpha, so edges over clear pixels keep their colour (SDL's blit would darken them).
void BlendOver(SDL_Surface* dst, SDL_Surface* src, int x, int y) {
    if (!dst || !src || src->format->format != SDL_PIXELFORMAT_ARGB8888) return;
    const int x0 = std::max(0, -x), y0 = std::max(0, -y);
    const int x1 = std::min(src->w, dst->w - x), y1 = std::min(src->h, dst->h - y);
    for (int row = y0; row < y1; ++row) {
        const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) +
                                                           row * src->pitch);
        auto* to =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(dst->pixels) + (row + y) * dst->pitch) +
            x;
        for (int col = x0; col < x1; ++col) {
            const Uint32 s = from[col];
            const Uint32 sa = s >> 24;
            if (sa == 0) continue;
            const Uint32 d = to[col];
            const Uint32 da = d >> 24;
            if (sa == 255 || da == 0) {
                to[col] = s;
                continue;
            }
            const Uint32 keep = da * (255 - sa);  // weight of the pixel below, in 255ths squared
            const Uint32 a255 = sa * 255 + keep;
            Uint32 result = (a255 / 255) << 24;
            for (const int shift : {16, 8, 0}) {
                const Uint32 sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
                result |= ((sc * sa * 255 + dc * keep + a255 / 2) / a255) << shift;
            }
            to[col] = result;
        }
    }
}

// `src` resized to w × h by averaging the area each new pixel covers (colours weighted by
// alpha): the bitmap emoji shrink to text size without the sparkle of point sampling.
SDL_Surface* ScaledByArea(SDL_Surface* src, int w, int h) {
    if (!src || w <= 0 || h <= 0 || src->format->format != SDL_PIXELFORMAT_ARGB8888) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // For each new column (or row), the old ones it covers and by how much.
    struct Share {
        int index;
        float weight;
    };
    const auto shares = [](int from, int to) {
        std::vector<std::vector<Share>> all(static_cast<size_t>(to));
        const float step = static_cast<float>(from) / static_cast<float>(to);
        for (int i = 0; i < to; ++i) {
            const float lo = static_cast<float>(i) * step, hi = lo + step;
            for (int j = static_cast<int>(lo); j < from && static_cast<float>(j) < hi; ++j) {
                const float part =
                    std::min(hi, static_cast<float>(j + 1)) - std::max(lo, static_cast<float>(j));
                if (part > 0) all[static_cast<size_t>(i)].push_back({j, part / step});
            }
        }
        return all;
    };
    const auto columns = shares(src->w, w), rows = shares(src->h, h);
    // Rows first shrunk across: premultiplied r, g, b and alpha.
    std::vector<float> across(static_cast<size_t>(w) * static_cast<size_t>(src->h) * 4, 0.0f);
    for (int row = 0; row < src->h; ++row) {
        const auto* line = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) +
                                                           row * src->pitch);
        for (int col = 0; col < w; ++col) {
            float* acc = &across[(static_cast<size_t>(row) * w + col) * 4];
            for (const Share& s : columns[static_cast<size_t>(col)]) {
                const Uint32 p = line[s.index];
                const float a = static_cast<float>(p >> 24) * s.weight;
                acc[0] += static_cast<float>((p >> 16) & 0xFF) * a;
                acc[1] += static_cast<float>((p >> 8) & 0xFF) * a;
                acc[2] += static_cast<float>(p & 0xFF) * a;
                acc[3] += a;
            }
        }
    }
    for (int row = 0; row < h; ++row) {
        auto* line = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + row * out->pitch);
        for (int col = 0; col < w; ++col) {
            float sum[4] = {0, 0, 0, 0};
            for (const Share& s : rows[static_cast<size_t>(row)])
                for (int k = 0; k < 4; ++k)
                    sum[k] += across[(static_cast<size_t>(s.index) * w + col) * 4 + k] * s.weight;
            if (sum[3] <= 0.5f) {
                line[col] = 0;
                continue;
            }
            const auto channel = [&](float v) {
                return static_cast<Uint32>(std::clamp(v / sum[3] + 0.5f, 0.0f, 255.0f));
            };
            const auto alphaByte = static_cast<Uint32>(std::clamp(sum[3] + 0.5f, 0.0f, 255.0f));
            line[col] =
                alphaByte << 24 | channel(sum[0]) << 16 | channel(sum[1]) << 8 | channel(sum[2]);
        }
    }
    return out;
}

// A graphic to draw, or the start or end of a subtree that an erase-mode RawImage rubs out.
// For those two `clip` is the region of the output the mask may change.
struct DrawItem {
    enum class Kind { Draw, MaskBegin, MaskEnd };
    Component* component;
    float alpha;
    SDL_Rect clip;
    Kind kind = Kind::Draw;
};

struct Batch {
    int order;
    std::vector<DrawItem> items;
};

}  // namespace

struct Renderer::Impl {
    SDL_Renderer* sdl;
    // The world's asset reader: pictures, fonts and the emoji atlas come through it.
    std::shared_ptr<const AssetReader> reader;
    uint64_t frame = 0;
    Affine2 worldToPixel;  // world units → output pixels

    std::map<std::string, Texture, std::less<>> pictures;  // failed loads stay as empty entries
    struct FontEntry {
        TTF_Font* font = nullptr;
        uint64_t lastUsed = 0;
    };
    std::map<std::tuple<bool, int, int>, FontEntry> fonts;  // bold, pixel size, outline
    // Each font file is read once; every size opens on the same bytes. Empty when not found.
    std::map<std::string, std::string, std::less<>> fontFiles;
    bool fontErrorLogged = false;
    // The emoji atlas, read at the first emoji; its picture stays in memory as ARGB8888.
    std::optional<EmojiAtlasIndex> atlas;
    SDL_Surface* atlasPicture = nullptr;
    bool atlasTried = false;
    std::unordered_set<std::string> missingEmojiLogged;
    bool giantPolygonLogged = false;
    struct TextEntry {
        Texture tex;
        float scale = 1;  // pixels of the picture per pixel of the text on screen
        uint64_t lastUsed = 0;
        bool tried = false;  // a text that cannot be drawn is not tried again every frame
    };
    std::unordered_map<std::string, TextEntry> texts;
    std::unordered_set<std::string> missingGlyphTexts;
    std::vector<Renderer::TextOverflow> overflows;  // of the last frame
    double largestPicture = 0;                      // of the last frame, pixels
    void NotePicture(double pixels) { largestPicture = std::max(largestPicture, pixels); }
    struct TargetEntry {
        Texture tex;
        uint64_t serial = 0;
        uint64_t version = 0;
        uint64_t lastUsed = 0;
    };
    std::map<std::string, TargetEntry, std::less<>> targets;
    std::vector<std::string> missingTargetsLogged;
    std::vector<Batch> batches;

    // The erase mask. A frame that has one is drawn into `frameTexture` (F) instead of the
    // output, because the mask reads back what lies beneath: at the start of the erased subtree
    // a scratch target U gets the erase target's alpha m (white, copied without blending) and
    // then F's pixels multiplied in (MOD keeps U's alpha), so U = (beneath, m). After the
    // subtree U is blended over F: F = beneath·m + subtree·(1 − m). Only standard blend modes,
    // so SDL's software renderer (headless) and the window's GPU renderers agree.
    bool frameHasMask = false;
    Texture frameTexture;
    // Scratch targets, one per nesting depth, output-sized; only the node's box is used.
    std::vector<Texture> scratch;
    struct OpenMask {
        SDL_Rect rect;
        bool active;
    };
    std::vector<OpenMask> openMasks;
    bool maskFailureLogged = false;
    SDL_Rect currentClip{0, 0, 0, 0};
    CanvasViewport viewport;
    std::unique_ptr<Image> particleShape = std::make_unique<Image>();  // default shape values
    ShapeCache shapes{sdl};
    // The surface a software renderer draws into, when the caller said so, and whether the
    // drawing goes there now (not into a render target).
    SDL_Surface* directSurface = nullptr;
    bool onOutput = true;
    // While nothing but the plain ground lies on the canvas: its colour and place.
    bool bareGround = false;
    SDL_Color groundColour = kCream;
    SDL_Rect canvasRect{0, 0, 0, 0};
    int outputW = 1, outputH = 1;

    // Set when the graphics device was reset (a phone's GL context lost in the background, a
    // lost Direct3D device): every texture's contents are gone, so the next frame makes them
    // again and sends every render target whole. A reset of only the render targets needs
    // nothing: the frame and scratch targets are drawn afresh every frame.
    std::atomic<bool> texturesLost{false};
    static int WatchDeviceReset(void* self, SDL_Event* event) {
        if (event->type == SDL_RENDER_DEVICE_RESET) static_cast<Impl*>(self)->texturesLost = true;
        return 0;
    }

    explicit Impl(SDL_Renderer* r) : sdl(r) {
        if (!TTF_WasInit() && TTF_Init() != 0)
            Log::Error(std::string("TTF_Init: ") + TTF_GetError());
        SDL_AddEventWatch(&Impl::WatchDeviceReset, this);
    }
    ~Impl() {
        SDL_DelEventWatch(&Impl::WatchDeviceReset, this);
        ForgetAssets();
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void ForgetTextures() {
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
    }

    // Everything read from the assets, for a world with another reader.
    void ForgetAssets() {
        ForgetTextures();
        for (auto& [key, f] : fonts)
            if (f.font) TTF_CloseFont(f.font);
        fonts.clear();  // before the bytes they were opened on
        fontFiles.clear();
        atlas.reset();
        if (atlasPicture) SDL_FreeSurface(atlasPicture);
        atlasPicture = nullptr;
        atlasTried = false;
        missingEmojiLogged.clear();
        fontErrorLogged = false;
    }

    // --- resources ----------------------------------------------------------------------------

    Texture FromSurface(SDL_Surface* surface) {
        Texture t;
        if (!surface) return t;
        t.texture = SDL_CreateTextureFromSurface(sdl, surface);
        t.w = surface->w;
        t.h = surface->h;
        if (t.texture && directSurface && t.w > 0 && t.h > 0) {
            auto cpu = std::make_shared<CpuPixels>();
            cpu->w = t.w;
            cpu->h = t.h;
            cpu->argb.resize(static_cast<size_t>(t.w) * static_cast<size_t>(t.h));
            if (SDL_ConvertPixels(t.w, t.h, surface->format->format, surface->pixels,
                                  surface->pitch, SDL_PIXELFORMAT_ARGB8888, cpu->argb.data(),
                                  t.w * 4) == 0)
                t.cpu = std::move(cpu);
        }
        SDL_FreeSurface(surface);
        if (t.texture) {
            SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
        }
        return t;
    }

    // The bytes of a font: the game's own, else (on the desktop) the system's, with a line
    // that says so. Empty when neither is there.
    const std::string& FontFile(const char* file) {
        if (auto it = fontFiles.find(file); it != fontFiles.end()) return it->second;
        std::string& bytes = fontFiles[file];
        std::string why;
        const std::string assetPath = std::string(kFontFolder) + file;
        if (auto own = reader ? reader->Read(assetPath, why) : std::nullopt; own && !own->empty()) {
            bytes = std::move(*own);
            return bytes;
        }
        const auto system = platform::UsesSystemFonts() ? FindFontFile(file) : std::nullopt;
        if (system) {
            std::string systemWhy;
            if (auto read = FolderAssets(system->parent_path()).Read(file, systemWhy)) {
                Log::Warning("Font " + assetPath + " is not among the assets (" + why +
                             "); using " + system->string());
                bytes = std::move(*read);
                return bytes;
            }
        }
        if (!fontErrorLogged)
            Log::Error("Font " + assetPath + " cannot be read (" + why + ")" +
                       (platform::UsesSystemFonts()
                            ? ", nor found in $LAMPLIT_FONT_DIR or /usr/share/fonts/truetype"
                            : "") +
                       ". Text is not drawn.");
        fontErrorLogged = true;
        return bytes;
    }

    TTF_Font* OpenFont(const char* file, int size) {
        const std::string& bytes = FontFile(file);
        if (bytes.empty()) return nullptr;
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
        if (!font && !fontErrorLogged) {
            Log::Error(std::string("Font ") + file + " cannot be opened: " + TTF_GetError());
            fontErrorLogged = true;
        }
        return font;
    }

    TTF_Font* TextFont(bool bold, int px, int outline) {
        auto& entry = fonts[{bold, px, outline}];
        entry.lastUsed = frame;
        if (!entry.font) {
            entry.font = OpenFont(bold ? kBoldFont : kRegularFont, px);
            if (entry.font && outline > 0) TTF_SetFontOutline(entry.font, outline);
        }
        return entry.font;
    }

    // The atlas, read once; null (after one error line) when it cannot be.
    const EmojiAtlasIndex* Atlas() {
        if (atlasTried) return atlas ? &*atlas : nullptr;
        atlasTried = true;
        std::string why;
        const auto index = reader ? reader->Read(EmojiAtlasIndex::kIndexFile, why) : std::nullopt;
        const auto picture =
            index ? reader->Read(EmojiAtlasIndex::kPictureFile, why) : std::nullopt;
        if (index && picture) {
            atlas = EmojiAtlasIndex::Parse(*index, why);
            SDL_RWops* rw =
                SDL_RWFromConstMem(picture->data(), static_cast<int>(picture->size()));
            SDL_Surface* loaded = rw ? IMG_Load_RW(rw, 1) : nullptr;
            if (loaded) {
                atlasPicture = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
                SDL_FreeSurface(loaded);
            }
            if (atlas && !atlasPicture) why = std::string("picture: ") + IMG_GetError();
        }
        if (!atlas || !atlasPicture) {
            Log::Error("The emoji atlas cannot be read (" + why + "); emoji are not drawn");
            atlas.reset();
            return nullptr;
        }
        return &*atlas;
    }

    // A new surface with the emoji `sequence` as the emoji font draws it at its own size, or
    // null (after one warning per sequence) when the atlas lacks it.
    SDL_Surface* EmojiSurface(const std::string& sequence) {
        const EmojiAtlasIndex* index = Atlas();
        const EmojiAtlasIndex::Cell* cell = index ? index->Find(sequence) : nullptr;
        if (!cell) {
            if (index && missingEmojiLogged.size() < kMaxMissingGlyphTexts &&
                missingEmojiLogged.insert(sequence).second)
                Log::Warning("Emoji " + sequence +
                             " is not in the emoji atlas; run tools/make-emoji-atlas.sh");
            return nullptr;
        }
        SDL_Rect from{cell->x, cell->y, cell->w, cell->h};
        if (cell->w <= 0 || cell->h <= 0 || cell->x + cell->w > atlasPicture->w ||
            cell->y + cell->h > atlasPicture->h)
            return nullptr;
        SDL_Surface* out =
            SDL_CreateRGBSurfaceWithFormat(0, cell->w, cell->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!out) return nullptr;
        SDL_SetSurfaceBlendMode(atlasPicture, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(atlasPicture, &from, out, nullptr);
        return out;
    }

    bool AtlasHas(char32_t c) {
        const EmojiAtlasIndex* index = Atlas();
        return index && index->CodePoints().count(c) > 0;
    }

    const Texture* Picture(std::string_view sprite) {
        auto it = pictures.find(sprite);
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
                Log::Warning("Picture not found: " +
                             (reader ? reader->Where(sprite) : std::string(sprite)) +
                             (bytes ? std::string(" (") + IMG_GetError() + ")" : ""));
        }
        auto& slot = pictures[std::string(sprite)];
        slot = t;
        return slot.texture ? &slot : nullptr;
    }

    const Texture* TargetTexture(World& world, const std::string& name) {
        auto* registry = world.FindService<RenderTargets>();
        RenderTarget* target = registry ? registry->Find(name) : nullptr;
        if (!target) {
            if (std::find(missingTargetsLogged.begin(), missingTargetsLogged.end(), name) ==
                missingTargetsLogged.end()) {
                Log::Warning("RawImage: no render target named \"" + name + "\"");
                missingTargetsLogged.push_back(name);
            }
            return nullptr;
        }
        auto& entry = targets[name];
        entry.lastUsed = frame;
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
            entry.version = 0;
        }
        UploadChanges(*target, entry.tex.texture, entry.version);
        return &entry.tex;
    }

    // --- drawing primitives ---------------------------------------------------------------------

    void SetClip(const SDL_Rect& clip) {
        if (clip.x == currentClip.x && clip.y == currentClip.y && clip.w == currentClip.w &&
            clip.h == currentClip.h)
            return;
        currentClip = clip;
        SDL_RenderSetClipRect(sdl, &clip);
    }

    std::vector<SDL_Vertex> vertices;  // reused every draw

    void DrawTriangles(const Triangles& tris, const Affine2& toPixel, const Color& color,
                       SDL_Texture* texture = nullptr, const LocalRect* uvRect = nullptr,
                       const Vec2* glowCenter = nullptr) {
        if (tris.empty()) return;
        const SDL_Color c = ToSdl(color);
        SDL_Color rim = c;
        rim.a = 0;
        vertices.clear();
        for (const Vec2& p : tris) {
            const Vec2 px = toPixel.Apply(p);
            SDL_FPoint uv{0, 0};
            if (uvRect && uvRect->size.x != 0 && uvRect->size.y != 0)
                uv = {(p.x - uvRect->min.x) / uvRect->size.x,
                      1 - (p.y - uvRect->min.y) / uvRect->size.y};
            vertices.push_back({{px.x, px.y}, glowCenter && !(p == *glowCenter) ? rim : c, uv});
        }
        // Triangles that reach far past the clip (a runaway size or place) are cut to it; the
        // rest go as they are.
        const SDL_FRect clip{static_cast<float>(currentClip.x), static_cast<float>(currentClip.y),
                             static_cast<float>(currentClip.w), static_cast<float>(currentClip.h)};
        const SDL_FRect guard{clip.x - kGuardBand, clip.y - kGuardBand, clip.w + 2 * kGuardBand,
                              clip.h + 2 * kGuardBand};
        const auto inside = [](const SDL_FPoint& p, const SDL_FRect& r) {
            return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h;
        };
        bool allInGuard = true;
        for (const SDL_Vertex& v : vertices) {
            if (!inside(v.position, guard)) {
                allInGuard = false;
                break;
            }
        }
        if (!allInGuard) {
            clipped.clear();
            for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
                const SDL_Vertex* t = &vertices[i];
                bool finite = true;
                for (int k = 0; k < 3; ++k)
                    finite = finite && std::isfinite(t[k].position.x) && std::isfinite(t[k].position.y);
                if (!finite) continue;
                if (inside(t[0].position, guard) && inside(t[1].position, guard) &&
                    inside(t[2].position, guard)) {
                    clipped.insert(clipped.end(), t, t + 3);
                    continue;
                }
                ClipTriangle(t, clip, clipped);
            }
            vertices.swap(clipped);
        }
        if (vertices.empty()) return;
        // One flat colour on a known surface: rows of plain fills.
        if (!texture && !glowCenter && directSurface && onOutput) {
            rows.clear();
            TriangleSpans(vertices.data(), vertices.size(), currentClip, rows);
            FillRects(rows.data(), static_cast<int>(rows.size()), c);
            return;
        }
        SDL_RenderGeometry(sdl, texture, vertices.data(), static_cast<int>(vertices.size()),
                           nullptr, 0);
    }
    std::vector<SDL_Vertex> clipped;  // reused every draw
    std::vector<SDL_Rect> rows;       // reused every draw

    // A texture (or a part of it) over a rectangle of local space, turned and mirrored as the
    // transform says. Goes through the renderer's copy so pictures are smoothly scaled.
    // Turning or mirroring makes the software renderer scale the picture to its whole
    // destination first, on or off the screen: so a picture that reaches past the clip is cut
    // to the part it shows when upright, and goes as two textured triangles, which are cut to
    // the clip, when turned and larger than the clip or the guard band. The renderer never
    // scales or turns more than the screen shows.
    void DrawQuad(const Texture& tex, const SDL_Rect& src, const LocalRect& rect,
                  const Affine2& toPixel, const Color& color) {
        const Vec2 ax = toPixel.ApplyVector({rect.size.x, 0});
        const Vec2 ay = toPixel.ApplyVector({0, rect.size.y});
        const float w = ax.Length(), h = ay.Length();
        if (!std::isfinite(w) || !std::isfinite(h) || w < 0.01f || h < 0.01f) return;
        if (src.w <= 0 || src.h <= 0 || tex.w <= 0 || tex.h <= 0) return;
        const Vec2 c = toPixel.Apply(rect.Center());
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
        const double angle = std::atan2(ay.y, ay.x) * 180.0 / 3.14159265358979 + 90.0;
        const bool turned = std::abs(std::remainder(angle, 360.0)) >= 1e-4;
        const bool mirrored = ax.x * ay.y - ax.y * ay.x > 0;
        const float clipSide = static_cast<float>(std::max(currentClip.w, currentClip.h));
        if (w > kGuardBand || h > kGuardBand || (turned && std::max(w, h) > clipSide)) {
            // The local rectangle the whole texture would span, so `src` lands on `rect`.
            const float sw = static_cast<float>(src.w), sh = static_cast<float>(src.h);
            const LocalRect whole{
                {rect.min.x - static_cast<float>(src.x) / sw * rect.size.x,
                 rect.Max().y + static_cast<float>(src.y) / sh * rect.size.y -
                     rect.size.y * static_cast<float>(tex.h) / sh},
                {rect.size.x * static_cast<float>(tex.w) / sw,
                 rect.size.y * static_cast<float>(tex.h) / sh}};
            DrawTriangles(ShapeTriangles(ShapeKind::Rect, rect, *particleShape), toPixel, color,
                          tex.texture, &whole);
            return;
        }
        SDL_Rect part = src;
        SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
        if (!turned && !VisiblePart(src, mirrored, part, dst)) return;
        const SDL_Color col = ToSdl(color);
        if (tex.cpu && col.r == 255 && col.g == 255 && col.b == 255) {
            const bool upright = std::abs(angle) < 1e-4 && !mirrored;
            if (upright && CopyPictureDirectly(*tex.cpu, src, c, w, h, col.a)) return;
            // Turned pictures here; upright ones whose size keeps changing (a popup growing in)
            // are scaled by the renderer until their size holds.
            if (!upright && DrawTransformedDirectly(*tex.cpu, src,
                                                    toPixel.Apply({rect.min.x, rect.Max().y}), ax,
                                                    ay * -1.0f, col.a))
                return;
        }
        SDL_SetTextureColorMod(tex.texture, col.r, col.g, col.b);
        SDL_SetTextureAlphaMod(tex.texture, col.a);
        if (turned || mirrored)
            NotePicture(static_cast<double>(dst.w) * static_cast<double>(dst.h));
        SDL_RenderCopyExF(sdl, tex.texture, &part, &dst, turned ? angle : 0.0, nullptr,
                          mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    }

    // An upright copy of `src` onto `dst` cut to the clip: the whole texels that the visible
    // part of `dst` shows, and where they land (within a texel of the clip's edge). Texel
    // columns run right to left when mirrored. False when nothing shows.
    bool VisiblePart(const SDL_Rect& src, bool mirrored, SDL_Rect& part, SDL_FRect& dst) const {
        const double x0 = dst.x, y0 = dst.y, x1 = x0 + dst.w, y1 = y0 + dst.h;
        const double cx0 = currentClip.x, cy0 = currentClip.y;
        const double cx1 = cx0 + currentClip.w, cy1 = cy0 + currentClip.h;
        if (x1 <= cx0 || x0 >= cx1 || y1 <= cy0 || y0 >= cy1) return false;
        if (x0 >= cx0 && x1 <= cx1 && y0 >= cy0 && y1 <= cy1) return true;  // wholly inside
        const double perTexelX = dst.w / src.w, perTexelY = dst.h / src.h;
        // Texels from the left (or, mirrored, the right) and from the top edge of `src`.
        double u0 = (std::max(x0, cx0) - x0) / perTexelX, u1 = (std::min(x1, cx1) - x0) / perTexelX;
        if (mirrored) {
            const double from = src.w - u1;
            u1 = src.w - u0;
            u0 = from;
        }
        const double v0 = (std::max(y0, cy0) - y0) / perTexelY;
        const double v1 = (std::min(y1, cy1) - y0) / perTexelY;
        const auto texel = [](double t, int limit) {
            return static_cast<int>(std::clamp(t, 0.0, static_cast<double>(limit)));
        };
        const int tu0 = texel(std::floor(u0), src.w), tu1 = texel(std::ceil(u1), src.w);
        const int tv0 = texel(std::floor(v0), src.h), tv1 = texel(std::ceil(v1), src.h);
        if (tu1 <= tu0 || tv1 <= tv0) return false;
        part = {src.x + tu0, src.y + tv0, tu1 - tu0, tv1 - tv0};
        const double left = mirrored ? src.w - tu1 : tu0;
        dst = {static_cast<float>(x0 + left * perTexelX), static_cast<float>(y0 + tv0 * perTexelY),
               static_cast<float>((tu1 - tu0) * perTexelX),
               static_cast<float>((tv1 - tv0) * perTexelY)};
        return true;
    }

    std::vector<SDL_FRect> spans;  // reused every draw

    // Rectangles, rounded rectangles and ellipses that are not turned are filled row by row
    // with plain rectangle fills: far quicker than triangles in the software renderer, and
    // every row ends on whole pixels so neighbouring pieces never leave a seam.
    bool FillUpright(ShapeKind shape, const LocalRect& rect, float cornerRadius,
                     const Affine2& toPixel, const Color& color) {
        if (toPixel.b != 0 || toPixel.c != 0 || toPixel.a <= 0 || toPixel.d >= 0) return false;
        if (shape != ShapeKind::Rect && shape != ShapeKind::RoundRect && shape != ShapeKind::Circle)
            return false;
        const float x0 = toPixel.tx + toPixel.a * rect.min.x;
        const float x1 = x0 + toPixel.a * rect.size.x;
        const float y0 = toPixel.ty + toPixel.d * rect.Max().y;
        const float y1 = y0 - toPixel.d * rect.size.y;
        const float halfW = (x1 - x0) / 2, halfH = (y1 - y0) / 2;
        // A NaN or endless size from a template draws nothing rather than loop or overflow.
        if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
            return true;
        const float r = shape == ShapeKind::RoundRect
                            ? std::clamp(cornerRadius * toPixel.a, 0.0f, std::min(halfW, halfH))
                            : 0;
        // Only the rows and columns the clip lets through: a huge shape costs no more than the
        // screen, and every value stays in the range of an int.
        const auto clipX0 = static_cast<float>(currentClip.x);
        const auto clipX1 = static_cast<float>(currentClip.x + currentClip.w);
        const int rowFrom = PixelInt(std::clamp(std::floor(y0), static_cast<float>(currentClip.y),
                                                static_cast<float>(currentClip.y + currentClip.h)));
        const int rowTo = PixelInt(std::clamp(std::ceil(y1), static_cast<float>(currentClip.y),
                                              static_cast<float>(currentClip.y + currentClip.h)));
        spans.clear();
        for (int row = rowFrom; row < rowTo; ++row) {
            const float yc = static_cast<float>(row) + 0.5f;
            if (yc < y0 || yc >= y1) continue;
            float inset = 0;
            if (shape == ShapeKind::Circle) {
                const float ny = (yc - (y0 + halfH)) / halfH;
                inset = halfW * (1 - std::sqrt(std::max(0.0f, 1 - ny * ny)));
            } else if (r > 0) {
                const float dy = std::max({0.0f, y0 + r - yc, yc - (y1 - r)});
                if (dy > 0) inset = r - std::sqrt(std::max(0.0f, r * r - dy * dy));
            }
            const float left = std::max(std::round(x0 + inset), clipX0);
            const float right = std::min(std::round(x1 - inset), clipX1);
            if (right <= left) continue;
            const auto y = static_cast<float>(row);
            if (!spans.empty() && spans.back().x == left && spans.back().w == right - left &&
                spans.back().y + spans.back().h == y)
                spans.back().h += 1;  // same span as the row above: grow it
            else
                spans.push_back({left, y, right - left, 1});
        }
        FillRects(spans.data(), static_cast<int>(spans.size()), ToSdl(color));
        return true;
    }

    // Plain rectangles in one colour. See-through ones drawn on a known surface are blended
    // here, far quicker than the software renderer does it.
    template <class Rect>
    void FillRects(const Rect* rects, int count, SDL_Color c) {
        if (count <= 0) return;
        if (c.a != 255 && c.a != 0 && directSurface && onOutput) {
            SDL_RenderFlush(sdl);
            bool done = true;
            for (int i = 0; i < count && done; ++i) {
                SDL_Rect r;
                if constexpr (std::is_same_v<Rect, SDL_FRect>)
                    r = {static_cast<int>(rects[i].x), static_cast<int>(rects[i].y),
                         static_cast<int>(rects[i].w), static_cast<int>(rects[i].h)};
                else
                    r = rects[i];
                done = BlendFillRect(directSurface, r, currentClip, c);
            }
            if (done) return;
        }
        SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
        if (c.a == 255) SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
        if constexpr (std::is_same_v<Rect, SDL_FRect>)
            SDL_RenderFillRectsF(sdl, rects, count);
        else
            SDL_RenderFillRects(sdl, rects, count);
        if (c.a == 255) SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    }

    // Copies `src` of a picture's kept ARGB pixels (`pitch` a row) unscaled onto `dst` of the
    // surface, blended; false when it must go through the renderer instead.
    bool CopyDirectly(const uint32_t* pixels, int pitch, int height, const SDL_Rect& src,
                      const SDL_Rect& dst, uint8_t alphaMod, bool opaque = false) {
        if (!pixels || !directSurface || !onOutput || src.w != dst.w || src.h != dst.h ||
            src.x < 0 || src.y < 0 || src.x + src.w > pitch || src.y + src.h > height)
            return false;
        SDL_RenderFlush(sdl);
        if (opaque)
            return CopyOpaque(directSurface, dst.x, dst.y,
                              pixels + static_cast<ptrdiff_t>(src.y) * pitch + src.x, pitch, src.w,
                              src.h, currentClip);
        return BlendCopy(directSurface, dst.x, dst.y,
                         pixels + static_cast<ptrdiff_t>(src.y) * pitch + src.x, pitch, src.w,
                         src.h, currentClip, alphaMod);
    }

    // An upright, untinted picture onto whole pixels centred at `c`: unscaled from its pixels,
    // or from a copy scaled once to the size it is shown at. A size that changes every frame
    // (a popup growing in) goes through the renderer until it holds.
    bool CopyPictureDirectly(CpuPixels& cpu, const SDL_Rect& src, Vec2 c, float w, float h,
                             uint8_t alpha) {
        if (!directSurface || !onOutput || cpu.argb.empty()) return false;
        // Whole pixels as the software renderer's own copy takes them (cut, not rounded).
        const int X0 = PixelInt(c.x - w / 2), Y0 = PixelInt(c.y - h / 2);
        const int W = PixelInt(w), H = PixelInt(h);
        if (W <= 0 || H <= 0) return true;
        if (W == src.w && H == src.h)
            return CopyDirectly(cpu.argb.data(), cpu.w, cpu.h, src, {X0, Y0, W, H}, alpha);
        // Scaled copies only of whole pictures, and not of ones larger than the output.
        if (src.x != 0 || src.y != 0 || src.w != cpu.w || src.h != cpu.h || W > outputW ||
            H > outputH)
            return false;
        if (cpu.scaledW != W || cpu.scaledH != H) {
            const bool held = cpu.askedW == W && cpu.askedH == H && cpu.askedFrame + 1 == frame;
            cpu.askedW = W;
            cpu.askedH = H;
            cpu.askedFrame = frame;
            if (!held) return false;
            if (!ScaleInto(cpu, W, H)) return false;
        }
        cpu.askedFrame = frame;
        return CopyDirectly(cpu.scaled.data(), W, H, {0, 0, W, H}, {X0, Y0, W, H}, alpha);
    }

    // A whole picture turned, mirrored or scaled: its top-left corner lands on `topLeft`, its
    // top edge runs along `across` and its left edge along `down` (output pixels).
    bool DrawTransformedDirectly(CpuPixels& cpu, const SDL_Rect& src, Vec2 topLeft, Vec2 across,
                                 Vec2 down, uint8_t alpha) {
        if (!directSurface || !onOutput || cpu.argb.empty() || src.x != 0 || src.y != 0 ||
            src.w != cpu.w || src.h != cpu.h)
            return false;
        const double ex = across.x / cpu.w, exy = across.y / cpu.w;
        const double ey = down.x / cpu.h, eyy = down.y / cpu.h;
        const double det = ex * eyy - ey * exy;
        if (!std::isfinite(det) || std::abs(det) < 1e-9) return true;  // a picture with no area
        if (cpu.padded.empty()) {
            cpu.padded.resize(static_cast<size_t>(cpu.w + 2) * static_cast<size_t>(cpu.h + 2));
            PremultipliedWithBorder(cpu.argb.data(), cpu.w, cpu.h, cpu.padded.data());
        }
        // Output pixel -> texel of the picture, +0.5 to sample the bordered copy between texel
        // centres.
        double m[6];
        m[0] = eyy / det;
        m[1] = -ey / det;
        m[3] = -exy / det;
        m[4] = ex / det;
        m[2] = -(m[0] * topLeft.x + m[1] * topLeft.y) + 0.5;
        m[5] = -(m[3] * topLeft.x + m[4] * topLeft.y) + 0.5;
        const Vec2 corners[4] = {topLeft, topLeft + across, topLeft + down, topLeft + across + down};
        float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const Vec2& k : corners) {
            x0 = std::min(x0, k.x);
            x1 = std::max(x1, k.x);
            y0 = std::min(y0, k.y);
            y1 = std::max(y1, k.y);
        }
        const int bx = PixelInt(std::floor(x0)) - 1, by = PixelInt(std::floor(y0)) - 1;
        const SDL_Rect box{bx, by, PixelInt(std::ceil(x1)) + 1 - bx, PixelInt(std::ceil(y1)) + 1 - by};
        SDL_RenderFlush(sdl);
        return BlendTransformed(directSurface, box, currentClip, cpu.padded.data(), cpu.w + 2,
                                cpu.h + 2, m, alpha);
    }

    // Smoothly scaled, as the renderer's own copy scales.
    static bool ScaleInto(CpuPixels& cpu, int w, int h) {
        std::vector<uint32_t> out(static_cast<size_t>(w) * static_cast<size_t>(h));
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
            cpu.argb.data(), cpu.w, cpu.h, 32, cpu.w * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* to =
            SDL_CreateRGBSurfaceWithFormatFrom(out.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
        const bool ok = from && to && SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0;
        if (from) SDL_FreeSurface(from);
        if (to) SDL_FreeSurface(to);
        if (!ok) return false;
        cpu.scaled.swap(out);
        cpu.scaledW = w;
        cpu.scaledH = h;
        return true;
    }

    static float PixelsPerUnit(const Affine2& toPixel) {
        return std::max(toPixel.ApplyVector({0, 1}).Length(), 1e-4f);
    }

    // --- cached shapes --------------------------------------------------------------------------

    // Pictures of shapes are kept only up to this side; larger shapes are drawn as geometry
    // clipped to the output, so a runaway size never asks for a giant picture.
    static constexpr float kMaxShapePictureSide = 4096;

    static void Put(std::string& key, float v, float quantum) {
        const float q = std::isfinite(v) ? std::clamp(std::round(v / quantum), -1e6f, 1e6f) : 0;
        key += std::to_string(static_cast<int>(q));
        key += ',';
    }

    // What tells one shape's picture from another's, beside its kind, pixel size and colour:
    // its parameters in pixels (`exact`) or as shares of its size (`family`).
    static void PutParams(std::string& exact, std::string& family, ShapeKind shape,
                          const Image& params, const LocalRect& rect, float pxPerUnit, float w,
                          float h) {
        const float side = std::max(std::min(w, h), 1.0f);
        switch (shape) {
            case ShapeKind::RoundRect:
                Put(exact, params.cornerRadius * pxPerUnit, 1.0f / 16);
                Put(family, params.cornerRadius * pxPerUnit / side, 1.0f / 128);
                break;
            case ShapeKind::Ring:
                Put(exact, params.ringWidth * pxPerUnit, 1.0f / 16);
                Put(family, params.ringWidth * pxPerUnit / side, 1.0f / 128);
                break;
            case ShapeKind::Sector:
                for (std::string* k : {&exact, &family}) {
                    Put(*k, params.sectorStart, 0.01f);
                    Put(*k, params.sectorSweep, 0.01f);
                }
                break;
            case ShapeKind::Polygon:
                for (const Vec2& p : params.points)
                    for (std::string* k : {&exact, &family}) {
                        Put(*k, rect.size.x != 0 ? (p.x - rect.min.x) / rect.size.x : 0, 1.0f / 2048);
                        Put(*k, rect.size.y != 0 ? (p.y - rect.min.y) / rect.size.y : 0, 1.0f / 2048);
                    }
                break;
            default:
                break;
        }
        Put(family, w / std::max(h, 1.0f), 1.0f / 64);
    }

    // The picture of a shape of w x h pixels: the cached one, a stand-in while it animates, or a
    // new one. Null when none can be had this frame; `alphaMod` is what the copy's alpha is
    // multiplied by.
    const ShapeCache::Picture* ShapePicture(char path, ShapeKind shape, const Image& params,
                                            const LocalRect& rect, const LocalRect& area,
                                            float pxPerUnit, int w, int h, SDL_Color c,
                                            uint8_t& alphaMod, const SDL_Color* ground = nullptr) {
        std::string exact, family;
        exact += path;
        exact += static_cast<char>('a' + static_cast<int>(shape));
        family = exact;
        exact += std::to_string(w) + 'x' + std::to_string(h) + ',';
        for (std::string* k : {&exact, &family}) {
            *k += std::to_string(c.r) + '.' + std::to_string(c.g) + '.' + std::to_string(c.b) + ',';
            if (area.size.x != rect.size.x || area.size.y != rect.size.y) {
                Put(*k, (area.min.x - rect.min.x) / rect.size.x, 1.0f / 1024);
                Put(*k, (area.min.y - rect.min.y) / rect.size.y, 1.0f / 1024);
                Put(*k, area.size.x / rect.size.x, 1.0f / 1024);
                Put(*k, area.size.y / rect.size.y, 1.0f / 1024);
            }
        }
        PutParams(exact, family, shape, params, rect, pxPerUnit, static_cast<float>(w),
                  static_cast<float>(h));
        exact += std::to_string(c.a);
        if (ground) {
            exact += "|on" + std::to_string(ground->r) + '.' + std::to_string(ground->g) + '.' +
                     std::to_string(ground->b);
            const ShapeCache::Picture* pic = shapes.Find(exact);
            if (!pic && shapes.MayMake(w, h))
                pic = shapes.MakeOnGround(exact, ShapeCoverage(shape, rect, params, area, w, h), w,
                                          h, c.r, c.g, c.b, c.a,
                                          static_cast<uint32_t>(ground->r) << 16 |
                                              static_cast<uint32_t>(ground->g) << 8 | ground->b);
            alphaMod = 255;
            return pic;
        }
        const ShapeCache::Picture* pic = shapes.Find(exact);
        if (!pic) pic = shapes.StandIn(exact, family, w, h, c.a);
        if (!pic && shapes.MayMake(w, h)) {
            pic = shapes.Make(exact, family, ShapeCoverage(shape, rect, params, area, w, h), w, h,
                              c.r, c.g, c.b, c.a);
        }
        if (!pic || pic->alpha == 0) return nullptr;
        alphaMod = static_cast<uint8_t>(std::min(255, (c.a * 255 + pic->alpha / 2) / pic->alpha));
        return pic;
    }

    // Whether the box [x0, x1) x [y0, y1) in output pixels misses the clip altogether.
    bool OutsideClip(float x0, float y0, float x1, float y1) const {
        return !(x1 > static_cast<float>(currentClip.x) &&
                 x0 < static_cast<float>(currentClip.x + currentClip.w) &&
                 y1 > static_cast<float>(currentClip.y) &&
                 y0 < static_cast<float>(currentClip.y + currentClip.h));
    }

    // Shapes with curves drawn from pictures made once, with smooth edges, landing on whole
    // pixels and copied unscaled (a rounded card is four corner pieces around plain fills).
    // Round ones are never turned. False when the shape is drawn some other way.
    bool DrawCachedShape(ShapeKind shape, const Image& params, const LocalRect& rect,
                         const Affine2& toPixel, const Color& color) {
        if (!CanRasterise(shape, params)) return false;
        const SDL_Color c = ToSdl(color);
        if (c.a == 0) return true;
        const Vec2 ax = toPixel.ApplyVector({rect.size.x, 0});
        const Vec2 ay = toPixel.ApplyVector({0, rect.size.y});
        const float wPx = ax.Length(), hPx = ay.Length();
        const Vec2 centre = toPixel.Apply(rect.Center());
        if (!std::isfinite(wPx) || !std::isfinite(hPx) || !std::isfinite(centre.x) ||
            !std::isfinite(centre.y))
            return true;  // a NaN or endless size from a template draws nothing
        if (!(rect.size.x > 0) || !(rect.size.y > 0) || wPx < 0.5f || hPx < 0.5f) return true;
        const float reach = std::max(wPx, hPx);
        if (OutsideClip(centre.x - reach, centre.y - reach, centre.x + reach, centre.y + reach))
            return true;
        if (wPx > kMaxShapePictureSide || hPx > kMaxShapePictureSide) return false;
        const bool upright = toPixel.b == 0 && toPixel.c == 0 && toPixel.a > 0 && toPixel.d < 0;
        const bool round = shape == ShapeKind::Circle || shape == ShapeKind::Ring ||
                           shape == ShapeKind::Glow;
        // A circle looks the same however it is turned or mirrored.
        const bool turnFree = round && std::abs(wPx - hPx) <= 0.01f * reach &&
                              std::abs(ax.x * ay.x + ax.y * ay.y) <= 1e-3f * wPx * hPx;
        // Turned shapes stay geometry: the software renderer turns a picture far slower than
        // it fills triangles, and turned neighbours (the wheel's sectors) would show seams.
        if (!upright && !turnFree) return false;
        const float pxPerUnit = wPx / rect.size.x;
        const float x0 = centre.x - wPx / 2, y0 = centre.y - hPx / 2;
        const int X0 = RoundedPixel(x0), Y0 = RoundedPixel(y0);
        const int W = RoundedPixel(x0 + wPx) - X0;
        const int H = RoundedPixel(y0 + hPx) - Y0;
        if (W <= 0 || H <= 0) return true;
        if (shape == ShapeKind::RoundRect && DrawRoundRectPieces(params, pxPerUnit, X0, Y0, W, H, c))
            return true;
        // The whole pixels that the part the shape covers falls on. Shapes that share a
        // rectangle (the wheel's sectors) share these pixels, so their edges meet exactly.
        const LocalRect extent = turnFree ? rect : ShapeExtent(shape, rect, params);
        // A polygon reaching out of its rectangle is drawn as geometry, which has no such edge.
        const float slack = 1e-3f * std::max(rect.size.x, rect.size.y);
        if (extent.min.x < rect.min.x - slack || extent.min.y < rect.min.y - slack ||
            extent.Max().x > rect.Max().x + slack || extent.Max().y > rect.Max().y + slack)
            return false;
        const float u0 = (extent.min.x - rect.min.x) / rect.size.x;
        const float u1 = (extent.Max().x - rect.min.x) / rect.size.x;
        const float v0 = (rect.Max().y - extent.Max().y) / rect.size.y;  // from the top
        const float v1 = (rect.Max().y - extent.min.y) / rect.size.y;
        const int ix0 = std::clamp(static_cast<int>(std::floor(std::clamp(u0, 0.0f, 1.0f) * W)), 0, W);
        const int ix1 = std::clamp(static_cast<int>(std::ceil(std::clamp(u1, 0.0f, 1.0f) * W)), ix0, W);
        const int iy0 = std::clamp(static_cast<int>(std::floor(std::clamp(v0, 0.0f, 1.0f) * H)), 0, H);
        const int iy1 = std::clamp(static_cast<int>(std::ceil(std::clamp(v1, 0.0f, 1.0f) * H)), iy0, H);
        if (ix1 <= ix0 || iy1 <= iy0) return true;
        const float fw = static_cast<float>(W), fh = static_cast<float>(H);
        const LocalRect area{{rect.min.x + static_cast<float>(ix0) / fw * rect.size.x,
                              rect.Max().y - static_cast<float>(iy1) / fh * rect.size.y},
                             {static_cast<float>(ix1 - ix0) / fw * rect.size.x,
                              static_cast<float>(iy1 - iy0) / fh * rect.size.y}};
        uint8_t alphaMod = 255;
        // The first thing drawn on a plain ground (the glow behind a screen) is copied laid
        // over that ground: no pixel of it needs blending.
        const bool onGround = bareGround && currentClip.x >= canvasRect.x &&
                              currentClip.y >= canvasRect.y &&
                              currentClip.x + currentClip.w <= canvasRect.x + canvasRect.w &&
                              currentClip.y + currentClip.h <= canvasRect.y + canvasRect.h;
        const ShapeCache::Picture* pic =
            onGround ? ShapePicture('u', shape, params, rect, area, pxPerUnit, ix1 - ix0,
                                    iy1 - iy0, c, alphaMod, &groundColour)
                     : nullptr;
        if (!pic)
            pic = ShapePicture('u', shape, params, rect, area, pxPerUnit, ix1 - ix0, iy1 - iy0, c,
                               alphaMod);
        if (!pic) return false;
        const SDL_Rect dst{X0 + ix0, Y0 + iy0, ix1 - ix0, iy1 - iy0};
        if (CopyDirectly(pic->pixels, pic->w, pic->h, {0, 0, pic->w, pic->h}, dst, alphaMod,
                         onGround))
            return true;
        SDL_SetTextureColorMod(pic->texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(pic->texture, alphaMod);
        SDL_RenderCopy(sdl, pic->texture, nullptr, &dst);
        return true;
    }

    // An upright rounded rectangle on whole pixels: its four corners copied from one small
    // picture of a rounded square, the rest filled plainly (no pixel is drawn twice, so a
    // see-through card shows no seams). False when the corners would not fit.
    bool DrawRoundRectPieces(const Image& params, float pxPerUnit, int x, int y, int w, int h,
                             SDL_Color c) {
        const float radius = std::clamp(params.cornerRadius * pxPerUnit, 0.0f,
                                        static_cast<float>(std::min(w, h)) / 2);
        if (!std::isfinite(radius)) return false;
        const int corner = static_cast<int>(std::ceil(radius - 1e-3f));
        if (2 * corner > w || 2 * corner > h) return false;
        std::array<SDL_Rect, 3> fills{};
        int fillCount = 0;
        if (corner > 0) {
            Image square;
            square.cornerRadius = radius;
            const float side = static_cast<float>(2 * corner);
            const LocalRect box{{0, 0}, {side, side}};
            uint8_t alphaMod = 255;
            const ShapeCache::Picture* pic = ShapePicture('c', ShapeKind::RoundRect, square, box,
                                                          box, 1, 2 * corner, 2 * corner, c,
                                                          alphaMod);
            if (!pic) return false;
            SDL_SetTextureColorMod(pic->texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(pic->texture, alphaMod);
            for (int k = 0; k < 4; ++k) {
                const int sx = (k % 2) * corner, sy = (k / 2) * corner;
                const SDL_Rect src{sx, sy, corner, corner};
                const SDL_Rect dst{k % 2 ? x + w - corner : x, k / 2 ? y + h - corner : y, corner,
                                   corner};
                // A stand-in of another size is scaled by the renderer.
                const bool exact = pic->w == 2 * corner && pic->h == 2 * corner;
                if (!exact || !CopyDirectly(pic->pixels, pic->w, pic->h, src, dst, alphaMod))
                    SDL_RenderCopy(sdl, pic->texture, &src, &dst);
            }
            if (w > 2 * corner) {
                fills[fillCount++] = {x + corner, y, w - 2 * corner, corner};
                fills[fillCount++] = {x + corner, y + h - corner, w - 2 * corner, corner};
            }
        }
        if (h > 2 * corner) fills[fillCount++] = {x, y + corner, w, h - 2 * corner};
        FillRects(fills.data(), fillCount, c);
        return true;
    }

    // --- components -----------------------------------------------------------------------------

    void DrawPicture(std::string_view sprite, const Image& params, LocalRect rect,
                     const Affine2& toPixel, const Color& color) {
        const ShapeKind shape = ShapeFromSprite(sprite);
        const bool filled = params.type == ImageType::Filled && params.fillAmount < 1;
        if (shape != ShapeKind::None) {
            if (!filled && DrawCachedShape(shape, params, rect, toPixel, color)) return;
            if (!filled && FillUpright(shape, rect, params.cornerRadius, toPixel, color)) return;
            if (filled && params.fillMethod != FillMethod::Radial360 &&
                (shape == ShapeKind::Rect || params.cornerRadius <= 0)) {
                const auto piece = FillRegion(rect, params.fillMethod, params.fillOrigin,
                                              params.fillClockwise, params.fillAmount);
                if (piece.empty()) return;
                const LocalRect part{piece[0][0], piece[0][2] - piece[0][0]};
                if (FillUpright(ShapeKind::Rect, part, 0, toPixel, color)) return;
            }
            if (shape == ShapeKind::Polygon && params.points.size() > kMaxEarClippedCorners &&
                !giantPolygonLogged) {
                giantPolygonLogged = true;
                Log::Warning("Polygon of " + std::to_string(params.points.size()) +
                             " corners is drawn as a fan from its first corner (ear clipping "
                             "stops at " +
                             std::to_string(kMaxEarClippedCorners) + ")");
            }
            Triangles tris = ShapeTriangles(shape, rect, params, 1 / PixelsPerUnit(toPixel));
            if (filled)
                tris = ClipToFill(tris, rect, params.fillMethod, params.fillOrigin,
                                  params.fillClockwise, params.fillAmount);
            const Vec2 center = rect.Center();
            DrawTriangles(tris, toPixel, color, nullptr, nullptr,
                          shape == ShapeKind::Glow ? &center : nullptr);
            return;
        }
        const Texture* tex = Picture(sprite);
        if (!tex) return;
        if (params.preserveAspect && tex->w > 0 && tex->h > 0) {
            const float aspect = static_cast<float>(tex->w) / static_cast<float>(tex->h);
            Vec2 size = rect.size;
            if (size.x / size.y > aspect)
                size.x = size.y * aspect;
            else
                size.y = size.x / aspect;
            rect = {rect.Center() - size * 0.5f, size};
        }
        SDL_Rect src{0, 0, tex->w, tex->h};
        if (filled && params.fillMethod == FillMethod::Radial360) {
            const Triangles quad = ShapeTriangles(ShapeKind::Rect, rect, params);
            DrawTriangles(ClipToFill(quad, rect, params.fillMethod, params.fillOrigin,
                                     params.fillClockwise, params.fillAmount),
                          toPixel, color, tex->texture, &rect);
            return;
        }
        if (filled) {
            const float amount = std::max(params.fillAmount, 0.0f);
            if (amount <= 0) return;
            const auto piece =
                FillRegion(rect, params.fillMethod, params.fillOrigin, params.fillClockwise, amount)
                    .front();
            const LocalRect part{piece[0], piece[2] - piece[0]};
            const float u0 = (part.min.x - rect.min.x) / rect.size.x;
            const float v0 = 1 - (part.Max().y - rect.min.y) / rect.size.y;
            src = {RoundedPixel(u0 * static_cast<float>(tex->w)),
                   RoundedPixel(v0 * static_cast<float>(tex->h)),
                   std::max(1, RoundedPixel(part.size.x / rect.size.x * static_cast<float>(tex->w))),
                   std::max(1, RoundedPixel(part.size.y / rect.size.y * static_cast<float>(tex->h)))};
            rect = part;
        }
        DrawQuad(*tex, src, rect, toPixel, color);
    }

    // Texts that need no emoji go to SDL_ttf whole; the others are laid out here in runs.
    SDL_Surface* RenderTextSurface(const std::string& utf8, TTF_Font* font,
                                   const TextStyle& style) {
        const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) {
            const textlayout::FontCoverage coverage{
                [font](char32_t c) { return TTF_GlyphIsProvided32(font, c) != 0; },
                [this](char32_t c) { return AtlasHas(c); }};
            const textlayout::Runs split = textlayout::SplitRuns(utf8, coverage);
            if (!split.missing.empty()) WarnMissingGlyphs(utf8, split.missing);
            if (split.HasEmoji()) return RenderMixed(split.runs, font, style);
        }
#if !LAMPLIT_TTF_ALIGNS_WRAPPED_LINES
        if (style.column != 0 && (style.wrapPx > 0 || utf8.find('\n') != std::string::npos))
            return RenderMixed({{utf8, false}}, font, style);
#endif
        return RenderPlain(utf8, font, style);
    }

    // Once per text, however often it is drawn or at whatever size.
    void WarnMissingGlyphs(const std::string& utf8, const std::vector<char32_t>& missing) {
        if (missingGlyphTexts.size() >= kMaxMissingGlyphTexts ||
            !missingGlyphTexts.insert(utf8).second)
            return;
        std::string list;
        for (const char32_t c : missing) {
            char code[16];
            std::snprintf(code, sizeof code, "%sU+%04X", list.empty() ? "" : ", ",
                          static_cast<unsigned>(c));
            list += code;
        }
        Log::Warning("Text \"" + utf8 + "\" has characters no font draws (" + list +
                     "); they show as the text font's box");
    }

    SDL_Surface* RenderPlain(const std::string& utf8, TTF_Font* font, const TextStyle& style) {
#if LAMPLIT_TTF_ALIGNS_WRAPPED_LINES
        const int align = style.column == 0   ? TTF_WRAPPED_ALIGN_LEFT
                          : style.column == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                              : TTF_WRAPPED_ALIGN_RIGHT;
        TTF_SetFontWrappedAlign(font, align);
#endif
        SDL_Surface* body = TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), style.fill,
                                                           static_cast<Uint32>(style.wrapPx));
        if (!body || style.outline <= 0) return body;
        const int outline = style.outline;
        TTF_Font* outer = TextFont(style.bold, style.px, outline);
        SDL_Surface* rim = nullptr;
        if (outer) {
#if LAMPLIT_TTF_ALIGNS_WRAPPED_LINES
            TTF_SetFontWrappedAlign(outer, align);
#endif
            rim = TTF_RenderUTF8_Blended_Wrapped(
                outer, utf8.c_str(), style.edge,
                static_cast<Uint32>(style.wrapPx > 0 ? style.wrapPx + 2 * outline : 0));
        }
        if (!rim) return body;
        SDL_Rect at{outline, outline, body->w, body->h};
        if (style.column == 1) at.x = (rim->w - body->w) / 2;
        if (style.column == 2) at.x = rim->w - body->w - outline;
        SDL_SetSurfaceBlendMode(body, SDL_BLENDMODE_BLEND);
        SDL_BlitSurface(body, nullptr, rim, &at);
        SDL_FreeSurface(body);
        return rim;
    }

    // Text runs in the text font (outlined), emoji runs from the colour font scaled to the
    // text's size and centred on its line; lines wrapped and aligned as SDL_ttf does.
    SDL_Surface* RenderMixed(const std::vector<textlayout::Run>& runs, TTF_Font* font,
                             const TextStyle& style) {
        const EmojiAtlasIndex* emoji = Atlas();
        TTF_Font* outer =
            style.outline > 0 ? TextFont(style.bold, style.px, style.outline) : nullptr;
        const int emojiHeight =
            std::max(1, RoundedPixel(kEmojiHeightPerPixelSize * static_cast<float>(style.px)));
        const float emojiScale = static_cast<float>(emojiHeight) /
                                 static_cast<float>(std::max(1, emoji ? emoji->lineHeight : 1));
        const textlayout::MeasureRun measure = [&](const textlayout::Run& run) {
            if (run.utf8.empty()) return 0;
            if (run.emoji) {
                const EmojiAtlasIndex::Cell* cell = emoji ? emoji->Find(run.utf8) : nullptr;
                return cell ? RoundedPixel(static_cast<float>(cell->advance) * emojiScale) : 0;
            }
            int w = 0, h = 0;
            return TTF_SizeUTF8(font, run.utf8.c_str(), &w, &h) != 0 ? 0 : w;
        };
        const auto lines = textlayout::BreakLines(runs, style.wrapPx, measure);
        int width = 1;
        for (const auto& line : lines) width = std::max(width, line.width);
        const int lineHeight = TTF_FontHeight(font);
        const int height = lineHeight + static_cast<int>(lines.size() - 1) * TTF_FontLineSkip(font);
        const int o = style.outline;
        if (width + 2 * o > kMaxTextSurfaceSide || height + 2 * o > kMaxTextSurfaceSide) {
            Log::Warning("Text too large to draw at this size: " + std::to_string(width) + "x" +
                         std::to_string(height) + " pixels");
            return nullptr;
        }
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width + 2 * o, height + 2 * o, 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
        if (!out) return nullptr;
        SDL_FillRect(out, nullptr, 0);
        // Every rim first, so no outline covers a neighbouring letter or emoji.
        for (const bool rims : {true, false}) {
            if (rims && !outer) continue;
            for (size_t i = 0; i < lines.size(); ++i) {
                const auto& line = lines[i];
                int x = style.column == 0   ? 0
                        : style.column == 1 ? (width - line.width) / 2
                                            : width - line.width;
                const int y = static_cast<int>(i) * TTF_FontLineSkip(font);
                for (const auto& run : line.runs) {
                    const int w = measure(run);
                    if (run.emoji && !rims) {
                        SDL_Surface* glyph = EmojiSurface(run.utf8);
                        SDL_Surface* scaled = ScaledByArea(glyph, w, emojiHeight);
                        BlendOver(out, scaled, x + o, y + o + (lineHeight - emojiHeight) / 2);
                        SDL_FreeSurface(scaled);
                        SDL_FreeSurface(glyph);
                    } else if (!run.emoji && !run.utf8.empty()) {
                        SDL_Surface* piece =
                            rims ? TTF_RenderUTF8_Blended(outer, run.utf8.c_str(), style.edge)
                                 : TTF_RenderUTF8_Blended(font, run.utf8.c_str(), style.fill);
                        BlendOver(out, piece, rims ? x : x + o, rims ? y : y + o);
                        SDL_FreeSurface(piece);
                    }
                    x += w;
                }
            }
        }
        return out;
    }

    // At most kMaxTextBytes, cut between characters.
    static std::string Shortened(const std::string& utf8) {
        if (utf8.size() <= kMaxTextBytes) return utf8;
        size_t end = kMaxTextBytes;
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
        return utf8.substr(0, end);
    }

    // Pixels the canvas covers on the output.
    double CanvasPixels() const {
        const double side = static_cast<double>(viewport.scale);
        return std::max(1.0, kCanvasWidth * side * kCanvasHeight * side);
    }

    // What a text's picture is made at, as a share of its size on screen: 1, unless its
    // letters would stand taller than the canvas or its lines and outline (measured before any
    // picture is made) would cover more than kMaxTextScreens canvases. A text scaled far past the screen
    // costs what a few screens of text do; what shows of it is scaled up.
    float RasterScale(const std::string& utf8, bool bold, int px, int wrapPx, int outline) {
        const float canvasLong = kCanvasHeight * viewport.scale;
        float scale = std::min(1.0f, canvasLong / static_cast<float>(px));
        TTF_Font* font = TextFont(bold, std::max(1, RoundedPixel(static_cast<float>(px) * scale)), 0);
        int lineW = 0, lineH = 0;
        if (!font || TTF_SizeUTF8(font, utf8.c_str(), &lineW, &lineH) != 0) return scale;
        // At this scale: one line as wide as the whole text, broken at the wrap width and at
        // every line break. A wrapped text's picture is as wide as its wrap.
        const double wrap = static_cast<double>(wrapPx) * scale;
        const double breaks = static_cast<double>(std::count(utf8.begin(), utf8.end(), '\n'));
        const double lines = 1 + breaks + (wrap >= 1 ? std::floor(lineW / wrap) : 0);
        const double rim = 2.0 * outline * scale;
        const double width = (wrap >= 1 ? wrap : lineW) + rim;
        const double pixels = width * (lines * std::max(1, TTF_FontLineSkip(font)) + rim);
        const double allowed = kMaxTextScreens * CanvasPixels();
        if (pixels > allowed) scale *= static_cast<float>(std::sqrt(allowed / pixels));
        return scale;
    }

    // The largest size up to `px`, and not below `minPx`, at which `utf8` is no wider than
    // `width` pixels on one line.
    int FittingPixels(const std::string& utf8, bool bold, int px, int minPx, int width) {
        minPx = std::max(1, minPx);
        for (int tries = 0; tries < 8 && px > minPx; ++tries) {
            TTF_Font* font = TextFont(bold, px, 0);
            int w = 0, h = 0;
            if (!font || TTF_SizeUTF8(font, utf8.c_str(), &w, &h) != 0 || w <= width) break;
            // Widths grow nearly in step with the size; hinting may need a pixel or two more.
            const int scaled = static_cast<int>(static_cast<float>(px) * static_cast<float>(width) /
                                                static_cast<float>(w));
            px = std::max(minPx, std::min(px - 1, scaled));
        }
        return px;
    }

    void DrawText(const Text& text, const LocalRect& rect, const Affine2& toPixel, float alpha) {
        if (text.text.empty() || text.fontSize <= 0) return;
        const float ppu = PixelsPerUnit(toPixel);
        const int px = std::clamp(RoundedPixel(text.fontSize * ppu), 1, 600);
        // No thicker than the letters are tall: more means nothing and overflows the sizes.
        const int outline =
            text.outlineWidth > 0
                ? std::max(1, RoundedPixel(std::min(text.outlineWidth * ppu, static_cast<float>(px))))
                : 0;
        // No picture is wider than kMaxTextSurfaceSide: a wider box wraps nothing more.
        const int boxPx = std::clamp(PixelInt(rect.size.x * ppu), 1, kMaxTextSurfaceSide);
        const int wrapPx = text.wrap && !text.bestFit ? boxPx : 0;
        const int column = static_cast<int>(text.alignment) % 3;  // left, centre, right
        const SDL_Color fill = ToSdl({text.color.r, text.color.g, text.color.b, 1});
        const SDL_Color edge =
            ToSdl({text.outlineColor.r, text.outlineColor.g, text.outlineColor.b, 1});
        std::string key = text.text;
        key += '\x1f';
        key += std::to_string(px) + ',' + std::to_string(outline) + ',' + std::to_string(wrapPx) +
               ',' + std::to_string(column) + ',' + (text.bold ? "b" : "r") + ',' +
               std::to_string(fill.r) + '.' + std::to_string(fill.g) + '.' +
               std::to_string(fill.b) + ',' + std::to_string(edge.r) + '.' +
               std::to_string(edge.g) + '.' + std::to_string(edge.b);
        if (text.bestFit) key += ",fit" + std::to_string(boxPx);
        auto& entry = texts[key];
        entry.lastUsed = frame;
        if (!entry.tried) {
            entry.tried = true;
            if (text.text.size() > kMaxTextBytes)
                Log::Warning("Text of " + std::to_string(text.text.size()) +
                             " bytes is cut to its first " + std::to_string(kMaxTextBytes) +
                             ": \"" + text.text.substr(0, 60) + "\"");
            const std::string shown = Shortened(text.text);
            // The picture is made smaller than the text's size on screen when that size would
            // need more pixels than the screen holds (see RasterScale), and drawn scaled up.
            const int rasterPx =
                std::max(1, RoundedPixel(static_cast<float>(px) *
                                         RasterScale(shown, text.bold, px, wrapPx, outline)));
            const float scale = static_cast<float>(rasterPx) / static_cast<float>(px);
            const auto scaled = [scale](int v) {
                return v > 0 ? std::max(1, RoundedPixel(static_cast<float>(v) * scale)) : 0;
            };
            const int rasterOutline = scaled(outline);
            const int drawPx =
                text.bestFit ? FittingPixels(shown, text.bold, rasterPx,
                                             PixelInt(text.minFontSize * ppu * scale),
                                             scaled(boxPx) - 2 * rasterOutline)
                             : rasterPx;
            TTF_Font* font = TextFont(text.bold, drawPx, 0);
            if (!font) return;
            entry.tex = FromSurface(RenderTextSurface(
                shown, font,
                {text.bold, drawPx, rasterOutline, scaled(wrapPx), column, fill, edge}));
            entry.scale = scale;
            NotePicture(static_cast<double>(entry.tex.w) * static_cast<double>(entry.tex.h));
            if (!entry.tex.texture)
                Log::Warning("Text cannot be drawn (" + std::string(TTF_GetError()) + "): \"" +
                             shown.substr(0, 60) + "\"");
        }
        if (!entry.tex.texture) return;
        const Vec2 size =
            Vec2{static_cast<float>(entry.tex.w), static_cast<float>(entry.tex.h)} /
            (ppu * entry.scale);
        // The outline may stand a little proud of the box; more than that is a text too big.
        const float slack = 2 + 2 * text.outlineWidth;
        if (size.x > rect.size.x + slack || size.y > rect.size.y + slack)
            overflows.push_back({text.GetNode().Name(), text.text, size, rect.size});
        const int row = static_cast<int>(text.alignment) / 3;  // upper, middle, lower
        Vec2 at;
        at.x = column == 0   ? rect.min.x
               : column == 1 ? rect.Center().x - size.x / 2
                             : rect.Max().x - size.x;
        at.y = row == 0   ? rect.Max().y - size.y
               : row == 1 ? rect.Center().y - size.y / 2
                          : rect.min.y;
        DrawQuad(entry.tex, {0, 0, entry.tex.w, entry.tex.h}, {at, size}, toPixel,
                 {1, 1, 1, text.color.a * alpha});
    }

    void DrawParticles(const UIParticleEffect& effect, const Affine2& toPixel, float alpha) {
        const Image& defaults = *particleShape;
        for (const auto& p : effect.Particles()) {
            if (effect.sprites.empty()) break;
            const std::string& sprite =
                effect.sprites[static_cast<size_t>(p.sprite) % effect.sprites.size()];
            const Affine2 at = toPixel * Affine2::Compose(p.position, p.rotation, {1, 1});
            // Colours tint shapes; pictures and emoji keep their own.
            Color c = ShapeFromSprite(sprite) != ShapeKind::None ? p.color : Color::White();
            c.a *= alpha * effect.ParticleAlpha(p);
            if (c.a <= 0) continue;
            DrawPicture(sprite, defaults, {{-p.size / 2, -p.size / 2}, {p.size, p.size}}, at, c);
        }
    }

    void DrawItemNow(World& world, const DrawItem& item) {
        if (item.kind == DrawItem::Kind::MaskBegin) {
            BeginMask(world, static_cast<const RawImage&>(*item.component), item.clip);
            return;
        }
        if (item.kind == DrawItem::Kind::MaskEnd) {
            EndMask();
            return;
        }
        Component* component = item.component;
        const Node& node = component->GetNode();
        const Affine2 toPixel = worldToPixel * node.LocalToWorld();
        const LocalRect rect{node.RectMin(), node.RectSize()};
        SetClip(item.clip);
        if (auto* line = dynamic_cast<LineRenderer*>(component)) {
            const Affine2 m = line->useWorldSpace ? worldToPixel : toPixel;
            Color c = line->color;
            c.a *= item.alpha;
            DrawTriangles(StrokeTriangles(line->points, line->width, 1 / PixelsPerUnit(m)), m, c);
            return;
        }
        if (auto* effect = dynamic_cast<UIParticleEffect*>(component)) {
            DrawParticles(*effect, toPixel, item.alpha);
            return;
        }
        auto* graphic = static_cast<Graphic*>(component);
        if (graphic->color.a * item.alpha <= 0) return;
        if (auto* text = dynamic_cast<Text*>(graphic)) {
            DrawText(*text, rect, toPixel, item.alpha);
        } else if (auto* image = dynamic_cast<Image*>(graphic)) {
            Color c = image->color;
            c.a *= item.alpha;
            DrawPicture(image->sprite, *image, rect, toPixel, c);
        } else if (auto* raw = dynamic_cast<RawImage*>(graphic)) {
            if (raw->texture.empty()) return;
            if (const Texture* tex = TargetTexture(world, raw->texture)) {
                Color c = raw->color;
                c.a *= item.alpha;
                DrawQuad(*tex, {0, 0, tex->w, tex->h}, rect, toPixel, c);
            }
        }
    }

    // --- erase mask -----------------------------------------------------------------------------

    // An output-sized render target texture in `slot`, made again when the output size changes.
    bool EnsureTarget(Texture& slot, int w, int h) {
        if (slot.texture && slot.w == w && slot.h == h) return true;
        Destroy(slot);
        slot.texture =
            SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!slot.texture) return false;
        slot.w = w;
        slot.h = h;
        SDL_SetTextureScaleMode(slot.texture, SDL_ScaleModeNearest);
        return true;
    }

    void LogMaskFailure(const char* what) {
        if (maskFailureLogged) return;
        maskFailureLogged = true;
        Log::Warning(std::string("Erase mask not drawn (") + what + "): " + SDL_GetError());
    }

    // Switching targets drops the clip, so the next item sets its own again.
    void UseTarget(SDL_Texture* target) {
        SDL_SetRenderTarget(sdl, target);
        onOutput = target == nullptr;
        currentClip = {-1, -1, -1, -1};
    }

    // Output pixels that may hold erase colour: the target's painted part, laid over the canvas.
    SDL_Rect PaintedOnOutput(const RenderTarget& target) const {
        const PixelRect painted = target.Painted();
        if (painted.Empty()) return {0, 0, 0, 0};
        const float sx = kCanvasWidth * viewport.scale / static_cast<float>(target.Width());
        const float sy = kCanvasHeight * viewport.scale / static_cast<float>(target.Height());
        const int x0 = static_cast<int>(std::floor(viewport.x + painted.x * sx)) - 1;
        const int y0 = static_cast<int>(std::floor(viewport.y + painted.y * sy)) - 1;
        const int x1 = static_cast<int>(std::ceil(viewport.x + (painted.x + painted.w) * sx)) + 1;
        const int y1 = static_cast<int>(std::ceil(viewport.y + (painted.y + painted.h) * sy)) + 1;
        return {x0, y0, x1 - x0, y1 - y0};
    }

    void BeginMask(World& world, const RawImage& raw, const SDL_Rect& nodeRegion) {
        const size_t depth = openMasks.size();
        openMasks.push_back({nodeRegion, false});
        if (!frameTexture.texture) return;  // the frame goes straight to the output: no mask
        const Texture* erase = TargetTexture(world, raw.texture);
        if (!erase) return;
        // Only where something was stamped can anything be rubbed out: a fresh level costs
        // nothing, a stroke costs its own region.
        const RenderTarget* target = world.Service<RenderTargets>().Find(raw.texture);
        const SDL_Rect painted = target ? PaintedOnOutput(*target) : SDL_Rect{0, 0, 0, 0};
        SDL_Rect region;
        if (!SDL_IntersectRect(&nodeRegion, &painted, &region)) return;
        openMasks.back().rect = region;
        if (scratch.size() <= depth) scratch.resize(depth + 1);
        Texture& u = scratch[depth];
        if (!EnsureTarget(u, frameTexture.w, frameTexture.h)) {
            LogMaskFailure("no scratch target");
            return;
        }
        UseTarget(u.texture);
        SDL_RenderSetClipRect(sdl, &region);
        // Unerased where the erase target does not reach (letterbox rounding).
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl, 255, 255, 255, 0);
        SDL_RenderFillRect(sdl, &region);
        // The erase target spans the canvas viewport.
        const SDL_FRect canvas{viewport.x, viewport.y, kCanvasWidth * viewport.scale,
                               kCanvasHeight * viewport.scale};
        SDL_SetTextureBlendMode(erase->texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(erase->texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(erase->texture, 255);
        SDL_RenderCopyF(sdl, erase->texture, nullptr, &canvas);
        SDL_SetTextureBlendMode(erase->texture, SDL_BLENDMODE_BLEND);
        // What lies beneath, multiplied into the white.
        SDL_SetTextureBlendMode(frameTexture.texture, SDL_BLENDMODE_MOD);
        SDL_RenderCopy(sdl, frameTexture.texture, &region, &region);
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        UseTarget(frameTexture.texture);
        openMasks.back().active = true;
    }

    void EndMask() {
        if (openMasks.empty()) return;
        const OpenMask mask = openMasks.back();
        openMasks.pop_back();
        if (!mask.active) return;
        SDL_Texture* u = scratch[openMasks.size()].texture;
        SDL_RenderSetClipRect(sdl, &mask.rect);
        currentClip = {-1, -1, -1, -1};
        SDL_SetTextureBlendMode(u, SDL_BLENDMODE_BLEND);
        SDL_RenderCopy(sdl, u, &mask.rect, &mask.rect);
    }

    // --- tree walk ------------------------------------------------------------------------------

    SDL_Rect Bounds(const Node& node) const {
        const Affine2 m = worldToPixel * node.LocalToWorld();
        const Vec2 lo = node.RectMin(), hi = lo + node.RectSize();
        const Vec2 corners[4] = {m.Apply(lo), m.Apply({hi.x, lo.y}), m.Apply(hi),
                                 m.Apply({lo.x, hi.y})};
        float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
        for (const Vec2& c : corners) {
            x0 = std::min(x0, c.x);
            x1 = std::max(x1, c.x);
            y0 = std::min(y0, c.y);
            y1 = std::max(y1, c.y);
        }
        // Far-off edges are held a screen's range away, so the box clips as it should.
        const int ix = RoundedPixel(x0), iy = RoundedPixel(y0);
        return {ix, iy, RoundedPixel(x1) - ix, RoundedPixel(y1) - iy};
    }

    void Collect(const Node& node, float alpha, SDL_Rect clip, size_t batch) {
        if (!node.ActiveSelf()) return;
        for (const auto& c : node.Components()) {
            if (!c->Enabled()) continue;
            if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()))
                alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
            if (auto* canvas = dynamic_cast<const Canvas*>(c.get());
                canvas && canvas->overrideSorting && node.Parent()) {
                batches.push_back({canvas->sortingOrder, {}});
                batch = batches.size() - 1;
            }
        }
        if (alpha <= 0) return;
        // Erase masks open around the subtree in this node's batch; a nested canvas below that
        // overrides sorting draws in another batch, at another time, and is not rubbed out.
        int masks = 0;
        for (const auto& c : node.Components()) {
            if (!c->Enabled()) continue;
            Component* component = c.get();
            if (auto* raw = dynamic_cast<RawImage*>(component);
                raw && raw->mode == RawImageMode::EraseChildren) {
                const SDL_Rect box = Bounds(node);
                SDL_Rect region;
                if (!raw->texture.empty() && SDL_IntersectRect(&clip, &box, &region)) {
                    batches[batch].items.push_back(
                        {component, alpha, region, DrawItem::Kind::MaskBegin});
                    ++masks;
                    frameHasMask = true;
                }
                continue;
            }
            if (auto* line = dynamic_cast<LineRenderer*>(component); line && !line->drawOnScreen)
                continue;
            if (dynamic_cast<Graphic*>(component) || dynamic_cast<LineRenderer*>(component) ||
                dynamic_cast<UIParticleEffect*>(component))
                batches[batch].items.push_back({component, alpha, clip});
        }
        bool childrenShow = true;
        for (const auto& c : node.Components()) {
            if (c->Enabled() && dynamic_cast<const RectMask2D*>(c.get())) {
                const SDL_Rect mask = Bounds(node);
                SDL_Rect both;
                if (!SDL_IntersectRect(&clip, &mask, &both)) {
                    childrenShow = false;  // nothing below can show
                    break;
                }
                clip = both;
            }
        }
        if (childrenShow)
            for (const auto& child : node.Children()) Collect(*child, alpha, clip, batch);
        for (; masks > 0; --masks)
            batches[batch].items.push_back({nullptr, alpha, {}, DrawItem::Kind::MaskEnd});
    }

    // Whether `item` is a plain opaque rectangle over the whole canvas; its colour goes to
    // `colour` when it is.
    bool CoversCanvas(const DrawItem& item, const SDL_Rect& canvas, SDL_Color& colour) const {
        const auto* image = dynamic_cast<const Image*>(item.component);
        if (!image || ShapeFromSprite(image->sprite) != ShapeKind::Rect) return false;
        if (image->type == ImageType::Filled && !(image->fillAmount >= 1)) return false;
        Color c = image->color;
        c.a *= item.alpha;
        const SDL_Color sdlColour = ToSdl(c);
        if (sdlColour.a != 255) return false;
        const Node& node = image->GetNode();
        const Affine2 m = worldToPixel * node.LocalToWorld();
        if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d < 0)) return false;
        const SDL_Rect box = Bounds(node);
        const auto holds = [&canvas](const SDL_Rect& r) {
            return r.x <= canvas.x && r.y <= canvas.y && r.x + r.w >= canvas.x + canvas.w &&
                   r.y + r.h >= canvas.y + canvas.h;
        };
        if (!holds(box) || !holds(item.clip)) return false;
        colour = sdlColour;
        return true;
    }

    void Evict() {
        for (auto it = texts.begin(); it != texts.end();) {
            if (frame - it->second.lastUsed <= kEvictAfterFrames) {
                ++it;
                continue;
            }
            Destroy(it->second.tex);
            it = texts.erase(it);
        }
        for (auto it = fonts.begin(); it != fonts.end();) {
            if (frame - it->second.lastUsed <= kEvictAfterFrames) {
                ++it;
                continue;
            }
            if (it->second.font) TTF_CloseFont(it->second.font);
            it = fonts.erase(it);
        }
        // A removed or no longer shown target would otherwise keep its copy for the whole run.
        for (auto it = targets.begin(); it != targets.end();) {
            if (frame - it->second.lastUsed <= kEvictAfterFrames) {
                ++it;
                continue;
            }
            Destroy(it->second.tex);
            it = targets.erase(it);
        }
    }
};

Renderer::Renderer(SDL_Renderer* sdl) : impl_(std::make_unique<Impl>(sdl)) {}

Renderer::~Renderer() = default;

const std::vector<Renderer::TextOverflow>& Renderer::TextOverflows() const {
    return impl_->overflows;
}

void Renderer::DrawDirectlyInto(SDL_Surface* surface) {
    impl_->directSurface = surface;
    impl_->shapes.KeepPixels(surface != nullptr);
}

size_t Renderer::CachedShapePictures() const {
    return impl_->shapes.Count();
}

size_t Renderer::CachedShapeBytes() const {
    return impl_->shapes.Bytes();
}

double Renderer::LargestPicturePixels() const {
    return impl_->largestPicture;
}

void Renderer::Draw(World& world) {
    Impl& r = *impl_;
    ++r.frame;
    r.overflows.clear();
    r.largestPicture = 0;
    if (r.texturesLost.exchange(false)) {
        Log::Info("Renderer: the graphics device was reset; textures are made again");
        r.ForgetTextures();
    }
    if (auto handle = world.GetResources().ReaderHandle(); handle != r.reader) {
        r.ForgetAssets();
        r.reader = std::move(handle);
    }
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(r.sdl, &outW, &outH);
    r.outputW = std::max(outW, 1);
    r.outputH = std::max(outH, 1);
    const float viewWidth = CanvasViewWidth(world);
    viewport_ = Letterbox(outW, outH, viewWidth);
    const float s = viewport_.scale * kCanvasUnitsPerWorldUnit;
    r.worldToPixel = {s,
                      0,
                      0,
                      -s,
                      viewport_.x + kCanvasWidth / 2 * viewport_.scale,
                      viewport_.y + kCanvasHeight / 2 * viewport_.scale};

    r.viewport = viewport_;
    // What is shown: the portrait canvas, or the wider view a tool asked for around it.
    const float side = (viewWidth - kCanvasWidth) / 2 * viewport_.scale;
    const SDL_Rect canvas{static_cast<int>(std::lround(viewport_.x - side)),
                          static_cast<int>(std::lround(viewport_.y)),
                          static_cast<int>(std::lround(viewWidth * viewport_.scale)),
                          static_cast<int>(std::lround(kCanvasHeight * viewport_.scale))};
    r.batches.clear();
    r.batches.push_back({0, {}});
    r.frameHasMask = false;
    for (const auto& root : world.Roots()) r.Collect(*root, 1, canvas, 0);
    std::stable_sort(r.batches.begin(), r.batches.end(),
                     [](const Batch& a, const Batch& b) { return a.order < b.order; });

    // Only a frame with an erase mask pays for drawing off the output and copying back.
    bool offOutput = false;
    if (r.frameHasMask) {
        if (r.EnsureTarget(r.frameTexture, std::max(outW, 1), std::max(outH, 1)) &&
            SDL_SetRenderTarget(r.sdl, r.frameTexture.texture) == 0)
            offOutput = true;
        else
            r.LogMaskFailure("no frame target");
    }
    r.onOutput = !offOutput;
    if (!offOutput) {
        Destroy(r.frameTexture);
        for (auto& t : r.scratch) Destroy(t);
        r.scratch.clear();
    }

    // A full page that hides all before it (a screen's opaque background) becomes the ground:
    // nothing beneath it is drawn, and it is not drawn over the ground again.
    SDL_Color ground = kCream;
    size_t firstBatch = 0, firstItem = 0;
    int openMasks = 0;
    for (size_t b = 0; b < r.batches.size(); ++b)
        for (size_t i = 0; i < r.batches[b].items.size(); ++i) {
            const DrawItem& item = r.batches[b].items[i];
            if (item.kind != DrawItem::Kind::Draw) {
                openMasks += item.kind == DrawItem::Kind::MaskBegin ? 1 : -1;
                continue;
            }
            if (openMasks == 0 && r.CoversCanvas(item, canvas, ground)) {
                firstBatch = b;
                firstItem = i + 1;
            }
        }

    SDL_RenderSetClipRect(r.sdl, nullptr);
    SDL_SetRenderDrawBlendMode(r.sdl, SDL_BLENDMODE_NONE);
    // Only the letterbox bars need the ink when the canvas does not fill the output.
    if (canvas.x > 0 || canvas.y > 0 || canvas.w < outW || canvas.h < outH) {
        SDL_SetRenderDrawColor(r.sdl, kInk.r, kInk.g, kInk.b, kInk.a);
        SDL_RenderClear(r.sdl);
    }
    SDL_SetRenderDrawColor(r.sdl, ground.r, ground.g, ground.b, 255);
    SDL_RenderFillRect(r.sdl, &canvas);
    SDL_SetRenderDrawBlendMode(r.sdl, SDL_BLENDMODE_BLEND);

    r.currentClip = {-1, -1, -1, -1};
    r.openMasks.clear();
    r.bareGround = true;
    r.groundColour = ground;
    r.canvasRect = canvas;
    for (size_t b = firstBatch; b < r.batches.size(); ++b) {
        const auto& items = r.batches[b].items;
        for (size_t i = b == firstBatch ? firstItem : 0; i < items.size(); ++i) {
            r.DrawItemNow(world, items[i]);
            r.bareGround = false;
        }
    }
    SDL_RenderSetClipRect(r.sdl, nullptr);
    if (offOutput) {
        SDL_SetRenderTarget(r.sdl, nullptr);
        r.onOutput = true;
        SDL_RenderSetClipRect(r.sdl, nullptr);
        SDL_SetTextureBlendMode(r.frameTexture.texture, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(r.sdl, r.frameTexture.texture, nullptr, nullptr);
    }
    r.Evict();
    r.shapes.EndFrame();
}

}  // namespace engine
