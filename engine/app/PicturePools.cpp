#include "app/PicturePools.h"

#include <cstring>
#include <initializer_list>

#include "app/Present.h"
#include "app/RunState.h"
#include "platform/LibObjects.h"
#include "scene/EngineSettings.h"

FILE* TexturePool = nullptr;
FILE* GfxPool = nullptr;
FILE* MenuPool = nullptr;
int GfxCount = 0, MenuCount = 0;
Picture* GfxPictures[MaxPoolPictures];
Picture* MenuPictures[MaxPoolPictures];

namespace {

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The error text is the library's one global; the memory manager is an error base too.
void SetInfo(const char* text) {
    if (LibMemory) LibMemory->SetErrorInfo(text);
}

enum PoolKind { TEXTURE_POOL, EFFECT_POOL, MENU_POOL };

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Where the entries of a kept pool really lie. The entry offsets are read from the end of the
// file, so a pool cut or lengthened by a few bytes, or changed in a chunk header or its
// count, reads offsets that are not its entries': another picture, or bytes that are none.
// The chunks walked from the header by their lengths say where each entry is; an entry is
// sound when the table names that place and its chunk ends before the table, which begins
// where the last chunk ends.
struct PoolLayout {
    const FILE* file = nullptr;
    bool damaged = false;
    uint8_t sound[MaxPoolPictures] = {};
};
PoolLayout g_layouts[3];   // by PoolKind

void MeasurePool(FILE* f, int count, PoolLayout* layout) {
    *layout = PoolLayout{};
    layout->file = f;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    const int64_t table = int64_t(size) - 4 * int64_t(count);
    uint32_t at[MaxPoolPictures];
    int walked = 0;
    int64_t pos = PoolHeaderSize;
    bool whole = size >= 0 && table >= PoolHeaderSize;
    while (whole && walked < count) {
        uint8_t chunk[6];
        if (pos + 6 > table || std::fseek(f, long(pos), SEEK_SET) != 0 || std::fread(chunk, 1, 6, f) != 6) break;
        const int64_t end = pos + 6 + int64_t(Le32(chunk));
        if (end > table) break;
        at[walked++] = uint32_t(pos + 6);
        pos = end;
    }
    uint8_t offsets[4 * MaxPoolPictures];
    const size_t tableBytes = 4 * size_t(count);
    whole = whole && walked == count && pos == table;
    if (size >= 0 && table >= PoolHeaderSize && std::fseek(f, long(table), SEEK_SET) == 0 &&
        std::fread(offsets, 1, tableBytes, f) == tableBytes) {
        for (int i = 0; i < walked; ++i) layout->sound[i] = Le32(offsets + 4 * i) == at[i];
    }
    for (int i = 0; i < count; ++i) whole = whole && layout->sound[i];
    layout->damaged = !whole;
    std::fseek(f, PoolHeaderSize, SEEK_SET);
}

const PoolLayout* LayoutOf(const FILE* pool) {
    for (const PoolLayout& l : g_layouts)
        if (pool && l.file == pool) return &l;
    return nullptr;
}

// Checks the header of an opened pool and keeps it as the pool of its kind.
int KeepPool(FILE* f, PoolKind kind, FILE** held, int* count) {
    if (!f) return 0;
    ErrorCode = 0;
    uint8_t head[PoolHeaderSize];
    if (LibMemory->Read(head, 1, PoolHeaderSize, f) != size_t(PoolHeaderSize)) {
        SetInfo("TGP-FILE");
        LibMemory->Close(f);
        return 0;
    }
    // More entries than the picture tables hold is a damaged pool as well.
    if (std::memcmp(head, "CVD", 3) != 0 || Le16(head + 4) != FILETYPE_TGP || Le16(head + 6) > MaxPoolPictures) {
        ErrorCode = 15;
        if (kind != TEXTURE_POOL) SetInfo("NO TGP-FILE !");
        LibMemory->Close(f);
        return 0;
    }
    *count = Le16(head + 6);
    MeasurePool(f, *count, &g_layouts[kind]);
    if (*held) LibMemory->Close(*held);
    *held = f;
    return 1;
}

Picture* Entry(int picture) {
    if (picture < 0 || picture >= MaxPoolPictures) return nullptr;
    Picture* p = GfxPictures[picture];
    if (!p || p->height > DisplayHeight || p->width > DisplayWidth || p->width <= 0 || p->height <= 0) return nullptr;
    return p;
}

inline uint32_t* Centred(uint32_t* frame, int pitch, const Picture* p) {
    return frame + ptrdiff_t((DisplayHeight - p->height) >> 1) * pitch + ((DisplayWidth - p->width) >> 1);
}

void Blit(uint32_t* at, int pitch, const Picture* p, int columns) {
    const uint16_t* src = PictureTexels(p);
    int w = columns < p->width ? columns : p->width;
    for (int y = 0; y < p->height; ++y, at += pitch, src += p->width)
        for (int x = 0; x < w; ++x)
            if (uint16_t t = src[x]) at[x] = TexelToPixel(t);
}

}  // namespace

int OpenRayPool() {
    if (!LibMemory) return 0;
    char name[128];
    std::snprintf(name, sizeof name, "%s%s", TexturePathPrefix, EngineSettings.data);
    return KeepPool(LibMemory->Open(name, "rb"), TEXTURE_POOL, &TexturePool, &TextureCount);
}

int OpenGfxPool() {
    if (!LibMemory) return 0;
    char name[128];
    std::snprintf(name, sizeof name, "%s%s", EffectPathPrefix, "\\Marlow Drift\\gfx.dat");
    FILE* f = LibMemory->Open(name, "rb");
    if (!f) f = LibMemory->Open("data\\gfx.dat", "rb");
    return KeepPool(f, EFFECT_POOL, &GfxPool, &GfxCount);
}

