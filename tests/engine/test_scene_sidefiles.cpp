// The per-scene side files: defaults, round trips, short files and values outside the
// tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <map>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scene/SideFiles.h"
#include "scene_test_util.h"

namespace {

using namespace scenetest;

const char* const kExts[] = {".tex", ".tet", ".tx1", ".tx2", ".ty1", ".ty2", ".gen", ".glo", ".bum", ".bup",
                             ".bxy", ".pho", ".phm", ".dii", ".dim", ".shg", ".pht", ".dft", ".bmn", ".mir",
                             ".add", ".ani", ".rad", ".rd1", ".rd2", ".rd3", ".ltex", ".lglo", ".lmir", ".uvt"};

int ValuesPerObject(const std::string& ext) {
    if (ext == ".bup" || ext == ".bxy" || ext == ".pht" || ext == ".dft") return 2;
    if (ext == ".uvt") return 8;
    return 1;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back((uint8_t)(v >> (8 * k)));
}
uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

class SideFiles : public ::testing::Test {
protected:
    void SetUp() override {
        SceneText s;
        s.Object("unten", {5, 0, 0, 0, 0, 0, 10, 0, 20});
        s.Object("sphere", {0, 0, 0, 0, 0, 0, 2, 2, 2});
        s.Object("cylinder y", {0, 0, 0, 0, 0, 0, 2, 4, 2});
        s.Object("diag xz-ur", {1, 1, 1, 0, 0, 0, 2, 2, 2});
        s.PointLight("0 0 0", 100, {"LensFlare 1", "FlareIntensity 0.1"});
        LoadText(s.End().str(), "scn\\sf\\sf.lws");
        ASSERT_EQ(ObjCount, 5);
        ASSERT_EQ(LightObjStart, 4);
    }
    static std::string Path(const std::string& ext) { return "scn/sf/sf" + ext; }
    static void Write(const std::string& ext, const std::vector<uint8_t>& bytes) {
        WriteText(Path(ext), std::string(bytes.begin(), bytes.end()));
    }
    WorkDir dir_;
    TablesGuard guard_;
};

TEST_F(SideFiles, MissingFilesGiveTheDefaults) {
    LoadSceneSideFiles();
    for (int i = 0; i < ObjCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ObjTexture[i], 0);   // no ".tex": texture 0, whatever the builder gave
        EXPECT_EQ(ObjMatPho[i], 1.0f);
        EXPECT_EQ(ObjMatDii[i], 1.0f);
        EXPECT_EQ(ObjMatDim[i], 3);
        EXPECT_EQ(ObjMatPhm[i], 0);
        EXPECT_EQ(ObjMatRd1[i], 2);
        EXPECT_EQ(ObjMatRd2[i], 2);
        EXPECT_EQ(ObjMatRd3[i], 2);
        EXPECT_EQ(ObjMatAni[i], 0);
        EXPECT_EQ(ObjMatRad[i], 0.0f);
    }
    EXPECT_EQ(ObjMatRd1[MaxObjects - 1], 2);   // these three fill every entry
    EXPECT_EQ(ObjTexX2[0], 128.0f);             // kept: the builder's window
    EXPECT_EQ(ObjTexU[3][0], 0.0f);
    // Texture axes of the plane: box 0..10 in x, window 0..128.
    EXPECT_NEAR(ObjTexScaleX[0], 12.8f, 1e-5);
    EXPECT_NEAR(ObjTexScaleFixX[0], 838860.8f, 0.1f);
    EXPECT_NEAR(ObjTexScaleZ[0], 128.0f / 20.0f, 1e-5);
    EXPECT_EQ(ObjTexOrgFixU[0], 0.0f);
}

