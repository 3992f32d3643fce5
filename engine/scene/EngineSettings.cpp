#include "scene/EngineSettings.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/paths.h"

EngineSettingsRec EngineSettings;

namespace {

constexpr int kRecord = 32;

enum class Kind { Int, Float01, FloatPlain, Text, Bitmode };
struct Key {
    const char* name;
    int column;
    int digits;
    Kind kind;
    void* field;
    bool scene;  // also read from the per-scene file
};

std::vector<Key> Keys() {
    EngineSettingsRec& s = EngineSettings;
    // In the order the records are compared; keys are prefixes, so one record may set several.
    return {
        {"scrmode", 8, 1, Kind::Int, &s.scrmode, false},
        {"framestep", 10, 3, Kind::Int, &s.framestep, true},
        {"framespeed", 11, 2, Kind::FloatPlain, &s.framespeed, false},
        {"volumetric", 11, 1, Kind::Int, &s.volumetric, false},
        {"volumirror", 11, 1, Kind::Int, &s.volumirror, false},
        {"reflection", 11, 1, Kind::Int, &s.reflection, false},
        {"shadows", 8, 1, Kind::Int, &s.shadows, false},
        {"editor", 7, 1, Kind::Int, &s.editor, false},
        {"mousespeed", 11, 1, Kind::Int, &s.mousespeed, false},
        {"showvolsphere", 14, 1, Kind::Int, &s.showvolsphere, false},
        {"sizefactor", 11, 1, Kind::Int, &s.sizefactor, false},
        {"alias", 6, 1, Kind::Int, &s.alias, false},
        {"filtering", 10, 1, Kind::Int, &s.filtering, false},
        {"screenhalf", 11, 1, Kind::Int, &s.screenhalf, false},
        {"bspmode", 8, 1, Kind::Int, &s.bspmode, false},
        {"window", 7, 1, Kind::Int, &s.window, false},
        {"flushperframe", 14, 1, Kind::Int, &s.flushperframe, false},
        {"splineaccuracy", 15, 1, Kind::Int, &s.splineaccuracy, false},
        {"gridonly", 9, 1, Kind::Int, &s.gridonly, false},
        {"checkvisibles", 14, 1, Kind::Int, &s.checkvisibles, false},
        {"checkpyramid", 13, 1, Kind::Int, &s.checkpyramid, false},
        {"checkpyramidsha", 16, 1, Kind::Int, &s.checkpyramidsha, false},
        {"depthoffield", 13, 1, Kind::Int, &s.depthoffield, false},
        {"interpolbetweenkeys", 20, 1, Kind::Int, &s.interpolbetweenkeys, false},
        {"waitforblitend", 15, 1, Kind::Int, &s.waitforblitend, false},
        {"bitmode32", 10, 4, Kind::Bitmode, &s.bitmode32, false},
        {"bitdepth", 9, 2, Kind::Int, &s.bitdepth, false},
        {"volnodes", 9, 3, Kind::Int, &s.volnodes, false},
        {"ambient", 8, 3, Kind::Int, &s.ambient, false},
        {"arealightmaxnodes", 18, 4, Kind::Int, &s.arealightmaxnodes, false},
        {"loop=", 5, 1, Kind::Int, &s.loop, false},
        {"radiosity=", 10, 1, Kind::Int, &s.radiosity, false},
        {"radiosityshadow", 16, 1, Kind::Int, &s.radiosityshadow, false},
        {"radiositydetail", 16, 3, Kind::Float01, &s.radiositydetail, false},
        {"radiositysignificant", 21, 3, Kind::Float01, &s.radiositysignificant, false},
        {"motionblur", 11, 4, Kind::Int, &s.motionblur, false},
        {"obj ma size", 12, 3, Kind::Int, &s.obj_ma_size, false},
        {"addbrightness", 14, 3, Kind::Int, &s.addbrightness, false},
        {"texturebrightness", 18, 3, Kind::Int, &s.texturebrightness, false},
        {"zoomfaktor", 11, 3, Kind::Int, &s.zoomfaktor, true},
        {"demoeffects", 12, 1, Kind::Int, &s.demoeffects, false},
        {"gridsize", 9, 2, Kind::Int, &s.gridsize, false},
        {"distancefalloff", 16, 7, Kind::Int, &s.distancefalloff, true},
        {"startframe", 11, 5, Kind::Int, &s.startframe, true},
        {"lengthframe", 12, 5, Kind::Int, &s.lengthframe, true},
        {"animationsave", 14, 1, Kind::Int, &s.animationsave, false},
        {"scene:", 6, 0, Kind::Text, s.scene, false},
        {"data:", 5, 0, Kind::Text, s.data, false},
        {"showtimes", 10, 1, Kind::Int, &s.showtimes, false},
        {"bspdetail", 10, 1, Kind::Int, &s.bspdetail, false},
        {"testflag", 9, 1, Kind::Int, &s.testflag, false},
        {"steamtype", 10, 1, Kind::Int, &s.steamtype, false},
        {"shadowbsp", 10, 1, Kind::Int, &s.shadowbsp, false},
        {"checkvertical", 14, 1, Kind::Int, &s.checkvertical, false},
        {"mirrorpremode", 14, 1, Kind::Int, &s.mirrorpremode, false},
        {"cam ma size", 12, 3, Kind::Int, &s.cam_ma_size, false},
        {"playmod", 8, 1, Kind::Int, &s.playmod, false},
        {"sceneLFS:", 9, 0, Kind::Text, s.sceneLFS, false},
    };
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

bool Matches(const char* rec, const char* key) {
    for (int i = 0; key[i]; ++i)
        if (Lower(rec[i]) != Lower(key[i])) return false;
    return true;
}

// First digit without a test, then each further position only when it is a digit.
int32_t Number(const char* rec, int column, int digits) {
    int32_t v = rec[column] - '0';
    for (int i = 1; i < digits && column + i < kRecord; ++i) {
        char c = rec[column + i];
        if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
    }
    return v;
}

void Apply(const Key& k, const char* rec) {
    switch (k.kind) {
        case Kind::Int: *static_cast<int32_t*>(k.field) = Number(rec, k.column, k.digits); break;
        case Kind::FloatPlain: *static_cast<float*>(k.field) = float(Number(rec, k.column, k.digits)); break;
        case Kind::Float01: *static_cast<float*>(k.field) = float(Number(rec, k.column, k.digits) * 0.01); break;
        case Kind::Text: {
            // To the first blank; a value without one ends with the record.
            char* out = static_cast<char*>(k.field);
            int n = 0;
            for (int i = k.column; i < kRecord && rec[i] != ' '; ++i) out[n++] = rec[i];
            out[n] = 0;
            break;
        }
        case Kind::Bitmode: {
            int32_t* shifts = static_cast<int32_t*>(k.field);
            static const int32_t byPos[4] = {24, 16, 8, 0};
            for (int i = 0; i < 4; ++i) {
                switch (Lower(rec[k.column + i])) {
                    case 'a': shifts[0] = byPos[i]; break;
                    case 'r': shifts[1] = byPos[i]; break;
                    case 'g': shifts[2] = byPos[i]; break;
                    case 'b': shifts[3] = byPos[i]; break;
                    default: break;
                }
            }
            break;
        }
    }
}

// Splits the file into 32-byte records. A file written by the launcher has 30 characters,
// CR and LF per record. A hand-written file may end its lines early (LF only, short lines)
// or run past 32: such a line is one record, blank-padded or cut at 32 bytes.
std::vector<std::vector<char>> Records(FILE* f) {
    std::vector<char> all;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.insert(all.end(), buf, buf + n);
    bool lineFile = !all.empty() && std::memchr(all.data(), '\n', all.size()) != nullptr;
    std::vector<std::vector<char>> out;
    size_t pos = 0;
    while (pos < all.size()) {
        std::vector<char> rec(kRecord + 1, ' ');
        rec[kRecord] = 0;
        size_t i = 0;
        bool ended = false;
        while (i < size_t(kRecord) && pos < all.size()) {
            char c = all[pos++];
            if (c == '\n') { ended = true; break; }
            rec[i++] = c;
        }
        if (!ended && lineFile) {
            if (pos < all.size() && all[pos] == '\n') ++pos;  // 32 bytes then LF: a full record
            else while (pos < all.size() && all[pos++] != '\n') {}  // over-long line: rest dropped
        }
        for (char& c : rec)
            if (c == '\r' || c == '\n' || c == 0) c = ' ';
        rec[kRecord] = 0;
        out.push_back(std::move(rec));
    }
    return out;
}

bool ReadRecords(const char* name, bool sceneOnly) {
    FILE* f = host::OpenFile(name, "rb");
    if (!f) return false;
    std::vector<std::vector<char>> records = Records(f);
    std::fclose(f);
    const std::vector<Key> keys = Keys();
    for (const auto& r : records) {
        const char* rec = r.data();
        if (rec[0] == ';') continue;
        for (const Key& k : keys)
            if ((!sceneOnly || k.scene) && Matches(rec, k.name)) Apply(k, rec);
        EngineSettingsRec& s = EngineSettings;
        if (s.zoomfaktor < 50) s.zoomfaktor = 50;
        if (s.zoomfaktor > 400) s.zoomfaktor = 400;
        if (!sceneOnly) {
            if (s.motionblur > 128) s.motionblur = 128;
            if (s.editor != 0) s.screenhalf = 0;
        }
        if (rec[0] == 'e' && rec[1] == 'n' && rec[2] == 'd') break;
    }
    return true;
}

}  // namespace

void ResetEngineSettings() { EngineSettings = EngineSettingsRec{}; }

bool ReadConfigFile(const char* name) {
    bool ok = ReadRecords(name, false);
    if (EngineSettings.splineaccuracy < 1) EngineSettings.splineaccuracy = 1;
    return ok;
}

bool ReadSceneConfigFile(const char* name) { return ReadRecords(name, true); }

void ReadConfig() {
    EngineSettings.scrmode = -1;
    if (!ReadConfigFile("config.cfg")) ReadConfigFile("scn\\demo\\demo.txb");
}

const char* SceneStem() {
    static char stem[33];
    size_t len = std::strlen(EngineSettings.scene);
    len = len >= 4 ? len - 4 : 0;
    std::memcpy(stem, EngineSettings.scene, len);
    stem[len] = 0;
    return stem;
}

void ReadSceneConfig() {
    char name[40];
    std::snprintf(name, sizeof name, "%s.cfg", SceneStem());
    ReadSceneConfigFile(name);
}
