// The texture pictures of the texture pool, drawn from recipe lines. Every picture tiles:
// its noise lattices wrap at the picture's edges, so a texture repeats without seams.
#include <algorithm>
#include <cmath>
#include <string>

#include "Lfdata.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// Depends only on the lattice point and the seed, so a recipe draws the same picture on each run.
// Changing a constant or a shift changes every texture that uses noise. The products wrap, which
// is well defined for unsigned values.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// Uses the low 24 bits; both 0.0 and 1.0 can be reached.
double Unit(uint32_t h) { return double(h & 0xFFFFFF) / double(0xFFFFFF); }

struct Rgb {
    double r, g, b;
};
Rgb Split(uint32_t c) { return {double((c >> 16) & 255), double((c >> 8) & 255), double(c & 255)}; }
uint32_t Join(Rgb c) {
    // Clamping comes before rounding, so 127.6 gives 128 and 255.5 is cut back to 255; no channel
    // can spill into its neighbour.
    auto ch = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0) + 0.5); };
    return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}
// t is not clamped here, so a caller whose t can leave 0..1 has to clamp it first.
Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Scale(Rgb a, double f) { return {a.r * f, a.g * f, a.b * f}; }

// The slope is zero at 0 and 1, so noise cells meet without creases. An input of 0.25 gives
// 0.15625.
double Smooth(double t) { return t * t * (3.0 - 2.0 * t); }

// Picture coordinates u, v in 0..1 for each pixel; fills with f(u, v).
template <class F>
void Paint(LfImage* out, F f) {
    for (int y = 0; y < out->height; ++y)
        for (int x = 0; x < out->width; ++x) {
            // Samples pixel centres: a width of 4 gives u = 0.125, 0.375, 0.625 and 0.875, so u
            // and v never reach 0 or 1.
            double u = (x + 0.5) / out->width, v = (y + 0.5) / out->height;
            out->At(x, y) = Join(f(u, v));
        }
}

Rgb Checkers(const RecipeLine& l, double u, double v, int w, int h) {
    int cells = int(l.Num("cells", 8));
    Rgb a = Split(l.Colour("a", 0xD8D4CC)), b = Split(l.Colour("b", 0x2C3444));
    // The h / w factor keeps the tiles square: 8 cells on a 256 x 128 picture make 4 rows. The
    // tiny addend lifts a product that rounding left just under a whole number.
    int cx = int(std::floor(u * cells)), cy = int(std::floor(v * cells * double(h) / double(w) + 1e-9));
    Rgb c = ((cx + cy) & 1) ? b : a;
    // Veined stone in each tile, and a fine bevel at the tile edges.
    double veins = l.Num("veins", 0.0);
    if (veins > 0) {
        double n = TileFbm(u, v, 4, 5, 11);
        // The sine makes three whole turns along each axis and the noise wraps as well, so the
        // veins meet at the edges.
        double m = 0.5 + 0.5 * std::sin((u + v) * 2 * Pi * 3 + n * 10.0);
        c = Scale(c, 1.0 - veins * std::pow(1.0 - m, 6.0));
    }
    double fx = u * cells - cx, fy = v * cells * double(h) / double(w) - cy;
    double edge = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy));
    // The bevel darkens towards the tile edge: a factor of 0.75 at the edge, 0.875 at 0.015 and 1
    // at 0.03, where it joins the plain tile without a step.
    if (edge < 0.03) c = Scale(c, 0.75 + 0.25 * edge / 0.03);
    return c;
}

// Returns the colour and, when height is not null, also stores the relief that the bump texture
// uses: 0 in the joints and 0.6 to 1 on the bricks.
Rgb Bricks(const RecipeLine& l, double u, double v, double* height) {
    int across = int(l.Num("across", 4)), rows = int(l.Num("rows", 8));
    double mortar = l.Num("mortar", 0.06);
    Rgb brick = Split(l.Colour("brick", 0x9C4A32)), joint = Split(l.Colour("joint", 0xBEB4A4));
    double by = v * rows;
    int row = int(std::floor(by));
    // Odd rows are shifted by half a brick to make the bond.
    double bx = u * across + ((row & 1) ? 0.5 : 0.0);
    int col = int(std::floor(bx));
    double fx = bx - col, fy = by - row;
    double e = std::min(std::min(fx, 1 - fx) * 2.0 / rows * across, std::min(fy, 1 - fy));
    double grain = TileFbm(u, v, 16, 4, 23);
    if (e < mortar) {
        if (height) *height = 0.0;
        return Scale(joint, 0.85 + 0.3 * grain);
    }
    // The shift cuts a brick at the picture's edge. With 4 across, column 4 wraps to 0, so both
    // halves get the same shade.
    uint32_t hsh = Hash(uint32_t(col % across + across) % uint32_t(across), uint32_t(row), 5);
    double vary = 0.8 + 0.35 * Unit(hsh);
    if (height) *height = 0.6 + 0.4 * grain;
    return Scale(Mix(brick, Scale(brick, 0.6), grain), vary);
}

