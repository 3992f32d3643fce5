/*
 * Turns a fixed-column effect script into per-frame layer tables, then draws the effects and
 * pictures they name over a rendered frame. ReadEffectScript or ParseEffectScript fills the entry
 * arrays record by record, and ExpandEffectScript has to follow, because the appliers look just at
 * the expanded tables. ApplyEffLayer and ApplyPicLayer find the table column at startframe plus
 * the run frame and hand its ramp, parameter or fade to one routine. Routines that need an
 * unchanged source first copy the frame into FrameBuffers[0]. The trail of EffBlendPrevious and
 * the heat of PicFire live in that same buffer between calls, so a copying routine run in between
 * replaces them.
 */
#include "app/Effects.h"

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <string>
#include <cstring>
#include <vector>

#include "app/PicturePools.h"
#include "app/PostProcessing.h"
#include "app/RunState.h"
#include "host/paths.h"
#include "platform/RuntimeRand.h"
#include "render/raymoveprimitive.h"
#include "scene/EngineSettings.h"

// First index the layer, second the entry; the four arrays are read in parallel. The sign of the
// picture number carries the fade direction, and a count below 1 makes the expansion skip the
// entry.
int32_t PicEntryFrame[2][EffectEntryCap], PicEntryPicture[2][EffectEntryCap], PicEntryKind[2][EffectEntryCap],
    PicEntryCount[2][EffectEntryCap];
// Base and Step describe how the parameter moves over the entry's frames; ExpandEffectScript turns
// them into one value per frame.
int32_t EffEntryFrame[3][EffectEntryCap], EffEntryType[3][EffectEntryCap], EffEntryCount[3][EffectEntryCap],
    EffEntryBase[3][EffectEntryCap], EffEntryStep[3][EffectEntryCap];
// The two picture layers share one counter, while each effect layer has its own.
int PicEntries = 0, EffEntries[3] = {0, 0, 0};

// Indexed by layer and absolute frame, not by entry. Kind 0 means the layer does nothing on that
// frame.
int32_t EffLayerKind[3][EffectFrameCount], EffLayerRamp[3][EffectFrameCount], EffLayerParam[3][EffectFrameCount];
// Picture 0 means no layer on that frame. The fade is a weight from 0 to 255.
int32_t PicLayerPicture[2][EffectFrameCount], PicLayerKind[2][EffectFrameCount], PicLayerFade[2][EffectFrameCount];

namespace {

// ---- script ------------------------------------------------------------------------------------

constexpr int RecordColumns = 30;

// A field over columns [a, b]: the first column counts as a digit whatever it holds, each
// further column adds a digit only when it is one.
int Field(const char* rec, int a, int b) {
    // "00120" gives 120. A wholly blank field gives ' ' - '0' = -16, and a blank first column
    // makes the number negative even when digits follow; the expansion relies on this to drop
    // entries without a frame or a count.
    int v = rec[a] - '0';
    for (int c = a + 1; c <= b; ++c)
        if (rec[c] >= '0' && rec[c] <= '9') v = v * 10 + (rec[c] - '0');
    return v;
}

// The word must be given in lower case, since just the record's letters are folded. It is a prefix
// test: a line starting with "ending" also counts as "end". The first mismatch stops the scan, so
// it cannot run past the record's closing zero.
bool StartsNoCase(const char* rec, const char* word) {
    for (; *word; ++rec, ++word) {
        char c = *rec;
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
        if (c != *word) return false;
    }
    return true;
}

// The zeroed counts matter as much as the counters: unused slots below PicEntries must read as
// entries of no length.
void ClearEntries() {
    std::memset(PicEntryFrame, 0, sizeof PicEntryFrame);
    std::memset(PicEntryPicture, 0, sizeof PicEntryPicture);
    std::memset(PicEntryKind, 0, sizeof PicEntryKind);
    std::memset(PicEntryCount, 0, sizeof PicEntryCount);
    std::memset(EffEntryFrame, 0, sizeof EffEntryFrame);
    std::memset(EffEntryType, 0, sizeof EffEntryType);
    std::memset(EffEntryCount, 0, sizeof EffEntryCount);
    std::memset(EffEntryBase, 0, sizeof EffEntryBase);
    std::memset(EffEntryStep, 0, sizeof EffEntryStep);
    PicEntries = 0;
    EffEntries[0] = EffEntries[1] = EffEntries[2] = 0;
}

// One record, padded with spaces to its 30 columns. Returns false at "end".
bool ParseRecord(const char* rec) {
    // Tested before "end", so a commented-out end line does not stop the script.
    if (rec[0] == ';') return true;
    const bool end = StartsNoCase(rec, "end");
    int pic = -1, eff = -1;
    if (StartsNoCase(rec, "pic1")) pic = 0;
    else if (StartsNoCase(rec, "pic2")) pic = 1;
    else if (StartsNoCase(rec, "eff1")) eff = 0;
    else if (StartsNoCase(rec, "eff2")) eff = 1;
    else if (StartsNoCase(rec, "eff3")) eff = 2;
    // Records beyond the cap are dropped without stopping the parse; an "end" further down still
    // works.
    if (pic >= 0 && PicEntries < EffectEntryCap) {
        // The index is taken from the shared counter, so an entry of one picture layer leaves a
        // hole at the same index in the other. The hole keeps its count of 0 and is skipped in the
        // expansion.
        const int i = PicEntries++;
        const int n = Field(rec, 12, 13);
        PicEntryFrame[pic][i] = Field(rec, 5, 9);
        // Any character but a blank in column 11 negates the number: "-07" is picture 7 with its
        // fade rising, " 07" is picture 7 with its fade falling.
        PicEntryPicture[pic][i] = rec[11] == ' ' ? n : -n;
        PicEntryKind[pic][i] = Field(rec, 15, 16);
        PicEntryCount[pic][i] = Field(rec, 18, 20);
    } else if (eff >= 0 && EffEntries[eff] < EffectEntryCap) {
        const int i = EffEntries[eff]++;
        EffEntryFrame[eff][i] = Field(rec, 5, 9);
        EffEntryType[eff][i] = Field(rec, 15, 16);
        EffEntryCount[eff][i] = Field(rec, 18, 20);
        EffEntryBase[eff][i] = Field(rec, 22, 24);
        // '2' is no step; any other character counts from there, a blank too (-18).
        EffEntryStep[eff][i] = rec[26] - 50;
    }
    return !end;
}

}  // namespace

