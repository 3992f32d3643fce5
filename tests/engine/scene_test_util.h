// Helpers of the scene tests: a scratch working folder, scene texts written in the
// engine's layout, and a clean set of tables for every load.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "scene/EngineSettings.h"
#include "scene/LoadScene.h"
#include "scene/RenderBuffers.h"
#include "scene/SceneReport.h"
#include "scene/SceneTables.h"
#include "scene/raymath.h"

namespace scenetest {

namespace fs = std::filesystem;

// Works in a folder of its own, removed again at the end.
class WorkDir {
public:
    WorkDir() {
        char tmpl[] = "/tmp/lf_scene_XXXXXX";
        dir_ = mkdtemp(tmpl);
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    ~WorkDir() {
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& path() const { return dir_; }

private:
    fs::path dir_, old_;
};

inline void WriteText(const std::string& name, const std::string& text) {
    fs::path p(name);
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

inline std::vector<uint8_t> ReadBytes(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Builds scene text with CR LF line ends.
class SceneText {
public:
    SceneText& Line(const std::string& t = "") {
        s_ += t + "\r\n";
        return *this;
    }
    // An object block: the name at column 15, one key, option lines, ShadowOptions.
    SceneText& Object(const std::string& name, std::initializer_list<double> key,
                      std::initializer_list<std::string> opts = {}, int shadow = 7) {
        Line("LoadObject obj\\" + name + ".lwo").Line("ShowObject 6 7").Line("ObjectMotion (unnamed)");
        Line("  9").Line("  1").Line("  " + Nums(key)).Line("  0 0 0 0 0").Line("EndBehavior 1");
        for (const std::string& o : opts) Line(o);
        return Line("ShadowOptions " + std::to_string(shadow)).Line();
    }
    // keys: each a value line and a frame line.
    SceneText& Null(const std::string& name, const std::vector<std::pair<std::string, std::string>>& keys,
                    bool unseen = false) {
        Line("AddNullObject " + name).Line("ShowObject 6 2").Line("ObjectMotion (unnamed)").Line("  9");
        Line("  " + std::to_string(keys.size()));
        for (const auto& k : keys) Line("  " + k.first).Line("  " + k.second);
        Line("EndBehavior 1");
        if (unseen) Line("UnseenByRays");
        return Line();
    }
    // A light; body holds the lines from LightColor on (up to the ShadowType line).
    SceneText& Light(const std::string& keyLine, const std::vector<std::string>& body, int keys = 1,
                     const std::vector<std::string>& moreKeys = {}) {
        Line("AddLight").Line("LightName L").Line("ShowLight 0 5").Line("LightMotion (unnamed)").Line("  9");
        Line("  " + std::to_string(keys)).Line("  " + keyLine).Line("  0 0 0 0 0");
        for (const std::string& k : moreKeys) Line(k);
        Line("EndBehavior 1");
        for (const std::string& b : body) Line(b);
        return Line();
    }
    SceneText& PointLight(const std::string& xyz, int range = 1000, std::vector<std::string> flare = {}) {
        std::vector<std::string> body = {"LightColor 255 128 64", "LgtIntensity 0.5", "LightType 1", "Falloff 0",
                                         "LightRange " + std::to_string(range)};
        body.insert(body.end(), flare.begin(), flare.end());
        body.push_back("ShadowType 1");
        return Light(xyz + " 0 0 0 1 1 1", body);
    }
    // keys: "x y z h p b" with their frames.
    SceneText& Camera(const std::vector<std::pair<std::string, int>>& keys) {
        Line("ShowCamera 1 2").Line("CameraMotion (unnamed)").Line("  9").Line("  " + std::to_string(keys.size()));
        for (const auto& k : keys) Line("  " + k.first + " 1 1 1").Line("  " + std::to_string(k.second) + " 0 0 0 0");
        for (int i = 0; i < 22; ++i) Line("CameraSetting " + std::to_string(i));
        return Line();
    }
    // keys: value and frame line ("frame linear tension continuity bias").
    SceneText& Envelope(const std::string& head, const std::vector<std::pair<std::string, std::string>>& keys) {
        Line(head).Line("  1").Line("  " + std::to_string(keys.size()));
        for (const auto& k : keys) Line("  " + k.first).Line("  " + k.second);
        return Line("  1").Line();
    }
    SceneText& End() { return Line("ShowFieldChart 0"); }
    const std::string& str() const { return s_; }

private:
    static std::string Nums(std::initializer_list<double> v) {
        std::ostringstream o;
        bool first = true;
        for (double d : v) {
            if (!first) o << ' ';
            o << d;
            first = false;
        }
        return o.str();
    }
    std::string s_;
};

// Fresh tables and settings, then LoadScene of the file (relative to the working folder).
inline void Load(const std::string& scene) {
    FreeBuffers();
    ResetSceneTables();
    ResetEngineSettings();
    ResetSceneReports();
    SetSceneReportQuiet(true);
    std::snprintf(EngineSettings.scene, sizeof EngineSettings.scene, "%s", scene.c_str());
    LoadScene(0.0f);
}

inline void LoadText(const std::string& text, const std::string& scene = "scn\\t\\t.lws") {
    std::string posix = scene;
    for (char& c : posix)
        if (c == '\\') c = '/';
    WriteText(posix, text);
    Load(scene);
}

// Gives back the heap blocks a load took (null-object paths), so leak checks stay clean.
struct TablesGuard {
    ~TablesGuard() {
        FreeBuffers();
        ResetSceneTables();
        ResetEngineSettings();
    }
};

}  // namespace scenetest