Rgb Marble(const RecipeLine& l, double u, double v) {
    Rgb a = Split(l.Colour("a", 0xECE8E0)), b = Split(l.Colour("b", 0x484038));
    double turb = l.Num("turb", 6.0), bands = l.Num("bands", 3.0);
    double n = TileFbm(u, v, 4, 6, uint32_t(l.Num("seed", 3)));
    double s = 0.5 + 0.5 * std::sin(2 * Pi * (u * bands + v * bands * 0.5) + turb * n);
    // The power lifts the middle values, 0.25 to about 0.62, so colour a dominates and b is left
    // as narrow veins.
    return Mix(b, a, std::pow(s, 0.35));
}

Rgb Wood(const RecipeLine& l, double u, double v) {
    Rgb a = Split(l.Colour("a", 0xC8925A)), b = Split(l.Colour("b", 0x6A3818));
    double rings = l.Num("rings", 9.0);
    double n = TileFbm(u, v, 4, 4, 41);
    // Rings around an axis across the picture, stretched along the grain.
    double d = std::fabs(std::sin(Pi * v)) * 0.6 + std::fabs(std::sin(Pi * u)) * 0.05 + n * 0.35;
    // Only the fraction is kept: each ring runs from a to b, then jumps back to a.
    double ring = d * rings - std::floor(d * rings);
    double fine = TileFbm(u * 1.0, v, 64, 2, 43);
    return Scale(Mix(a, b, Smooth(ring)), 0.9 + 0.2 * fine);
}

Rgb Noise(const RecipeLine& l, double u, double v) {
    Rgb a = Split(l.Colour("a", 0x202020)), b = Split(l.Colour("b", 0xE0E0E0));
    double n = TileFbm(u, v, int(l.Num("cells", 8)), int(l.Num("octaves", 5)), uint32_t(l.Num("seed", 7)));
    // Contrast is spread around 0.5: at 1.6 a noise value of 0.7 becomes 0.82. The clamp flattens
    // what overshoots.
    return Mix(a, b, std::clamp((n - 0.5) * l.Num("contrast", 1.6) + 0.5, 0.0, 1.0));
}

Rgb Gradient(const RecipeLine& l, double u, double v) {
    Rgb a = Split(l.Colour("a", 0x102040)), b = Split(l.Colour("b", 0xF0C070));
    std::string dir = l.Text("dir", "v");
    // The radial form reaches 1 at the middle of each edge, and the corners are held there. Any
    // direction other than "h" or "radial" runs vertically.
    double t = dir == "h" ? u : dir == "radial" ? std::min(1.0, 2.0 * std::hypot(u - 0.5, v - 0.5)) : v;
    // A triangle wave keeps the gradient seamless where it repeats.
    if (l.Num("mirror", 1) != 0 && dir != "radial") t = 1.0 - std::fabs(2.0 * t - 1.0);
    return Mix(a, b, Smooth(t));
}

Rgb Mask(const RecipeLine& l, double u, double v) {
    Rgb on = Split(l.Colour("on", 0xFFFFFF)), off = Split(l.Colour("off", 0x000000));
    std::string kind = l.Text("kind", "holes");
    int period = int(l.Num("cells", 4));
    // Position inside the current cell, 0 to 1, which the stripes, grid and holes test.
    double fu = u * period - std::floor(u * period), fv = v * period - std::floor(v * period);
    bool set;
    if (kind == "stripes") set = fu < l.Num("fill", 0.5);
    else if (kind == "grid") set = fu < l.Num("fill", 0.2) || fv < l.Num("fill", 0.2);
    else if (kind == "leaves") {
        // Foliage: leaf where the noise is above the threshold, light between the leaves; the
        // leaves' green varies with a finer noise.
        const uint32_t seed = uint32_t(l.Num("seed", 5));
        // Leaves return their colours directly, without going through set. A higher fill leaves
        // less foliage.
        if (!(TileFbm(u, v, period, 4, seed) > l.Num("fill", 0.45))) return off;
        const double shade = TileFbm(u, v, period * 4, 3, seed + 11);
        return Mix(Split(l.Colour("a", 0x2E5A1C)), Split(l.Colour("b", 0x8CB84A)), std::clamp(shade * 1.6 - 0.3, 0.0, 1.0));
    } else set = std::hypot(fu - 0.5, fv - 0.5) > l.Num("radius", 0.32);   // holes
    return set ? on : off;
}