namespace {

// Cuts text into records as it comes, a piece at a time: lines end at LF, a CR just before
// it is dropped, a short line reads as padded with spaces and the columns past the
// thirtieth are not part of the record. Holds one record, whatever the file's size.
class RecordCutter {
public:
    // False once the "end" record is read.
    bool Feed(const char* text, size_t size) {
        for (size_t i = 0; i < size && !ended_; ++i) {
            if (text[i] == '\n') {
                Finish();
                continue;
            }
            // Characters past the thirtieth are counted but not stored, so length_ is the true
            // line length and may exceed the buffer.
            if (length_ < sizeof kept_) kept_[length_] = text[i];
            ++length_;
            last_ = text[i];
        }
        return !ended_;
    }
    // The last line, when it has no line feed.
    void End() {
        // A text that ends with a line feed leaves length_ at 0, so no extra blank record is
        // parsed.
        if (length_ > 0 && !ended_) Finish();
    }

private:
    void Finish() {
        size_t len = length_;
        // last_ is tracked apart from kept_ because the CR may lie past the stored columns. For a
        // line of 30 characters plus CR, length_ is 31 and drops to 30, which keeps the whole
        // record.
        if (len > 0 && last_ == '\r') --len;
        char rec[RecordColumns + 1];
        std::memset(rec, ' ', RecordColumns);
        std::memcpy(rec, kept_, len < size_t(RecordColumns) ? len : size_t(RecordColumns));
        rec[RecordColumns] = 0;
        // A zero byte inside the line would end the record early for code that treats it as a
        // string, so it becomes a blank.
        for (int c = 0; c < RecordColumns; ++c)
            if (rec[c] == 0) rec[c] = ' ';
        length_ = 0;
        if (!ParseRecord(rec)) ended_ = true;
    }
    char kept_[RecordColumns];
    size_t length_ = 0;
    char last_ = 0;
    bool ended_ = false;
};

}  // namespace

// Takes the text as a single piece and fills the same entry arrays as the file reader. The layer
// tables keep their old content until ExpandEffectScript runs.
void ParseEffectScript(const char* text, size_t size) {
    ClearEntries();
    RecordCutter cut;
    if (cut.Feed(text, size)) cut.End();
}

void ReadEffectScript(std::string* note) {
    // A script that is there but cannot be read (a folder, a pipe, a device, no permission) is
    // taken as missing, as the system does, but said: the user meant it to run.
    const char* names[2] = {"effects.cfg", "scn\\demo\\demo.tbx"};
    FILE* f = nullptr;
    for (const char* name : names) {
        // The first name that opens wins. A failure of either kind moves on to the next name, but
        // anything other than a missing file also leaves a line in the note.
        if ((f = host::OpenFile(name, "rb")) != nullptr) break;
        if (errno != ENOENT && note) {
            if (!note->empty()) *note += "\n";
            *note += std::string("effect script \"") + name + "\" cannot be read (" + host::ErrorText(errno) +
                     "): it is taken as missing";
        }
    }
    // Done before the test for a file, so that a run without a script has no entries left over
    // from an earlier one.
    ClearEntries();
    if (!f) return;
    // Read a piece at a time up to the "end" record: memory stays at one piece and one
    // record whatever the file's size.
    RecordCutter cut;
    char buf[4096];
    size_t n;
    bool more = true;
    while (more && (n = std::fread(buf, 1, sizeof buf, f)) > 0) more = cut.Feed(buf, n);
    if (more) cut.End();
    std::fclose(f);
}

bool EffectLayersReadRecords(int runFrame) {
    // Summed in 64 bits so that a large start frame cannot wrap into the valid range.
    const int64_t f = int64_t(EngineSettings.startframe) + runFrame;
    if (f < 0 || f >= EffectFrameCount) return false;
    // The kinds that fill the object ids of the grid (ApplyEffLayer): cartoon, edge glow,
    // smoothing and glow on black.
    for (int l = 0; l < 3; ++l)
        if (EffLayerKind[l][f] >= 5 && EffLayerKind[l][f] <= 8) return true;
    return false;
}

