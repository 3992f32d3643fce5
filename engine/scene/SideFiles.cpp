#include "scene/SideFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/paths.h"
#include "platform/WinInfoMsg.h"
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
// the file says; and it keeps the bytes of objects the scene no longer has. Only the bytes
// the objects cover are held: a file of any size costs what the scene needs.
struct Loaded {
    std::string name;              // the file it was read from
    bool found = false;
    std::vector<uint8_t> head;     // the bytes as read, as far as the objects reach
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

// The first bytes of a file, at most limit of them, and its size. False for a file that
// is missing or not a regular file (a folder or a pipe is not read).
bool ReadHead(const std::string& name, size_t limit, std::vector<uint8_t>& head, uint64_t& size) {
    head.clear();
    size = 0;
    const std::string p = host::ResolvePath(name.c_str());
    FILE* file = host::OpenPathFile(p, "rb");  // a regular file only, never waited on
    if (!file) return false;
    const int fd = fileno(file);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        std::fclose(file);
        return false;
    }
    size = (uint64_t)st.st_size;
    head.resize((size_t)std::min<uint64_t>(size, limit));
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = read(fd, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (size_t)n;
    }
    head.resize(got);
    std::fclose(file);
    return true;
}

uint32_t Le32(const uint8_t* p) { return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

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

// Bytes of object i in a file's layout: its offset from the first object and its length.
size_t RecordBytes(const SideFile& f) { return 4 * (size_t)f.values; }

// Bytes the scene's objects cover in a file.
size_t NeededBytes(const SideFile& f) {
    const int first = f.lightObjects ? LightObjStart : 0;
    return RecordBytes(f) * (size_t)(ObjCount > first ? ObjCount - first : 0);
}

void LoadOne(const char* ext) {
    const SideFile& f = File(ext);
    Loaded& keep = g_loaded[FileIndex(ext)];
    const int first = f.lightObjects ? LightObjStart : 0;
    if (f.hasDefault && f.fillAll)
        for (int i = 0; i < MaxObjects; ++i) SetDefault(f, i);
    uint64_t size = 0;
    keep.name = SideName(ext);
    keep.found = ReadHead(keep.name, NeededBytes(f), keep.head, size);
    const std::vector<uint8_t>& data = keep.head;
    // Defaults only for a missing file: a short one leaves the objects it does not reach
    // as they were.
    if (!keep.found && f.hasDefault && !f.fillAll)
        for (int i = 0; i < ObjCount; ++i) SetDefault(f, i);
    if (!keep.found) return;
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
    if (size < NeededBytes(f)) g_short.push_back({ext, (size_t)size});
}

const Loaded& LoadedOf(int k, const std::string& name) {
    static const Loaded kNone;
    return g_loaded[k].name == name ? g_loaded[k] : kNone;
}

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

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= (size_t)w;
    }
    return true;
}