TEST_F(SideFiles, SavingAfterLoadingGivesTheFilesBack) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const char* ext : kExts) {
        const std::string e = ext;
        const bool light = e[1] == 'l';
        const int first = light ? LightObjStart : 0;
        std::vector<uint8_t> out;
        for (int i = first; i < ObjCount; ++i)
            for (int k = 0; k < ValuesPerObject(e); ++k) {
                if (e == ".tex" || e == ".ltex") Put32(out, i == 4 ? 9 : (uint32_t)(i + 1));   // the flare agrees
                else if (e == ".ani") Put32(out, (uint32_t)i);
                else if (e == ".gen") Put32(out, 0x01020300u + (uint32_t)(i * 16));
                else if (e == ".glo" || e == ".bum" || e == ".shg" || e == ".mir" || e == ".lglo" || e == ".lmir" ||
                         e == ".phm" || e == ".dim" || e == ".bmn" || e == ".tet" || e == ".rd1" || e == ".rd2" ||
                         e == ".rd3")
                    Put32(out, (uint32_t)(i % 3 + k));
                else if (e == ".pht" || e == ".dft") Put32(out, k == 0 ? (uint32_t)(i + 2) : (uint32_t)(i & 1));
                else Put32(out, FloatBits(0.25f * (float)(i + 1) + (float)k));
            }
        files[e] = out;
        WriteText(Path(e), std::string(out.begin(), out.end()));
    }
    LoadSceneSideFiles();
    EXPECT_EQ(SceneReportCount(), 0) << SceneLastReport();
    EXPECT_EQ(ObjTexture[2], 3);
    EXPECT_EQ(ObjTexture[4], 9);
    EXPECT_EQ(ObjMatGen[1], 0x10);   // each record's first byte
    EXPECT_EQ(ObjActTexture[2][ACT_GLOW], ObjMatGlo[2]);
    EXPECT_EQ(ObjActTexture[2][ACT_PHT], 4);
    EXPECT_EQ(ObjMatPht1[3], 1);
    EXPECT_EQ(ObjTexV[1][2], 0.25f * 2 + 6);
    for (const char* ext : kExts) fs::remove(Path(ext));
    SaveSceneSideFiles();
    // Every file comes back byte for byte, the ".gen" records with the three bytes after
    // each object's value as well, though the table does not hold them.
    for (const char* ext : kExts) {
        SCOPED_TRACE(ext);
        EXPECT_EQ(ReadBytes(Path(ext)), files[ext]);
    }
    // Nothing half-written is left beside the files.
    for (const auto& e : fs::directory_iterator("scn/sf")) EXPECT_EQ(e.path().extension() == ".tmp", false);
}

// The files of two values per object hold the second table's value first: ".bup" is
// ObjMatBup2 then ObjMatBup1, and so on. Written by hand, every value its own.
TEST_F(SideFiles, PairFilesHoldTheirValuesSecondTableFirst) {
    std::vector<uint8_t> bup, bxy, pht, dft;
    for (int i = 0; i < ObjCount; ++i) {
        Put32(bup, FloatBits(0.5f + float(i)));     // ObjMatBup2: bump value B in tenths
        Put32(bup, FloatBits(100.0f * float(i + 1)));   // ObjMatBup1: bump value A
        Put32(bxy, FloatBits(-1.0f));               // ObjMatBxy2
        Put32(bxy, FloatBits(i % 2 ? 1.0f : -0.5f));   // ObjMatBxy1
        Put32(pht, uint32_t(i + 2));                // ObjMatPht2: the second texture
        Put32(pht, uint32_t(i % 2));                // ObjMatPht1: the flag
        Put32(dft, uint32_t(i + 3));
        Put32(dft, uint32_t((i + 1) % 2));
    }
    Write(".bup", bup);
    Write(".bxy", bxy);
    Write(".pht", pht);
    Write(".dft", dft);
    LoadSceneSideFiles();
    for (int i = 0; i < ObjCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ObjMatBup2[i], 0.5f + float(i));
        EXPECT_EQ(ObjMatBup1[i], 100.0f * float(i + 1));
        EXPECT_EQ(ObjMatBxy2[i], -1.0f);
        EXPECT_EQ(ObjMatBxy1[i], i % 2 ? 1.0f : -0.5f);
        EXPECT_EQ(ObjMatPht2[i], i + 2);
        EXPECT_EQ(ObjMatPht1[i], i % 2);
        EXPECT_EQ(ObjMatDft2[i], i + 3);
        EXPECT_EQ(ObjMatDft1[i], (i + 1) % 2);
        // The second textures are the working slots.
        EXPECT_EQ(ObjActTexture[i][ACT_PHT], i + 2);
        EXPECT_EQ(ObjActTexture[i][ACT_DFT], i + 3);
    }
}

