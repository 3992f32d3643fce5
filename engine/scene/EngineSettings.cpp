#include "scene/EngineSettings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/paths.h"
#include "platform/WinInfoMsg.h"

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
    bool exact = false;  // compared letter by letter as written (lower case), not without case
};

std::vector<Key> Keys() {
    EngineSettingsRec& s = EngineSettings;
    // In the order the records are compared; keys are prefixes, so one record may set several.
    return {
        {"scrmode", 8, 1, Kind::Int, &s.scrmode, false, true},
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

bool Matches(const char* rec, const Key& k) {
    for (int i = 0; k.name[i]; ++i)
        if (k.exact ? rec[i] != k.name[i] : Lower(rec[i]) != Lower(k.name[i])) return false;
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
            // The letters in lower case, as written; others leave their channel alone.
            for (int i = 0; i < 4; ++i) {
                switch (rec[k.column + i]) {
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

// Reads a file through a fixed buffer, a byte at a time.
struct ByteReader {
    FILE* f;
    char buf[4096];
    size_t n = 0, at = 0;
    int Get() {
        if (at == n) {
            n = std::fread(buf, 1, sizeof buf, f);
            at = 0;
            if (n == 0) return -1;
        }
        return (unsigned char)buf[at++];
    }
    int Peek() {
        const int c = Get();
        if (c >= 0) --at;
        return c;
    }
};

// Whether the file has a line end anywhere from its position on.
bool HasLineEnd(FILE* f) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        if (std::memchr(buf, '\n', n)) return true;
    return false;
}

// Splits the file into 32-byte records, handing each to fn until it returns false. A file
// written by the launcher has 30 characters, CR and LF per record. A hand-written file may
// end its lines early (LF only, short lines) or run past 32: such a line is one record,
// blank-padded or cut at 32 bytes (lineFile: the file has line ends). The file is read
// through a fixed buffer: a huge one costs time, not memory.
template <class Fn>
void ForEachRecord(FILE* f, bool lineFile, Fn&& fn) {
    ByteReader in{f, {}};
    char rec[kRecord + 1];
    while (in.Peek() >= 0) {
        std::memset(rec, ' ', kRecord);
        size_t i = 0;
        bool ended = false;
        int c;
        while (i < size_t(kRecord) && (c = in.Get()) >= 0) {
            if (c == '\n') { ended = true; break; }
            rec[i++] = (char)c;
        }
        if (!ended && lineFile) {
            if (in.Peek() == '\n') in.Get();  // 32 bytes then LF: a full record
            else while ((c = in.Get()) >= 0 && c != '\n') {}  // over-long line: rest dropped
        }
        for (int k = 0; k < kRecord; ++k)
            if (rec[k] == '\r' || rec[k] == '\n' || rec[k] == 0) rec[k] = ' ';
        rec[kRecord] = 0;
        if (!fn(static_cast<const char*>(rec))) break;
    }
}

// ---- values outside their range ----

// One note per key, in the order found: the file and record, and the value used instead.
std::vector<std::pair<std::string, std::string>>& Notes() {
    static std::vector<std::pair<std::string, std::string>> notes;
    return notes;
}

void SetNote(const char* key, const std::string& text) {
    for (auto& n : Notes())
        if (n.first == key) {
            n.second = text;
            return;
        }
    Notes().emplace_back(key, text);
}

void ClearNote(const char* key) {
    auto& notes = Notes();
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].first == key) {
            notes.erase(notes.begin() + long(i));
            return;
        }
}

// The range each value can work with: where the settings' own description gives one, else
// what the engine's tables, divisions and shifts allow. The grid step takes only the steps
// the grid set-up knows.
struct Range {
    const char* key;
    int lo, hi;
    bool grid = false;
};
const Range kRanges[] = {
    {"scrmode", 0, 6},         {"framespeed", 1, 99},       {"zoomfaktor", 50, 400},
    {"motionblur", 0, 128},    {"splineaccuracy", 1, INT_MAX}, {"lengthframe", 1, INT_MAX},
    {"startframe", 0, 9999},   {"gridsize", 1, 16, true},   {"sizefactor", 0, 2},
    {"volnodes", 1, 999},      {"arealightmaxnodes", 0, 9999}, {"depthoffield", 0, 9},
    {"distancefalloff", 1, INT_MAX}, {"ambient", 0, 100},   {"mousespeed", 1, 9},
};

int64_t Nearest(const Range& r, int64_t v) {
    if (r.grid) {
        static const int steps[] = {1, 4, 8, 16};
        int best = steps[0];
        for (int st : steps)
            if ((v > st ? v - st : st - v) < (v > best ? v - best : best - v)) best = st;
        return best;
    }
    return v < r.lo ? r.lo : v > r.hi ? r.hi : v;
}

std::string RangeText(const Range& r) {
    char t[48];
    if (r.grid) return "not 1, 4, 8 or 16";
    if (r.hi == INT_MAX) std::snprintf(t, sizeof t, "below %d", r.lo);
    else std::snprintf(t, sizeof t, "outside %d to %d", r.lo, r.hi);
    return t;
}

// The record as written, up to its first blank or ';'.
std::string RecordText(const char* rec) {
    std::string t;
    for (int i = 0; i < kRecord && rec[i] != ' ' && rec[i] != ';'; ++i) t += rec[i];
    return t;
}

// After a file: every ranged key it set is checked, and taken at the nearest valid value.
// records[i] is the last record that set key i, "" when the file did not set it.
void CheckRanges(const char* file, bool sceneOnly, const std::vector<Key>& keys,
                 const std::vector<std::string>& records) {
    for (const Range& r : kRanges) {
        size_t i = 0;
        while (i < keys.size() && std::strcmp(keys[i].name, r.key) != 0) ++i;
        if (i == keys.size() || (sceneOnly && !keys[i].scene)) continue;
        const bool set = !records[i].empty();
        // The screen mode has no default: a file without it leaves it unset.
        if (!set && std::strcmp(r.key, "scrmode") != 0) continue;
        const Key& k = keys[i];
        const bool isFloat = k.kind != Kind::Int;
        const double held = isFloat ? double(*static_cast<float*>(k.field)) : double(*static_cast<int32_t*>(k.field));
        const int64_t value = isFloat ? int64_t(held) : int64_t(*static_cast<int32_t*>(k.field));
        const bool inRange = (!isFloat || double(value) == held) && Nearest(r, value) == value;
        if (inRange) {
            if (set) ClearNote(r.key);
            continue;
        }
        const int64_t used = Nearest(r, value);
        if (isFloat) *static_cast<float*>(k.field) = float(used);
        else *static_cast<int32_t*>(k.field) = int32_t(used);
        char text[160];
        if (set)
            std::snprintf(text, sizeof text, "%s: \"%s\" is %s: %lld is used", file, records[i].c_str(),
                          RangeText(r).c_str(), (long long)used);
        else
            std::snprintf(text, sizeof text, "%s: no \"%s\" record: %lld is used", file, r.key, (long long)used);
        SetNote(r.key, text);
    }
}

// A settings file that is there but cannot be read (a folder, no permission) is said, and
// taken as missing: the next file is read, as for one that is not there.
constexpr const char* kFileNote = "file:";

void NoteUnreadable(const char* name, int error) {
    char text[200];
    std::snprintf(text, sizeof text, "%s exists but cannot be read (%s): it is taken as missing", name,
                  host::ErrorText(error));
    SetNote((std::string(kFileNote) + name).c_str(), text);
}

bool ReadRecords(const char* name, bool sceneOnly) {
    FILE* f = host::OpenFile(name, "rb");
    if (!f) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) NoteUnreadable(name, error);
        return false;
    }
    // The first read shows whether the file can be read at all (a folder cannot): nothing
    // is taken from one that cannot.
    errno = 0;
    const bool lineFile = HasLineEnd(f);
    const bool failed = std::ferror(f) != 0;
    const int error = errno ? errno : EIO;
    if (failed) {
        std::fclose(f);
        NoteUnreadable(name, error);
        return false;
    }
    std::rewind(f);
    // Records are 8-bit text. A UTF-8 mark before the first one is skipped; a file in UTF-16
    // (its mark, or NUL bytes in a quarter or more of its first characters) holds no record
    // that could be read: it is said, and taken as missing.
    unsigned char head[256];
    const size_t got = std::fread(head, 1, sizeof head, f);
    const bool bom8 = got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF;
    size_t nuls = 0;
    for (size_t i = 0; i < got; ++i) nuls += head[i] == 0;
    const bool wide = (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) ||
                      (got >= 2 && nuls * 4 >= got);
    if (wide && !bom8) {
        std::fclose(f);
        char text[240];
        std::snprintf(text, sizeof text,
                      "%s is not in the expected encoding (it is UTF-16 text; 8-bit text is read): it is taken as missing",
                      name);
        SetNote((std::string(kFileNote) + name).c_str(), text);
        return false;
    }
    std::fseek(f, bom8 ? 3 : 0, SEEK_SET);
    const std::vector<Key> keys = Keys();
    std::vector<std::string> setBy(keys.size());
    ForEachRecord(f, lineFile, [&](const char* rec) {
        if (rec[0] == ';') return true;
        for (size_t i = 0; i < keys.size(); ++i)
            if ((!sceneOnly || keys[i].scene) && Matches(rec, keys[i])) {
                Apply(keys[i], rec);
                setBy[i] = RecordText(rec);
                if (setBy[i].empty()) setBy[i] = keys[i].name;
            }
        if (!sceneOnly && EngineSettings.editor != 0) EngineSettings.screenhalf = 0;
        return !(rec[0] == 'e' && rec[1] == 'n' && rec[2] == 'd');
    });
    std::fclose(f);
    // The clamps of zoomfaktor and motionblur come after the file: only the last record of a
    // key counts, so the values are those of a clamp after every record.
    CheckRanges(name, sceneOnly, keys, setBy);
    return true;
}

}  // namespace