// A 1024-wide picture for flare spheres: a soft glow across its width, brightest at the
// middle, with faint streaks.
Rgb Flare(const RecipeLine& l, double u, double v) {
    Rgb core = Split(l.Colour("core", 0xFFF4D8)), rim = Split(l.Colour("rim", 0x402000));
    double d = std::fabs(u - 0.5) * 2.0;
    double glow = std::exp(-d * d * 6.0);
    // Twenty-four whole waves fit across the width, and their strength fades to nothing at the
    // sides.
    double streak = 0.85 + 0.15 * std::sin(2 * Pi * u * 24.0) * (1 - d);
    (void)v;
    return Mix(rim, core, std::clamp(glow * streak, 0.0, 1.0));
}

}  // namespace

// Blends the random values of the four surrounding lattice points.
double TileNoise(double x, double y, int period, uint32_t seed) {
    if (period < 1) period = 1;
    double fx = x * period, fy = y * period;
    double ix = std::floor(fx), iy = std::floor(fy);
    double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
    auto at = [&](double cx, double cy) {
        // Lattice points wrap at the period, so the point after the last is point 0, which makes
        // the noise tile. Adding the period handles negative remainders: -1 with period 4 gives 3.
        int px = ((int(cx) % period) + period) % period, py = ((int(cy) % period) + period) % period;
        return Unit(Hash(uint32_t(px), uint32_t(py), seed));
    };
    double a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// Each octave doubles the period, which stays whole so the sum still tiles, and halves the weight.
// Dividing by norm (0.96875 for five octaves) brings the result back to 0..1. There must be at
// least one octave, or norm is zero.
double TileFbm(double x, double y, int period, int octaves, uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * TileNoise(x, y, period << o, seed + uint32_t(o) * 101u);
        norm += amp;
        amp *= 0.5;
    }
    return sum / norm;
}

// The line needs at least three words, as words[2] picks the picture. An unknown kind returns
// false and leaves *out untouched.
bool MakeTexture(const RecipeLine& l, int w, int h, LfImage* out) {
    const std::string& kind = l.words[2];
    if (kind == "checkers") Paint(out, [&](double u, double v) { return Checkers(l, u, v, w, h); });
    else if (kind == "bricks") Paint(out, [&](double u, double v) { return Bricks(l, u, v, nullptr); });
    else if (kind == "marble") Paint(out, [&](double u, double v) { return Marble(l, u, v); });
    else if (kind == "wood") Paint(out, [&](double u, double v) { return Wood(l, u, v); });
    else if (kind == "noise") Paint(out, [&](double u, double v) { return Noise(l, u, v); });
    else if (kind == "gradient") Paint(out, [&](double u, double v) { return Gradient(l, u, v); });
    else if (kind == "mask") Paint(out, [&](double u, double v) { return Mask(l, u, v); });
    else if (kind == "flare") Paint(out, [&](double u, double v) { return Flare(l, u, v); });
    else if (kind == "bump") {
        // A grey height map: bricks standing out of their joints, or plain noise.
        bool bricks = l.Text("kind", "bricks") == "bricks";
        Paint(out, [&](double u, double v) {
            double height = 0;
            if (bricks) Bricks(l, u, v, &height);
            else height = TileFbm(u, v, int(l.Num("cells", 8)), 5, 17);
            // Heights map to greys from 24 to 248: a joint gives 24 and the lowest brick, at 0.6,
            // gives 158.
            double g = 24.0 + 224.0 * std::clamp(height, 0.0, 1.0);
            return Rgb{g, g, g};
        });
    } else {
        return false;
    }
    (void)h;
    return true;
}
