#pragma once
// The renderer's insides, shared by its parts: the frame and the tree walk (Renderer.cpp),
// pictures, fonts and the emoji atlas as read and kept (RendererAssets.cpp), drawing pictures and
// triangles (RendererPictures.cpp), shapes (RendererShapes.cpp), texts (RendererText.cpp) and the
// erase mask (RendererMask.cpp); all but the first beside it in internal/. Only those files
// include it.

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
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/AssetReader.h"
#include "engine/platform/Platform.h"
#include "engine/render/Canvas.h"
#include "engine/render/Graphic.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderTargets.h"
#include "engine/render/UIParticleEffect.h"
#include "engine/render/internal/EmojiAtlas.h"
#include "engine/render/internal/Geometry.h"
#include "engine/render/internal/GeometryBatch.h"
#include "engine/render/internal/PixelBlend.h"
#include "engine/render/internal/ShapeCache.h"
#include "engine/render/internal/ShapeRaster.h"
#include "engine/render/internal/TextLayout.h"
#include "engine/render/internal/TextureAtlas.h"
#include "engine/render/internal/TriangleSpans.h"
#include "engine/scene/Resources.h"
#include "engine/scene/World.h"

namespace engine {

namespace rendering {

inline constexpr const char* kRegularFont = "DejaVuSans.ttf";
inline constexpr const char* kBoldFont = "DejaVuSans-Bold.ttf";
// The game's own fonts lie here among the assets; the system's are only a fallback.
inline constexpr const char* kFontFolder = "fonts/";
// Height of an emoji inside a text, per pixel of font size: a little taller than capitals.
inline constexpr float kEmojiHeightPerPixelSize = 1.15f;
// Texts with glyphs no font has that are remembered, so each warns once.
inline constexpr size_t kMaxMissingGlyphTexts = 256;
// Larger text pictures are refused rather than allocated.
inline constexpr int kMaxTextSurfaceSide = 16384;
// A text's picture holds at most this many canvases of pixels (at the output's scale).
inline constexpr double kMaxTextScreens = 4;
// Longer texts are cut here: laying out a runaway string would stall the frame for seconds.
inline constexpr size_t kMaxTextBytes = 4096;
// Cached text and fonts unused for this many frames are freed (sizes change in tweens).
inline constexpr uint64_t kEvictAfterFrames = 120;

// The smallest upright box around four corners of a turned rectangle.
struct CornerExtent {
    float x0, y0, x1, y1;
};
inline CornerExtent ExtentOf(const Vec2 (&corners)[4]) {
    CornerExtent e{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vec2& c : corners) {
        e.x0 = std::min(e.x0, c.x);
        e.x1 = std::max(e.x1, c.x);
        e.y0 = std::min(e.y0, c.y);
        e.y1 = std::max(e.y1, c.y);
    }
    return e;
}

inline constexpr SDL_Color kInk{0x2D, 0x2A, 0x4A, 0xFF};
inline constexpr SDL_Color kCream{0xFF, 0xF4, 0xE0, 0xFF};

// Output pixels stay within this distance of the screen once clipped; every float becomes an int
// only after it is brought into this range (a NaN counts as 0), so no conversion overflows.
inline constexpr float kPixelRange = 1 << 24;
inline int PixelInt(float v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -kPixelRange, kPixelRange));
}
inline int RoundedPixel(float v) {
    return PixelInt(std::round(v));
}

// Geometry this far outside the clip is cut to it before it reaches the rasteriser, which works
// in fixed point and would overflow (or walk endless rows) on a far-off vertex.
inline constexpr float kGuardBand = 2048;