void ResetEngineSettings() {
    EngineSettings = EngineSettingsRec{};
    Notes().clear();
}

bool ReadConfigFile(const char* name) { return ReadRecords(name, false); }

bool ReadSceneConfigFile(const char* name) { return ReadRecords(name, true); }

void ReadConfig() {
    EngineSettings.scrmode = -1;
    Notes().clear();
    if (ReadConfigFile("config.cfg") || ReadConfigFile("scn\\demo\\demo.txb")) return;
    // Neither file: the defaults stand, but a screen mode must be chosen.
    EngineSettings.scrmode = 0;
    SetNote("scrmode", "neither config.cfg nor scn\\demo\\demo.txb opens: \"scrmode\" 0 is used");
}

int SettingNoteCount() { return int(Notes().size()); }

const char* SettingNote(int i) { return i >= 0 && i < SettingNoteCount() ? Notes()[size_t(i)].second.c_str() : ""; }

void ReportSettingNotes() {
    if (Notes().empty()) return;
    std::string files, ranges;
    for (const auto& n : Notes())
        (n.first.rfind(kFileNote, 0) == 0 ? files : ranges) += "\n" + n.second;
    std::string text;
    if (!files.empty()) text = "Settings files that cannot be read:" + files;
    if (!ranges.empty()) text += (text.empty() ? "" : "\n\n") + std::string("Settings outside their range:") + ranges;
    host::MessageBox(InfoBoxWindow, text.c_str(), "INFO", host::MB_OK | host::MB_ICONEXCLAMATION);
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
