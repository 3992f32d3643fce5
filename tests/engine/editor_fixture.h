// A run folder for whole editor runs: a small scene (a plane before a backdrop at the start
// frame, a volume behind at frame 100, nothing at frame 200), a texture pool of eight flat
// 128 x 128 pictures, the run folder's font, and the side files the scene has.
#pragma once
#include <cstring>
#include <map>

#include "app/Editor.h"
#include "engine_fixture.h"
#include "picture_fixture.h"
#include "scene_test_util.h"

namespace edfix {

inline const char* const kSideExts[] = {".tex", ".tet", ".tx1", ".tx2", ".ty1", ".ty2", ".gen", ".glo",
                                        ".bum", ".bup", ".bxy", ".pho", ".phm", ".dii", ".dim", ".shg",
                                        ".pht", ".dft", ".bmn", ".mir", ".add", ".ani", ".rad", ".rd1",
                                        ".rd2", ".rd3", ".ltex", ".lglo", ".lmir", ".uvt"};

// The texel of picture k of the test pool; the last picture is black (texel 0).
inline uint16_t PoolTexel(int k) { return k == 7 ? 0 : uint16_t(0x2104 + 0x1863 * k); }
inline constexpr int kPoolCount = 8;

using SideSet = std::map<std::string, std::string>;

inline uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

class EditorFolder : public RunFolder {
protected:
    void SetUp() override {
        RunFolder::SetUp();
        fs::copy_file(fs::path(LF_RUN_DIR) / "data" / "chars.tff", dir_ / "data" / "chars.tff");
        std::vector<picfix::Bytes> pictures;
        for (int k = 0; k < kPoolCount; ++k) {
            picfix::Bytes b = picfix::TbfHead("TBF", 16, 2, 128u * 128u * 2u, 128, 128);
            pictures.push_back(b.U16(128 * 128).U16(PoolTexel(k)));
        }
        picfix::WriteFile(dir_ / "data" / "ray.dat", picfix::Pool(pictures).b);
        scenetest::SceneText s;
        s.Camera({{"0 0 0 0 0 0", 0}, {"0 0 0 180 0 0", 100}, {"0 0 0 90 0 0", 200}});
        s.Object("vorne", {0, 0, 60, 0, 0, 0, 30, 30, 0});
        s.Object("volume64", {0, 0, -60, 0, 0, 0, 20, 20, 20});
        // Behind the plane, filling the view of the start frame: the frame covers the
        // whole page there.
        s.Object("vorne", {0, 0, 400, 0, 0, 0, 4000, 4000, 0});
        s.End();
        WriteAll(dir_ / "scn" / "ed" / "ed.lws", s.str());
        ResetEditorState();
    }
    void TearDown() override {
        ResetEditorState();
        RunFolder::TearDown();
    }
    // An editor run of the scene from the given start frame.
    void WriteEditorConfig(int startframe, std::vector<std::string> more = {}) {
        char start[32];
        std::snprintf(start, sizeof start, "startframe=%05d", startframe);
        std::vector<std::string> r = {"scene:scn\\ed\\ed.lws", "editor=1", "framestep=0", start,
                                      "lengthframe=00300"};
        r.insert(r.end(), more.begin(), more.end());
        WriteConfig(r);
    }
    fs::path Side(const char* ext) { return dir_ / "scn" / "ed" / (std::string("ed") + ext); }
    SideSet ReadSides() {
        SideSet s;
        for (const char* e : kSideExts) s[e] = ReadAll(Side(e));
        return s;
    }
    void WriteSides(const SideSet& s) {
        for (const auto& f : s) WriteAll(Side(f.first.c_str()), f.second);
    }
    fs::path dir() const { return dir_; }
};

// Value k of object o of a side file's bytes.
inline uint32_t Get(const std::string& file, int values, int o, int k = 0) {
    size_t at = (size_t(o) * size_t(values) + size_t(k)) * 4;
    if (at + 4 > file.size()) return 0xDEADBEEF;
    return uint32_t(uint8_t(file[at])) | uint32_t(uint8_t(file[at + 1])) << 8 | uint32_t(uint8_t(file[at + 2])) << 16 |
           uint32_t(uint8_t(file[at + 3])) << 24;
}
inline void Set(std::string& file, int values, int o, int k, uint32_t v) {
    size_t at = (size_t(o) * size_t(values) + size_t(k)) * 4;
    ASSERT_LE(at + 4, file.size());
    for (int b = 0; b < 4; ++b) file[at + size_t(b)] = char(uint8_t(v >> (8 * b)));
}

}  // namespace edfix
