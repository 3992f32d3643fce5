/*
 * Brings the 32-bit drawing page into the layout the screen mode expects and hands it to the
 * graphics library, and writes the same page out as a 24-bit BMP. Each routine that touches the
 * page asks LibNormalWin for it afresh and divides its byte pitch by 4 to step in pixels.
 * PresentFrame may convert the page in place, so a screenshot, which reads 0x00RRGGBB pixels, has
 * to be taken before that conversion.
 */
#include "app/Present.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/RunState.h"
#include "host/paths.h"
#include "platform/LibObjects.h"
#include "render/raypreselect.h"
#include "scene/EngineSettings.h"

namespace {

// Holds one picture's pixels without the header; it is replaced only when a larger picture needs
// more room.
uint8_t* g_shotBuffer = nullptr;
size_t g_shotBytes = 0;

void Put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24); }

// Packs the page in place to red, green, blue bytes, rows without gaps.
void Pack24(uint8_t* page, int pitch) {
    // Packing in place works front to back because, with a pitch of at least DisplayWidth, writing
    // never overtakes reading: pixel 1 is read from bytes 4 to 7 and written to bytes 3 to 5.
    uint8_t* out = page;
    for (int y = 0; y < DisplayHeight; ++y) {
        const uint8_t* row = page + size_t(y) * size_t(pitch) * 4;
        for (int x = 0; x < DisplayWidth; ++x) {
            uint32_t c;
            std::memcpy(&c, row + size_t(x) * 4, 4);
            *out++ = uint8_t(c >> 16);
            *out++ = uint8_t(c >> 8);
            *out++ = uint8_t(c);
        }
    }
}

}  // namespace

void GetScreenDesc(ScreenDesc* d) {
    LibNormalWin->GetScreen(d);
    // From here the field counts pixels, so 2560 bytes become 640 and callers must not divide
    // again.
    d->bytesPerLine = int16_t(d->bytesPerLine >> 2);
}

void PresentFrame(int) {
    const EngineSettingsRec& s = EngineSettings;
    svgahi& v = *LibNormalWin;
    ScreenDesc sd;
    v.GetScreen(&sd);
    const int pitch = sd.bytesPerLine >> 2;
    uint8_t* page = sd.address;
    if (!page) return;
    if (s.window == 0) {
        if (DisplayPixelFormat == 15) {
            v.FlipPage15();
        } else {
            if (s.bitdepth == 24) {
                Pack24(page, pitch);
            } else if (s.bitmode32[0] != 24 || s.bitmode32[1] != 16 || s.bitmode32[2] != 8 || s.bitmode32[3] != 0) {
                // Entries 1 to 3 are the bit positions of red, green and blue; the mask keeps each
                // shift below 32. With positions 0, 8 and 16, 0x00112233 becomes 0x00332211. The
                // order 24, 16, 8, 0 is the page's own and skips this loop.
                const int rs = s.bitmode32[1] & 31, gs = s.bitmode32[2] & 31, bs = s.bitmode32[3] & 31;
                for (int y = 0; y < DisplayHeight; ++y) {
                    uint32_t* row = reinterpret_cast<uint32_t*>(page) + size_t(y) * size_t(pitch);
                    for (int x = 0; x < DisplayWidth; ++x) {
                        uint32_t c = row[x];
                        row[x] = (((c >> 8) & 255) << gs) + (((c >> 16) & 255) << rs) + ((c & 255) << bs);
                    }
                }
            }
            v.FlipPage();
        }
    } else if (DisplayPixelFormat == 15) {
        // The page holds 32-bit pixels: the library reduces every whole row to RGB555 while
        // it copies them to the screen, as full screen does.
        v.CopyPage15(DisplayHeight);
    } else {
        if (s.bitdepth == 24) Pack24(page, pitch);
        v.BltPage();
    }
    if (s.waitforblitend) {
        v.SyncBlt();
        v.WaitBltDone(v.GetDrawPageNr());
        v.WaitFlipDone();
    }
}

