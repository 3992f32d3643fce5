// A frame of a shipped scene as the engine itself renders it: the engine program runs
// headless in a scratch copy of the scene and the pools, renders one frame and dumps it.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Lfdata.h"

namespace {

namespace fs = std::filesystem;

// One settings record: 29 characters, ';', CR, LF.
std::string Record(const std::string& text) {
    // Longer text is cut and shorter text padded with spaces, so every record is exactly 32 bytes.
    // The loop over the scene's own settings steps by that size.
    std::string r = text.substr(0, 29);
    r.resize(29, ' ');
    return r + ";\r\n";
}

// A file that cannot be opened reads as an empty string, which the callers treat as no settings or
// no picture.
std::string ReadWhole(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Wraps the text for the shell. A quote inside closes the string, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

bool DecodePpm(const std::string& bytes, LfImage* out) {
    std::istringstream in(bytes);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // A maximum of 255 means one byte per channel, which the three-byte pixel step below relies
    // on.
    if (!in || magic != "P6" || w <= 0 || h <= 0 || w > 8192 || h > 8192 || max != 255) return false;
    // One whitespace byte separates the header from the pixels. For a 2 x 2 picture headed "P6 2 2
    // 255" and a newline, tellg gives 10, start is 11 and n is 12, so at least 23 bytes are
    // needed.
    const size_t start = size_t(in.tellg()) + 1, n = size_t(w) * size_t(h) * 3;
    if (bytes.size() < start + n) return false;
    // Decoded into a local image first, so *out keeps its old content whenever false is returned.
    LfImage img(w, h);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data()) + start + 3 * i;
        img.pixels[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    *out = img;
    return true;
}

bool RenderSceneFrame(const SceneShot& shot, LfImage* out) {
    char tmpl[] = "/tmp/lfdata-frame-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::fprintf(stderr, "lfdata: no scratch folder for the scene frame\n");
        return false;
    }
    const fs::path work = tmpl;
    std::error_code ec;
    bool ok = true;
    const std::string stem = std::string("scn/") + shot.scene + "/" + shot.scene;
    fs::copy(fs::path(shot.demoDir) / "scn", work / "scn", fs::copy_options::recursive, ec);
    // Each filesystem call resets ec, so its result has to be folded into ok before the next call.
    ok = ok && !ec;
    fs::copy(fs::path(shot.demoDir) / "Objects", work / "Objects", fs::copy_options::recursive, ec);
    ok = ok && !ec;
    fs::create_directories(work / "data", ec);
    for (const char* f : {"ray.dat", "gfx.dat", "menu.dat", "chars.tff"}) {
        fs::copy_file(fs::path(shot.runDir) / "data" / f, work / "data" / f, ec);
        ok = ok && !ec;
    }
    if (ok) {
        // The launcher's settings for a good picture: every quality option on, the whole
        // screen without the bars, no effects, one frame.
        std::string cfg;
        // The scene record has 15 fixed characters and the scene name twice, so a name of up to
        // seven characters fits in the 29.
        for (const std::string& r :
             {std::string("scrmode=2"), std::string("window=0"), std::string("demoeffects=0"), std::string("loop=0"),
              std::string("screenhalf=0"), std::string("volumetric=1"), std::string("volumirror=1"),
              std::string("arealightmaxnodes=9999"), std::string("shadows=1"), std::string("reflection=1"),
              std::string("alias=6"), std::string("gridsize=4"), std::string("scene:scn\\") + shot.scene + "\\" + shot.scene + ".lws",
              std::string("data:data\\ray.dat"), std::string("end")})
            cfg += Record(r);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the engine starts.
        std::ofstream(work / "config.cfg", std::ios::binary) << cfg;
        // The scene's own settings keep their distances; the run is the one frame.
        std::string own = ReadWhole(work / (stem + ".cfg")), kept;
        // Thirty bytes are enough for a record, so a last one without its CR LF is still taken.
        for (size_t at = 0; at + 30 <= own.size(); at += 32) {
            const std::string rec = own.substr(at, 30);
            // The frame settings are dropped because new ones are appended below. The old end
            // record goes too, so that the new records come before the end.
            if (rec.rfind("framestep=", 0) == 0 || rec.rfind("startframe=", 0) == 0 ||
                rec.rfind("lengthframe=", 0) == 0 || rec.rfind("end", 0) == 0)
                continue;
            kept += own.substr(at, 32);
        }
        char start[40];
        // Padded to five digits: frame 42 becomes "startframe=00042".
        std::snprintf(start, sizeof start, "startframe=%05d", shot.frame);
        kept += Record("framestep=1") + Record(start) + Record("lengthframe=00001") + Record("end");
        std::ofstream(work / (stem + ".cfg"), std::ios::binary) << kept;
        fs::create_directories(work / "dump", ec);
        // The engine runs from the scratch folder, so the relative data, scene and dump paths
        // resolve there. A relative engine path would be looked up from there as well. Its output
        // is discarded, which leaves the exit status as the only sign of failure.
        const std::string cmd = "cd " + Quoted(work.string()) +
                                " && LUMENFALL_HOST=headless LUMENFALL_CLOCK=step:100000 LUMENFALL_DUMP_FRAMES=dump " +
                                Quoted(shot.engine) + " > /dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "lfdata: the engine %s did not render the scene frame\n", shot.engine.c_str());
            ok = false;
        }
    }
    if (ok) {
        // The last frame presented is the rendered one (the loading screens come first).
        std::vector<fs::path> frames;
        for (const auto& e : fs::directory_iterator(work / "dump", ec)) frames.push_back(e.path());
        // Directory iteration has no fixed order. Taking the last entry relies on the dump names
        // sorting in the order the frames were presented.
        std::sort(frames.begin(), frames.end());
        ok = !frames.empty() && DecodePpm(ReadWhole(frames.back()), out);
        if (!ok) std::fprintf(stderr, "lfdata: no frame of the scene was dumped\n");
    }
    // Failures after the folder is made only clear ok and fall through to here, so the scratch
    // copy is removed either way. An early return above would leave it behind.
    fs::remove_all(work, ec);
    return ok;
}

LfImage ScaledCrop(const LfImage& src, int x0, int y0, int cw, int ch, int w, int h) {
    LfImage out(w, h);
    if (src.width <= 0 || cw <= 0 || ch <= 0) return out;
    // A box filter over the source pixels each target pixel covers.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Neighbouring boxes share their borders: 10 source columns over 4 target pixels give
            // 0-2, 2-5, 5-7 and 7-10, ends excluded. When enlarging, the max keeps each box at
            // least one pixel wide, so n is never zero.
            const int sx0 = x0 + x * cw / w, sx1 = std::max(sx0 + 1, x0 + (x + 1) * cw / w);
            const int sy0 = y0 + y * ch / h, sy1 = std::max(sy0 + 1, y0 + (y + 1) * ch / h);
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    // A crop reaching outside the source repeats the nearest edge pixel.
                    const int cx = std::clamp(sx, 0, src.width - 1), cy = std::clamp(sy, 0, src.height - 1);
                    const uint32_t p = src.At(cx, cy);
                    r += (p >> 16) & 255u;
                    g += (p >> 8) & 255u;
                    b += p & 255u;
                    ++n;
                }
            // Adding n / 2 rounds to nearest: a sum of 7 over 2 pixels gives 4, not 3.
            out.At(x, y) = ((r + n / 2) / n) << 16 | ((g + n / 2) / n) << 8 | ((b + n / 2) / n);
        }
    return out;
}
