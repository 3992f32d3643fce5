#include "app/PostProcessing.h"

#include <cstring>

#include "render/RenderState.h"
#include "scene/EngineSettings.h"
#include "scene/raymath.h"

namespace {

// Widest row the filters keep original values for; wider frames are filtered up to it.
constexpr int MaxRow = 4096;
// Original pixels of the row above and of the row being filtered, so that a filter that
// writes in place still reads its neighbours as they were.
uint32_t g_rowA[MaxRow + 2], g_rowB[MaxRow + 2];

// The record of grid position (x, y) of a row x gh grid: the positions past the last column
// and line (the grid's edge) lie apart, as the first pass stores them.
struct GridIds {
    RayRecord* g;
    int row, gh;
    int32_t& operator()(int x, int y) const {
        return g[x < row ? size_t(y) * size_t(row) + size_t(x) : GridRecordIndex(x, y, row, gh)].f[0];
    }
};

void FillIds(const GridIds& id, int x, int y, int bw, int bh, int32_t v) {
    if (x + bw <= id.row) {
        // Inside the rows: the records of a line follow on.
        for (int j = 0; j < bh; ++j) {
            RayRecord* r = id.g + size_t(y + j) * size_t(id.row) + size_t(x);
            for (int i = 0; i < bw; ++i) r[i].f[0] = v;
        }
        return;
    }
    for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i) id(x + i, y + j) = v;
}

// The second pass's marks: a sub-block it split carries this frame's stamp at every pixel of
// it inside the render area, and all its records are this frame's; one it filled from agreeing
// corners carries none, and its records between the corners are as earlier frames left them.
struct SplitMarks {
    const uint32_t* stamp;
    size_t len, pitch;
    uint32_t want;
    bool Split(int x, int y) const {
        const size_t i = size_t(y) * pitch + size_t(x);
        return stamp && i < len && (stamp[i] & 0x7FFFu) == want;
    }
};

// One quarter block at the next level: filled when its corners agree, else the three
// records next to its top-left take its id where the corners beside them agree. A quarter
// that the second pass did not split was drawn as one object, the object of its corner on
// the block's grid point (`own`, which no fill changes): its records between the corners
// take that id first, so that what is read of them is this frame's.
void FillQuarter(const GridIds& id, const SplitMarks& marks, int x, int y, int hw, int hh, int own) {
    const int32_t t = id(x, y), r = id(x + hw, y), l = id(x, y + hh), e = id(x + hw, y + hh);
    if (t == r && t == l && t == e) {
        FillIds(id, x, y, hw, hh, t);
        return;
    }
    if (x < id.row && y < id.gh && !marks.Split(x, y)) {
        const int32_t v = own == 0 ? t : own == 1 ? r : own == 2 ? l : e;
        FillIds(id, x, y, hw, hh, v);
        id(x, y) = t;
    }
    // A quarter of 1 x 1 records has no records between its corners.
    if (hw < 2 || hh < 2) return;
    const int qx = hw / 2, qy = hh / 2;
    if (t == r) id(x + qx, y) = t;
    if (t == l) id(x, y + qy) = t;
    if ((t == r && t == e) || (t == l && t == e)) id(x + qx, y + qy) = t;
}

// Per-channel sums of packed pixels: red and blue in 16-bit lanes, green on its own.
struct Sum {
    uint32_t rb = 0, g = 0;
    void Add(uint32_t p, uint32_t k) {
        rb += (p & 0x00FF00FFu) * k;
        g += (p & 0x0000FF00u) * k;
    }
    uint32_t Shifted3() const { return ((rb >> 3) & 0x00FF00FFu) | ((g >> 3) & 0x0000FF00u); }
};

inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void AntiAliasFillGrid(uint32_t*, int pitch, int x0, int y0, int x1, int y1, RayRecord* grid, int bw, int bh,
                       int rowLength, int gridHeight) {
    if (!grid || bw < 2 || bh < 2 || rowLength < 1 || gridHeight < 1) return;
    // The grid's edge holds GridEdgePad columns and lines: a block reaches into it by less than one.
    if (bw > GridEdgePad || bh > GridEdgePad) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    // Every block with its top-left corner inside the area, those of the last column and line
    // too: their right and bottom corners are the grid's samples past the edge.
    const int xe = x1 < rowLength ? x1 : rowLength;
    const int ye = y1 < gridHeight ? y1 : gridHeight;
    const GridIds id{grid, rowLength, gridHeight};
    const int hw = bw / 2, hh = bh / 2;
    // First every block's own corners and edge middles, so that the quarters below see the
    // middles of the blocks right of and below them as well.
    for (int y = y0; y < ye; y += bh)
        for (int x = x0; x < xe; x += bw) {
            const int32_t a = id(x, y), b = id(x + bw, y), c = id(x, y + bh), d = id(x + bw, y + bh);
            if (a == b && a == c && a == d) {
                FillIds(id, x, y, bw, bh, a);
                continue;
            }
            if (a == b) id(x + hw, y) = a;
            if (a == c) id(x, y + hh) = a;
            if ((a == b && a == d) || (a == c && a == d)) id(x + hw, y + hh) = a;
        }
    const SplitMarks marks{FrameBuffers[3], size_t(BufferDisplayWidth) * size_t(BufferDisplayHeight),
                           size_t(pitch > 0 ? pitch : 0), uint32_t(AAStamp) & 0x7FFFu};
    for (int y = y0; y < ye; y += bh)
        for (int x = x0; x < xe; x += bw) {
            FillQuarter(id, marks, x, y, hw, hh, 0);
            FillQuarter(id, marks, x + hw, y, bw - hw, hh, 1);
            FillQuarter(id, marks, x, y + hh, hw, bh - hh, 2);
            FillQuarter(id, marks, x + hw, y + hh, bw - hw, bh - hh, 3);
        }
}

void AntiAliasEdges(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, RayRecord* grid, int bw, int bh,
                    int gw, int gh, int) {
    if (!frame || !grid || bw < 0 || bh < 0 || gw < 1 || gh < 1) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    // To the last column and line: the fill above gives the records of the last blocks their ids.
    int xe = x1 < gw ? x1 : gw;
    const int ye = y1 < gh ? y1 : gh;
    if (xe > MaxRow) xe = MaxRow;
    if (xe <= x0 || ye <= y0) return;
    // Originals of columns x0 - 1 to xe (the left and right neighbours of the area), index + 1 - x0.
    const int lo = x0 > 0 ? x0 - 1 : 0, hi = xe < gw - 1 ? xe : gw - 1;
    uint32_t* above = g_rowA;
    uint32_t* here = g_rowB;
    auto copyRow = [&](uint32_t* dst, int y) {
        std::memcpy(dst + (lo - x0 + 1), frame + size_t(y) * size_t(pitch) + size_t(lo), size_t(hi - lo + 1) * 4);
    };
    if (y0 > 0) copyRow(above, y0 - 1);
    for (int y = y0; y < ye; ++y) {
        copyRow(here, y);
        uint32_t* row = frame + size_t(y) * size_t(pitch);
        const uint32_t* down = y + 1 < gh ? row + pitch : nullptr;
        const RayRecord* ids = grid + size_t(y) * size_t(gw);
        for (int x = x0; x < xe; ++x) {
            const int32_t id = ids[x].f[0];
            const bool edge = (x > x0 && ids[x - 1].f[0] != id) || (x + 1 < xe && ids[x + 1].f[0] != id) ||
                              (y > y0 && ids[x - gw].f[0] != id) || (y + 1 < ye && ids[x + gw].f[0] != id);
            if (!edge) continue;
            const int k = x + 1 - x0;
            const uint32_t c = here[k];
            Sum s;
            s.Add(c, 4);
            s.Add(x > 0 ? here[k - 1] : c, 1);
            s.Add(x + 1 < gw ? here[k + 1] : c, 1);
            s.Add(y > 0 ? above[k] : c, 1);
            s.Add(down ? down[x] : c, 1);
            row[x] = s.Shifted3();
        }
        uint32_t* t = above;
        above = here;
        here = t;
    }
}