// Source rows lie width pixels apart, destination rows a page pitch apart. The two must not
// overlap, since the first pixel already fills columns 0 and 1 of two rows before the second is
// read.
void DoublePixels(uint32_t* destination, const uint32_t* source, int width, int height) {
    ScreenDesc sd;
    LibNormalWin->GetScreen(&sd);
    const size_t pitch = size_t(sd.bytesPerLine >> 2);
    for (int y = 0; y < height; ++y) {
        uint32_t* row = destination + size_t(y) * 2 * pitch;
        for (int x = 0; x < width; ++x) {
            uint32_t c = source[x];
            row[2 * x] = row[2 * x + 1] = c;
            row[pitch + 2 * x] = row[pitch + 2 * x + 1] = c;
        }
        source += width;
    }
}

void ScreenshotHeader(uint8_t h[54], int width, int height) {
    const uint32_t image = uint32_t(width) * uint32_t(height) * 3;
    std::memset(h, 0, 54);
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, 54 + image);
    Put32(h + 10, 54);
    Put32(h + 14, 40);
    Put32(h + 18, uint32_t(width));
    // A positive height tells BMP readers that the bottom row comes first, the order
    // SaveScreenshot writes.
    Put32(h + 22, uint32_t(height));
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 34, image);
    Put32(h + 38, 76200);
    Put32(h + 42, 76200);
}

bool SaveScreenshot(int index, int width, int height, std::string* failure) {
    // Having nothing to save counts as success, here and for an absent or too small page below.
    if (width <= 0 || height <= 0) return true;
    const size_t bytes = size_t(width) * size_t(height) * 3;
    char name[32];
    std::snprintf(name, sizeof name, "shots\\pic%05d.bmp", index);
    auto fail = [&](int error) {
        if (failure) {
            failure->assign(1, '"');
            failure->append(host::ResolvePath(name)).append("\": ").append(host::ErrorText(error ? error : EIO));
        }
        return false;
    };
    // Taken once and kept: the frame path allocates nothing after the first screenshot.
    if (!g_shotBuffer || g_shotBytes < bytes) {
        if (g_shotBuffer) LibMemory->Free(g_shotBuffer);
        g_shotBuffer = static_cast<uint8_t*>(LibMemory->Alloc(uint32_t(bytes)));
        // A failed allocation leaves the capacity at 0, so the next call tries again.
        g_shotBytes = g_shotBuffer ? bytes : 0;
        if (!g_shotBuffer) {
            ErrorCode = 0;
            return fail(ENOMEM);
        }
    }
    ScreenDesc sd;
    LibNormalWin->GetScreen(&sd);
    if (!sd.address || sd.width < width || sd.height < height) return true;
    const size_t pitch = size_t(sd.bytesPerLine >> 2);
    FILE* f = host::OpenFile(name, "wb");
    if (!f) {
        // A run folder without "shots" gets one: the frames are what the user asked for.
        host::MakeParentDirs(name);
        // Cleared so that the reason reported belongs to the second attempt.
        errno = 0;
        f = host::OpenFile(name, "wb");
        if (!f) return fail(errno);
    }
    uint8_t header[54];
    ScreenshotHeader(header, width, height);
    uint8_t* out = g_shotBuffer;
    const uint32_t* px = reinterpret_cast<const uint32_t*>(sd.address);
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t* row = px + size_t(y) * pitch;
        for (int x = 0; x < width; ++x) {
            uint32_t c = row[x];
            *out++ = uint8_t(c);
            *out++ = uint8_t(c >> 8);
            *out++ = uint8_t(c >> 16);
        }
    }
    errno = 0;
    bool ok = std::fwrite(header, 1, 54, f) == 54 && std::fwrite(g_shotBuffer, 1, bytes, f) == bytes;
    int error = errno;
    // Flush and close stand left of the && so that they run even after a failed write; error keeps
    // the first reason found.
    ok = std::fflush(f) == 0 && ok;
    if (!error) error = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!error) error = errno;
    if (ok) return true;
    // A cut picture is no screenshot: it is not left to be taken for one.
    const std::string path = host::ResolvePath(name);
    struct stat st{};
    // lstat does not follow links, so only a regular file is removed, never a link or device of
    // that name.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
    return fail(error);
}