// The tables are rebuilt from zero, so it can be called again after a new script. Entries are
// written in script order: where two of one layer overlap, the later one replaces the earlier on
// the shared frames.
void ExpandEffectScript() {
    std::memset(EffLayerKind, 0, sizeof EffLayerKind);
    std::memset(EffLayerRamp, 0, sizeof EffLayerRamp);
    std::memset(EffLayerParam, 0, sizeof EffLayerParam);
    std::memset(PicLayerPicture, 0, sizeof PicLayerPicture);
    std::memset(PicLayerKind, 0, sizeof PicLayerKind);
    std::memset(PicLayerFade, 0, sizeof PicLayerFade);
    // Kind by type (index type - 1) and how the ramp runs: 0 down, 1 up, 2 phase, 3 not written.
    static const int kKind[19] = {1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    static const int kRamp[19] = {0, 0, 1, 2, 0, 0, 0, 0, 0, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2};
    for (int l = 0; l < 3; ++l) {
        const int entries = EffEntries[l] < EffectEntryCap ? EffEntries[l] : EffectEntryCap;
        for (int e = 0; e < entries; ++e) {
            const int F = EffEntryFrame[l][e], n = EffEntryCount[l][e], type = EffEntryType[l][e];
            // Blank frame or count fields read as -16 and end here, as do types outside the two
            // lookup tables.
            if (F < 0 || n < 1 || type < 1 || type > 19) continue;
            const int base = EffEntryBase[l][e], step = EffEntryStep[l][e];
            const int kind = kKind[type - 1], ramp = kRamp[type - 1];
            // Frames past the tables' end are left out.
            for (int k = 0; k < n && F + k < EffectFrameCount; ++k) {
                const int f = F + k;
                EffLayerKind[l][f] = kind;
                // The ramp moves in whole steps of 256 / n: 64 frames step by 4, from 255 down to
                // 3 or from 0 up to 252. The phase runs from 0 towards 524288 and needs the 64-bit
                // product, since k * 524288 leaves 32 bits at k = 4096.
                if (ramp == 0) EffLayerRamp[l][f] = 255 - k * (256 / n);
                else if (ramp == 1) EffLayerRamp[l][f] = k * (256 / n);
                else if (ramp == 2) EffLayerRamp[l][f] = int32_t(int64_t(k) * 524288 / n);
                // Types 12 and 13 hold switch bits in the base, so no step is added. Type 9 on the
                // second and third layers grows by the base: 20 gives 20, 40, 60. The others run
                // base + k * step: base 100 with script digit '5' (step 3) gives 100, 103, 106.
                if (ramp == 3) EffLayerParam[l][f] = base;
                else if (type == 9 && l > 0) EffLayerParam[l][f] = (k + 1) * base;
                else EffLayerParam[l][f] = base + k * step;
            }
        }
    }
    const int pics = PicEntries < EffectEntryCap ? PicEntries : EffectEntryCap;
    for (int l = 0; l < 2; ++l)
        for (int e = 0; e < pics; ++e) {
            const int F = PicEntryFrame[l][e], n = PicEntryCount[l][e], pic = PicEntryPicture[l][e];
            // Picture 0 is written too: it takes the layer off for its frames.
            if (F < 0 || n < 1) continue;
            for (int k = 0; k < n && F + k < EffectFrameCount; ++k) {
                const int f = F + k;
                // Runs from 0 and stays below 256 because k < n: with n = 4 it is 0, 64, 128, 192.
                const int in = int(double(k) * 256.0 / double(n));
                PicLayerPicture[l][f] = pic < 0 ? -pic : pic;
                PicLayerKind[l][f] = PicEntryKind[l][e];
                // The direction was packed into the sign and is used up here; the stored picture
                // number is positive. With n = 4 a positive entry fades 255, 191, 127, 63.
                PicLayerFade[l][f] = pic > 0 ? 255 - in : in;
            }
        }
    for (int l = 0; l < 3; ++l) {
        // These refer to the rows of the tables above, so they must stay in step with the layer
        // order used here.
        EffectLayerKind[l] = EffLayerKind[l];
        EffectLayerParam[l] = EffLayerParam[l];
    }
}

// ---- effect routines -------------------------------------------------------------------------------

namespace {

inline int R(uint32_t p) { return int((p >> 16) & 255u); }
inline int G(uint32_t p) { return int((p >> 8) & 255u); }
inline int B(uint32_t p) { return int(p & 255u); }
inline int Sat(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// Channels must already lie in 0 to 255: a larger or negative value would spill into its
// neighbours. The top byte comes out as 0.
inline uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
inline uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }

// The scratch buffer (the first frame buffer) holds an area with the display width as its stride;
// an area is cut to what it can hold.
struct Scratch {
    uint32_t* px = nullptr;
    int stride = 0, w = 0, h = 0;
};

// A missing buffer gives px = null, which callers test before drawing. The returned w and h may be
// smaller than asked for, and the loops must use those, not the caller's.
Scratch ScratchFor(int w, int h) {
    Scratch s;
    if (!FrameBuffers[0] || BufferDisplayWidth < 1) return s;
    s.px = FrameBuffers[0];
    s.stride = BufferDisplayWidth;
    s.w = w < BufferDisplayWidth ? w : BufferDisplayWidth;
    s.h = h < BufferDisplayHeight ? h : BufferDisplayHeight;
    return s;
}

// Copied row by row because the frame's pitch and the buffer's stride can differ. Both count
// pixels, hence the factor 4 for bytes.
void CopyToScratch(const Scratch& s, const uint32_t* frame, int pitch) {
    for (int y = 0; y < s.h; ++y)
        std::memcpy(s.px + size_t(y) * size_t(s.stride), frame + size_t(y) * size_t(pitch), size_t(s.w) * 4);
}

// The rectangle is half open: x1 and y1 are not drawn. Its left and top are cut at 0, but the
// right and bottom are taken as given and must lie inside the frame.
void AddClamped(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, int d) {
    if (!frame || d == 0) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    // Beyond 255 either way the result is already pure white or black, so the cut changes nothing
    // visible and keeps i + d small.
    if (d > 255) d = 255;
    if (d < -255) d = -255;
    uint8_t lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = uint8_t(Sat(i + d));
    for (int y = y0; y < y1; ++y) {
        uint32_t* row = frame + size_t(y) * size_t(pitch);
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = row[x];
            row[x] = uint32_t(lut[(p >> 16) & 255u]) << 16 | uint32_t(lut[(p >> 8) & 255u]) << 8 | lut[p & 255u];
        }
    }
}

// Sample positions of a zoom: 16.16 start and step, clamped to the area.
template <typename Mix>
void Zoom(uint32_t* frame, int pitch, int w, int h, int sx, int sy, int ex, int ey, Mix mix) {
    const Scratch s = ScratchFor(w, h);
    if (!frame || !s.px || s.w < 1 || s.h < 1) return;
    w = s.w;
    h = s.h;
    CopyToScratch(s, frame, pitch);
    // Dividing by w + 1 means 319 columns over a window from 0 to 320 * 65536 step by exactly
    // 65536, one source pixel per column.
    const int64_t stepX = (int64_t(ex) - sx) / (w + 1), stepY = (int64_t(ey) - sy) / (h + 1);
    // Column positions are worked out once and reused for each row. The table is static, so two
    // zooms must not run at the same time, and columns from 4096 on keep their old pixels.
    static int colOf[4096];
    const int cols = w < 4096 ? w : 4096;
    for (int i = 0; i < cols; ++i) {
        // A window reaching outside the area repeats the border column instead of reading past it.
        const int64_t c = (int64_t(sx) + i * stepX) >> 16;
        colOf[i] = int(c < 0 ? 0 : c >= w ? w - 1 : c);
    }
    for (int j = 0; j < h; ++j) {
        int64_t r = (int64_t(sy) + j * stepY) >> 16;
        r = r < 0 ? 0 : r >= h ? h - 1 : r;
        const uint32_t* src = s.px + size_t(r) * size_t(s.stride);
        uint32_t* row = frame + size_t(j) * size_t(pitch);
        // The source is the copy, not the frame: rows already mixed would otherwise feed into
        // later ones.
        for (int i = 0; i < cols; ++i) row[i] = mix(row[i], src[colOf[i]]);
    }
}

inline int ClampRange(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Objects at a pixel and its neighbour differ (the neighbour inside the area).
template <typename Apply>
void EdgeCount(uint32_t* frame, int pitch, int w, int h, const RayRecord* grid, int gridRow, Apply apply) {
    if (!frame || !grid) return;
    for (int y = 0; y < h; ++y) {
        const RayRecord* ids = grid + size_t(y) * size_t(gridRow);
        uint32_t* row = frame + size_t(y) * size_t(pitch);
        for (int x = 0; x < w; ++x) {
            const int32_t id = ids[x].f[0];
            // j is 1 to 4 when apply is called. The bounds tests come first in each term, so
            // border pixels just have fewer neighbours. Ids come from the grid, so changing pixels
            // in place does not disturb later comparisons.
            const int j = (x > 0 && ids[x - 1].f[0] != id) + (x + 1 < w && ids[x + 1].f[0] != id) +
                          (y > 0 && ids[x - gridRow].f[0] != id) + (y + 1 < h && ids[x + gridRow].f[0] != id);
            if (j) row[x] = apply(row[x], j);
        }
    }
}

// The common gate of the picture routines: a bad index, an empty slot and a picture without size
// all come back as null.
const Picture* Pic(int picture) {
    if (picture < 0 || picture >= MaxPoolPictures) return nullptr;
    const Picture* p = GfxPictures[picture];
    return p && p->width > 0 && p->height > 0 ? p : nullptr;
}

// A picture centred on the display, cut to it: the first texel column and row drawn and their count.
struct Placed {
    int x, y, sx, sy, w, h;
};
// x and y may be negative for a picture larger than the display. Width 400 on a display of 320
// gives x = -40 and sx = 40; w is first 360, then cut to 320, so texel columns 40 to 359 are
// drawn.
Placed Centre(const Picture* p) {
    Placed q;
    q.x = (DisplayWidth - p->width) >> 1;
    q.y = (DisplayHeight - p->height) >> 1;
    q.sx = q.x < 0 ? -q.x : 0;
    q.sy = q.y < 0 ? -q.y : 0;
    q.w = p->width - q.sx;
    q.h = p->height - q.sy;
    if (q.x + q.sx + q.w > DisplayWidth) q.w = DisplayWidth - q.x - q.sx;
    if (q.y + q.sy + q.h > DisplayHeight) q.h = DisplayHeight - q.y - q.sy;
    return q;
}

inline uint32_t AddTexel(uint32_t f, uint16_t t, int a) {
    // Widens the 5-6-5 texel to 8-bit channels by shifting, so full white is 248, 252, 248. With a
    // = 128 it adds 124, 126, 124, and the sum is held at 255.
    const int r = ((int(t >> 11) << 3) * a) >> 8, g = ((int((t >> 5) & 63) << 2) * a) >> 8, b = ((int(t & 31) << 3) * a) >> 8;
    return Rgb(Sat(R(f) + r), Sat(G(f) + g), Sat(B(f) + b));
}

}  // namespace

void EffBrighten(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, int amount) {
    AddClamped(frame, pitch, x0, y0, x1, y1, amount);
}

// Shares the clamped table with the brightening by negating the amount: 255 makes the area black,
// 0 leaves it alone.
void EffDarken(uint32_t* frame, int pitch, int x0, int y0, int x1, int y1, int amount) {
    AddClamped(frame, pitch, x0, y0, x1, y1, -amount);
}

// Each channel is halved before the sum, and the mask clears the bit that the shift moves in from
// the channel above. The sum is at most 127 + 127 = 254, so no carry crosses channels.
void EffZoomAverage(uint32_t* frame, int pitch, int w, int h, int sx, int sy, int ex, int ey) {
    Zoom(frame, pitch, w, h, sx, sy, ex, ey,
         [](uint32_t p, uint32_t s) { return ((p >> 1) & 0x7F7F7Fu) + ((s >> 1) & 0x7F7F7Fu); });
}

void EffZoomAdditive(uint32_t* frame, int pitch, int w, int h, int sx, int sy, int ex, int ey) {
    Zoom(frame, pitch, w, h, sx, sy, ex, ey, [](uint32_t p, uint32_t s) {
        // A black source adds nothing, so the pixel is returned as it is, top byte included.
        if ((s & 0xFFFFFFu) == 0) return p;
        // Adds about 3/16 of the source: 255 gives 31 + 15 = 46.
        auto add = [](int c, int v) { return Sat(c + (v >> 3) + (v >> 4)); };
        return Rgb(add(R(p), R(s)), add(G(p), G(s)), add(B(p), B(s)));
    });
}

void EffMosaic(uint32_t* frame, int pitch, int w, int h) {
    if (!frame) return;
    // Shifts by position in the tile: the four middle pixels keep the full grey, the sides get a
    // half and the corners a quarter, which makes each tile a soft dot.
    static const int kShift[4][4] = {{2, 1, 1, 2}, {1, 0, 0, 1}, {1, 0, 0, 1}, {2, 1, 1, 2}};
    // The whole area: a tile cut by the right or bottom edge averages the pixels it has, as
    // sixteen of them would weigh.
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4) {
            const int tw = w - x < 4 ? w - x : 4, th = h - y < 4 ? h - y : 4;
            int sum = 0;
            for (int j = 0; j < th; ++j)
                for (int i = 0; i < tw; ++i) {
                    const uint32_t p = frame[size_t(y + j) * size_t(pitch) + size_t(x + i)];
                    sum += R(p) + 2 * G(p) + int(p >> 24);   // the pixel's top byte, as the tile's weights have it
                }
            // Sixteen pixels sum to at most 16 * 1020 = 16320, and 16320 >> 6 is 255, so the grey
            // fits a byte. A tile of 2 x 4 pixels has its sum doubled to reach the same scale.
            const int b = (tw == 4 && th == 4 ? sum : sum * 16 / (tw * th)) >> 6;
            for (int j = 0; j < th; ++j)
                for (int i = 0; i < tw; ++i) frame[size_t(y + j) * size_t(pitch) + size_t(x + i)] = Grey(b >> kShift[j][i]);
        }
}

