#include "app/PostVolumetric.h"

#include "render/rayglowdepth.h"
#include "render/raykernels.h"

namespace {

// Lines that can hold flagged light: below the render height and inside the flag table.
inline int FlagLines(int h) { return h < MaxLightLines ? h : MaxLightLines; }

inline bool Lit(const LightRecord& p) { return p.r > 0 || p.g > 0 || p.b > 0; }

}  // namespace

void LightSmoothing(int w, int h, int stepX, int stepY, LightRecord* grid, const int32_t* rowOffsets,
                    const uint8_t* flags) {
    if (!grid || w < 1 || h < 1 || stepX < 1 || stepY < 1) return;
    const int lines = FlagLines(h);
    const int lastX = ((w - 1) / stepX) * stepX;
    const int lastY = ((h - 1) / stepY) * stepY;
    const size_t records = size_t(w) * size_t(h);
    // The sums live in the record after each grid point; the very last pixel has none.
    auto sumSlot = [&](size_t i) -> LightRecord* { return i + 1 < records ? &grid[i + 1] : nullptr; };
    // Each flagged grid point sums its 3 x 3 grid neighbours, the edge points standing in for
    // those beyond the grid: first the lights into the sum slots, then the sums back into the
    // points (the 5 x 5 pattern), so every point reads only values of the pass before.
    auto eachPoint = [&](auto&& visit) {
        for (int y = 0; y < lines; y += stepY) {
            if (!flags[y]) continue;
            const int up = y > 0 ? y - stepY : y, down = y < lastY ? y + stepY : y;
            const int32_t rows[3] = {rowOffsets[up], rowOffsets[y], rowOffsets[down]};
            for (int x = 0; x < w; x += stepX) {
                const int cols[3] = {x > 0 ? x - stepX : x, x, x < lastX ? x + stepX : x};
                visit(rows, cols, size_t(rows[1] + x));
            }
        }
    };
    eachPoint([&](const int32_t* rows, const int* cols, size_t at) {
        int32_t r = 0, g = 0, b = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const LightRecord& p = grid[size_t(rows[i] + cols[j])];
                r += p.r; g += p.g; b += p.b;
            }
        if (LightRecord* s = sumSlot(at)) {
            s->r = r; s->g = g; s->b = b;
        }
    });
    eachPoint([&](const int32_t* rows, const int* cols, size_t at) {
        int32_t r = 0, g = 0, b = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (const LightRecord* s = sumSlot(size_t(rows[i] + cols[j]))) {
                    r += s->r; g += s->g; b += s->b;
                }
        LightRecord& p = grid[at];
        p.r = (r * 6) >> 9;
        p.g = (g * 6) >> 9;
        p.b = (b * 6) >> 9;
    });
}

void PaintVolumetric(int w, int h, int stepX, int stepY, int shiftX, int shiftY, uint32_t*, int pitch,
                     LightRecord* grid, uint32_t* frame, const int32_t* rowOffsets, const uint8_t* flags) {
    if (!grid || w < 1 || h < 1 || stepX < 1 || stepY < 1) return;
    const int lines = FlagLines(h);
    const int records = w * h;
    for (int y = 0; y < h; y += stepY) {
        // The grid holds no light past its last column and line: the blocks there, which the
        // render passes draw as well, take the light of their left (or top) corners across.
        const bool lastRow = y + stepY >= h;
        const int y2 = lastRow ? y : y + stepY, rows = lastRow ? h - y : stepY;
        if (frame && y2 < lines && flags[y] && flags[y2]) {
            const LightRecord* top = grid + rowOffsets[y];
            const LightRecord* bottom = grid + rowOffsets[y2];
            for (int x = 0; x + stepX <= w; x += stepX) {
                const int x2 = x + stepX < w ? x + stepX : x;
                const LightRecord &a = top[x], &b = top[x2], &c = bottom[x], &d = bottom[x2];
                if (!Lit(a) && !Lit(b) && !Lit(c) && !Lit(d)) continue;
                // The frame's rows are a pitch apart, whatever the grid's row length.
                AddVolumetricBlock(frame, pitch, y * pitch, shiftX, stepX, rows, x, a.r, b.r, a.g, b.g, a.b, b.b,
                                   (c.r - a.r) >> shiftY, (d.r - b.r) >> shiftY, (c.g - a.g) >> shiftY,
                                   (d.g - b.g) >> shiftY, (c.b - a.b) >> shiftY, (d.b - b.b) >> shiftY);
            }
        }
        // Clear the line's grid points and the sums after them; the last pair may not run
        // past the grid's end.
        int last = (w - 1) >> shiftX;
        if (rowOffsets[y] + last * stepX + 1 >= records) --last;
        if (last >= 0)
            ClearVolumetricRow(last, rowOffsets[y] * int(sizeof(LightRecord)), reinterpret_cast<uint8_t*>(grid),
                               stepX * int(sizeof(LightRecord)));
    }
}