TEST_F(SideFiles, ShortFilesLeaveTheObjectsTheyDoNotReachAsTheyWere) {
    std::vector<uint8_t> pho, dim, tx2;
    Put32(pho, FloatBits(0.5f));
    Put32(pho, FloatBits(0.75f));
    pho.push_back(1);   // a value cut short is not read
    Put32(dim, 7);
    Put32(tx2, FloatBits(64.0f));
    Write(".pho", pho);
    Write(".dim", dim);
    Write(".tx2", tx2);
    // What the tables held before: a default is only for a file that is missing.
    for (int i = 0; i < ObjCount; ++i) ObjMatPho[i] = 0.125f, ObjMatDim[i] = 9, ObjMatDii[i] = 0.25f;
    LoadSceneSideFiles();
    EXPECT_EQ(ObjMatPho[0], 0.5f);
    EXPECT_EQ(ObjMatPho[1], 0.75f);
    EXPECT_EQ(ObjMatPho[2], 0.125f);
    EXPECT_EQ(ObjMatPho[4], 0.125f);
    EXPECT_EQ(ObjMatDim[0], 7);
    EXPECT_EQ(ObjMatDim[1], 9);
    EXPECT_EQ(ObjMatDii[3], 1.0f);    // no ".dii": its default
    EXPECT_EQ(ObjTexX2[0], 64.0f);
    EXPECT_EQ(ObjTexX2[2], 128.0f);   // kept: the cylinder's window
    EXPECT_NEAR(ObjTexScaleX[0], 6.4f, 1e-5);
    // Said once for all of them, in the order they were read.
    EXPECT_TRUE(SceneReported("side files \"scn\\sf\\sf.*\" hold fewer values than the 5 objects need: .tx2 .pho .dim"))
        << SceneLastReport();
    EXPECT_EQ(SceneReportCount(), 1);
    // Saved with nothing changed, a short file stays as it was, cut value and all.
    SaveSceneSideFiles();
    EXPECT_EQ(ReadBytes(Path(".pho")), pho);
    EXPECT_EQ(ReadBytes(Path(".dim")), dim);
}

// Values of one file for the five objects, then some past them.
std::vector<uint8_t> Ints(std::initializer_list<uint32_t> v) {
    std::vector<uint8_t> out;
    for (uint32_t x : v) Put32(out, x);
    return out;
}

TEST_F(SideFiles, SavingKeepsWhatTheFilesSayWhereTheRunChangedNothing) {
    // A texture number past the pictures and a window past its range are used at the bound;
    // ".gen" records carry bytes the table cannot hold; ".pho" has values of objects the scene
    // no longer has.
    const std::vector<uint8_t> tex = Ints({600, 1, 2, 3, 4});
    std::vector<uint8_t> tx2 = Ints({FloatBits(1e9f), FloatBits(64), FloatBits(NAN), FloatBits(32), FloatBits(16)});
    const std::vector<uint8_t> gen = Ints({0x01AABBCCu, 0x00DDEEFFu, 0x02010203u, 0, 0x03FFFFFFu});
    const std::vector<uint8_t> pho = Ints({FloatBits(0.5f), FloatBits(0.25f), FloatBits(1), FloatBits(1), FloatBits(1),
                                           FloatBits(0.75f), FloatBits(0.125f)});
    Write(".tex", tex);
    Write(".tx2", tx2);
    Write(".gen", gen);
    Write(".pho", pho);
    LoadSceneSideFiles();
    EXPECT_EQ(ObjTexture[0], 0);
    EXPECT_EQ(ObjTexX2[0], 16383.0f);
    EXPECT_EQ(ObjTexX2[2], 0.0f);
    EXPECT_EQ(ObjMatGen[1], 0xFF);
    // An old time on the files shows which ones the save wrote.
    const auto old = fs::last_write_time(Path(".tex")) - std::chrono::hours(24);
    for (const char* ext : kExts)
        if (fs::exists(Path(ext))) fs::last_write_time(Path(ext), old);
    SaveSceneSideFiles();
    for (const char* ext : {".tex", ".tx2", ".gen", ".pho"}) {
        SCOPED_TRACE(ext);
        EXPECT_EQ(fs::last_write_time(Path(ext)), old);
    }
    EXPECT_EQ(ReadBytes(Path(".tex")), tex);
    EXPECT_EQ(ReadBytes(Path(".tx2")), tx2);
    EXPECT_EQ(ReadBytes(Path(".gen")), gen);
    EXPECT_EQ(ReadBytes(Path(".pho")), pho);
    // Missing files are written with what the objects have.
    EXPECT_EQ(ReadBytes(Path(".mir")).size(), 20u);
    EXPECT_EQ(ReadBytes(Path(".uvt")).size(), 5u * 32u);

    // Values the run changed are written; the rest of each file stays as it was, and files
    // with nothing changed are not written at all.
    for (const char* ext : kExts) fs::last_write_time(Path(ext), old);
    ObjMatTex[1] = 7;
    ObjTexX2[3] = 48.0f;
    ObjMatGen[1] = 0x05;
    ObjMatPho[1] = 0.375f;
    MarkSideFileObject(2);   // applied by the editor with the values it had
    SaveSceneSideFiles();
    // Each changed object is written as the tables hold it, in every file: object 2's
    // window as it is used.
    EXPECT_EQ(ReadBytes(Path(".tex")), Ints({600, 7, 2, 3, 4}));
    tx2 = Ints({FloatBits(1e9f), FloatBits(64), FloatBits(0.0f), FloatBits(48), FloatBits(16)});
    EXPECT_EQ(ReadBytes(Path(".tx2")), tx2);
    // Their records are laid out as the table lies: the object's value, then the next
    // objects' values.
    EXPECT_EQ(ReadBytes(Path(".gen")), Ints({0x01AABBCCu, 0xFF000305u, 0xFFFF0003u, 0xFFFFFF00u, 0x03FFFFFFu}));
    EXPECT_EQ(ReadBytes(Path(".pho")), Ints({FloatBits(0.5f), FloatBits(0.375f), FloatBits(1), FloatBits(1),
                                             FloatBits(1), FloatBits(0.75f), FloatBits(0.125f)}));
    EXPECT_EQ(fs::last_write_time(Path(".bum")), old);
}