int OpenMenuPool() {
    if (!LibMemory) return 0;
    return KeepPool(LibMemory->Open("data\\menu.dat", "rb"), MENU_POOL, &MenuPool, &MenuCount);
}

void ClosePools() {
    for (FILE** f : {&TexturePool, &GfxPool, &MenuPool})
        if (*f) {
            if (LibMemory) LibMemory->Close(*f);
            *f = nullptr;
        }
    TextureCount = GfxCount = MenuCount = 0;
    for (PoolLayout& l : g_layouts) l = PoolLayout{};
}

bool PoolDamaged(const FILE* pool) {
    const PoolLayout* l = LayoutOf(pool);
    return l && l->damaged;
}

Picture* LoadPoolPicture(FILE* pool, int entry) {
    if (!LibMemory || !pool) return nullptr;
    ErrorCode = 0;
    if (LibMemory->SeekPoolEntry(pool, entry) != entry || ErrorCode != 0) {
        SetInfo("Pool Entry NOT AVAILABLE");
        return nullptr;
    }
    // An offset that is not the entry's own would give another picture, or none.
    if (const PoolLayout* l = LayoutOf(pool); l && (entry < 0 || entry >= MaxPoolPictures || !l->sound[entry])) {
        ErrorCode = 15;
        SetInfo("Pool Entry NOT AVAILABLE");
        return nullptr;
    }
    uint8_t raw[TbfHeaderSize];
    long at = std::ftell(pool);
    if (LibMemory->Read(raw, 1, TbfHeaderSize, pool) != size_t(TbfHeaderSize)) {
        ErrorCode = 9;
        SetInfo("Pool Image Header");
        return nullptr;
    }
    // The size the block is taken for must be the size of the picture the header names.
    TbfHeader h = ParseTbfHeader(raw);
    if (int bad = CheckTbfHeader(h)) {
        ErrorCode = int16_t(bad);
        SetInfo("Pool Image Header");
        return nullptr;
    }
    // The blits and the textures read every pool picture as RGB565 texels: an 8-bit one
    // would be read past its block.
    if (h.depth != 16) {
        ErrorCode = 15;
        SetInfo("Pool Image Header");
        return nullptr;
    }
    Picture* p = static_cast<Picture*>(LibMemory->Alloc(h.size + 4));
    if (ErrorCode != 0 || !p) {
        SetInfo("Pool Picture");
        return p;
    }
    std::fseek(pool, at, SEEK_SET);
    if (LibMemory->ReadImage(pool, p, nullptr, h.size) == 0) {
        // A picture that did not decode is not handed out half read.
        SetInfo("Pool Picture");
        return static_cast<Picture*>(LibMemory->Free(p));
    }
    return p;
}

Picture* LoadRayPicture(int entry) { return LoadPoolPicture(TexturePool, entry); }

void FreePoolPictures() {
    for (Picture*& p : GfxPictures)
        if (p) p = static_cast<Picture*>(LibMemory->Free(p));
    for (Picture*& p : MenuPictures)
        if (p) p = static_cast<Picture*>(LibMemory->Free(p));
}

void DrawPicture(uint32_t* frame, int pitch, int picture) {
    if (const Picture* p = Entry(picture)) Blit(frame, pitch, p, p->width);
}

void DrawPictureCentred(uint32_t* frame, int pitch, int picture) {
    if (const Picture* p = Entry(picture)) Blit(Centred(frame, pitch, p), pitch, p, p->width);
}

void DrawPictureCentredClipped(uint32_t* frame, int pitch, int picture, int, int columns) {
    if (const Picture* p = Entry(picture))
        if (columns > 0) Blit(Centred(frame, pitch, p), pitch, p, columns);
}

void DrawPictureAlpha(uint32_t* frame, int pitch, int picture, int, int a) {
    const Picture* p = Entry(picture);
    if (!p) return;
    uint32_t* at = Centred(frame, pitch, p);
    const uint16_t* src = PictureTexels(p);
    for (int y = 0; y < p->height; ++y, at += pitch, src += p->width)
        for (int x = 0; x < p->width; ++x) {
            uint16_t t = src[x];
            if (!t) continue;
            int r5 = t >> 11, g6 = (t >> 5) & 63, b5 = t & 31;
            int g = (a * (4 * r5 + g6 + 2 * b5)) >> 8;
            int k = 255 - g;
            uint32_t f = at[x];
            int fr = (f >> 16) & 255, fg = (f >> 8) & 255, fb = f & 255;
            uint32_t r = uint32_t(((r5 << 3) * g + fr * k) >> 8) & 255;
            uint32_t gg = uint32_t(((g6 << 2) * g + fg * k) >> 8) & 255;
            uint32_t b = uint32_t(((b5 << 3) * g + fb * k) >> 8) & 255;
            at[x] = (r << 16) | (gg << 8) | b;
        }
}

void DrawPictureAt(uint32_t* frame, int pitch, int picture, int x, int y) {
    const Picture* p = Entry(picture);
    // Unclipped: the picture must lie inside the display.
    if (!p || x < 0 || y < 0 || x + p->width > DisplayWidth || y + p->height > DisplayHeight) return;
    Blit(frame + ptrdiff_t(y) * pitch + x, pitch, p, p->width);
}

void DrawLoadingScreen() {
    if (!LibNormalWin) return;
    ScreenDesc d;
    GetScreenDesc(&d);
    if (!d.address) return;
    LibNormalWin->ClearScreen(0);
    DrawPictureCentredClipped(reinterpret_cast<uint32_t*>(d.address), d.bytesPerLine, 1, DisplayHeight, 320);
    PresentFrame(0);
}