void EffIdColours(uint32_t* frame, int pitch, int w, int h, const RayRecord* grid, int gridRow) {
    if (!frame || !grid) return;
    static const int kGrey[8] = {47, 79, 111, 143, 175, 207, 239, 255};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int32_t id = grid[size_t(y) * size_t(gridRow) + size_t(x)].f[0];
            // A negative id leaves the pixel as rendered. Greys repeat after eight ids, so objects
            // 1 and 9 look the same.
            if (id >= 0) frame[size_t(y) * size_t(pitch) + size_t(x)] = Grey(kGrey[id & 7]);
        }
}

// The colour is added once per differing neighbour, so corners and thin parts glow stronger than
// straight edges.
void EffEdgeGlow(uint32_t* frame, int pitch, int w, int h, const RayRecord* grid, int gridRow, uint32_t colour) {
    const int cr = R(colour), cg = G(colour), cb = B(colour);
    EdgeCount(frame, pitch, w, h, grid, gridRow, [=](uint32_t p, int j) {
        return Rgb(Sat(R(p) + j * cr), Sat(G(p) + j * cg), Sat(B(p) + j * cb));
    });
}

// With white as the colour a single differing neighbour already takes the pixel to black, which
// gives the cartoon outline.
void EffEdgeDarken(uint32_t* frame, int pitch, int w, int h, const RayRecord* grid, int gridRow, uint32_t colour) {
    const int cr = R(colour), cg = G(colour), cb = B(colour);
    EdgeCount(frame, pitch, w, h, grid, gridRow, [=](uint32_t p, int j) {
        return Rgb(Sat(R(p) - j * cr), Sat(G(p) - j * cg), Sat(B(p) - j * cb));
    });
}