TEST_F(SideFiles, TextureNumbersOutsideThePictureTables) {
    std::vector<uint8_t> tex, glo, ani;
    for (uint32_t v : {600u, 0xFFFFFFFFu, 3u, 510u, 2u}) Put32(tex, v);
    for (uint32_t v : {1u, 2u, 700u, 0u, 0u}) Put32(glo, v);
    for (uint32_t v : {0u, 0u, 0u, 5u, 1u}) Put32(ani, v);
    Write(".tex", tex);
    Write(".glo", glo);
    Write(".ani", ani);
    LoadSceneSideFiles();
    EXPECT_EQ(ObjTexture[0], 0);
    EXPECT_EQ(ObjTexture[1], 0);
    EXPECT_EQ(ObjTexture[2], 3);
    EXPECT_EQ(ObjActTexture[2][ACT_GLOW], 0);
    EXPECT_EQ(ObjMatAni[3], 0);   // 510 + 5 pictures would run past 511
    EXPECT_EQ(ObjMatAni[4], 1);
    EXPECT_TRUE(SceneReported("3 texture numbers outside 0 to 511"));
    EXPECT_TRUE(SceneReported("1 texture animations run past"));
}

// Texels wrap, so windows and corners below 0 or past the texture are used as read; only
// NaN and values whose 16.16 positions the renderer could not hold are taken at the bound.
// Each row's value goes into every window file and every corner of every object.
TEST_F(SideFiles, TexturePositionsAreUsedAsReadWhereTheRendererHoldsThem) {
    struct Row { float read, used; };
    const Row rows[] = {
        {-100.0f, -100.0f},     {-0.5f, -0.5f},         {4096.0f, 4096.0f},   {5000.0f, 5000.0f},
        {16000.0f, 16000.0f},   {-16000.0f, -16000.0f}, {16383.0f, 16383.0f}, {-16383.0f, -16383.0f},
        {NAN, 0.0f},            {1e9f, 16383.0f},       {-1e9f, -16383.0f},   {16384.0f, 16383.0f},
        {INFINITY, 16383.0f},   {-INFINITY, -16383.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.read);
        std::vector<uint8_t> window, uvt;
        for (int i = 0; i < ObjCount; ++i) {
            Put32(window, FloatBits(r.read));
            for (int k = 0; k < 8; ++k) Put32(uvt, FloatBits(r.read));
        }
        for (const char* ext : {".tx1", ".tx2", ".ty1", ".ty2"}) Write(ext, window);
        Write(".uvt", uvt);
        ResetSceneReports();
        LoadSceneSideFiles();
        for (int i = 0; i < ObjCount; ++i) {
            SCOPED_TRACE(i);
            for (float v : {ObjTexX1[i], ObjTexX2[i], ObjTexY1[i], ObjTexY2[i]}) EXPECT_EQ(v, r.used);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(ObjTexU[i][k], r.used);
                EXPECT_EQ(ObjTexV[i][k], r.used);
            }
        }
        const bool moved = !(r.read == r.used);
        EXPECT_EQ(SceneReported("objects with texture positions outside"), moved);
        if (moved)
            EXPECT_TRUE(SceneReported("5 objects with texture positions outside -16383 to 16383 used at the bound, "
                                      "or not numbers used as 0 (the first at object 0)"));
    }
}

