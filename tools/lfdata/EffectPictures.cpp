// The pictures of the effect and menu pools: the loading picture, logos, the digits and
// panels of the frame-rate display, menu backdrop and buttons. A pixel of 0 is left
// transparent by the engine's blits.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Lfdata.h"

namespace {

uint32_t Rgb(double r, double g, double b) {
    auto ch = [](double v) { return uint32_t(std::clamp(v, 0.0, 255.0) + 0.5); };
    return (ch(r) << 16) | (ch(g) << 8) | ch(b);
}

// The words of a line after its kind, joined by blanks; '_' stands for a blank as well.
std::string Label(const RecipeLine& l) {
    std::string s;
    for (size_t i = 3; i < l.words.size(); ++i) {
        if (!s.empty()) s += ' ';
        s += l.words[i];
    }
    for (char& c : s)
        if (c == '_') c = ' ';
    return s;
}

// Text with a dark outline so that it reads on any frame.
void OutlinedText(LfImage& img, int x, int y, int scale, uint32_t rgb, const char* text) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) DrawTinyText(img, x + dx, y + dy, scale, 0x080a10, text);
    DrawTinyText(img, x, y, scale, rgb, text);
}

// Text filled with a vertical gradient from top to bottom colour.
void GradientText(LfImage& img, int x, int y, int scale, uint32_t top, uint32_t bottom, const char* text) {
    LfImage mask(img.width, img.height);
    DrawTinyText(mask, x, y, scale, 0xffffff, text);
    int h = 7 * scale;
    for (int py = 0; py < img.height; ++py)
        for (int px = 0; px < img.width; ++px) {
            if (!mask.At(px, py)) continue;
            double t = std::clamp(double(py - y) / std::max(1, h - 1), 0.0, 1.0);
            auto ch = [&](int s) { return double((top >> s) & 255) * (1 - t) + double((bottom >> s) & 255) * t; };
            img.At(px, py) = Rgb(ch(16), ch(8), ch(0));
        }
}

void Outline(LfImage& img, uint32_t rgb) {
    LfImage copy = img;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            if (copy.At(x, y)) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    near = nx >= 0 && ny >= 0 && nx < img.width && ny < img.height && copy.At(nx, ny);
                }
            if (near) img.At(x, y) = rgb;
        }
}

// A lit sphere over a dark disc of rays: the system's emblem.
void Emblem(LfImage& img) {
    double cx = img.width / 2.0, cy = img.height / 2.0, r = std::min(cx, cy) * 0.62;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            double dx = (x + 0.5 - cx) / r, dy = (y + 0.5 - cy) / r, d2 = dx * dx + dy * dy;
            if (d2 <= 1.0) {
                double nz = std::sqrt(1.0 - d2);
                double lambert = std::max(0.0, -0.45 * dx - 0.55 * dy + 0.7 * nz);
                double highlight = std::pow(std::max(0.0, -0.3 * dx - 0.4 * dy + 0.87 * nz), 40.0);
                img.At(x, y) = Rgb(30 + 200 * lambert + 255 * highlight, 60 + 150 * lambert + 255 * highlight, 120 + 120 * lambert + 255 * highlight);
            } else {
                double a = std::atan2(dy, dx), d = std::sqrt(d2);
                double ray = 0.5 + 0.5 * std::cos(a * 12.0);
                double fall = std::max(0.0, 1.0 - (d - 1.0) / 0.6);
                double g = ray * fall * fall;
                if (g > 0.05) img.At(x, y) = Rgb(255 * g, 200 * g, 90 * g);
            }
        }
}

void Loading(LfImage& img, const std::string& text) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            double t = double(y) / img.height;
            double fan = 0.5 + 0.5 * std::cos(std::atan2(y + 40.0, x - img.width / 2.0) * 18.0);
            img.At(x, y) = Rgb(8 + 20 * t + 14 * fan * (1 - t), 10 + 16 * t + 10 * fan * (1 - t), 24 + 30 * t + 20 * fan * (1 - t));
        }
    LfImage emblem(40, 40);
    Emblem(emblem);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (emblem.At(x, y)) img.At(img.width / 2 - 20 + x, 8 + y) = emblem.At(x, y);
    const char* title = "LUMENFALL";
    int tw = TinyTextWidth(title, 3);
    GradientText(img, (img.width - tw) / 2, 54, 3, 0xfff2c0, 0xe07820, title);
    int lw = TinyTextWidth(text.c_str(), 1);
    DrawTinyText(img, (img.width - lw) / 2, img.height - 18, 1, 0xa8b8d8, text.c_str());
    // A thin bar under the text, the loader's progress line.
    for (int x = 40; x < img.width - 40; ++x) img.At(x, img.height - 7) = Rgb(60, 90, 150);
}

