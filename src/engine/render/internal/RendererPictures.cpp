// Pictures, triangles and particles onto the output: through SDL, or blended straight into a
// software renderer's surface where SDL would be slow; every piece cut to the clip first.
#include "engine/render/internal/RendererImpl.h"

namespace engine {

namespace {

// The part of triangle `tri` inside `box`, as a fan of triangles appended to `out`; colours and
// texture coordinates are carried along the cut edges. Worked in doubles: a far-off corner
// leaves a float no precision for where its edge crosses the screen.
void ClipTriangle(const SDL_Vertex* tri, const SDL_FRect& box, std::vector<SDL_Vertex>& out) {
    struct V {
        double x, y, r, g, b, a, u, v;
    };
    const auto from = [](const SDL_Vertex& s) {
        return V{s.position.x,
                 s.position.y,
                 static_cast<double>(s.color.r),
                 static_cast<double>(s.color.g),
                 static_cast<double>(s.color.b),
                 static_cast<double>(s.color.a),
                 s.tex_coord.x,
                 s.tex_coord.y};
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
            case 0:
                return v.x - x0;
            case 1:
                return x1 - v.x;
            case 2:
                return v.y - y0;
            default:
                return y1 - v.y;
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
        const auto channel = [](double c) {
            return static_cast<Uint8>(std::clamp(c + 0.5, 0.0, 255.0));
        };
        return SDL_Vertex{{static_cast<float>(v.x), static_cast<float>(v.y)},
                          {channel(v.r), channel(v.g), channel(v.b), channel(v.a)},
                          {static_cast<float>(v.u), static_cast<float>(v.v)}};
    };
    for (size_t i = 1; i + 1 < poly.size(); ++i)
        out.insert(out.end(), {to(poly[0]), to(poly[i]), to(poly[i + 1])});
}

}  // namespace

void Renderer::Impl::SetClip(const SDL_Rect& clip) {
    if (clip.x == currentClip.x && clip.y == currentClip.y && clip.w == currentClip.w &&
        clip.h == currentClip.h)
        return;
    Send();
    currentClip = clip;
    SDL_RenderSetClipRect(sdl, &clip);
}

void Renderer::Impl::DrawTriangles(const Triangles& tris, const Affine2& toPixel,
                                   const Color& color, SDL_Texture* texture,
                                   const LocalRect* uvRect, const Vec2* glowCenter) {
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
    // Flat colours join the pieces of an atlas page, drawn from its white.
    if (groundPending) PaintGround(nullptr);
    if (!texture && Batching())
        if (SDL_Texture* page = packed.PageFor(drawBatch.Current())) {
            const float uv = packed.WhiteUV();
            for (SDL_Vertex& v : vertices) v.tex_coord = {uv, uv};
            drawBatch.Add(page, vertices.data(), vertices.size());
            return;
        }
    Unbatched();
    SDL_RenderGeometry(sdl, texture, vertices.data(), static_cast<int>(vertices.size()), nullptr,
                       0);
}

// Where a picture lies in the atlas (packed there now when it is not); null when it is drawn
// from its own texture.
const TextureAtlas::Place* Renderer::Impl::AtlasPlace(uint64_t serial, const uint32_t* argb, int w,
                                                      int h) {
    if (!Batching() || serial == 0 || !argb) return nullptr;
    return packed.Find(serial, argb, w, h, w);
}

// Part `src` of a packed picture over the four output points `corners` (the picture's
// top-left, top-right, bottom-right and bottom-left), its texels times `colour`.
void Renderer::Impl::QuadFromAtlas(const TextureAtlas::Place& place, const SDL_Rect& src,
                                   const SDL_FPoint (&corners)[4], SDL_Color colour) {
    if (groundPending) PaintGround(nullptr);
    const float side = static_cast<float>(packed.PageSide());
    const float u0 = static_cast<float>(place.x + src.x) / side;
    const float v0 = static_cast<float>(place.y + src.y) / side;
    const float u1 = static_cast<float>(place.x + src.x + src.w) / side;
    const float v1 = static_cast<float>(place.y + src.y + src.h) / side;
    drawBatch.Quad(place.page, corners, {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, colour);
}

void Renderer::Impl::RectFromAtlas(const TextureAtlas::Place& place, const SDL_Rect& src,
                                   const SDL_Rect& dst, SDL_Color colour) {
    const auto x0 = static_cast<float>(dst.x), y0 = static_cast<float>(dst.y);
    const auto x1 = static_cast<float>(dst.x + dst.w), y1 = static_cast<float>(dst.y + dst.h);
    QuadFromAtlas(place, src, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, colour);
}

// A texture (or a part of it) over a rectangle of local space, turned and mirrored as the
// transform says. Goes through the renderer's copy so pictures are smoothly scaled.
// Turning or mirroring makes the software renderer scale the picture to its whole
// destination first, on or off the screen: so a picture that reaches past the clip is cut
// to the part it shows when upright, and goes as two textured triangles, which are cut to
// the clip, when turned and larger than the clip or the guard band. The renderer never
// scales or turns more than the screen shows.
void Renderer::Impl::DrawQuad(const Texture& tex, const SDL_Rect& src, const LocalRect& rect,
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
        const LocalRect whole{{rect.min.x - static_cast<float>(src.x) / sw * rect.size.x,
                               rect.Max().y + static_cast<float>(src.y) / sh * rect.size.y -
                                   rect.size.y * static_cast<float>(tex.h) / sh},
                              {rect.size.x * static_cast<float>(tex.w) / sw,
                               rect.size.y * static_cast<float>(tex.h) / sh}};
        DrawTriangles(ShapeTriangles(ShapeKind::Rect, rect, *particleShape), toPixel, color,
                      tex.texture, &whole);
        return;
    }
    const SDL_Color col = ToSdl(color);
    if (tex.cpu && src.x >= 0 && src.y >= 0 && src.x + src.w <= tex.cpu->w &&
        src.y + src.h <= tex.cpu->h)
        if (const TextureAtlas::Place* place =
                AtlasPlace(tex.serial, tex.cpu->argb.data(), tex.cpu->w, tex.cpu->h)) {
            // The rectangle's corners as the transform places them: turned, mirrored or not.
            const Vec2 p[4] = {toPixel.Apply({rect.min.x, rect.Max().y}), toPixel.Apply(rect.Max()),
                               toPixel.Apply({rect.Max().x, rect.min.y}), toPixel.Apply(rect.min)};
            const CornerExtent e = ExtentOf(p);
            if (OutsideClip(e.x0, e.y0, e.x1, e.y1)) return;
            if (turned || mirrored) NotePicture(static_cast<double>(w) * static_cast<double>(h));
            if ((turned || mirrored) && softwareSdl) {
                // SDL's software renderer fills textured triangles unfiltered: its own turned
                // copy smooths them, from the page as from a texture of the picture's own.
                const SDL_Rect from{place->x + src.x, place->y + src.y, src.w, src.h};
                const SDL_FRect to{c.x - w / 2, c.y - h / 2, w, h};
                Unbatched();
                SDL_SetTextureColorMod(place->page, col.r, col.g, col.b);
                SDL_SetTextureAlphaMod(place->page, col.a);
                SDL_RenderCopyExF(sdl, place->page, &from, &to, turned ? angle : 0.0, nullptr,
                                  mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
                SDL_SetTextureColorMod(place->page, 255, 255, 255);
                SDL_SetTextureAlphaMod(place->page, 255);
                return;
            }
            QuadFromAtlas(*place, src,
                          {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}, {p[3].x, p[3].y}},
                          col);
            return;
        }
    SDL_Rect part = src;
    SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
    if (!turned && !VisiblePart(src, mirrored, part, dst)) return;
    const bool white = col.r == 255 && col.g == 255 && col.b == 255;
    const bool upright = std::abs(angle) < 1e-4 && !mirrored;
    if (tex.cpu && upright &&
        CopyPictureDirectly(*tex.cpu, src, c, w, h, col.a,
                            static_cast<uint32_t>(col.r) << 16 | col.g << 8 | col.b))
        return;
    if (tex.cpu && white) {
        // Turned pictures here; upright ones whose size keeps changing (a popup growing in)
        // are scaled by the renderer until their size holds.
        if (!upright &&
            DrawTransformedDirectly(*tex.cpu, src, toPixel.Apply({rect.min.x, rect.Max().y}), ax,
                                    ay * -1.0f, col.a))
            return;
    }
    SDL_SetTextureColorMod(tex.texture, col.r, col.g, col.b);
    SDL_SetTextureAlphaMod(tex.texture, col.a);
    if (turned || mirrored) NotePicture(static_cast<double>(dst.w) * static_cast<double>(dst.h));
    Unbatched();
    SDL_RenderCopyExF(sdl, tex.texture, &part, &dst, turned ? angle : 0.0, nullptr,
                      mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

// An upright copy of `src` onto `dst` cut to the clip: the whole texels that the visible
// part of `dst` shows, and where they land (within a texel of the clip's edge). Texel
// columns run right to left when mirrored. False when nothing shows.
bool Renderer::Impl::VisiblePart(const SDL_Rect& src, bool mirrored, SDL_Rect& part,
                                 SDL_FRect& dst) const {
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

// Copies `src` of a picture's kept ARGB pixels (`pitch` a row) unscaled onto `dst` of the
// surface, blended; false when it must go through the renderer instead.
bool Renderer::Impl::CopyDirectly(const uint32_t* pixels, int pitch, int height,
                                  const SDL_Rect& src, const SDL_Rect& dst, uint8_t alphaMod,
                                  bool opaque, const RowRun* runs) {
    if (!pixels || !directSurface || !onOutput || src.w != dst.w || src.h != dst.h || src.x < 0 ||
        src.y < 0 || src.x + src.w > pitch || src.y + src.h > height)
        return false;
    SDL_RenderFlush(sdl);
    if (opaque)
        return CopyOpaque(directSurface, dst.x, dst.y,
                          pixels + static_cast<ptrdiff_t>(src.y) * pitch + src.x, pitch, src.w,
                          src.h, currentClip);
    // Runs describe whole rows of the picture: of use only when the whole picture is copied.
    const bool whole = src.x == 0 && src.y == 0 && src.w == pitch && src.h == height;
    return BlendCopy(directSurface, dst.x, dst.y,
                     pixels + static_cast<ptrdiff_t>(src.y) * pitch + src.x, pitch, src.w, src.h,
                     currentClip, alphaMod, whole ? runs : nullptr);
}

// An upright picture onto whole pixels centred at `c`: unscaled from its pixels, or from a
// copy made once at the size it is shown at, with the tint `tint` (0xRRGGBB) multiplied in as
// the renderer's colour modulation does it. A size or tint that changes every frame (a popup
// growing in) goes through the renderer until it holds.
bool Renderer::Impl::CopyPictureDirectly(CpuPixels& cpu, const SDL_Rect& src, Vec2 c, float w,
                                         float h, uint8_t alpha, uint32_t tint) {
    if (!directSurface || !onOutput || cpu.argb.empty()) return false;
    // Whole pixels as the software renderer's own copy takes them (cut, not rounded).
    const int X0 = PixelInt(c.x - w / 2), Y0 = PixelInt(c.y - h / 2);
    const int W = PixelInt(w), H = PixelInt(h);
    if (W <= 0 || H <= 0) return true;
    if (W == src.w && H == src.h && tint == kNoTint)
        return CopyDirectly(cpu.argb.data(), cpu.w, cpu.h, src, {X0, Y0, W, H}, alpha);
    // Made copies only of whole pictures, and not of ones larger than the output.
    if (src.x != 0 || src.y != 0 || src.w != cpu.w || src.h != cpu.h || W > outputW || H > outputH)
        return false;
    const auto same = [&](const auto& k) { return k.w == W && k.h == H && k.tint == tint; };
    auto copy = std::find_if(cpu.copies.begin(), cpu.copies.end(), same);
    if (copy == cpu.copies.end()) {
        auto ask = std::find_if(cpu.asks.begin(), cpu.asks.end(), same);
        const bool held = ask != cpu.asks.end() && ask->frame + 1 == frame;
        if (!held) {
            if (ask == cpu.asks.end()) {
                if (cpu.asks.size() < 2 * kCopiesPerPicture)
                    ask = cpu.asks.insert(cpu.asks.end(), CpuPixels::Ask{W, H, tint, frame});
                else
                    ask = std::min_element(
                        cpu.asks.begin(), cpu.asks.end(),
                        [](const auto& a, const auto& b) { return a.frame < b.frame; });
            }
            *ask = {W, H, tint, frame};
            provisional = true;  // the copy at this size is made if it is asked again
            return false;
        }
        std::vector<uint32_t> pixels;
        if (!ScaleInto(cpu, W, H, tint, pixels)) return false;
        if (cpu.copies.size() < kCopiesPerPicture) {
            copy = cpu.copies.insert(cpu.copies.end(), CpuPixels::Copy{});
        } else {
            copy = std::min_element(
                cpu.copies.begin(), cpu.copies.end(),
                [](const auto& a, const auto& b) { return a.lastUsed < b.lastUsed; });
        }
        *copy = {W, H, tint, frame, std::move(pixels)};
    }
    copy->lastUsed = frame;
    return CopyDirectly(copy->pixels.data(), W, H, {0, 0, W, H}, {X0, Y0, W, H}, alpha);
}

// A whole picture turned, mirrored or scaled: its top-left corner lands on `topLeft`, its
// top edge runs along `across` and its left edge along `down` (output pixels).
bool Renderer::Impl::DrawTransformedDirectly(CpuPixels& cpu, const SDL_Rect& src, Vec2 topLeft,
                                             Vec2 across, Vec2 down, uint8_t alpha) {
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
    const CornerExtent e = ExtentOf(corners);
    const int bx = PixelInt(std::floor(e.x0)) - 1, by = PixelInt(std::floor(e.y0)) - 1;
    const SDL_Rect box{bx, by, PixelInt(std::ceil(e.x1)) + 1 - bx,
                       PixelInt(std::ceil(e.y1)) + 1 - by};
    SDL_RenderFlush(sdl);
    return BlendTransformed(directSurface, box, currentClip, cpu.padded.data(), cpu.w + 2,
                            cpu.h + 2, m, alpha);
}

// Smoothly scaled, as the renderer's own copy scales.
bool Renderer::Impl::ScaleInto(const CpuPixels& cpu, int w, int h, uint32_t tint,
                               std::vector<uint32_t>& out) {
    out.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    if (w == cpu.w && h == cpu.h) {
        out = cpu.argb;
    } else {
        // SDL only reads the source; its surface wants a pointer it may write through.
        auto* pixels = const_cast<uint32_t*>(cpu.argb.data());
        SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(pixels, cpu.w, cpu.h, 32, cpu.w * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(out.data(), w, h, 32, w * 4,
                                                             SDL_PIXELFORMAT_ARGB8888);
        const bool ok = from && to && SDL_SoftStretchLinear(from, nullptr, to, nullptr) == 0;
        if (from) SDL_FreeSurface(from);
        if (to) SDL_FreeSurface(to);
        if (!ok) return false;
    }
    if (tint != kNoTint) {
        // Each channel times the tint's, cut to whole steps as the renderer's modulation is.
        const uint32_t tr = tint >> 16 & 0xFF, tg = tint >> 8 & 0xFF, tb = tint & 0xFF;
        for (uint32_t& p : out)
            p = (p & 0xFF000000u) | ((p >> 16 & 0xFF) * tr / 255) << 16 |
                ((p >> 8 & 0xFF) * tg / 255) << 8 | (p & 0xFF) * tb / 255;
    }
    return true;
}

void Renderer::Impl::DrawPicture(std::string_view sprite, const Image& params, LocalRect rect,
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

void Renderer::Impl::DrawParticles(const UIParticleEffect& effect, const Affine2& toPixel,
                                   float alpha) {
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

}  // namespace engine
