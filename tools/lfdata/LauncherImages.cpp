// launcher-images: the launcher's background "IMAGES\BACK.BMP" and its two button faces
// "IMAGES\B1.BMP" (off) and "IMAGES\B2.BMP" (on), drawn from nothing but code; the picture
// of a traced scene on the background is a frame the engine renders of the benchmark scene.
//
// The background carries the labels of the fifteen buttons, which sit on it at fixed
// places: a column at x 50 and two buttons at x 341, 32 pixels square. The scene title
// and text are written by the launcher at x 390 from y 40 down to about y 175.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Lfdata.h"

namespace {

struct Rgb { float r, g, b; };
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
Rgb Mix(Rgb a, Rgb b, float t) { return a * (1 - t) + b * t; }
float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
uint32_t Pack(Rgb c) {
    auto ch = [](float v) { return uint32_t(std::lround(Clamp01(v) * 255.0f)); };
    return (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}
Rgb Unpack(uint32_t c) { return {float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f, float(c & 255) / 255.0f}; }
Rgb Hex(uint32_t c) { return Unpack(c); }

// A deterministic hash in [0, 1): the same picture on every machine.
float Hash(int x, int y, int seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return float(h & 0xFFFFFF) / 16777216.0f;
}

// Signed distance to a rounded rectangle (negative inside).
float RoundRectDist(float px, float py, float x0, float y0, float x1, float y1, float radius) {
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    float dx = std::fabs(px - cx) - hx, dy = std::fabs(py - cy) - hy;
    float ox = dx > 0 ? dx : 0, oy = dy > 0 ? dy : 0;
    float inside = dx > dy ? dx : dy;
    return std::sqrt(ox * ox + oy * oy) + (inside < 0 ? inside : 0) - radius;
}

// Fills the rounded rectangle with colour at opacity alpha and draws its outline.
void Panel(std::vector<Rgb>& px, int W, int H, float x0, float y0, float x1, float y1, float radius, Rgb fill,
           float alpha, Rgb border) {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float d = RoundRectDist(float(x) + 0.5f, float(y) + 0.5f, x0, y0, x1, y1, radius);
            Rgb& c = px[size_t(y) * size_t(W) + size_t(x)];
            float inside = Clamp01(0.5f - d);
            if (inside > 0) c = Mix(c, fill, alpha * inside);
            float edge = Clamp01(1.0f - std::fabs(d + 0.5f));
            if (edge > 0) c = Mix(c, border, 0.8f * edge);
        }
}

void HorizontalRule(std::vector<Rgb>& px, int W, int x0, int x1, int y, Rgb colour) {
    for (int x = x0; x < x1; ++x) {
        float t = float(x - x0) / float(x1 - x0);
        float a = std::sin(t * 3.14159265f);   // fades out at both ends
        Rgb& c = px[size_t(y) * size_t(W) + size_t(x)];
        c = Mix(c, colour, 0.8f * a);
    }
}

// Text with a soft dark shadow, so it reads on any part of the background.
void Label(LfImage& img, int x, int y, int scale, uint32_t rgb, const char* text) {
    DrawTinyText(img, x + 1, y + 1, scale, 0x05060c, text);
    DrawTinyText(img, x, y, scale, rgb, text);
}

struct ButtonLabel { int x, y; const char* text; bool action; bool rightAligned; };

}  // namespace

LfImage LauncherScenePicture(const LfImage& frame) {
    const int cw = 376, ch = 400;
    LfImage pic = ScaledCrop(frame, (frame.width - cw) / 2, 0, cw, ch, LauncherSceneW, LauncherSceneH);
    // A soft vignette towards the frame.
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            float vx = (float(x) / float(pic.width) - 0.5f) * 2, vy = (float(y) / float(pic.height) - 0.5f) * 2;
            pic.At(x, y) = Pack(Unpack(pic.At(x, y)) * (1.0f - 0.25f * Clamp01(vx * vx * 0.6f + vy * vy * 0.6f)));
        }
    return pic;
}