TEST_F(SideFiles, LightFilesCoverTheFlareSpheres) {
    std::vector<uint8_t> ltex, lmir;
    Put32(ltex, 12);
    Put32(lmir, 4);
    Write(".ltex", ltex);
    Write(".lmir", lmir);
    LoadSceneSideFiles();
    EXPECT_EQ(ObjTexture[4], 12);
    EXPECT_EQ(ObjMatTex[4], 12);
    EXPECT_EQ(ObjActTexture[4][ACT_MIRROR], 4);
    EXPECT_EQ(ObjTexture[0], 0);
    SaveSceneSideFiles();
    EXPECT_EQ(ReadBytes(Path(".ltex")).size(), 4u);
    EXPECT_EQ(ReadBytes(Path(".tex")).size(), 20u);
}

TEST_F(SideFiles, APipeOrFolderOfASideFilesNameStaysAsItIs) {
    // Neither is read (a pipe would wait for a writer) nor replaced by a file.
    ASSERT_EQ(mkfifo(Path(".tex").c_str(), 0644), 0);
    fs::create_directory(Path(".pho"));
    LoadSceneSideFiles();
    EXPECT_EQ(ObjMatPho[0], 1.0f);   // taken as missing: the default
    SaveSceneSideFiles();
    EXPECT_TRUE(fs::is_fifo(Path(".tex")));
    EXPECT_TRUE(fs::is_directory(Path(".pho")));
    EXPECT_TRUE(SceneReported("side file \"scn\\sf\\sf.tex\" is not a regular file: it is left as it is"))
        << SceneLastReport();
    EXPECT_EQ(ReadBytes(Path(".dim")).size(), 20u);   // the others are written as before
}