inline uint8_t Channel(float v) {
    if (!(v > 0)) return 0;  // NaN from a template too: converting it would be undefined
    return static_cast<uint8_t>(std::min(v, 1.0f) * 255.0f + 0.5f);
}
inline SDL_Color ToSdl(const Color& c) {
    return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

// A tint that leaves a picture's colours as they are.
inline constexpr uint32_t kNoTint = 0xFFFFFF;

// A picture's pixels kept on the CPU (ARGB, rows from the top) for a software renderer's
// drawer, with a few copies made at the sizes and tints it is shown at while those hold.
struct CpuPixels {
    int w = 0, h = 0;
    std::vector<uint32_t> argb;
    struct Copy {
        int w = 0, h = 0;
        uint32_t tint = 0;  // 0xRRGGBB multiplied in
        uint64_t lastUsed = 0;
        std::vector<uint32_t> pixels;
    };
    // A size and tint asked for, and the last frame that did: one asked in two frames running
    // holds, and a copy is made of it.
    struct Ask {
        int w = 0, h = 0;
        uint32_t tint = 0;
        uint64_t frame = 0;
    };
    std::vector<Copy> copies;  // at most kCopiesPerPicture, the least lately used given up first
    std::vector<Ask> asks;     // at most twice that many
    std::vector<uint32_t> padded;  // alpha multiplied in, a clear border: for turned copies
};
// One picture may be shown at several sizes at once (an emoji in a button and in a counter).
inline constexpr size_t kCopiesPerPicture = 4;

struct Texture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    std::shared_ptr<CpuPixels> cpu;
    uint64_t serial = 0;  // its name in the atlas (0: never packed there)
};

inline void Destroy(Texture& t) {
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

// A place among the frame's draw items: item `item` of batch `batch`.
struct ItemPlace {
    size_t batch = 0, item = 0;
    bool operator==(const ItemPlace&) const = default;
};

// Frames after the first in a row with the same items before a picture of them is made.
inline constexpr size_t kUnderlaySteadyFrames = 2;
// With no popup up, the fewest leading items worth keeping as one picture.
inline constexpr size_t kLeastKeptItems = 4;

// What lies under a popup's backdrop (the backdrop too), kept as one picture while it holds
// still. Whether it holds still is known from its signature: every drawn item's component, its
// node's transform and rectangle, its alpha and clip, and every field the drawing reads, written
// down in drawing order. A picture is made once the signature has stayed the same for a few
// frames (so that every piece's own kept picture is made by then), and copied as long as it
// stays so; any change draws the screen again.
struct Underlay {
    std::vector<uint8_t> shown;    // the signature of the kept picture
    size_t items = 0;              // the draw items it holds
    std::vector<uint8_t> last;     // the signature of the frame before
    std::vector<size_t> lastEnds;  // where each of its items ends in it
    // Of the last frames, how many leading items each had the same as the frame before it.
    std::array<size_t, kUnderlaySteadyFrames> sameRun{};
    uint64_t frames = 0;  // frames in a row that were weighed
    bool kept = false;
    // A software renderer drawing into its own surface keeps the surface's pixels; any other
    // renderer a render target at the output's size.
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    Texture target;
    // What the frame that made it learnt of its texts and pictures.
    std::vector<Renderer::TextOverflow> overflows;
    double largestPicture = 0;
    // The pictures of its shapes and texts, and its fonts: kept while it is shown, so that the
    // screen costs no more than before when the popup goes.
    std::vector<std::string> shapeKeys, textKeys;
    std::vector<std::tuple<bool, int, int>> fontKeys;
};

}  // namespace rendering