void EffBloom(uint32_t* frame, int pitch, int w, int h, int v) {
    const Scratch s = ScratchFor(w, h);
    if (!frame || !s.px || s.w < 1 || s.h < 1) return;
    // The curve needs an exponential per entry, so it is rebuilt just when v changes from the
    // previous call.
    static int lastV = -1;
    static int T[256];
    if (v != lastV) {
        for (int i = 0; i < 256; ++i) {
            const double x = i / 256.0;
            // Bright values are lifted more than dark ones. For v = 64 and i = 128, x is 0.5 and t
            // is (0.5 + 0.284) * 255.99, so T is 200.
            const double t = (x + double(v) * (std::exp(x * x) - 1.0) / 64.0) * 255.99;
            // No upper bound of 255: a bright neighbour spreads past its own value. A T of 2048
            // saturates any sum of nine already, so that bound only keeps the sums in range;
            // below 0 (a negative v) would borrow from the next channel.
            T[i] = t <= 0 ? 0 : t >= 2048 ? 2048 : int(t);
        }
        lastV = v;
    }
    w = s.w;
    h = s.h;
    CopyToScratch(s, frame, pitch);
    for (int y = 0; y < h; ++y) {
        const uint32_t* rows[3] = {s.px + size_t(y > 0 ? y - 1 : 0) * size_t(s.stride), s.px + size_t(y) * size_t(s.stride),
                                   s.px + size_t(y + 1 < h ? y + 1 : h - 1) * size_t(s.stride)};
        uint32_t* out = frame + size_t(y) * size_t(pitch);
        for (int x = 0; x < w; ++x) {
            const int xs[3] = {x > 0 ? x - 1 : 0, x, x + 1 < w ? x + 1 : w - 1};
            int r = 0, g = 0, b = 0;
            for (const uint32_t* row : rows)
                for (int xi : xs) {
                    const uint32_t p = row[xi];
                    r += T[R(p)];
                    g += T[G(p)];
                    b += T[B(p)];
                }
            // Nine values are divided by 8, so even a flat area gets brighter: nine times 200 is
            // 1800, and 1800 >> 3 is 225.
            out[x] = Rgb((r >> 3) > 255 ? 255 : r >> 3, (g >> 3) > 255 ? 255 : g >> 3, (b >> 3) > 255 ? 255 : b >> 3);
        }
    }
}

void EffBlendPrevious(uint32_t* frame, int pitch, int w, int h, int v) {
    const Scratch s = ScratchFor(w, h);
    if (!frame || !s.px) return;
    // Keeps both weights non-negative and their sum at 256: 0 shows the new frame alone, 256 holds
    // the old trail.
    v = ClampRange(v, 0, 256);
    for (int y = 0; y < s.h; ++y) {
        uint32_t* out = frame + size_t(y) * size_t(pitch);
        uint32_t* trail = s.px + size_t(y) * size_t(s.stride);
        for (int x = 0; x < s.w; ++x) {
            const uint32_t p = out[x], q = trail[x];
            auto mix = [v](int a, int b) { return (a * (256 - v) + b * v) >> 8; };
            // The result goes to the trail as well as the frame, so older frames fade by the same
            // share on each call. With v = 192, a new 200 over an old 100 gives (200 * 64 + 100 *
            // 192) >> 8 = 125.
            out[x] = trail[x] = Rgb(mix(R(p), R(q)), mix(G(p), G(q)), mix(B(p), B(q)));
        }
    }
}

void EffDisplace(uint32_t* frame, int pitch, int w, int h, int v) {
    const Scratch s = ScratchFor(w, h);
    // Without an amount there are no offsets to draw.
    if (!frame || !s.px || v <= 0) return;
    // Holds the modulus 2 * v at 32766 or less.
    if (v > 16383) v = 16383;
    int o[393];
    for (int& k : o) k = RuntimeRand() % (2 * v) - v;
    CopyToScratch(s, frame, pitch);
    int a = 0, b = 0;
    for (int y = 0; y < s.h; ++y) {
        uint32_t* out = frame + size_t(y) * size_t(pitch);
        for (int x = 0; x < s.w; ++x) {
            // x and y take their offsets from different places in the same table. A source outside
            // the area gives black.
            const int sx = x + o[a], sy = y + o[b];
            out[x] = sx >= 0 && sx < s.w && sy >= 0 && sy < s.h ? s.px[size_t(sy) * size_t(s.stride) + size_t(sx)] : 0;
            // Steps of 13 forward and 59 back share no factor with 393, so each index visits the
            // whole table before repeating. Both carry on from row to row, which keeps the noise
            // from lining up in columns.
            a = a + 13 < 393 ? a + 13 : a + 13 - 393;
            b = b >= 59 ? b - 59 : b + 393 - 59;
        }
    }
}

void EffBlur(uint32_t* frame, int pitch, int w, int h, int v) {
    const Scratch s = ScratchFor(w, h);
    if (!frame || !s.px || s.w < 1 || s.h < 1) return;
    v = ClampRange(v, 0, 255);
    CopyToScratch(s, frame, pitch);
    for (int y = 0; y < s.h; ++y) {
        const uint32_t* rows[3] = {s.px + size_t(y > 0 ? y - 1 : 0) * size_t(s.stride), s.px + size_t(y) * size_t(s.stride),
                                   s.px + size_t(y + 1 < s.h ? y + 1 : s.h - 1) * size_t(s.stride)};
        uint32_t* out = frame + size_t(y) * size_t(pitch);
        for (int x = 0; x < s.w; ++x) {
            const int xs[3] = {x > 0 ? x - 1 : 0, x, x + 1 < s.w ? x + 1 : s.w - 1};
            // Red and blue are summed together in one word. Eight neighbours reach at most 8 * 255
            // = 2040, which fits the 16 bits each has, so blue does not run into red.
            uint32_t rb = 0, g = 0;
            for (int r = 0; r < 3; ++r)
                for (int i = 0; i < 3; ++i) {
                    if (r == 1 && i == 1) continue;
                    const uint32_t p = rows[r][xs[i]];
                    rb += p & 0x00FF00FFu;
                    g += p & 0x0000FF00u;
                }
            const uint32_t c = rows[1][x];
            // The weights 255 - v and v + 1 add up to 256. With v = 127, a centre of 200 among
            // neighbours of 100 gives (128 * 200 + 128 * 100) >> 8 = 150; v = 255 gives the mean
            // of the neighbours alone.
            auto mix = [v](int centre, int sum8) { return ((255 - v) * centre + (((v + 1) * sum8) >> 3)) >> 8; };
            out[x] = Rgb(mix(R(c), int(rb >> 16)), mix(G(c), int(g >> 8)), mix(B(c), int(rb & 0xFFFFu)));
        }
    }
}