void AntiAliasObjectEdges(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, RayRecord*, int bw, int bh,
                          int gw, int gh, int) {
    const uint32_t* stamp = FrameBuffers[3];
    if (!frame || !stamp || pitch < 1 || bw < 0 || bh < 0) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    // The second pass draws every pixel: its marks reach the last column and line.
    if (x1 > gw) x1 = gw;
    if (y1 > gh) y1 = gh;
    if (x1 > MaxRow) x1 = MaxRow;
    if (x1 <= x0 || y1 <= y0) return;
    const size_t stampLen = size_t(BufferDisplayWidth) * size_t(BufferDisplayHeight);
    const uint32_t want = uint32_t(AAStamp);
    const int first = x0 & ~15;
    uint32_t* above = g_rowA;
    uint32_t* here = g_rowB;
    bool aboveKept = false;   // whether `above` holds the originals of the row above
    for (int y = y0; y < y1; ++y) {
        const size_t base = size_t(y) * size_t(pitch);
        if (base + size_t(x1) > stampLen) break;
        const uint32_t* st = stamp + base;
        bool any = false;
        for (int rs = first; rs < x1 && !any; rs += 16) any = (st[rs] >> 15) == want;
        if (!any) {
            aboveKept = false;
            continue;
        }
        uint32_t* row = frame + base;
        std::memcpy(here, row + x0, size_t(x1 - x0) * 4);
        // Originals: this row and the row above from the copies, the row below is not filtered yet.
        const uint32_t* upKept = y > y0 && aboveKept ? above : nullptr;
        const uint32_t* upFrame = y > y0 && !aboveKept ? row - pitch : nullptr;
        const uint32_t* down = y + 1 < y1 ? row + pitch : nullptr;
        for (int rs = first; rs < x1; rs += 16) {
            if ((st[rs] >> 15) != want) continue;
            const int xa = rs > x0 ? rs : x0, xb = rs + 16 < x1 ? rs + 16 : x1;
            for (int x = xa; x < xb; ++x) {
                if ((st[x] & 0x7FFFu) != want) continue;
                const int k = x - x0;
                const uint32_t c = here[k];
                Sum s;
                s.Add(c, 2);
                s.Add(upKept ? upKept[k] : upFrame ? upFrame[x] : c, 2);
                s.Add(down ? down[x] : c, 2);
                s.Add(x > x0 ? here[k - 1] : c, 1);
                s.Add(x + 1 < x1 ? here[k + 1] : c, 1);
                row[x] = s.Shifted3();
            }
        }
        uint32_t* t = above;
        above = here;
        here = t;
        aboveKept = true;
    }
}

void DepthOfFieldPrepare(int w, int h, uint32_t* frame, int pitch) {
    int32_t* q = DepthOfFieldGrid;
    if (!frame || !q || w < 1 || h < 1) return;
    // The whole frame: the render passes draw its last column and line too.
    const int xe = w, ye = h;
    for (int y = 0; y < ye; ++y) {
        const uint32_t* row = frame + size_t(y) * size_t(pitch);
        int32_t* out = q + size_t(y) * size_t(w) * 2;
        for (int x = 0; x < xe; ++x) {
            const uint32_t p = row[x];
            out[2 * x] = int32_t((((p >> 12) & 0xFF0u) + 8u) << 16 | (((p & 0xFFu) << 4) + 8u));
            out[2 * x + 1] = int32_t(((p >> 4) & 0xFF0u) + 8u);
        }
    }
}

