#include "scene/SideFiles.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/paths.h"
#include "scene/EngineSettings.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"

namespace {

// Where value k of object i lives: a 4-byte int or float.
using Slot = void* (*)(int i, int k);

struct SideFile {
    const char* ext;
    int values;          // values per object
    Slot slot;
    bool lightObjects;   // only the objects from LightObjStart on
    bool hasDefault;
    bool fillAll;        // default into every entry before the file is opened
    int defaultValue;    // index of the value that takes the default (0 or 1)
    int32_t defInt;
    float defFloat;
    bool isFloat;
};

#define LF_SLOT1(arr) [](int i, int) -> void* { return &arr[i]; }
#define LF_SLOT2(a, b) [](int i, int k) -> void* { return k == 0 ? (void*)&a[i] : (void*)&b[i]; }

const SideFile kFiles[] = {
    {".tex", 1, LF_SLOT1(ObjMatTex), false, false, false, 0, 0, 0.0f, false},
    {".tet", 1, LF_SLOT1(ObjTexType), false, false, false, 0, 0, 0.0f, false},
    {".tx1", 1, LF_SLOT1(ObjTexX1), false, false, false, 0, 0, 0.0f, true},
    {".tx2", 1, LF_SLOT1(ObjTexX2), false, false, false, 0, 0, 0.0f, true},
    {".ty1", 1, LF_SLOT1(ObjTexY1), false, false, false, 0, 0, 0.0f, true},
    {".ty2", 1, LF_SLOT1(ObjTexY2), false, false, false, 0, 0, 0.0f, true},
    {".gen", 1, nullptr, false, false, false, 0, 0, 0.0f, false},
    {".glo", 1, LF_SLOT1(ObjMatGlo), false, false, false, 0, 0, 0.0f, false},
    {".bum", 1, LF_SLOT1(ObjMatBum), false, false, false, 0, 0, 0.0f, false},
    {".bup", 2, LF_SLOT2(ObjMatBup2, ObjMatBup1), false, false, false, 0, 0, 0.0f, true},
    {".bxy", 2, LF_SLOT2(ObjMatBxy2, ObjMatBxy1), false, true, false, 1, 0, 0.0f, true},
    {".pho", 1, LF_SLOT1(ObjMatPho), false, true, false, 0, 0, 1.0f, true},
    {".phm", 1, LF_SLOT1(ObjMatPhm), false, true, false, 0, 0, 0.0f, false},
    {".dii", 1, LF_SLOT1(ObjMatDii), false, true, false, 0, 0, 1.0f, true},
    {".dim", 1, LF_SLOT1(ObjMatDim), false, true, false, 0, 3, 0.0f, false},
    {".shg", 1, LF_SLOT1(ObjMatShg), false, true, false, 0, 0, 0.0f, false},
    {".pht", 2, LF_SLOT2(ObjMatPht2, ObjMatPht1), false, true, false, 1, 0, 0.0f, false},
    {".dft", 2, LF_SLOT2(ObjMatDft2, ObjMatDft1), false, true, false, 1, 0, 0.0f, false},
    {".bmn", 1, LF_SLOT1(ObjMatBmn), false, false, false, 0, 0, 0.0f, false},
    {".mir", 1, LF_SLOT1(ObjMatMir), false, false, false, 0, 0, 0.0f, false},
    {".add", 1, LF_SLOT1(ObjMatAdd), false, false, false, 0, 0, 0.0f, true},
    {".ani", 1, LF_SLOT1(ObjMatAni), false, true, true, 0, 0, 0.0f, false},
    {".rad", 1, LF_SLOT1(ObjMatRad), false, true, true, 0, 0, 0.0f, true},
    {".rd1", 1, LF_SLOT1(ObjMatRd1), false, true, true, 0, 2, 0.0f, false},
    {".rd2", 1, LF_SLOT1(ObjMatRd2), false, true, true, 0, 2, 0.0f, false},
    {".rd3", 1, LF_SLOT1(ObjMatRd3), false, true, true, 0, 2, 0.0f, false},
    {".ltex", 1, LF_SLOT1(ObjMatTex), true, false, false, 0, 0, 0.0f, false},
    {".lglo", 1, LF_SLOT1(ObjMatGlo), true, false, false, 0, 0, 0.0f, false},
    {".lmir", 1, LF_SLOT1(ObjMatMir), true, false, false, 0, 0, 0.0f, false},
    {".uvt", 8, [](int i, int k) -> void* { return k < 4 ? &ObjTexU[i][k] : &ObjTexV[i][k - 4]; }, false, false,
     false, 0, 0, 0.0f, true},
};
#undef LF_SLOT1
#undef LF_SLOT2

constexpr int kFileCount = (int)(sizeof kFiles / sizeof kFiles[0]);

int FileIndex(const char* ext) {
    for (int k = 0; k < kFileCount; ++k)
        if (std::strcmp(kFiles[k].ext, ext) == 0) return k;
    return 0;
}

const SideFile& File(const char* ext) { return kFiles[FileIndex(ext)]; }

// What the last load read and made of each file. The save writes the file's own bytes
// back for every value the run did not change, so a value the engine takes differently
// for its own use (a texture number outside the tables, a window past its range) stays as
// the file says; and it keeps the bytes of objects the scene no longer has.
struct Loaded {
    std::string name;              // the file it was read from
    bool found = false;
    std::vector<uint8_t> file;     // the bytes as read
    std::vector<uint8_t> tables;   // the tables' bytes in the file's layout, right after loading
};
Loaded g_loaded[kFileCount];
// Files of the last load that hold fewer values than the objects need, with their sizes.
std::vector<std::pair<const char*, size_t>> g_short;
// Objects the editor wrote values to since the load (even values equal to the loaded ones).
bool g_marked[MaxObjects];

std::string SideName(const char* ext) { return std::string(SceneStem()) + ext; }

void SetDefault(const SideFile& f, int i) {
    void* p = f.slot(i, f.defaultValue);
    if (f.isFloat) std::memcpy(p, &f.defFloat, 4);
    else std::memcpy(p, &f.defInt, 4);
}

bool ReadWhole(const std::string& name, std::vector<uint8_t>& data) {
    FILE* fp = host::OpenFile(name.c_str(), "rb");
    if (!fp) return false;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(fp);
    return true;
}

uint32_t Le32(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

void LoadOne(const char* ext) {
    const SideFile& f = File(ext);
    Loaded& keep = g_loaded[FileIndex(ext)];
    const int first = f.lightObjects ? LightObjStart : 0;
    if (f.hasDefault && f.fillAll)
        for (int i = 0; i < MaxObjects; ++i) SetDefault(f, i);
    std::vector<uint8_t> data;
    const bool found = ReadWhole(SideName(ext), data);
    keep.name = SideName(ext);
    keep.found = found;
    keep.file = data;
    // Defaults only for a missing file: a short one leaves the objects it does not reach
    // as they were.
    if (!found && f.hasDefault && !f.fillAll)
        for (int i = 0; i < ObjCount; ++i) SetDefault(f, i);
    if (!found) return;
    const size_t recBytes = 4 * (size_t)f.values;
    size_t pos = 0;
    for (int i = first; i < ObjCount && pos + 4 <= data.size(); ++i) {
        if (!f.slot) {
            // A ".gen" record is 4 bytes laid over entries i to i + 3; the next record
            // overwrites the three after its own.
            std::memcpy(&ObjMatGen[i], &data[pos], 4);
            pos += 4;
            continue;
        }
        for (int k = 0; k < f.values && pos + 4 <= data.size(); ++k, pos += 4) {
            const uint32_t v = Le32(&data[pos]);
            std::memcpy(f.slot(i, k), &v, 4);
        }
    }
    if (data.size() < recBytes * (size_t)(ObjCount > first ? ObjCount - first : 0))
        g_short.push_back({ext, data.size()});
}

// The tables' values of one file in its layout.
std::vector<uint8_t> TableBytes(const SideFile& f) {
    const int first = f.lightObjects ? LightObjStart : 0;
    std::vector<uint8_t> out;
    for (int i = first; i < ObjCount; ++i) {
        if (!f.slot) {
            out.insert(out.end(), &ObjMatGen[i], &ObjMatGen[i] + 4);
            continue;
        }
        for (int k = 0; k < f.values; ++k) {
            uint32_t v;
            std::memcpy(&v, f.slot(i, k), 4);
            const uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
            out.insert(out.end(), b, b + 4);
        }
    }
    return out;
}

const Loaded& LoadedOf(int k, const std::string& name) {
    static const Loaded kNone;
    return g_loaded[k].name == name ? g_loaded[k] : kNone;
}

// Bytes of object i in a file's layout: its offset from the first object and its length.
size_t RecordBytes(const SideFile& f) { return 4 * (size_t)f.values; }

// Objects with any value changed since the load, in any file. A ".gen" record holds the
// object's value in its first byte; the other three are the next objects' values as the
// table lies, which no reader uses.
std::vector<bool> EditedObjects() {
    std::vector<bool> edited((size_t)(ObjCount > 0 ? ObjCount : 0), false);
    for (int i = 0; i < ObjCount; ++i) edited[(size_t)i] = g_marked[i];
    for (int k = 0; k < kFileCount; ++k) {
        const SideFile& f = kFiles[k];
        const Loaded& keep = LoadedOf(k, SideName(f.ext));
        const std::vector<uint8_t> now = TableBytes(f);
        const int first = f.lightObjects ? LightObjStart : 0;
        const size_t rec = RecordBytes(f), compared = f.slot ? rec : 1;
        for (int i = first; i < ObjCount; ++i) {
            const size_t pos = (size_t)(i - first) * rec;
            if (pos + rec > keep.tables.size() || std::memcmp(&now[pos], &keep.tables[pos], compared) != 0)
                edited[(size_t)i] = true;
        }
    }
    return edited;
}

void SaveOne(const char* ext, const std::vector<bool>& edited) {
    const SideFile& f = File(ext);
    const std::string name = SideName(ext);
    const Loaded& keep = LoadedOf(FileIndex(ext), name);
    std::vector<uint8_t> out = TableBytes(f);
    // An object the run did not change keeps the file's own bytes, also where the engine
    // uses a value differently (a texture number outside the tables, a window past its range).
    const int first = f.lightObjects ? LightObjStart : 0;
    const size_t rec = RecordBytes(f);
    for (int i = first; i < ObjCount; ++i) {
        if (edited[(size_t)i]) continue;
        const size_t pos = (size_t)(i - first) * rec;
        for (size_t p = pos; p + 4 <= pos + rec && p + 4 <= keep.file.size(); p += 4)
            std::memcpy(&out[p], &keep.file[p], 4);
    }
    // Values of objects past the scene's last one stay: a run never shortens a side file.
    if (keep.file.size() > out.size()) out.insert(out.end(), keep.file.begin() + (long)out.size(), keep.file.end());
    // A file that already holds these bytes is not touched.
    std::vector<uint8_t> now;
    if (ReadWhole(name, now) && now == out) return;
    if (!host::WriteFileAtomic(name.c_str(), out.data(), out.size()))
        SceneReport("side file \"%s\" could not be written; the old one stands", name.c_str());
}

// Texture numbers index 512-entry tables; a number outside them becomes picture 0, and an
// animation that would run past the last picture is switched off.
struct TextureCheck {
    int outside = 0, firstOutside = -1, value = 0;
    int animations = 0, firstAnimation = -1;
};

void CheckTextures(int i, TextureCheck& c) {
    int32_t* slots[] = {&ObjMatTex[i], &ObjMatGlo[i], &ObjMatBum[i], &ObjMatPht2[i],
                        &ObjMatDft2[i], &ObjMatShg[i], &ObjMatMir[i]};
    int32_t top = 0;
    for (int32_t* s : slots) {
        if (*s < 0 || *s >= MaxTexturePictures) {
            if (c.outside++ == 0) c.firstOutside = i, c.value = *s;
            *s = 0;
        }
        if (*s > top) top = *s;
    }
    if ((int64_t)top + std::llabs((long long)ObjMatAni[i]) >= MaxTexturePictures) {
        if (c.animations++ == 0) c.firstAnimation = i;
        ObjMatAni[i] = 0;
    }
}

// Texture windows and corners outside 0 to 4095.999 texels (or NaN) would drive the 16.16
// texture positions of the renderer past their range: they are taken at the nearest bound.
int ClampTexelPosition(float& v) {
    if (v >= 0.0f && v < 4096.0f) return 0;
    v = v >= 4096.0f ? 4095.999f : 0.0f;
    return 1;
}

}  // namespace

void LoadSceneSideFiles() {
    std::memset(g_marked, 0, sizeof g_marked);
    g_short.clear();
    static const char* const kLoadOrder[] = {".ani", ".rad", ".rd1", ".rd2", ".rd3", ".tex", ".tet", ".tx1",
                                             ".tx2", ".ty1", ".ty2", ".gen", ".glo", ".bum", ".bup", ".bxy",
                                             ".pho", ".phm", ".dii", ".dim", ".shg", ".pht", ".dft", ".bmn",
                                             ".mir", ".add", ".ltex", ".lglo", ".lmir", ".uvt"};
    for (const char* ext : kLoadOrder) {
        LoadOne(ext);
        if (std::strcmp(ext, ".ltex") == 0 || std::strcmp(ext, ".lglo") == 0 || std::strcmp(ext, ".lmir") == 0)
            for (int i = LightObjStart; i < ObjCount; ++i) {
                ObjTexture[i] = ObjMatTex[i];
                ObjActTexture[i][ACT_GLOW] = ObjMatGlo[i];
                ObjActTexture[i][ACT_MIRROR] = ObjMatMir[i];
            }
    }
    // Short files in one report: a scene with more objects than its files would list them all.
    if (g_short.size() == 1) {
        SceneReport("side file \"%s\" holds %zu bytes, fewer than the objects need", SideName(g_short[0].first).c_str(),
                    g_short[0].second);
    } else if (!g_short.empty()) {
        std::string list;
        for (const auto& f : g_short) list += (list.empty() ? "" : " ") + std::string(f.first);
        SceneReport("side files \"%s.*\" hold fewer values than the %d objects need: %s", SceneStem(), ObjCount,
                    list.c_str());
    }
    TextureCheck check;
    int positions = 0, firstPosition = -1;
    for (int i = 0; i < ObjCount; ++i) {
        CheckTextures(i, check);
        int bad = ClampTexelPosition(ObjTexX1[i]) + ClampTexelPosition(ObjTexX2[i]) + ClampTexelPosition(ObjTexY1[i]) +
                  ClampTexelPosition(ObjTexY2[i]);
        for (int k = 0; k < 4; ++k) bad += ClampTexelPosition(ObjTexU[i][k]) + ClampTexelPosition(ObjTexV[i][k]);
        if (bad && positions++ == 0) firstPosition = i;
        ObjTexture[i] = ObjMatTex[i];
        ObjActTexture[i][ACT_GLOW] = ObjMatGlo[i];
        ObjActTexture[i][ACT_MIRROR] = ObjMatMir[i];
        ObjActTexture[i][ACT_BUMP] = ObjMatBum[i];
        ObjActTexture[i][ACT_PHT] = ObjMatPht2[i];
        ObjActTexture[i][ACT_DFT] = ObjMatDft2[i];
        ObjActTexture[i][ACT_SHG] = ObjMatShg[i];
        SetupTextureAxes(i);
    }
    if (check.outside)
        SceneReport("side files \"%s.*\": %d texture numbers outside 0 to %d used as 0 (the first, %d, at object %d)",
                    SceneStem(), check.outside,
                    MaxTexturePictures - 1, check.value, check.firstOutside);
    if (positions)
        SceneReport("side files \"%s.*\": %d objects with texture positions outside 0 to 4095.999 used at the bound "
                    "(the first at object %d)",
                    SceneStem(), positions, firstPosition);
    if (check.animations)
        SceneReport("side files \"%s.*\": %d texture animations run past picture %d and are not played (the first "
                    "at object %d)",
                    SceneStem(), check.animations, MaxTexturePictures - 1, check.firstAnimation);
    for (int k = 0; k < kFileCount; ++k) g_loaded[k].tables = TableBytes(kFiles[k]);
}

void MarkSideFileObject(int i) {
    if (i >= 0 && i < MaxObjects) g_marked[i] = true;
}

void SaveSceneSideFiles() {
    static const char* const kSaveOrder[] = {".tex", ".tet", ".tx1", ".tx2", ".ty1", ".ty2", ".gen", ".glo",
                                             ".bum", ".bup", ".bxy", ".pho", ".phm", ".dii", ".dim", ".shg",
                                             ".pht", ".dft", ".bmn", ".mir", ".add", ".ani", ".rad", ".rd1",
                                             ".rd2", ".rd3", ".ltex", ".lglo", ".lmir", ".uvt"};
    const std::vector<bool> edited = EditedObjects();
    for (const char* ext : kSaveOrder) SaveOne(ext, edited);
}

void SetupTextureAxes(int i) {
    if (i < 0 || i >= MaxObjects) return;
    float sx = 1.0f / (ObjBoxMaxX[i] - ObjBoxMinX[i]);
    float sy = 1.0f / (ObjBoxMaxY[i] - ObjBoxMinY[i]);
    float sz = 1.0f / (ObjBoxMaxZ[i] - ObjBoxMinZ[i]);
    const float xs = ObjTexX2[i] - ObjTexX1[i], ys = ObjTexY2[i] - ObjTexY1[i];
    switch (ObjType[i]) {
        case OBJ_PLANE_Y: case OBJ_DISC_Y: sx *= xs, sz *= ys; break;
        case OBJ_PLANE_X: case OBJ_DISC_X: sz *= ys, sy *= xs; break;
        case OBJ_PLANE_Z: case OBJ_DISC_Z: sx *= xs, sy *= ys; break;
        case OBJ_CYL_Z: sx *= xs, sz *= ys; break;
        case OBJ_CYL_Y: sx *= xs, sy *= ys; break;
        case OBJ_CYL_X: sx *= xs, sz *= ys; break;
        case OBJ_POLY4: sx *= xs, sz *= ys; break;
        default: break;
    }
    ObjTexScaleX[i] = sx;
    ObjTexScaleY[i] = sy;
    ObjTexScaleZ[i] = sz;
    ObjTexOrgFixU[i] = ObjTexX1[i] * 65536.0f;
    ObjTexOrgFixV[i] = ObjTexY1[i] * 65536.0f;
    ObjTexScaleFixX[i] = sx * 65536.0f;
    ObjTexScaleFixY[i] = sy * 65536.0f;
    ObjTexScaleFixZ[i] = sz * 65536.0f;
}