void EffPosterGrey(uint32_t* frame, int pitch, int w, int h, int mask) {
    if (!frame) return;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = frame + size_t(y) * size_t(pitch);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            // Green counts double, and the mask then drops low bits: a mask of 192 leaves the four
            // greys 0, 64, 128 and 192.
            row[x] = Grey(((R(p) + 2 * G(p) + B(p)) >> 2) & mask & 255);
        }
    }
}

void EffPosterColour(uint32_t* frame, int pitch, int w, int h, int mask) {
    if (!frame) return;
    // The same mask goes to the three channels, and the top byte is cleared with them.
    const uint32_t m = Grey(mask & 255);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = frame + size_t(y) * size_t(pitch);
        for (int x = 0; x < w; ++x) row[x] &= m;
    }
}

// ---- picture routines --------------------------------------------------------------------------------

void PicAdditive(uint32_t* page, int pitch, int picture, int a) {
    const Picture* p = Pic(picture);
    if (!page || !p) return;
    const Placed q = Centre(p);
    const uint16_t* tex = PictureTexels(p);
    for (int j = 0; j < q.h; ++j) {
        // q.x + q.sx is 0 or more even for an oversized picture, so the row start stays on the
        // page. The source skips the same sx and sy texels.
        uint32_t* row = page + size_t(q.y + q.sy + j) * size_t(pitch) + size_t(q.x + q.sx);
        const uint16_t* src = tex + size_t(q.sy + j) * size_t(p->width) + size_t(q.sx);
        for (int i = 0; i < q.w; ++i)
            if (src[i]) row[i] = AddTexel(row[i], src[i], a);
    }
}

void PicZoomAdditive(uint32_t* page, int pitch, int picture, int a, int z) {
    const Picture* p = Pic(picture);
    if (!page || !p) return;
    // At least 1 percent, so the step stays above 0, and at most 100, so the window never exceeds
    // the picture.
    z = ClampRange(z, 1, 100);
    const Placed q = Centre(p);
    const uint16_t* tex = PictureTexels(p);
    // The middle z percent, stretched over the whole picture.
    const int64_t stepX = int64_t(p->width) * z * 65536 / 100 / p->width;
    const int64_t stepY = int64_t(p->height) * z * 65536 / 100 / p->height;
    // Centres the window. For a width of 320 and z = 25 the step is 16384, a quarter texel, and x0
    // comes to 120 texels, so columns 120 to 199 fill the picture.
    const int64_t x0 = (int64_t(p->width) * 65536 - stepX * p->width) / 2;
    const int64_t y0 = (int64_t(p->height) * 65536 - stepY * p->height) / 2;
    for (int j = 0; j < q.h; ++j) {
        const int ty = ClampRange(int((y0 + (q.sy + j) * stepY) >> 16), 0, p->height - 1);
        uint32_t* row = page + size_t(q.y + q.sy + j) * size_t(pitch) + size_t(q.x + q.sx);
        for (int i = 0; i < q.w; ++i) {
            const int tx = ClampRange(int((x0 + (q.sx + i) * stepX) >> 16), 0, p->width - 1);
            const uint16_t t = tex[size_t(ty) * size_t(p->width) + size_t(tx)];
            if (t) row[i] = AddTexel(row[i], t, a);
        }
    }
}

void PicBurn(uint32_t* page, int pitch, int picture, int s, int a) {
    const Picture* p = Pic(picture);
    const Scratch sc = ScratchFor(p ? p->width : 0, p ? p->height : 0);
    // The whole picture must fit the scratch buffer, not just its visible part, because light from
    // rows off the display still spreads into the drawn ones.
    if (!page || !p || !sc.px || sc.w < p->width || sc.h < p->height) return;
    const int pw = p->width, ph = p->height;
    const uint16_t* tex = PictureTexels(p);
    uint32_t* m = sc.px;
    const size_t st = size_t(sc.stride);
    // Starts from the texel's green channel alone, widened to 0 to 252, so the glow is without
    // colour.
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) m[size_t(y) * st + size_t(x)] = uint32_t((tex[size_t(y) * size_t(pw) + size_t(x)] >> 5) & 63) << 2;
    auto pass = [&](uint32_t& to, uint32_t from) {
        // s is a share in 4096ths: with s = 1024 a pixel passes on a quarter of its value. The cap
        // at 255 keeps the repeated adding in range.
        const uint32_t v = to + ((uint32_t(s) * from) >> 12);
        to = v > 255 ? 255 : v;
    };
    // Down to the right and left, then up to the right and left.
    for (int y = 0; y + 1 < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            // Works in place, so a row passes on what it has just received and one bright texel
            // streaks diagonally over many rows. The second sweep starts from the result of the
            // first.
            const uint32_t c = m[size_t(y) * st + size_t(x)];
            if (x + 1 < pw) pass(m[size_t(y + 1) * st + size_t(x + 1)], c);
            if (x > 0) pass(m[size_t(y + 1) * st + size_t(x - 1)], c);
        }
    for (int y = ph - 1; y > 0; --y)
        for (int x = 0; x < pw; ++x) {
            const uint32_t c = m[size_t(y) * st + size_t(x)];
            if (x + 1 < pw) pass(m[size_t(y - 1) * st + size_t(x + 1)], c);
            if (x > 0) pass(m[size_t(y - 1) * st + size_t(x - 1)], c);
        }
    const Placed q = Centre(p);
    for (int j = 0; j < q.h; ++j) {
        uint32_t* row = page + size_t(q.y + q.sy + j) * size_t(pitch) + size_t(q.x + q.sx);
        const uint32_t* src = m + size_t(q.sy + j) * st + size_t(q.sx);
        for (int i = 0; i < q.w; ++i) {
            // Brighter spots cover more: with a = 255 and v = 200, k is 199, and a channel of 100
            // becomes (100 * 56 + 200 * 199) >> 8 = 177. A weight of 0 leaves the pixel alone.
            const int v = int(src[i]), k = (a * v) >> 8;
            if (k <= 0) continue;
            const uint32_t f = row[i];
            auto mix = [&](int c) { return (c * (255 - k) + v * k) >> 8; };
            row[i] = Rgb(mix(R(f)), mix(G(f)), mix(B(f)));
        }
    }
}