using namespace rendering;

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
    // The decode the app started before the first frame for this reader, when it did.
    std::shared_future<std::shared_ptr<DecodedEmojiAtlas>> atlasPrefetch;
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
    // For a renderer on a graphics card (anything but the CPU blending into a known surface):
    // small pictures packed into atlas pages, and the pieces drawn from one page in a row sent
    // as one draw call. Plain fills and flat triangles join them, drawn from a page's white.
    TextureAtlas packed{sdl};
    GeometryBatch drawBatch{sdl};
    uint64_t unbatchedCalls = 0;  // draw calls sent on their own, since the start
    uint64_t callsBeforeFrame = 0;
    size_t callsLastFrame = 0;
    bool Batching() const { return !directSurface; }
    bool softwareSdl = false;  // SDL's own software renderer, which fills triangles unfiltered
    // Before anything else reaches the renderer: the gathered pieces go first.
    void Send() { drawBatch.Flush(); }
    // Before a draw call of its own.
    void Unbatched() {
        if (groundPending) PaintGround(nullptr);
        drawBatch.Flush();
        ++unbatchedCalls;
    }
    // The plain ground, when it waits for the frame's first piece: a piece that hides part of
    // it (the glow behind a screen, copied opaque) leaves that part unfilled, so those pixels
    // are drawn once, not twice.
    bool groundPending = false;
    void PaintGround(const SDL_Rect* hidden);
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
    // The kept picture of a screen under a popup is a render target that is not drawn afresh:
    // a reset of the render targets loses it too.
    std::atomic<bool> targetsLost{false};
    static int WatchDeviceReset(void* self, SDL_Event* event) {
        if (event->type == SDL_RENDER_DEVICE_RESET) static_cast<Impl*>(self)->texturesLost = true;
        if (event->type == SDL_RENDER_TARGETS_RESET) static_cast<Impl*>(self)->targetsLost = true;
        return 0;
    }

    Underlay underlay;
    std::vector<uint8_t> signature;  // reused every frame
    std::vector<size_t> itemEnds;    // where each item ends in it
    std::vector<ItemPlace> places;   // of the items it covers
    // Set when a piece of this frame was drawn as it is while it animates (a similar picture
    // standing in, a slower way): a frame with such pieces is not kept.
    bool provisional = false;

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    std::vector<SDL_Vertex> vertices;  // reused every draw

    std::vector<SDL_Vertex> clipped;  // reused every draw
    std::vector<SDL_Rect> rows;       // reused every draw

    std::vector<SDL_FRect> spans;  // reused every draw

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
        if (c.a == 0) return;
        if (groundPending) PaintGround(nullptr);
        if (Batching())
            if (SDL_Texture* page = packed.PageFor(drawBatch.Current())) {
                const float uv = packed.WhiteUV();
                const SDL_FPoint white[4] = {{uv, uv}, {uv, uv}, {uv, uv}, {uv, uv}};
                for (int i = 0; i < count; ++i) {
                    const auto x0 = static_cast<float>(rects[i].x);
                    const auto y0 = static_cast<float>(rects[i].y);
                    const auto x1 = x0 + static_cast<float>(rects[i].w);
                    const auto y1 = y0 + static_cast<float>(rects[i].h);
                    drawBatch.Quad(page, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, white, c);
                }
                return;
            }
        Unbatched();
        SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
        if (c.a == 255) SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
        if constexpr (std::is_same_v<Rect, SDL_FRect>)
            SDL_RenderFillRectsF(sdl, rects, count);
        else
            SDL_RenderFillRects(sdl, rects, count);
        if (c.a == 255) SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    }

    static float PixelsPerUnit(const Affine2& toPixel) {
        return std::max(toPixel.ApplyVector({0, 1}).Length(), 1e-4f);
    }

    // Pictures of shapes are kept only up to this side; larger shapes are drawn as geometry
    // clipped to the output, so a runaway size never asks for a giant picture.
    static constexpr float kMaxShapePictureSide = 4096;

    // The frame and the tree walk (Renderer.cpp)
    explicit Impl(SDL_Renderer* r);
    ~Impl();
    void DrawItemNow(World& world, const DrawItem& item);
    SDL_Rect Bounds(const Node& node) const;
    void Collect(const Node& node, float alpha, SDL_Rect clip, size_t batch);
    std::optional<SDL_Color> PageColour(const DrawItem& item, const SDL_Rect& canvas) const;
    bool CoversCanvas(const DrawItem& item, const SDL_Rect& canvas, SDL_Color& colour) const;
    void Evict();

    // The screen under a popup kept as one picture (RendererUnderlay.cpp)
    enum class UnderlayUse { None, Draw, Make, Copy };
    bool IsBackdrop(const DrawItem& item, const SDL_Rect& canvas) const;
    UnderlayUse PlanUnderlay(World& world, const SDL_Rect& canvas, SDL_Color ground, ItemPlace from,
                             ItemPlace& end);
    void Sign(World& world, const DrawItem& item);
    bool BeginUnderlay();
    void KeepUnderlay(bool intoTarget);
    bool CopyUnderlay();
    void ReleaseUnderlayPicture();  // lets the picture go, keeps what was learnt of the frames
    void FreeUnderlay();

    // Pictures, fonts, the emoji atlas and render targets, read and kept (RendererAssets.cpp)
    void ForgetTextures();
    void ForgetAssets();
    Texture FromSurface(SDL_Surface* surface);
    const std::string& FontFile(const char* file);
    TTF_Font* OpenFont(const char* file, int size);
    TTF_Font* TextFont(bool bold, int px, int outline);
    const EmojiAtlasIndex* Atlas();
    SDL_Surface* EmojiSurface(const std::string& sequence);
    bool AtlasHas(char32_t c);
    const Texture* Picture(std::string_view sprite);
    const Texture* TargetTexture(World& world, const std::string& name);

    // Drawing pictures, triangles and particles (RendererPictures.cpp)
    void SetClip(const SDL_Rect& clip);
    void DrawTriangles(const Triangles& tris, const Affine2& toPixel, const Color& color,
                       SDL_Texture* texture = nullptr, const LocalRect* uvRect = nullptr,
                       const Vec2* glowCenter = nullptr);
    void DrawQuad(const Texture& tex, const SDL_Rect& src, const LocalRect& rect,
                  const Affine2& toPixel, const Color& color);
    const TextureAtlas::Place* AtlasPlace(uint64_t serial, const uint32_t* argb, int w, int h);
    void QuadFromAtlas(const TextureAtlas::Place& place, const SDL_Rect& src,
                       const SDL_FPoint (&corners)[4], SDL_Color colour);
    void RectFromAtlas(const TextureAtlas::Place& place, const SDL_Rect& src, const SDL_Rect& dst,
                       SDL_Color colour);
    bool VisiblePart(const SDL_Rect& src, bool mirrored, SDL_Rect& part, SDL_FRect& dst) const;
    bool CopyDirectly(const uint32_t* pixels, int pitch, int height, const SDL_Rect& src,
                      const SDL_Rect& dst, uint8_t alphaMod, bool opaque = false,
                      const RowRun* runs = nullptr);
    bool CopyPictureDirectly(CpuPixels& cpu, const SDL_Rect& src, Vec2 c, float w, float h,
                             uint8_t alpha, uint32_t tint = kNoTint);
    bool DrawTransformedDirectly(CpuPixels& cpu, const SDL_Rect& src, Vec2 topLeft, Vec2 across,
                                 Vec2 down, uint8_t alpha);
    static bool ScaleInto(const CpuPixels& cpu, int w, int h, uint32_t tint,
                          std::vector<uint32_t>& out);
    void DrawPicture(std::string_view sprite, const Image& params, LocalRect rect,
                     const Affine2& toPixel, const Color& color);
    void DrawParticles(const UIParticleEffect& effect, const Affine2& toPixel, float alpha);

    // Shapes: upright fills and cached pictures of curves (RendererShapes.cpp)
    bool FillUpright(ShapeKind shape, const LocalRect& rect, float cornerRadius,
                     const Affine2& toPixel, const Color& color);
    static void Put(std::string& key, float v, float quantum);
    static void PutParams(std::string& exact, std::string& family, ShapeKind shape,
                          const Image& params, const LocalRect& rect, float pxPerUnit, float w,
                          float h);
    const ShapeCache::Picture* ShapePicture(char path, ShapeKind shape, const Image& params,
                                            const LocalRect& rect, const LocalRect& area,
                                            float pxPerUnit, int w, int h, SDL_Color c,
                                            uint8_t& alphaMod, const SDL_Color* ground = nullptr);
    bool OutsideClip(float x0, float y0, float x1, float y1) const;
    bool DrawCachedShape(ShapeKind shape, const Image& params, const LocalRect& rect,
                         const Affine2& toPixel, const Color& color);
    bool DrawRoundRectPieces(const Image& params, float pxPerUnit, int x, int y, int w, int h,
                             SDL_Color c);

    // Texts (RendererText.cpp)
    SDL_Surface* RenderTextSurface(const std::string& utf8, TTF_Font* font, const TextStyle& style);
    void WarnMissingGlyphs(const std::string& utf8, const std::vector<char32_t>& missing);
    SDL_Surface* RenderPlain(const std::string& utf8, TTF_Font* font, const TextStyle& style);
    SDL_Surface* RenderMixed(const std::vector<textlayout::Run>& runs, TTF_Font* font,
                             const TextStyle& style);
    static std::string Shortened(const std::string& utf8);
    double CanvasPixels() const;
    float RasterScale(const std::string& utf8, bool bold, int px, int wrapPx, int outline);
    int FittingPixels(const std::string& utf8, bool bold, int px, int minPx, int width);
    void DrawText(const Text& text, const LocalRect& rect, const Affine2& toPixel, float alpha);

    // The erase mask (RendererMask.cpp)
    bool EnsureTarget(Texture& slot, int w, int h);
    void LogMaskFailure(const char* what);
    void UseTarget(SDL_Texture* target);
    SDL_Rect PaintedOnOutput(const RenderTarget& target) const;
    void BeginMask(World& world, const RawImage& raw, const SDL_Rect& nodeRegion);
    void EndMask();
};

}  // namespace engine
