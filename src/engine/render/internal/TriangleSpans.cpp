/*
 * Scan-converts flat triangles into rectangles one pixel high, reading only the vertices'
 * positions. A first pass works out which rows can be touched and buckets, row by row, the stretch
 * of x each triangle covers there. A second pass sorts each row's stretches, joins those that
 * meet, and rounds them to whole pixels within the clip. The row range has to be settled first,
 * because bucket r stands for row firstRow + r in both passes.
 */
#include "engine/render/internal/TriangleSpans.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

struct Piece {
    float from, to;  // pixel centres in [from, to) are inside
};

}  // namespace

void TriangleSpans(const SDL_Vertex* vertices, size_t count, const SDL_Rect& clip,
                   std::vector<SDL_Rect>& out) {
    if (clip.w <= 0 || clip.h <= 0 || count < 3) return;
    float top = INFINITY, bottom = -INFINITY;
    for (size_t i = 0; i < count; ++i)
        if (std::isfinite(vertices[i].position.x) && std::isfinite(vertices[i].position.y)) {
            top = std::min(top, vertices[i].position.y);
            bottom = std::max(bottom, vertices[i].position.y);
        }
    const int firstRow = std::max(clip.y, static_cast<int>(std::floor(std::max(top, -1e6f))));
    const int endRow =
        std::min(clip.y + clip.h, static_cast<int>(std::ceil(std::min(bottom, 1e6f))));
    if (endRow <= firstRow) return;
    const int rows = endRow - firstRow;
    // Each triangle's piece of each row it crosses, bucketed by row; kept between calls.
    static thread_local std::vector<std::vector<Piece>> byRow;
    if (byRow.size() < static_cast<size_t>(rows)) byRow.resize(static_cast<size_t>(rows));
    // Buckets still hold the pieces of an earlier call; clearing drops those but keeps their
    // memory for reuse.
    for (int r = 0; r < rows; ++r) byRow[static_cast<size_t>(r)].clear();
    for (size_t t = 0; t + 2 < count; t += 3) {
        SDL_FPoint p[3] = {vertices[t].position, vertices[t + 1].position,
                           vertices[t + 2].position};
        bool finite = true;
        for (const SDL_FPoint& q : p) finite = finite && std::isfinite(q.x) && std::isfinite(q.y);
        if (!finite) continue;
        // Corners on whole pixels, as the software renderer's own filler takes them, so an edge
        // falls on the same pixels either way.
        for (SDL_FPoint& q : p) {
            // Up to a million either way a float still holds halves exactly, so the row centres
            // compared below are exact.
            q.x = std::trunc(std::clamp(q.x, -1e6f, 1e6f));
            q.y = std::trunc(std::clamp(q.y, -1e6f, 1e6f));
        }
        const float triTop = std::min({p[0].y, p[1].y, p[2].y});
        const float triBottom = std::max({p[0].y, p[1].y, p[2].y});
        // Rows whose centre y + 0.5 lies in [top, bottom).
        const int rowFrom = std::max(firstRow, static_cast<int>(std::ceil(triTop - 0.5f)));
        // Corners at y 3 and 6 give ceil(2.5) = 3 and ceil(5.5) = 6, which is rows 3, 4 and 5.
        const int rowTo = std::min(endRow, static_cast<int>(std::ceil(triBottom - 0.5f)));
        for (int row = rowFrom; row < rowTo; ++row) {
            const float yc = static_cast<float>(row) + 0.5f;
            float lo = INFINITY, hi = -INFINITY;
            for (int e = 0; e < 3; ++e) {
                const SDL_FPoint a = p[e], b = p[(e + 1) % 3];
                // A level edge has both ends on the same side and is skipped too, so the division
                // below never divides by zero.
                if ((a.y <= yc) == (b.y <= yc)) continue;  // the edge does not cross this row
                // With corners (0, 0), (4, 0), (0, 4) and row 1, yc is 1.5: the slanted edge
                // crosses at 4 + 1.5 / 4 * -4 = 2.5 and the left edge at 0, giving the piece [0,
                // 2.5).
                const float x = a.x + (yc - a.y) / (b.y - a.y) * (b.x - a.x);
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
            if (hi > lo) byRow[static_cast<size_t>(row - firstRow)].push_back({lo, hi});
        }
    }
    const float clipFrom = static_cast<float>(clip.x), clipTo = static_cast<float>(clip.x + clip.w);
    for (int r = 0; r < rows; ++r) {
        auto& pieces = byRow[static_cast<size_t>(r)];
        if (pieces.empty()) continue;
        std::sort(pieces.begin(), pieces.end(),
                  [](const Piece& a, const Piece& b) { return a.from < b.from; });
        auto emit = [&](float from, float to) {
            // Pixels x whose centre x + 0.5 lies in [from, to).
            const int x0 = static_cast<int>(std::ceil(std::max(from, clipFrom) - 0.5f));
            // The piece [0, 2.5) gives x0 = ceil(-0.5) = 0 and x1 = ceil(2.0) = 2, so pixels 0 and
            // 1.
            const int x1 = static_cast<int>(std::ceil(std::min(to, clipTo) - 0.5f));
            const int y = firstRow + r;
            if (x1 <= x0) return;
            if (!out.empty() && out.back().y == y && out.back().x + out.back().w >= x0) {
                out.back().w = std::max(out.back().x + out.back().w, x1) - out.back().x;
                return;
            }
            out.push_back({x0, y, x1 - x0, 1});
        };
        float from = pieces[0].from, to = pieces[0].to;
        for (size_t i = 1; i < pieces.size(); ++i) {
            // Sorting by start means a piece that begins past `to` can't touch anything gathered
            // so far.
            if (pieces[i].from <= to) {
                to = std::max(to, pieces[i].to);
                continue;
            }
            emit(from, to);
            from = pieces[i].from;
            to = pieces[i].to;
        }
        emit(from, to);
    }
}

}  // namespace engine
