// Texts: laid out by SDL_ttf, or in runs of text and emoji from the atlas; kept as pictures
// at the size they are shown, and made smaller before any picture when a template scales them
// past the screen.
#include "engine/render/internal/RendererImpl.h"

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

namespace {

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

}  // namespace

// Texts that need no emoji go to SDL_ttf whole; the others are laid out here in runs.
SDL_Surface* Renderer::Impl::RenderTextSurface(const std::string& utf8, TTF_Font* font,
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
void Renderer::Impl::WarnMissingGlyphs(const std::string& utf8,
                                       const std::vector<char32_t>& missing) {
    if (missingGlyphTexts.size() >= kMaxMissingGlyphTexts || !missingGlyphTexts.insert(utf8).second)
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

SDL_Surface* Renderer::Impl::RenderPlain(const std::string& utf8, TTF_Font* font,
                                         const TextStyle& style) {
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
SDL_Surface* Renderer::Impl::RenderMixed(const std::vector<textlayout::Run>& runs, TTF_Font* font,
                                         const TextStyle& style) {
    const EmojiAtlasIndex* emoji = Atlas();
    TTF_Font* outer = style.outline > 0 ? TextFont(style.bold, style.px, style.outline) : nullptr;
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
std::string Renderer::Impl::Shortened(const std::string& utf8) {
    if (utf8.size() <= kMaxTextBytes) return utf8;
    size_t end = kMaxTextBytes;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end);
}

// Pixels the canvas covers on the output.
double Renderer::Impl::CanvasPixels() const {
    const double side = static_cast<double>(viewport.scale);
    return std::max(1.0, kCanvasWidth * side * kCanvasHeight * side);
}

// What a text's picture is made at, as a share of its size on screen: 1, unless its
// letters would stand taller than the canvas or its lines and outline (measured before any
// picture is made) would cover more than kMaxTextScreens canvases. A text scaled far past the
// screen costs what a few screens of text do; what shows of it is scaled up.
float Renderer::Impl::RasterScale(const std::string& utf8, bool bold, int px, int wrapPx,
                                  int outline) {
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
int Renderer::Impl::FittingPixels(const std::string& utf8, bool bold, int px, int minPx,
                                  int width) {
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

void Renderer::Impl::DrawText(const Text& text, const LocalRect& rect, const Affine2& toPixel,
                              float alpha) {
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
    key += std::to_string(px) + ',' + std::to_string(outline) + ',' + std::to_string(wrapPx) + ',' +
           std::to_string(column) + ',' + (text.bold ? "b" : "r") + ',' + std::to_string(fill.r) +
           '.' + std::to_string(fill.g) + '.' + std::to_string(fill.b) + ',' +
           std::to_string(edge.r) + '.' + std::to_string(edge.g) + '.' + std::to_string(edge.b);
    if (text.bestFit) key += ",fit" + std::to_string(boxPx);
    auto& entry = texts[key];
    entry.lastUsed = frame;
    if (!entry.tried) {
        entry.tried = true;
        if (text.text.size() > kMaxTextBytes)
            Log::Warning("Text of " + std::to_string(text.text.size()) +
                         " bytes is cut to its first " + std::to_string(kMaxTextBytes) + ": \"" +
                         text.text.substr(0, 60) + "\"");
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
        const int drawPx = text.bestFit ? FittingPixels(shown, text.bold, rasterPx,
                                                        PixelInt(text.minFontSize * ppu * scale),
                                                        scaled(boxPx) - 2 * rasterOutline)
                                        : rasterPx;
        TTF_Font* font = TextFont(text.bold, drawPx, 0);
        if (!font) return;
        entry.tex = FromSurface(RenderTextSurface(
            shown, font, {text.bold, drawPx, rasterOutline, scaled(wrapPx), column, fill, edge}));
        entry.scale = scale;
        NotePicture(static_cast<double>(entry.tex.w) * static_cast<double>(entry.tex.h));
        if (!entry.tex.texture)
            Log::Warning("Text cannot be drawn (" + std::string(TTF_GetError()) + "): \"" +
                         shown.substr(0, 60) + "\"");
    }
    if (!entry.tex.texture) return;
    const Vec2 size = Vec2{static_cast<float>(entry.tex.w), static_cast<float>(entry.tex.h)} /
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
    at.y = row == 0 ? rect.Max().y - size.y : row == 1 ? rect.Center().y - size.y / 2 : rect.min.y;
    DrawQuad(entry.tex, {0, 0, entry.tex.w, entry.tex.h}, {at, size}, toPixel,
             {1, 1, 1, text.color.a * alpha});
}

}  // namespace engine