LfImage DrawLauncherBackground(const LfImage& sceneFrame) {
    const int W = LauncherBackWidth, H = LauncherBackHeight;
    std::vector<Rgb> px(size_t(W) * size_t(H));
    // Night-blue to violet, with light falling in beams from above the upper right.
    const float lx = 560, ly = -140;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float fy = float(y) / float(H), fx = float(x) / float(W);
            Rgb c = Mix(Hex(0x0a0f2a), Hex(0x1d0d2c), fy * 0.8f + fx * 0.2f);
            float ang = std::atan2(float(x) - lx, float(y) - ly);
            float beams = 0;
            static const float centres[] = {0.05f, 0.22f, 0.41f, 0.63f, 0.86f};
            static const float widths[] = {0.035f, 0.05f, 0.03f, 0.06f, 0.04f};
            for (int i = 0; i < 5; ++i) {
                float dd = (ang - centres[i]) / widths[i];
                beams += std::exp(-dd * dd) * (0.6f + 0.4f * float(i & 1));
            }
            float dist = std::sqrt((float(x) - lx) * (float(x) - lx) + (float(y) - ly) * (float(y) - ly));
            float fall = std::exp(-dist / 520.0f);
            c = c + Hex(0x7fb4ff) * (0.16f * beams * fall) + Hex(0xffd9a0) * (0.10f * fall);
            // Fine grain against banding, and a few motes in the light.
            c = c + Rgb{1, 1, 1} * ((Hash(x, y, 1) - 0.5f) * 0.012f);
            if (Hash(x, y, 2) > 0.9993f) c = c + Hex(0xcfe0ff) * (0.3f + 0.5f * beams * fall);
            px[size_t(y) * size_t(W) + size_t(x)] = c;
        }

    // The button panels: the action strip at the top and the column of options. The strip's
    // frame starts one pixel below the window's top, so that all of it shows; the buttons
    // at y 0 sit on its upper edge.
    Panel(px, W, H, 42, 1, 380, 68, 10, Hex(0x1a2246), 0.55f, Hex(0x44507e));
    Panel(px, W, H, 42, 66, 272, 478, 10, Hex(0x1a2246), 0.55f, Hex(0x44507e));
    // The scene text and the picture of a traced scene.
    Panel(px, W, H, 384, 34, 634, 184, 8, Hex(0x05070f), 0.6f, Hex(0x46507e));
    const int vx = LauncherSceneX, vy = LauncherSceneY, vw = LauncherSceneW, vh = LauncherSceneH;
    const LfImage scene = LauncherScenePicture(sceneFrame);
    for (int y = 0; y < vh; ++y)
        for (int x = 0; x < vw; ++x) px[size_t(vy + y) * size_t(W) + size_t(vx + x)] = Unpack(scene.At(x, y));
    Panel(px, W, H, float(vx) - 1, float(vy) - 1, float(vx + vw) + 1, float(vy + vh) + 1, 3, Hex(0x000000), 0.0f,
          Hex(0x8c96c8));
    // Rules between the groups of buttons (gaps at y 64-78, 209-223 and 427-441).
    HorizontalRule(px, W, 48, 266, 71, Hex(0x5a6aa8));
    HorizontalRule(px, W, 48, 266, 216, Hex(0x5a6aa8));
    HorizontalRule(px, W, 48, 266, 434, Hex(0x5a6aa8));

    LfImage img(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) img.At(x, y) = Pack(px[size_t(y) * size_t(W) + size_t(x)]);

    // Group captions in the gaps between the rules.
    auto caption = [&](int y, const char* text) {
        int w = TinyTextWidth(text, 1);
        int x = 157 - w / 2;
        for (int i = x - 4; i < x + w + 4; ++i) img.At(i, y + 3) = Pack(Mix(Unpack(img.At(i, y + 3)), Hex(0x141a36), 1.0f));
        Label(img, x, y, 1, 0x8f9ccc, text);
    };
    caption(68, "SCREEN MODE");
    caption(213, "QUALITY");

    // Labels beside the buttons: the column at x 50 and the two buttons at x 341.
    const ButtonLabel labels[] = {
        {92, 0, "BENCHMARK", true, false},   {92, 32, "RESULTS", true, false},
        {92, 78, "320 x 240", false, false}, {92, 111, "512 x 384", false, false},
        {92, 144, "640 x 480", false, false}, {92, 177, "1024 x 768", false, false},
        {92, 223, "SHADOWS", false, false},  {92, 257, "REFLECTION", false, false},
        {92, 291, "ANTI-ALIAS", false, false}, {92, 325, "DEPTH OF FIELD", false, false},
        {92, 359, "AREA LIGHTS", false, false}, {92, 393, "RADIOSITY", false, false},
        {92, 441, "QUIT", true, false},      {335, 0, "DEMO", true, true},
        {335, 32, "NEXT SCENE", true, true},
    };
    for (const ButtonLabel& l : labels) {
        int x = l.rightAligned ? l.x - TinyTextWidth(l.text, 2) : l.x;
        Label(img, x, l.y + 9, 2, l.action ? 0xffc878 : 0xc4d2ff, l.text);
    }

    // The name above the scene text, lit from above.
    const char* name = "LUMENFALL";
    int nx = 390, ny = 7, scale = 3;
    LfImage glow(W, H);
    DrawTinyText(glow, nx, ny, scale, 0xffffff, name);
    for (int y = ny - 6; y < ny + 7 * scale + 6; ++y)
        for (int x = nx - 6; x < nx + TinyTextWidth(name, scale) + 6; ++x) {
            float g = 0;
            for (int dy = -4; dy <= 4; ++dy)
                for (int dx = -4; dx <= 4; ++dx) {
                    int sx = x + dx, sy = y + dy;
                    if (sx >= 0 && sy >= 0 && sx < W && sy < H && glow.At(sx, sy)) g += 1.0f / float(1 + dx * dx + dy * dy);
                }
            Rgb c = Unpack(img.At(x, y)) + Hex(0xffa850) * (0.05f * g);
            img.At(x, y) = Pack(c);
        }
    for (int y = 0; y < 7 * scale; ++y)
        for (int x = nx; x < nx + TinyTextWidth(name, scale); ++x)
            if (glow.At(x, ny + y)) img.At(x, ny + y) = Pack(Mix(Hex(0xfff6dc), Hex(0xffb45a), float(y) / float(7 * scale)));
    Label(img, 560, ny + 7, 1, 0x8f9ccc, "RAY TRACER");
    Label(img, 386 + (246 - TinyTextWidth("REALTIME RAY TRACING ON THE PROCESSOR", 1)) / 2, 464, 1, 0x8f9ccc,
          "REALTIME RAY TRACING ON THE PROCESSOR");
    return img;
}