void DepthOfFieldBlur(int w, int h, int stepX, int stepY, uint32_t* frame, int pitch, float focus2, float nearLimit,
                      float farLimit) {
    const int32_t* q = DepthOfFieldGrid;
    const float* dist = HitDistGrid;
    if (!frame || !q || !dist || !RecipTable || stepX < 1 || stepY < 1) return;
    // The prepared area, the whole frame: only its values are read, neighbours clamped to it.
    // The blocks of the last column and line take the depths of the grid's samples past the
    // edge, as the second pass does.
    const int xp = w, yp = h;
    if (xp < 1 || yp < 1) return;
    const size_t row2 = size_t(w) * 2;
    auto at = [&](int cx, int cy) { return dist[GridRecordIndex(cx, cy, w, h) * 2]; };
    // Only the first pass writes depths, at its own samples: with a coarser grid than the
    // blocks a block takes the corners of the grid block it lies in, not points nobody traced.
    const int pass = EngineSettings.gridsize;
    const bool coarse = pass > stepX && pass > stepY && pass % stepX == 0 && pass % stepY == 0;
    const int gx = coarse ? pass : stepX, gy = coarse ? pass : stepY;
    for (int y = 0; y < yp; y += stepY) {
        const int cy = y - y % gy;
        for (int x = 0, cx = 0; x < xp; x += stepX) {
            if (x - cx >= gx) cx += gx;
            const float depth = (at(cx, cy) + at(cx + gx, cy) + at(cx, cy + gy) + at(cx + gx, cy + gy)) * 0.25f;
            float b = focus2 - depth;
            if (b < 0) b = -b;
            if (!(b > nearLimit) || !(b < farLimit)) continue;
            float of = FarDist2Scale * b;
            const int64_t o = of >= 65535.0f ? 65535 : of > 0 ? int64_t(of) : 0;
            const int64_t m = RecipTable[o >> 2];
            const int yb = y + stepY < yp ? y + stepY : yp, xb = x + stepX < xp ? x + stepX : xp;
            for (int j = y; j < yb; ++j) {
                const int32_t* rows[3] = {q + size_t(j > 0 ? j - 1 : 0) * row2, q + size_t(j) * row2,
                                          q + size_t(j + 1 < yp ? j + 1 : yp - 1) * row2};
                uint32_t* out = frame + size_t(j) * size_t(pitch);
                for (int i = x; i < xb; ++i) {
                    const int cl = 2 * ClampInt(i - 1, 0, xp - 1), cc = 2 * i, cr = 2 * ClampInt(i + 1, 0, xp - 1);
                    // Each q is at most 4088, so eight of them fit a 16-bit lane.
                    uint32_t rb = 0, g = 0;
                    for (int r = 0; r < 3; ++r) {
                        rb += uint32_t(rows[r][cl]) + uint32_t(rows[r][cr]);
                        g += uint32_t(rows[r][cl + 1]) + uint32_t(rows[r][cr + 1]);
                        if (r != 1) {
                            rb += uint32_t(rows[r][cc]);
                            g += uint32_t(rows[r][cc + 1]);
                        }
                    }
                    const uint32_t crb = uint32_t(rows[1][cc]), cg = uint32_t(rows[1][cc + 1]);
                    auto blend = [&](uint32_t centre, uint32_t sum) -> uint32_t {
                        const int64_t t = (int64_t(centre) * 65536 + o * int64_t(sum)) >> 12;
                        const int64_t v = (m * t) >> 20;
                        return uint32_t(v > 255 ? 255 : v);
                    };
                    out[i] = blend(crb >> 16, rb >> 16) << 16 | blend(cg, g) << 8 | blend(crb & 0xFFFFu, rb & 0xFFFFu);
                }
            }
        }
    }
}

int NextAAStamp(int stamp) {
    const int next = stamp >= 1 && stamp < 32767 ? stamp + 1 : 1;
    // A new count starts over a clean buffer, so an entry left from an earlier cycle never matches.
    if (next == 1 && FrameBuffers[3])
        std::memset(FrameBuffers[3], 0, size_t(BufferDisplayWidth) * size_t(BufferDisplayHeight) * 4);
    return next;
}
