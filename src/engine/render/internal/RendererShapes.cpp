// Shapes: upright ones filled row by row, curved ones copied from pictures made once with
// smooth edges (a rounded card as four corners around plain fills).
#include "engine/render/internal/RendererImpl.h"

namespace engine {

// Rectangles, rounded rectangles and ellipses that are not turned are filled row by row
// with plain rectangle fills: far quicker than triangles in the software renderer, and
// every row ends on whole pixels so neighbouring pieces never leave a seam.
bool Renderer::Impl::FillUpright(ShapeKind shape, const LocalRect& rect, float cornerRadius,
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

void Renderer::Impl::Put(std::string& key, float v, float quantum) {
    const float q = std::isfinite(v) ? std::clamp(std::round(v / quantum), -1e6f, 1e6f) : 0;
    key += std::to_string(static_cast<int>(q));
    key += ',';
}

// What tells one shape's picture from another's, beside its kind, pixel size and colour:
// its parameters in pixels (`exact`) or as shares of its size (`family`).
void Renderer::Impl::PutParams(std::string& exact, std::string& family, ShapeKind shape,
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

// Whether a picture of w x h may be made in some frame: one refused now is made in a later one.
namespace {
bool FitsOneFrame(int w, int h) {
    return static_cast<size_t>(w) * static_cast<size_t>(h) <= ShapeCache::kMaxPixelsPerFrame;
}
}  // namespace

// The picture of a shape of w x h pixels: the cached one, a stand-in while it animates, or a
// new one. Null when none can be had this frame; `alphaMod` is what the copy's alpha is
// multiplied by.
const ShapeCache::Picture* Renderer::Impl::ShapePicture(
    char path, ShapeKind shape, const Image& params, const LocalRect& rect, const LocalRect& area,
    float pxPerUnit, int w, int h, SDL_Color c, uint8_t& alphaMod, const SDL_Color* ground) {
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
            pic = shapes.MakeOnGround(exact, ShapeCoverage(shape, rect, params, area, w, h), w, h,
                                      c.r, c.g, c.b, c.a,
                                      static_cast<uint32_t>(ground->r) << 16 |
                                          static_cast<uint32_t>(ground->g) << 8 | ground->b);
        provisional = provisional || (!pic && FitsOneFrame(w, h));
        alphaMod = 255;
        return pic;
    }
    const ShapeCache::Picture* pic = shapes.Find(exact);
    if (!pic) {
        pic = shapes.StandIn(exact, family, w, h, c.a);
        provisional = provisional || pic;
    }
    if (!pic && shapes.MayMake(w, h)) {
        pic = shapes.Make(exact, family, ShapeCoverage(shape, rect, params, area, w, h), w, h, c.r,
                          c.g, c.b, c.a);
    }
    provisional = provisional || (!pic && FitsOneFrame(w, h));
    if (!pic || pic->alpha == 0) return nullptr;
    alphaMod = static_cast<uint8_t>(std::min(255, (c.a * 255 + pic->alpha / 2) / pic->alpha));
    return pic;
}

// Whether the box [x0, x1) x [y0, y1) in output pixels misses the clip altogether.
bool Renderer::Impl::OutsideClip(float x0, float y0, float x1, float y1) const {
    return !(x1 > static_cast<float>(currentClip.x) &&
             x0 < static_cast<float>(currentClip.x + currentClip.w) &&
             y1 > static_cast<float>(currentClip.y) &&
             y0 < static_cast<float>(currentClip.y + currentClip.h));
}

// Shapes with curves drawn from pictures made once, with smooth edges, landing on whole
// pixels and copied unscaled (a rounded card is four corner pieces around plain fills).
// Round ones are never turned. False when the shape is drawn some other way.
bool Renderer::Impl::DrawCachedShape(ShapeKind shape, const Image& params, const LocalRect& rect,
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
    const bool round =
        shape == ShapeKind::Circle || shape == ShapeKind::Ring || shape == ShapeKind::Glow;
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
        onGround ? ShapePicture('u', shape, params, rect, area, pxPerUnit, ix1 - ix0, iy1 - iy0, c,
                                alphaMod, &groundColour)
                 : nullptr;
    const bool opaque = pic != nullptr;  // laid over the ground, it hides all it covers
    if (!pic)
        pic = ShapePicture('u', shape, params, rect, area, pxPerUnit, ix1 - ix0, iy1 - iy0, c,
                           alphaMod);
    if (!pic) return false;
    const SDL_Rect dst{X0 + ix0, Y0 + iy0, ix1 - ix0, iy1 - iy0};
    if (CopyDirectly(pic->pixels, pic->w, pic->h, {0, 0, pic->w, pic->h}, dst, alphaMod, opaque,
                     pic->runs))
        return true;
    if (opaque && groundPending) {
        SDL_Rect hidden;
        if (SDL_IntersectRect(&dst, &currentClip, &hidden)) PaintGround(&hidden);
    }
    if (const TextureAtlas::Place* place = AtlasPlace(pic->serial, pic->pixels, pic->w, pic->h)) {
        RectFromAtlas(*place, {0, 0, pic->w, pic->h}, dst, {255, 255, 255, alphaMod});
        return true;
    }
    Unbatched();
    SDL_SetTextureColorMod(pic->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(pic->texture, alphaMod);
    SDL_RenderCopy(sdl, pic->texture, nullptr, &dst);
    return true;
}

// An upright rounded rectangle on whole pixels: its four corners copied from one small
// picture of a rounded square, the rest filled plainly (no pixel is drawn twice, so a
// see-through card shows no seams). False when the corners would not fit.
bool Renderer::Impl::DrawRoundRectPieces(const Image& params, float pxPerUnit, int x, int y, int w,
                                         int h, SDL_Color c) {
    const float radius =
        std::clamp(params.cornerRadius * pxPerUnit, 0.0f, static_cast<float>(std::min(w, h)) / 2);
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
        const ShapeCache::Picture* pic = ShapePicture('c', ShapeKind::RoundRect, square, box, box,
                                                      1, 2 * corner, 2 * corner, c, alphaMod);
        if (!pic) return false;
        const TextureAtlas::Place* place = AtlasPlace(pic->serial, pic->pixels, pic->w, pic->h);
        SDL_SetTextureColorMod(pic->texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(pic->texture, alphaMod);
        for (int k = 0; k < 4; ++k) {
            const int sx = (k % 2) * corner, sy = (k / 2) * corner;
            const SDL_Rect src{sx, sy, corner, corner};
            const SDL_Rect dst{k % 2 ? x + w - corner : x, k / 2 ? y + h - corner : y, corner,
                               corner};
            // A stand-in of another size is scaled by the renderer.
            const bool exact = pic->w == 2 * corner && pic->h == 2 * corner;
            if (place) {
                // The stand-in's own quarter, however large it is.
                const int qw = pic->w / 2, qh = pic->h / 2;
                const SDL_Rect quarter =
                    exact ? src
                          : SDL_Rect{(k % 2) * (pic->w - qw), (k / 2) * (pic->h - qh), qw, qh};
                RectFromAtlas(*place, quarter, dst, {255, 255, 255, alphaMod});
            } else if (!exact || !CopyDirectly(pic->pixels, pic->w, pic->h, src, dst, alphaMod)) {
                Unbatched();
                SDL_RenderCopy(sdl, pic->texture, &src, &dst);
            }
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

}  // namespace engine