LfImage DrawLauncherButtonFace(bool on) {
    const int S = LauncherButtonSide;
    LfImage img(S, S);
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
            // A bevelled plate: light from the upper left.
            Rgb c = Mix(Hex(0x2c3358), Hex(0x151a32), (fx + fy) / float(2 * S));
            float d = RoundRectDist(fx, fy, 0, 0, float(S), float(S), 5);
            float rim = Clamp01(1.0f - std::fabs(d + 2.0f) / 1.5f);
            float lightSide = Clamp01(1.0f - (fx + fy) / float(S));
            c = c + Hex(0x7a86c0) * (rim * 0.6f * lightSide);
            c = c * (1.0f - rim * 0.5f * (1.0f - lightSide));
            if (d > -0.5f) c = Mix(c, Hex(0x05060c), Clamp01(d + 1.0f));
            // The lamp in the middle, lit when the button is on.
            float r = std::sqrt((fx - 16) * (fx - 16) + (fy - 16) * (fy - 16));
            float lamp = Clamp01(8.5f - r);   // coverage of a disc of radius 8
            float ring = Clamp01(1.0f - std::fabs(r - 9.0f));
            c = Mix(c, Hex(0x080a14), ring * 0.8f);
            if (on) {
                float core = std::exp(-(r * r) / 18.0f);
                Rgb lampColour = Mix(Hex(0xff9a2e), Hex(0xfff4d0), core);
                c = Mix(c, lampColour, lamp);
                c = c + Hex(0xffa040) * (0.35f * std::exp(-(r - 8.0f) * (r - 8.0f) / 30.0f) * (1 - lamp));
            } else {
                float shade = Clamp01(1.0f - ((fx - 13) * (fx - 13) + (fy - 13) * (fy - 13)) / 90.0f);
                Rgb lampColour = Mix(Hex(0x241c1c), Hex(0x4a3a34), shade);
                c = Mix(c, lampColour, lamp);
            }
            // A small highlight on the glass.
            float hl = std::exp(-((fx - 13) * (fx - 13) + (fy - 12.5f) * (fy - 12.5f)) / 3.0f);
            c = c + Rgb{1, 1, 1} * (hl * lamp * (on ? 0.5f : 0.25f));
            img.At(x, y) = Pack(c);
        }
    return img;
}

int CmdLauncherImages(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: lfdata launcher-images <run folder> <engine> <demo folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    SceneShot shot;
    shot.engine = argv[2];
    shot.runDir = dir;
    shot.demoDir = argv[3];
    shot.frame = LauncherSceneFrame;
    LfImage frame;
    if (!RenderSceneFrame(shot, &frame)) return 1;
    bool ok = WriteRunFile(dir, "IMAGES\\BACK.BMP", EncodeBmp24(DrawLauncherBackground(frame)));
    ok = WriteRunFile(dir, "IMAGES\\B1.BMP", EncodeBmp24(DrawLauncherButtonFace(false))) && ok;
    ok = WriteRunFile(dir, "IMAGES\\B2.BMP", EncodeBmp24(DrawLauncherButtonFace(true))) && ok;
    return ok ? 0 : 1;
}