// Copies the file from offset `from` to its end onto out, through a fixed buffer; holes
// and blocks of zeros become holes again, so a sparse file stays sparse.
bool CopyTail(int in, int out, uint64_t from, uint64_t end) {
    static thread_local uint8_t buf[64 * 1024];
    uint64_t pos = from;
    while (pos < end) {
        off_t data = lseek(in, (off_t)pos, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;   // a hole to the end
        if (data < 0) data = (off_t)pos;         // no hole information: read on
        if ((uint64_t)data >= end) break;
        pos = (uint64_t)data;
        off_t hole = lseek(in, (off_t)pos, SEEK_HOLE);
        const uint64_t stop = hole < 0 || (uint64_t)hole > end ? end : (uint64_t)hole;
        if (lseek(in, (off_t)pos, SEEK_SET) < 0) return false;
        while (pos < stop) {
            const ssize_t n = read(in, buf, (size_t)std::min<uint64_t>(sizeof buf, stop - pos));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;   // the file shrank under the copy
            bool zero = true;
            for (ssize_t j = 0; j < n && zero; ++j) zero = buf[j] == 0;
            if (zero ? lseek(out, (off_t)(pos + (uint64_t)n), SEEK_SET) < 0
                     : (lseek(out, (off_t)pos, SEEK_SET) < 0 || !WriteAll(out, buf, (size_t)n)))
                return false;
            pos += (uint64_t)n;
        }
    }
    return ftruncate(out, (off_t)end) == 0;
}

// Replaces a side file by head followed by what the file now holds past head's length
// (keepTail), through a temporary file beside it renamed over it: a crash leaves the old
// file or the new one, never a mix. Memory stays at the buffer's size whatever the file's.
// error receives the system's reason of a failure.
bool ReplaceSideFile(const std::string& name, const std::vector<uint8_t>& head, bool keepTail, int& error) {
    host::AtomicFile out;
    if (!out.Open(name.c_str())) {
        error = out.Error() ? out.Error() : errno ? errno : EIO;
        return false;
    }
    // Written through the descriptor only, so the stream holds nothing of its own to flush.
    const int fd = fileno(out.File());
    bool ok = WriteAll(fd, head.data(), head.size());
    struct stat st;
    if (ok && keepTail && stat(out.Target().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (uint64_t)st.st_size > head.size()) {
        FILE* in = host::OpenPathFile(out.Target(), "rb");
        ok = in && CopyTail(fileno(in), fd, head.size(), (uint64_t)st.st_size);
        if (in) std::fclose(in);
    }
    if (!ok) {
        error = errno ? errno : EIO;
        out.Abort();
        return false;
    }
    if (out.Commit()) return true;
    error = out.Error() ? out.Error() : errno ? errno : EIO;
    return false;
}

// A file that is not saved is said, and its line (file and reason) added to failures.
void SaveOne(const char* ext, const std::vector<bool>& edited, std::string& failures) {
    const SideFile& f = File(ext);
    const std::string name = SideName(ext);
    const Loaded& keep = LoadedOf(FileIndex(ext), name);
    const std::vector<uint8_t> now = TableBytes(f);
    // The file as it is now, as far as the objects reach; one that went away since the load
    // is rebuilt from what the load read.
    std::vector<uint8_t> out;
    uint64_t size = 0;
    const bool exists = ReadHead(name, now.size(), out, size);
    struct stat st;
    if (!exists && stat(host::ResolvePath(name.c_str()).c_str(), &st) == 0) {
        // A folder or a pipe of that name is the user's: it stays.
        SceneReport("side file \"%s\" is not a regular file: it is left as it is", name.c_str());
        failures += "\n\"" + name + "\": not a regular file";
        return;
    }
    if (!exists) out = keep.found ? keep.head : std::vector<uint8_t>();
    const std::vector<uint8_t> before = out;
    // A file that was missing is written whole. Otherwise an object the run changed is
    // written from the tables where the file held its record; past the file's end only a
    // value that changed in this file is, and the file grows just that far (the records on
    // the way get the values the run used). An object the run did not change keeps the
    // file's own bytes, also where the engine uses a value differently.
    const int first = f.lightObjects ? LightObjStart : 0;
    const size_t rec = RecordBytes(f), compared = f.slot ? rec : 1;
    size_t reach = out.size();
    std::vector<bool> write((size_t)(ObjCount > first ? ObjCount - first : 0), false);
    for (int i = first; i < ObjCount; ++i) {
        const size_t pos = (size_t)(i - first) * rec;
        bool w;
        if (!keep.found) w = true;
        else if (pos + rec <= keep.head.size()) w = edited[(size_t)i];
        else w = std::memcmp(&now[pos], &keep.tables[pos], compared) != 0;
        write[(size_t)(i - first)] = w;
        if (w) reach = std::max(reach, pos + rec);
    }
    if (reach > out.size()) {
        // A value the file's end cuts in two is no value: the run's one replaces it whole.
        const size_t cut = out.size() / rec;
        if (out.size() % rec) write[cut] = true;
        out.insert(out.end(), now.begin() + (long)out.size(), now.begin() + (long)reach);
    }
    for (size_t j = 0; j < write.size(); ++j)
        if (write[j]) std::memcpy(&out[j * rec], &now[j * rec], rec);
    // A file that already holds these bytes is not touched; past them it is kept as it is
    // (values of objects past the scene's last one stay: a run never shortens a side file).
    if (exists && out == before) return;
    errno = 0;
    int error = 0;
    if (!ReplaceSideFile(name, out, exists, error)) {
        SceneReport("side file \"%s\" could not be written (%s); the old one stands", name.c_str(),
                    host::ErrorText(error));
        failures += "\n\"" + name + "\": " + host::ErrorText(error);
    }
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

// Texels wrap by the texture's masks, so a window may lie anywhere, below 0 or past the
// texture, as long as its 16.16 positions fit: the renderer sums two of them when it
// interpolates, so they stay below 2^30 with a texel to spare for hits on the box's edge.
// Past that (or NaN) a window is taken at the nearest bound (NaN as 0).
constexpr float kTexelPositionBound = 16383.0f;
int ClampTexelPosition(float& v) {
    if (v >= -kTexelPositionBound && v <= kTexelPositionBound) return 0;
    v = v > 0.0f ? kTexelPositionBound : v < 0.0f ? -kTexelPositionBound : 0.0f;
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
        SceneReport("side files \"%s.*\": %d objects with texture positions outside -%.0f to %.0f used at the bound, "
                    "or not numbers used as 0 (the first at object %d)",
                    SceneStem(), positions, kTexelPositionBound, kTexelPositionBound, firstPosition);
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
    // Out of memory here is said per file; each file is whole, old or new.
    char text[320];
    std::vector<bool> edited;
    try {
        edited = EditedObjects();
    } catch (const std::bad_alloc&) {
        std::snprintf(text, sizeof text, "side files \"%s.*\" could not be written: not enough memory; the old ones stand",
                      SceneStem());
        host::MessageBox(InfoBoxWindow, text, "ERROR", host::MB_OK | host::MB_ICONHAND);
        return;
    }
    // Every file that is not saved is said in one box at the end of the run: the standard
    // error alone would lose the run's edits without a word.
    std::string failures;
    for (const char* ext : kSaveOrder) {
        try {
            SaveOne(ext, edited, failures);
        } catch (const std::bad_alloc&) {
            std::snprintf(text, sizeof text, "\n\"%s%s\": not enough memory", SceneStem(), ext);
            failures += text;
        }
    }
    if (failures.empty()) return;
    const std::string box = std::string("Side files of scene \"") + EngineSettings.scene +
                            "\" not saved (the old ones stand; what the run changed in them is lost):" + failures;
    host::MessageBox(InfoBoxWindow, box.c_str(), "ERROR", host::MB_OK | host::MB_ICONHAND);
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