void Title(LfImage& img, const std::string& text, int scale) {
    int tw = TinyTextWidth(text.c_str(), scale);
    GradientText(img, (img.width - tw) / 2, (img.height - 7 * scale) / 2, scale, 0xfff6d0, 0xd86818, text.c_str());
    Outline(img, 0x1a0c04);
}

// A digit of the frame-rate display: the small font's digit stretched to twice its
// height, in the cell's columns 1 to 5, outlined.
void Digit(LfImage& img, char digit) {
    uint8_t rows[7];
    if (!TinyGlyph(digit, rows)) return;
    for (int y = 0; y < img.height - 2; ++y) {
        int r = y / 2;
        if (r > 6) break;
        double t = double(y) / (img.height - 2);
        for (int i = 0; i < 5; ++i)
            if (rows[r] & (0x10 >> i)) img.At(1 + i, y + 1) = Rgb(255, 250 - 60 * t, 170 - 140 * t);
    }
    Outline(img, 0x101418);
}

// The panel under the digits: labels beside the places of the two numbers, the decimal
// points between their second and third digits from the right, and the render width.
void Panel(LfImage& img, const std::string& mode) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            bool border = y == 0 || y == img.height - 1 || x == 0 || x == img.width - 1;
            img.At(x, y) = border ? Rgb(70, 96, 150) : Rgb(12, 18 + y, 38 + 2 * y);
        }
    int ty = (img.height - 7) / 2;
    DrawTinyText(img, 4, ty, 1, 0x90a8d0, "NOW");
    DrawTinyText(img, 78, ty, 1, 0x90a8d0, "AVG");
    DrawTinyText(img, 156, ty, 1, 0xffd890, "FPS");
    DrawTinyText(img, img.width - 4 - TinyTextWidth(mode.c_str(), 1), ty, 1, 0x5a6c90, mode.c_str());
    for (int x0 : {50, 131})
        for (int y = img.height - 4; y < img.height - 2; ++y)
            for (int x = x0; x < x0 + 2; ++x) img.At(x, y) = Rgb(255, 230, 150);
}

void Button(LfImage& img, const std::string& text, bool lit) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            double t = double(y) / img.height;
            bool border = y == 0 || y == img.height - 1 || x == 0 || x == img.width - 1;
            img.At(x, y) = border ? Rgb(120, 150, 210) : lit ? Rgb(70 + 60 * (1 - t), 60 + 40 * (1 - t), 20) : Rgb(20, 30 + 30 * (1 - t), 60 + 50 * (1 - t));
        }
    int scale = img.height >= 24 ? 2 : 1;
    int tw = TinyTextWidth(text.c_str(), scale);
    OutlinedText(img, (img.width - tw) / 2, (img.height - 7 * scale) / 2, scale, 0xf0f4ff, text.c_str());
}

void Backdrop(LfImage& img, const std::string& text) {
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            double t = double(y) / img.height, n = TileFbm(double(x) / img.width, t, 4, 4, 9);
            img.At(x, y) = Rgb(10 + 30 * n, 14 + 30 * n + 20 * t, 34 + 60 * n + 40 * t);
        }
    int scale = std::max(1, img.width / 100);
    int tw = TinyTextWidth(text.c_str(), scale);
    GradientText(img, (img.width - tw) / 2, img.height / 8, scale, 0xfff2c0, 0xe07820, text.c_str());
}

}  // namespace

bool MakeEffectPicture(const RecipeLine& l, int w, int h, LfImage* img) {
    const std::string& kind = l.words[2];
    std::string label = Label(l);
    if (kind == "emblem") Emblem(*img);
    else if (kind == "loading") Loading(*img, label);
    else if (kind == "title") Title(*img, label, int(l.Num("scale", 3)));
    else if (kind == "digit" && label.size() == 1 && label[0] >= '0' && label[0] <= '9') Digit(*img, label[0]);
    else if (kind == "panel") Panel(*img, label);
    else if (kind == "button") Button(*img, label, l.Num("lit", 0) != 0);
    else if (kind == "backdrop") Backdrop(*img, label);
    else return false;
    (void)w;
    (void)h;
    return true;
}
