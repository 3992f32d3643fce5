/*
 * Reshapes one volume in place with integer arithmetic. Limit caps the two scaling filters, while
 * the two blurs read their neighbours through At, which wraps at the borders. A blur overwrites
 * cells it still reads, so its result depends on the row order.
 */
#include "render/ProceduralFilter.h"

#include <cstring>

namespace {

inline int At(int p, int r, int c) { return ((p & 31) << 10) | ((r & 31) << 5) | (c & 31); }

inline uint16_t Limit(uint32_t v) { return uint16_t(v > 16384 ? 16383 : v); }

}  // namespace

void ProcClear(uint16_t* v) { std::memset(v, 0, 32 * 32 * 32 * 2); }

void ProcSquare(uint16_t* v) {
    // The cast keeps the product in 32 unsigned bits. A cell of 16 stays 16 and 8 falls to 4; 512
    // gives 16384 and 513 is capped.
    for (int i = 0; i < 32768; ++i) v[i] = Limit(uint32_t(v[i]) * v[i] / 16);
}

void ProcTimesFour(uint16_t* v) {
    for (int i = 0; i < 32768; ++i) v[i] = Limit(uint32_t(v[i]) * 4);
}

void ProcRiseBlur(uint16_t* v, int t) {
    // From the top down, rows above 0 read row r - 1 before it is rewritten, so material rises one
    // row per call instead of smearing through the volume.
    for (int r = 31; r >= 0; --r)
        for (int p = 0; p < 32; ++p)
            for (int c = 0; c < 32; ++c) {
                int s = 2 * v[At(p, r, c)] + v[At(p, r + 1, c)] + v[At(p, r - 1, c)] + v[At(p, r - 1, c - 1)] +
                        v[At(p, r - 1, c + 1)] + v[At(p - 1, r - 1, c)] + v[At(p + 1, r - 1, c)];
                // The weights add up to 8, hence the shift: a uniform 100 with threshold 80
                // becomes (800 - 80) >> 3 = 90.
                v[At(p, r, c)] = uint16_t(s < t ? 0 : (s - t) >> 3);
            }
}

void ProcRiseBlurRows(uint16_t* v, int t, int from, int to) {
    if (from < 0) from = 0;
    if (to > 31) to = 31;
    for (int r = to; r >= from; --r)
        for (int p = 0; p < 32; ++p)
            for (int c = 0; c < 32; ++c) {
                int s = 2 * v[At(p, r, c)] + v[At(p, r + 1, c)] + v[At(p, r - 1, c)] + v[At(p, r, c - 1)] +
                        v[At(p, r, c + 1)] + v[At(p - 1, r - 1, c)] + v[At(p + 1, r - 1, c)];
                v[At(p, r, c)] = uint16_t(s < t ? 0 : (s - t) >> 3);
            }
}