// The heat stays in the scratch buffer between calls, so each frame continues the last fire. The
// colours go to FrameBuffers[1] with the same stride, and the heat itself must not be overwritten
// by them.
void PicFire(uint32_t* area, int pitch, int w, int h, int a) {
    const Scratch s = ScratchFor(w, h);
    uint32_t* colour = FrameBuffers[1];
    if (!area || !s.px || !colour || s.w < 1 || s.h < 1) return;
    w = s.w;
    h = s.h;
    uint32_t* heat = s.px;
    const size_t st = size_t(s.stride);
    // Bottom to top, so each row reads the row below as already updated in this call and heat
    // climbs the full height at once.
    for (int y = h - 1; y >= 0; --y) {
        // The bottom row feeds on itself, every other row on the row below it.
        const uint32_t* below = heat + size_t(y + 1 < h ? y + 1 : y) * st;
        uint32_t* row = heat + size_t(y) * st;
        uint32_t* col = colour + size_t(y) * st;
        for (int x = 0; x < w; ++x) {
            const int l0 = int(below[x > 0 ? x - 1 : x]), c0 = int(below[x]), r0 = int(below[x + 1 < w ? x + 1 : x]);
            int r = GetRandom() % 12;
            // The remainder of a negative number is negative, so it is moved into 0 to 11.
            if (r < 0) r += 12;
            // Weighted mean of three pixels below plus -7 to 4. The shift is negative on average,
            // so the fire cools as it rises.
            int l = ((l0 + 2 * c0 + r0) >> 2) + r - 7;
            l = l < 0 ? 0 : l > 255 ? 255 : l;
            // Relights values whose bits 0, 3 and 7 are all clear. This includes 0, so a cold or
            // empty buffer catches fire by itself.
            if ((l & 0x89) == 0) l = 80;
            row[x] = uint32_t(l);
            col[x] = Rgb(l, (l * 240) >> 8, l);
        }
    }
    // Every row of the area, its last ones too.
    for (int y = 0; y < h; ++y) {
        uint32_t* out = area + size_t(y) * size_t(pitch);
        const uint32_t* col = colour + size_t(y) * st;
        for (int x = 0; x < w; ++x) {
            const uint32_t f = out[x], c = col[x];
            auto mix = [a](int fc, int cc) {
                // The weight is taken per channel from the fire's own brightness, so dark fire
                // hardly covers the frame.
                const int k = (a * cc) >> 8;
                return (fc * (255 - k) + cc * k) >> 8;
            };
            out[x] = Rgb(mix(R(f), R(c)), mix(G(f), G(c)), mix(B(f), B(c)));
        }
    }
}

void PicNegativeFilter(uint32_t* page, int pitch, int x0, int y0, int x1, int y1) {
    if (!page) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > DisplayWidth) x1 = DisplayWidth;
    if (y1 > DisplayHeight) y1 = DisplayHeight;
    const int w = x1 - x0, h = y1 - y0;
    if (w < 1 || h < 1) return;
    uint32_t* at = page + size_t(y0) * size_t(pitch) + size_t(x0);
    // Flips the three colour channels and leaves the top byte alone; the smear after it writes
    // that byte as 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) at[size_t(y) * size_t(pitch) + size_t(x)] ^= 0xFFFFFFu;
    // In place: the pixels above and to the left already hold this pass's values, which
    // drags the smear down and to the right.
    for (int pass = 0; pass < 2; ++pass)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int r = 0, g = 0, b = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) {
                        // Neighbours are held to the rectangle, so nothing from outside it is
                        // drawn into the smear.
                        const int yy = ClampRange(y + j, 0, h - 1), xx = ClampRange(x + i, 0, w - 1);
                        const uint32_t p = at[size_t(yy) * size_t(pitch) + size_t(xx)];
                        r += R(p);
                        g += G(p);
                        b += B(p);
                    }
                // Nine pixels over 8, less 24, raises contrast around 192: a flat 192 stays, a
                // flat 100 falls to 88 and a flat 200 rises to 201.
                at[size_t(y) * size_t(pitch) + size_t(x)] = Rgb(Sat(r / 8 - 24), Sat(g / 8 - 24), Sat(b / 8 - 24));
            }
}

// ---- appliers ------------------------------------------------------------------------------------------

namespace {

// The frame of the layers, or -1 outside the tables.
int LayerFrame(int runFrame) {
    const int64_t f = int64_t(EngineSettings.startframe) + runFrame;
    return f >= 0 && f < EffectFrameCount ? int(f) : -1;
}

uint32_t GlowColour(int v) {
    // Blue grows fastest and red slowest: v = 1000 gives 121, 183, 246. Larger values saturate,
    // negative ones give black.
    return Rgb(Sat((v * 7936) >> 16), Sat((v * 47) >> 8), Sat((v * 63) >> 8));
}

void ZoomBlur(uint32_t* p, int pitch, int w, int h, int v, bool additive) {
    for (int i = 1; i <= 4; ++i) {
        // Four passes with growing insets, each starting from the result of the one before, so the
        // blur builds up along the zoom.
        const int t = int(double(i) * double(v) * 0.6);
        const int low = t & 0xFFF;
        // The low 12 bits are read as a signed number, so the horizontal inset stays within -128
        // to just under 128 pixels and turns negative from t = 2048. For v = 100 the fourth pass
        // has t = 240, an inset of 15 pixels.
        const int xi = (low >= 2048 ? low - 4096 : low) * 4096;
        // 2304 is 9/16 of the horizontal factor: t = 240 gives about 8.4 lines.
        const int64_t yi = int64_t(t) * 2304;
        const int64_t ex = int64_t(w) * 65536 - xi, ey = int64_t(h) * 65536 - yi;
        // The vertical inset is not wrapped and can outgrow an int for a large v, so the window is
        // cut to what the zoom's parameters hold.
        auto fit = [](int64_t c) { return int(c < -0x7FFFFFFFLL ? -0x7FFFFFFFLL : c > 0x7FFFFFFFLL ? 0x7FFFFFFFLL : c); };
        if (additive) EffZoomAdditive(p, pitch, w, h, xi, fit(yi), fit(ex), fit(ey));
        else EffZoomAverage(p, pitch, w, h, xi, fit(yi), fit(ex), fit(ey));
    }
}

}  // namespace