TEST_F(SideFiles, ALinkedSideFileIsSavedToWhatTheLinkNames) {
    std::vector<uint8_t> pho;
    for (int i = 0; i < 7; ++i) Put32(pho, FloatBits(0.25f * (float)(i + 1)));
    WriteText("kept/pho.real", std::string(pho.begin(), pho.end()));
    fs::create_symlink("../../kept/pho.real", Path(".pho"));
    LoadSceneSideFiles();
    ObjMatPho[3] = 0.375f;
    SaveSceneSideFiles();
    EXPECT_TRUE(fs::is_symlink(Path(".pho")));
    std::memcpy(&pho[12], &ObjMatPho[3], 4);
    EXPECT_EQ(ReadBytes("kept/pho.real"), pho);   // the changed value, and the two past the objects
    for (const auto& e : fs::directory_iterator("kept"))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// A side file of every length, saved by a run that changed nothing and by one that changed
// object 3's value: the first leaves it byte for byte, the second patches that one record
// (a short file grows just far enough for it, the records on the way get the values the
// run used) and keeps everything else, also past the scene's objects and in a file of 1 GB.
struct LengthCase {
    const char* name;
    const char* ext;          // ".pho": 4 bytes an object, ".uvt": 32
    uint64_t size;            // the file's length
    uint64_t changedSize;     // its length after the run that changed object 3
};
const LengthCase kLengths[] = {
    {"cut to 10 bytes", ".pho", 10, 16},
    {"cut mid-object", ".uvt", 2 * 32 + 12, 4 * 32},
    {"exact", ".pho", 20, 20},
    {"longer than needed", ".pho", 28, 28},
    {"exact, eight values an object", ".uvt", 5 * 32, 5 * 32},
    {"1 GB sparse", ".pho", 1ull << 30, 1ull << 30},
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name << " " << c.ext; }

// Reads count bytes at an offset without reading the rest of the file.
std::vector<uint8_t> ReadAt(const std::string& name, uint64_t offset, size_t count) {
    std::vector<uint8_t> out(count);
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return {};
    fseeko(f, (off_t)offset, SEEK_SET);
    out.resize(std::fread(out.data(), 1, count, f));
    std::fclose(f);
    return out;
}

long PeakKilobytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

class SideFileLengths : public SideFiles, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(SideFileLengths, OnlyWhatTheRunChangedIsWritten) {
    const LengthCase& c = GetParam();
    const std::string path = Path(c.ext);
    const size_t rec = c.ext == std::string(".uvt") ? 32 : 4;
    // Recognisable bytes, and the same at three places far into a long file (the rest a hole).
    std::vector<uint8_t> head((size_t)std::min<uint64_t>(c.size, 256));
    for (size_t j = 0; j < head.size(); ++j) head[j] = (uint8_t)(0x41 + j % 23);
    WriteText(path, std::string(head.begin(), head.end()));
    const std::vector<uint64_t> marks = c.size > 4096 ? std::vector<uint64_t>{c.size / 3, c.size / 2, c.size - 8}
                                                      : std::vector<uint64_t>{};
    if (c.size > head.size()) {
        FILE* f = std::fopen(path.c_str(), "r+b");
        for (uint64_t m : marks) fseeko(f, (off_t)m, SEEK_SET), std::fwrite("MARKmark", 1, 8, f);
        std::fclose(f);
        ASSERT_EQ(truncate(path.c_str(), (off_t)c.size), 0);
    }
    // A second short file whose values this run never changes.
    const std::vector<uint8_t> dim = {7, 0, 0, 0, 9, 0};
    Write(".dim", dim);
    for (int i = 0; i < ObjCount; ++i) ObjMatPho[i] = 0.125f, ObjMatDim[i] = 9;
    struct stat before{};
    auto unchanged = [&](const char* when) {
        SCOPED_TRACE(when);
        struct stat now{};
        ASSERT_EQ(stat(path.c_str(), &now), 0);
        EXPECT_EQ((uint64_t)now.st_size, c.size);
        EXPECT_EQ(now.st_ino, before.st_ino);   // not replaced
        EXPECT_EQ(now.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(ReadAt(path, 0, head.size()), head);
        for (uint64_t m : marks) EXPECT_EQ(ReadAt(path, m, 8), std::vector<uint8_t>({'M', 'A', 'R', 'K', 'm', 'a', 'r', 'k'}));
        EXPECT_EQ(ReadBytes(Path(".dim")), dim);
    };

    // Nothing changed: the file is not written; loading and saving it costs what the five
    // objects need, not what the file holds.
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    const long peak = PeakKilobytes();
    LoadSceneSideFiles();
    SaveSceneSideFiles();
    EXPECT_LT(PeakKilobytes() - peak, 10 * 1024) << "kB more at the peak";
    unchanged("a run that changed nothing");

    // Object 3's value changed: its record is written from the tables, the rest stays.
    LoadSceneSideFiles();
    std::vector<uint8_t> record;
    if (rec == 4) {
        ObjMatPho[3] = 0.375f;
        Put32(record, FloatBits(0.375f));
    } else {
        ObjTexU[3][1] = 7.5f;
        for (int k = 0; k < 8; ++k) Put32(record, FloatBits(k < 4 ? ObjTexU[3][k] : ObjTexV[3][k - 4]));
    }
    std::vector<uint8_t> onTheWay;   // object 2 where the file ends in it: the value the run used
    if (rec == 4) Put32(onTheWay, FloatBits(0.125f));
    else for (int k = 0; k < 8; ++k) Put32(onTheWay, FloatBits(k < 4 ? ObjTexU[2][k] : ObjTexV[2][k - 4]));
    SaveSceneSideFiles();
    struct stat now{};
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    ASSERT_EQ((uint64_t)now.st_size, c.changedSize);
    const std::vector<uint8_t> got = ReadAt(path, 0, (size_t)std::min<uint64_t>(c.changedSize, 5 * rec + 16));
    for (size_t j = 0; j < got.size(); ++j) {
        SCOPED_TRACE(j);
        const size_t object = j / rec;
        if (object == 3) EXPECT_EQ(got[j], record[j % rec]);
        else if (j < head.size() && (j + rec - j % rec <= c.size)) EXPECT_EQ(got[j], head[j]);   // whole records stay
        else if (object == 2) EXPECT_EQ(got[j], onTheWay[j % rec]);
        else ADD_FAILURE() << "byte " << j << " past the file's end";
    }
    for (uint64_t m : marks) EXPECT_EQ(ReadAt(path, m, 8), std::vector<uint8_t>({'M', 'A', 'R', 'K', 'm', 'a', 'r', 'k'}));
    // A sparse file stays sparse.
    if (c.size > (1u << 20)) EXPECT_LT((uint64_t)now.st_blocks * 512, 1ull << 20);
    EXPECT_EQ(ReadBytes(Path(".dim")), dim);
    for (const auto& e : fs::directory_iterator("scn/sf"))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(, SideFileLengths, ::testing::ValuesIn(kLengths), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n) if (!std::isalnum((unsigned char)ch)) ch = '_';
    return n;
});

}  // namespace
