#include "render/raykernels.h"

#include <cfenv>
#include <cstring>

#include "scene/RenderBuffers.h"

namespace {
int g_savedRounding = FE_TONEAREST;
}

void SetFpuRounding() {
    g_savedRounding = std::fegetround();
    // Clearing the low bit of the rounding field: downward becomes nearest, toward zero becomes upward.
    if (g_savedRounding == FE_DOWNWARD) std::fesetround(FE_TONEAREST);
    else if (g_savedRounding == FE_TOWARDZERO) std::fesetround(FE_UPWARD);
}

void RestoreFpuControl() { std::fesetround(g_savedRounding); }

void InitShaGridLineTable(int a, int n, int s, uint8_t* table) {
    if (a <= 0 || n <= 0 || !table) return;
    const int rows = (a + 3) / 4;
    const size_t words = size_t((n + 3) / 4);
    // The table holds one row of 4000 bytes per render line of the buffers taken.
    const size_t limit = table == ShaGridLineTable ? size_t(BufferRenderHeight) * 4000u : size_t(-1);
    for (int r = 0; r < rows; ++r) {
        const size_t start = size_t(r) * size_t(s);
        if (start >= limit) break;
        size_t bytes = words * 4;
        if (bytes > limit - start) bytes = limit - start;
        std::memset(table + start, 0, bytes);
    }
}

void ConvertRGB565To555(uint32_t* page, int width, int rows, int) {
    if (width < 4 || rows < 1 || !page) return;
    const size_t words = size_t(width / 4) * 2 * size_t(rows);
    for (size_t k = 0; k < words; ++k) {
        const uint32_t w = page[k];
        page[k] = ((w & 0xFFC0FFC0u) >> 1) | (w & 0x001F001Fu);
    }
}

void ClearVolumetricRow(int c, int o, uint8_t* base, int s) {
    for (int i = 0; i <= c; ++i) {
        int32_t* p = reinterpret_cast<int32_t*>(base + o + ptrdiff_t(i) * s);
        p[0] = p[1] = p[2] = 0;
        p[4] = p[5] = p[6] = 0;
    }
}

void AddVolumetricBlock(uint32_t* pixels, int pitch, int rowOffset, int k, int n, int m, int x, int redL, int redR,
                        int greenL, int greenR, int blueL, int blueR, int dRedL, int dRedR, int dGreenL, int dGreenR,
                        int dBlueL, int dBlueR) {
    for (int row = 0; row < m; ++row) {
        int vr = redL + 128, vg = greenL + 128, vb = blueL + 128;
        const int sr = (redR - redL) >> k, sg = (greenR - greenL) >> k, sb = (blueR - blueL) >> k;
        uint32_t* p = pixels + rowOffset + x;
        for (int i = 0; i < n; ++i) {
            const uint32_t v = p[i];
            int r = int((v >> 16) & 255) + (vr >> 8);
            int g = int((v >> 8) & 255) + (vg >> 8);
            int b = int(v & 255) + (vb >> 8);
            if (r > 255) r = 255;
            if (g > 255) g = 255;
            if (b > 255) b = 255;
            p[i] = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
            vr += sr; vg += sg; vb += sb;
        }
        redL += dRedL; redR += dRedR; greenL += dGreenL; greenR += dGreenR; blueL += dBlueL; blueR += dBlueR;
        rowOffset += pitch;
    }
}