void ApplyEffLayer(uint32_t* p, uint32_t* page, int pitch, int renderWidth, int renderHeight, int displayHeight, int w,
                   int h, int runFrame, int layer) {
    const int f = LayerFrame(runFrame);
    if (f < 0 || layer < 0 || layer > 2 || !p) return;
    const int kind = EffLayerKind[layer][f], r = EffLayerRamp[layer][f], v = EffLayerParam[layer][f];
    if (kind == 0) return;
    EngineSettingsRec& s = EngineSettings;
    // The grid size is passed on as a step, so it must not be 0 or less.
    const int gs = s.gridsize > 0 ? s.gridsize : 1;
    // Every effect covers the whole render area: the render passes draw its last columns and
    // lines too, and an effect that stopped short would leave them as a strip of the undimmed
    // or unfiltered frame.
    const int aw = w, ah = h;
    switch (kind) {
    case 1: EffBrighten(p, pitch, 0, 0, aw, ah, r); break;
    case 2: EffDarken(p, pitch, 0, 0, aw, ah, r); break;
    case 3: ZoomBlur(p, pitch, w, h, v, false); break;
    case 4: EffMosaic(p, pitch, aw, ah); break;
    case 5:
        AntiAliasFillGrid(p, pitch, 0, 0, w, h, RayRecordGrid, gs, gs, w, h);
        // Runs before the outline, which would otherwise be painted over by the greys.
        EffIdColours(p, pitch, w, h, RayRecordGrid, w);
        EffEdgeDarken(p, pitch, aw, ah, RayRecordGrid, w, 0xFFFFFFu);
        break;
    case 6:
        AntiAliasFillGrid(p, pitch, 0, 0, w, h, RayRecordGrid, gs, gs, w, h);
        EffEdgeGlow(p, pitch, aw, ah, RayRecordGrid, w, GlowColour(v));
        break;
    case 7:
        AntiAliasFillGrid(p, pitch, 0, 0, w, h, RayRecordGrid, gs, gs, w, h);
        AntiAliasEdges(p, pitch, 0, 0, w, h, RayRecordGrid, gs, gs, w, h, 31);
        break;
    case 8:
        AntiAliasFillGrid(p, pitch, 0, 0, w, h, RayRecordGrid, gs, gs, w, h);
        // Cleared once the grid is filled and before the glow, so the edges are all that is left
        // on black. The guard keeps a negative width from turning into a huge size.
        for (int y = 0; y < ah; ++y) std::memset(p + size_t(y) * size_t(pitch), 0, size_t(aw > 0 ? aw : 0) * 4);
        EffEdgeGlow(p, pitch, aw, ah, RayRecordGrid, w, GlowColour(v));
        break;
    case 9: ZoomBlur(p, pitch, w, h, v, true); break;
    case 10: EffBloom(p, pitch, aw, ah, v); break;
    case 11:
    case 12: {
        // Switches change the engine settings rather than pixels, and no case here restores them
        // when the entry ends: a script needs an entry of the other kind for that. A parameter of
        // 5 switches shadows and both volumetric settings.
        const int on = kind == 11 ? 1 : 0;
        if (v & 1) s.shadows = on;
        if (v & 2) s.reflection = on;
        if (v & 4) s.volumetric = s.volumirror = on;
        if (v & 8) s.depthoffield = on;
        break;
    }
    case 13: EffPosterGrey(p, pitch, aw, ah, v); break;
    case 14: EffPosterColour(p, pitch, aw, ah, v); break;
    case 16: EffBlendPrevious(p, pitch, aw, ah, v); break;
    case 17: EffDisplace(p, pitch, aw, ah, v); break;
    case 18: EffBlur(p, pitch, aw, ah, v); break;
    default: break;
    }
}

void ApplyPicLayer(uint32_t* page, int pitch, uint32_t* shown, int w, int h, int runFrame, int layer) {
    const int f = LayerFrame(runFrame);
    if (f < 0 || layer < 0 || layer > 1 || !page) return;
    const int picture = PicLayerPicture[layer][f];
    if (picture == 0) return;
    // Fire and the negative filter draw no picture: they run whatever the index names. The
    // picture routines themselves leave out a picture that is not loaded.
    const int g = PicLayerFade[layer][f];
    const EngineSettingsRec& s = EngineSettings;
    switch (PicLayerKind[layer][f]) {
    case 1: {
        // Spread grows with the fade: g = 255 gives sp = 945 and a random strength from 0 to 1890,
        // just under half per step, which makes the glow flicker. The + 1 keeps the modulus above
        // 0 when g is below 4.
        const int sp = (g >> 2) * 15;
        PicBurn(page, pitch, picture, RuntimeRand() % (2 * sp + 1), g);
        break;
    }
    case 2: DrawPictureAlpha(page, pitch, picture, 0, g); break;
    case 3: PicAdditive(page, pitch, picture, g); break;
    case 4: PicFire(shown, pitch, w, h, g); break;
    case 5:
        // The zoom window runs from 25 percent at g = 0 to 99 at g = 255, so a falling fade
        // magnifies the picture while it dims.
        if (s.scrmode == 0) PicZoomAdditive(page, pitch, picture, g, 25 + g * 75 / 256);
        else PicAdditive(page, pitch, picture, g);
        break;
    case 6:
        if (s.scrmode == 0 && shown) {
            // A band of 180 of the 240 lines (the whole of the letterboxed picture) laid out for
            // the 320-wide picture, scaled to the picture as it is drawn.
            const int e = g * 125 / 256, band = 180 * w / 320, top = (h - band) / 2;
            // An area lower than the band makes top negative; the strip then covers the full
            // height.
            PicNegativeFilter(shown, pitch, (150 - e) * w / 320, top > 0 ? top : 0, (290 - e) * w / 320,
                              top + band < h ? top + band : h);
        }
        break;
    case 7: DrawPictureCentred(page, pitch, picture); break;
    default: break;
    }
}
