/*
 * Draws a world's component tree through SDL, scaled to fit the output and centred in it. Each
 * Draw first gathers visible components into batches of items with their alpha and clip, then
 * sorts the batches by canvas order. It looks for the last opaque page to start from and decides
 * whether what lies under a popup can be copied or must be drawn, and only then sends the items
 * one by one. Batched calls share SDL's clip, blend mode and render target, so they are sent
 * before any of these changes under them. Caches unused for a while are dropped at the end.
 */
#include "engine/render/Renderer.h"

#include "engine/render/EmojiAtlasPrefetch.h"

#include "engine/render/internal/RendererImpl.h"

namespace engine {

float CanvasViewWidth(const World& world) {
    const auto* view = world.FindService<CanvasView>();
    // A view can only widen the canvas; a narrower width, or one that is not a number, falls back
    // to the normal width.
    return view && view->width > kCanvasWidth ? view->width : kCanvasWidth;
}

CanvasViewport Letterbox(int outputWidth, int outputHeight, float viewWidth) {
    CanvasViewport v;
    const float w = static_cast<float>(std::max(outputWidth, 1));
    const float h = static_cast<float>(std::max(outputHeight, 1));
    // An infinite width would bring the scale down to zero, so it counts as the normal one.
    const float across =
        std::isfinite(viewWidth) ? std::max(viewWidth, kCanvasWidth) : kCanvasWidth;
    // The smaller of the two scales fits both directions, and what is left over is split evenly
    // between two sides. The offsets place the normal canvas, so a wider view reaches out equally
    // to its left and right.
    v.scale = std::min(w / across, h / kCanvasHeight);
    v.x = (w - kCanvasWidth * v.scale) / 2;
    v.y = (h - kCanvasHeight * v.scale) / 2;
    return v;
}

std::optional<std::filesystem::path> FindFontFile(std::string_view fileName) {
    std::vector<std::filesystem::path> folders;
    // Looked in first, so a font there wins over a system font of the same file name.
    if (const char* dir = std::getenv("LAMPLIT_FONT_DIR"); dir && *dir) folders.emplace_back(dir);
    folders.insert(folders.end(), {"/usr/share/fonts/truetype/dejavu",
                                   "/usr/share/fonts/truetype/noto", "/usr/share/fonts/truetype"});
    std::error_code ec;
    for (const auto& folder : folders) {
        const auto file = folder / fileName;
        // With the error code, a folder that is missing or cannot be read is passed over instead
        // of throwing.
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

Renderer::Impl::Impl(SDL_Renderer* r) : sdl(r) {
    if (!TTF_WasInit() && TTF_Init() != 0) Log::Error(std::string("TTF_Init: ") + TTF_GetError());
    // SDL holds `this` from here on; the destructor has to remove the watch with the same function
    // and pointer before the object goes.
    SDL_AddEventWatch(&Impl::WatchDeviceReset, this);
    // Shape pictures keep their pixels: blended from there on a known surface, packed into
    // the atlas from there on a graphics card.
    shapes.KeepPixels(true);
    SDL_RendererInfo info{};
    softwareSdl =
        sdl && SDL_GetRendererInfo(sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

Renderer::Impl::~Impl() {
    SDL_DelEventWatch(&Impl::WatchDeviceReset, this);
    ForgetAssets();
}

void Renderer::Impl::DrawItemNow(World& world, const DrawItem& item) {
    if (item.kind != DrawItem::Kind::Draw) Send();  // the mask switches render targets
    if (item.kind == DrawItem::Kind::MaskBegin) {
        BeginMask(world, static_cast<const RawImage&>(*item.component), item.clip);
        return;
    }
    // The end of a mask carries no component, so it must be dealt with before `item.component` is
    // dereferenced below.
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
        // Points in world space skip the node's own transform. The stroke gets its units per pixel
        // from the same matrix, so both must change together.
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
    // This cast is unchecked. It holds because Collect queues only lines, particle effects and
    // graphics for drawing, and the first two have returned by now; a new kind queued there needs
    // its own branch above.
    auto* graphic = static_cast<Graphic*>(component);
    if (graphic->color.a * item.alpha <= 0) return;
    if (auto* text = dynamic_cast<Text*>(graphic)) {
        DrawText(*text, rect, toPixel, item.alpha);
    } else if (auto* image = dynamic_cast<Image*>(graphic)) {
        // The alpha gathered from the groups goes into a copy, so the component's colour stays as
        // it was set.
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

SDL_Rect Renderer::Impl::Bounds(const Node& node) const {
    const Affine2 m = worldToPixel * node.LocalToWorld();
    const Vec2 lo = node.RectMin(), hi = lo + node.RectSize();
    // All four corners are mapped, since under a rotation any of them can be the outermost.
    const Vec2 corners[4] = {m.Apply(lo), m.Apply({hi.x, lo.y}), m.Apply(hi),
                             m.Apply({lo.x, hi.y})};
    const CornerExtent e = ExtentOf(corners);
    // Far-off edges are held a screen's range away, so the box clips as it should.
    const int ix = RoundedPixel(e.x0), iy = RoundedPixel(e.y0);
    // The size is the difference of rounded edges, not a rounded size, so nodes that share an edge
    // get boxes that meet there.
    return {ix, iy, RoundedPixel(e.x1) - ix, RoundedPixel(e.y1) - iy};
}

// Walks the tree depth first, a node's own pieces before its children's, so children land on top
// within a batch. Alpha, clip and batch are passed by value: what a node changes reaches its
// subtree but not its siblings.
void Renderer::Impl::Collect(const Node& node, float alpha, SDL_Rect clip, size_t batch) {
    if (!node.ActiveSelf()) return;
    // A pass of its own, so that a group or canvas affects the node's pieces even when it comes
    // after them in the component list. Alphas multiply: 0.5 inside 0.5 gives 0.25.
    for (const auto& c : node.Components()) {
        if (!c->Enabled()) continue;
        if (auto* group = dynamic_cast<const CanvasGroup*>(c.get()))
            alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        if (auto* canvas = dynamic_cast<const Canvas*>(c.get());
            canvas && canvas->overrideSorting && node.Parent()) {
            // Adding a batch can move the others in memory, which is why batches are passed around
            // by index and not by reference. A canvas on a root node opens none.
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
            // The mask's picture is not drawn as a piece itself. With no texture, or no overlap
            // with the clip, no mask opens and the children are drawn whole.
            continue;
        }
        if (auto* line = dynamic_cast<LineRenderer*>(component); line && !line->drawOnScreen)
            continue;
        if (dynamic_cast<Graphic*>(component) || dynamic_cast<LineRenderer*>(component) ||
            dynamic_cast<UIParticleEffect*>(component))
            batches[batch].items.push_back({component, alpha, clip});
    }
    bool childrenShow = true;
    // Comes after the node's own pieces were queued, so a rectangle mask cuts the children but not
    // the node it sits on. Several masks on one node narrow the clip in turn.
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
    // Runs even when the children were skipped, so that each begin has its end in the same batch.
    // Draw counts on this balance when it looks for open masks.
    for (; masks > 0; --masks)
        batches[batch].items.push_back({nullptr, alpha, {}, DrawItem::Kind::MaskEnd});
}

// The colour of `item` when it is a plain upright rectangle over the whole canvas (a screen's
// opaque page, a popup's see-through backdrop); nothing when it is any other piece.
std::optional<SDL_Color> Renderer::Impl::PageColour(const DrawItem& item,
                                                    const SDL_Rect& canvas) const {
    if (item.kind != DrawItem::Kind::Draw) return std::nullopt;
    const auto* image = dynamic_cast<const Image*>(item.component);
    if (!image || ShapeFromSprite(image->sprite) != ShapeKind::Rect) return std::nullopt;
    // Written as a negation so that a fill amount that is not a number is turned away as well.
    if (image->type == ImageType::Filled && !(image->fillAmount >= 1)) return std::nullopt;
    Color c = image->color;
    c.a *= item.alpha;
    const Node& node = image->GetNode();
    const Affine2 m = worldToPixel * node.LocalToWorld();
    // Terms off the diagonal mean a rotation or skew. `worldToPixel` turns y over, so an upright
    // picture has a negative `d` and a mirrored one a positive one.
    if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d < 0)) return std::nullopt;
    const SDL_Rect box = Bounds(node);
    const auto holds = [&canvas](const SDL_Rect& r) {
        return r.x <= canvas.x && r.y <= canvas.y && r.x + r.w >= canvas.x + canvas.w &&
               r.y + r.h >= canvas.y + canvas.h;
    };
    // The clip has to hold the canvas too, or a large page cut down by a mask would be taken for a
    // full one.
    if (!holds(box) || !holds(item.clip)) return std::nullopt;
    return ToSdl(c);
}

// Whether `item` is a plain opaque rectangle over the whole canvas; its colour goes to
// `colour` when it is.
bool Renderer::Impl::CoversCanvas(const DrawItem& item, const SDL_Rect& canvas,
                                  SDL_Color& colour) const {
    const std::optional<SDL_Color> page = PageColour(item, canvas);
    // Tested after conversion to bytes and with the groups' alpha included, so a page that is
    // fading in does not count. `colour` is left alone on false, which lets Draw keep the page it
    // found before.
    if (!page || page->a != 255) return false;
    colour = *page;
    return true;
}

// The ground over the canvas but for `hidden` (when given), with the clip of no piece.
void Renderer::Impl::PaintGround(const SDL_Rect* hidden) {
    // Cleared at once, or Draw would paint the ground again over the finished pieces.
    groundPending = false;
    const SDL_Rect& c = canvasRect;
    std::array<SDL_Rect, 4> parts{};
    int count = 0;
    SDL_Rect h;
    if (hidden && SDL_IntersectRect(hidden, &c, &h)) {
        // Top and bottom bands take the full width, left and right only the height between them,
        // so none overlap. For a canvas of 100 × 200 and a hidden part of 60 × 100 at (20, 50),
        // they are 100 × 50 twice and 20 × 100 twice: 14,000 pixels instead of 20,000.
        const SDL_Rect bands[4] = {{c.x, c.y, c.w, h.y - c.y},
                                   {c.x, h.y + h.h, c.w, c.y + c.h - h.y - h.h},
                                   {c.x, h.y, h.x - c.x, h.h},
                                   {h.x + h.w, h.y, c.x + c.w - h.x - h.w, h.h}};
        for (const SDL_Rect& band : bands)
            if (band.w > 0 && band.h > 0) parts[count++] = band;
    } else {
        parts[count++] = c;
    }
    // A plain fill of its own, as when nothing waits: it never shares the pieces' clip.
    Send();
    ++unbatchedCalls;
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(sdl, groundColour.r, groundColour.g, groundColour.b, 255);
    SDL_RenderFillRects(sdl, parts.data(), count);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    // Puts back the clip the pieces were using; a negative width means none has been set in this
    // frame.
    if (currentClip.w >= 0) SDL_RenderSetClipRect(sdl, &currentClip);
}

// Drops texts, fonts and target copies not used for more than kEvictAfterFrames frames. SDL's
// objects are released before their entries are erased, since the entry holds the pointer to them.
void Renderer::Impl::Evict() {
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
        // An entry may hold no font, and then there is nothing to close.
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

Renderer::Renderer(SDL_Renderer* sdl) : impl_(std::make_unique<Impl>(sdl)) {}

Renderer::~Renderer() = default;

const std::vector<Renderer::TextOverflow>& Renderer::TextOverflows() const {
    return impl_->overflows;
}

void Renderer::DrawDirectlyInto(SDL_Surface* surface) {
    // Only the pointer is kept, so the surface stays the caller's to free.
    impl_->directSurface = surface;
}

size_t Renderer::CachedShapePictures() const {
    return impl_->shapes.Count();
}

size_t Renderer::CachedShapeBytes() const {
    return impl_->shapes.Bytes();
}

size_t Renderer::KeptUnderlayBytes() const {
    const Underlay& u = impl_->underlay;
    if (!u.kept) return 0;
    // The kept picture is either a texture or pixels in memory, at 4 bytes a pixel both ways: 100
    // × 200 comes to 80,000 bytes.
    return u.target.texture ? static_cast<size_t>(u.target.w) * static_cast<size_t>(u.target.h) * 4
                            : u.pixels.size() * sizeof(uint32_t);
}

size_t Renderer::DrawCallsLastFrame() const {
    return impl_->callsLastFrame;
}

size_t Renderer::AtlasPages() const {
    return impl_->packed.Pages();
}

size_t Renderer::AtlasPictures() const {
    return impl_->packed.Pictures();
}

double Renderer::LargestPicturePixels() const {
    return impl_->largestPicture;
}

void Renderer::Draw(World& world) {
    Impl& r = *impl_;
    ++r.frame;
    // Both counters run on from frame to frame, so the start is noted here and subtracted at the
    // end.
    r.callsBeforeFrame = r.drawBatch.Calls() + r.unbatchedCalls;
    r.overflows.clear();
    r.largestPicture = 0;
    r.provisional = false;
    // Reads and clears the flag in one step, so a loss reported just afterwards stays set for the
    // next frame.
    if (r.texturesLost.exchange(false)) {
        Log::Info("Renderer: the graphics device was reset; textures are made again");
        r.ForgetTextures();
    }
    if (auto handle = world.GetResources().ReaderHandle(); handle != r.reader) {
        // Assets made with the old reader are let go while `r.reader` still holds it; only then
        // does the new one take its place.
        r.ForgetAssets();
        r.reader = std::move(handle);
        if (const auto* prefetch = world.FindService<EmojiAtlasPrefetch>())
            r.atlasPrefetch = prefetch->For(r.reader.get());
    }
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(r.sdl, &outW, &outH);
    r.outputW = std::max(outW, 1);
    r.outputH = std::max(outH, 1);
    const float viewWidth = CanvasViewWidth(world);
    viewport_ = Letterbox(outW, outH, viewWidth);
    const float s = viewport_.scale * kCanvasUnitsPerWorldUnit;
    // Puts the world's origin at the middle of the canvas and turns y over, since world y points
    // up and pixel rows count down.
    r.worldToPixel = {s,
                      0,
                      0,
                      -s,
                      viewport_.x + kCanvasWidth / 2 * viewport_.scale,
                      viewport_.y + kCanvasHeight / 2 * viewport_.scale};

    r.viewport = viewport_;
    // What is shown: the portrait canvas, or the wider view a tool asked for around it.
    const float side = (viewWidth - kCanvasWidth) / 2 * viewport_.scale;
    // A view 200 units wider than the canvas, at scale 0.5, starts 50 pixels further left and ends
    // 50 further right.
    const SDL_Rect canvas{static_cast<int>(std::lround(viewport_.x - side)),
                          static_cast<int>(std::lround(viewport_.y)),
                          static_cast<int>(std::lround(viewWidth * viewport_.scale)),
                          static_cast<int>(std::lround(kCanvasHeight * viewport_.scale))};
    r.batches.clear();
    // Batch 0 takes all that no overriding canvas claims, at order 0, so canvases with a negative
    // order go beneath it.
    r.batches.push_back({0, {}});
    r.frameHasMask = false;
    for (const auto& root : world.Roots()) r.Collect(*root, 1, canvas, 0);
    // Stable, so canvases of equal order keep their order in the tree. Batch numbers handed out by
    // Collect mean nothing after this.
    std::stable_sort(r.batches.begin(), r.batches.end(),
                     [](const Batch& a, const Batch& b) { return a.order < b.order; });

    // Only a frame with an erase mask pays for drawing off the output and copying back.
    bool offOutput = false;
    if (r.frameHasMask) {
        // If the off-output picture cannot be had, the frame is still drawn, straight to the
        // output.
        if (r.EnsureTarget(r.frameTexture, std::max(outW, 1), std::max(outH, 1)) &&
            SDL_SetRenderTarget(r.sdl, r.frameTexture.texture) == 0)
            offOutput = true;
        else
            r.LogMaskFailure("no frame target");
    }
    r.onOutput = !offOutput;
    if (!offOutput) {
        // The pictures used for masks are given back in the first frame that does not draw off the
        // output.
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
            // Later finds replace earlier ones, so the topmost full page wins and drawing starts
            // just after it. A page inside an open mask is passed over, because parts of it may be
            // rubbed out; this also means drawing cannot start between a mask's begin and its end.
            if (openMasks == 0 && r.CoversCanvas(item, canvas, ground)) {
                firstBatch = b;
                firstItem = i + 1;
            }
        }

    // What lies under a popup's backdrop is copied from one picture while it holds still.
    ItemPlace start{firstBatch, firstItem}, underlayEnd;
    auto underlay = r.PlanUnderlay(world, canvas, ground, start, underlayEnd);
    bool underlayIntoTarget = false;
    if (underlay == Impl::UnderlayUse::Copy) r.Unbatched();  // the copy of the kept picture
    // When the copy succeeds, drawing resumes after the pieces it already contains. When it fails,
    // everything from `start` is drawn as usual.
    if (underlay == Impl::UnderlayUse::Copy && r.CopyUnderlay()) {
        start = underlayEnd;
    } else {
        if (underlay == Impl::UnderlayUse::Copy) underlay = Impl::UnderlayUse::Draw;
        if (underlay == Impl::UnderlayUse::Make) underlayIntoTarget = r.BeginUnderlay();
        SDL_RenderSetClipRect(r.sdl, nullptr);
        SDL_SetRenderDrawBlendMode(r.sdl, SDL_BLENDMODE_NONE);
        // Only the letterbox bars need the ink when the canvas does not fill the output.
        if (canvas.x > 0 || canvas.y > 0 || canvas.w < outW || canvas.h < outH) {
            r.Unbatched();
            SDL_SetRenderDrawColor(r.sdl, kInk.r, kInk.g, kInk.b, kInk.a);
            SDL_RenderClear(r.sdl);
        }
        // On a graphics card drawn straight to the output, the ground waits for the first piece.
        r.groundColour = ground;
        r.canvasRect = canvas;
        // Waiting lets PaintGround leave out what a first piece hides. Off the output, or when the
        // underlay goes into a target of its own, the ground is filled right away.
        if (r.Batching() && !offOutput && !underlayIntoTarget) {
            r.groundPending = true;
        } else {
            r.Unbatched();
            SDL_SetRenderDrawColor(r.sdl, ground.r, ground.g, ground.b, 255);
            SDL_RenderFillRect(r.sdl, &canvas);
        }
    }
    SDL_SetRenderDrawBlendMode(r.sdl, SDL_BLENDMODE_BLEND);

    // A negative width stands for no clip set yet, which PaintGround checks before putting one
    // back.
    r.currentClip = {-1, -1, -1, -1};
    r.openMasks.clear();
    // True until the first item is drawn; a copied underlay already has pieces on it, so there the
    // ground is not bare.
    r.bareGround = underlay != Impl::UnderlayUse::Copy;
    r.groundColour = ground;
    r.canvasRect = canvas;
    bool keepUnderlay = underlay == Impl::UnderlayUse::Make;
    for (size_t b = start.batch; b < r.batches.size(); ++b) {
        const auto& items = r.batches[b].items;
        // Has no end condition on purpose: `i` must reach one past the last item, because the
        // underlay may end exactly there, and its check comes before the break.
        for (size_t i = b == start.batch ? start.item : 0;; ++i) {
            if (keepUnderlay && ItemPlace{b, i} == underlayEnd) {
                r.Unbatched();  // what lies under the backdrop is drawn, and copied out
                r.KeepUnderlay(underlayIntoTarget);
                keepUnderlay = false;
            }
            if (i >= items.size()) break;
            r.DrawItemNow(world, items[i]);
            r.bareGround = false;
        }
    }
    // Still waiting only if no piece brought the ground out, as in an empty world.
    if (r.groundPending) r.PaintGround(nullptr);
    r.Send();
    SDL_RenderSetClipRect(r.sdl, nullptr);
    if (offOutput) {
        SDL_SetRenderTarget(r.sdl, nullptr);
        r.onOutput = true;
        SDL_RenderSetClipRect(r.sdl, nullptr);
        // The finished frame replaces what is on the output; blending would let old pixels through
        // wherever its alpha is below full.
        SDL_SetTextureBlendMode(r.frameTexture.texture, SDL_BLENDMODE_NONE);
        r.Unbatched();
        SDL_RenderCopy(r.sdl, r.frameTexture.texture, nullptr, nullptr);
    }
    r.Evict();
    r.shapes.EndFrame();
    r.packed.EndFrame();
    r.callsLastFrame =
        static_cast<size_t>(r.drawBatch.Calls() + r.unbatchedCalls - r.callsBeforeFrame);
}

}  // namespace engine
