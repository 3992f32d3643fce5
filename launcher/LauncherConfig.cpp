// "config.cfg" from the buttons and the current scene: fixed 32-byte records, 30
// characters and a line end each, in the order the engine's settings reader expects.
#include <cstdio>
#include <cstring>

#include "Launcher.h"
#include "host/paths.h"
#include "platform/WinInfoMsg.h"

namespace {

constexpr int TextWidth = ConfigRecordSize - 2;   // 30 characters before the line end

// Appends whole records to a buffer the caller owns. Once a record finds no room, ok turns false
// and stays so, which lets BuildConfigFile write all its lines unchecked and test once at the end.
struct Writer {
    char* out;
    int capacity;
    int size = 0;
    bool ok = true;
    // A record as it stands: exactly 30 characters.
    void Raw(const char* text) {
        // The room for a full record is checked before anything is written, so size stays a
        // multiple of the record size and no half record is left.
        if (size + ConfigRecordSize > capacity) { ok = false; return; }
        // Blanks go in first, so a short text is padded by what it does not cover; a long one is
        // cut at 30. No closing zero is written, so the text's length is known only from size.
        std::memset(out + size, ' ', TextWidth);
        size_t n = std::strlen(text);
        std::memcpy(out + size, text, n > size_t(TextWidth) ? size_t(TextWidth) : n);
        out[size + TextWidth] = '\r';
        out[size + TextWidth + 1] = '\n';
        size += ConfigRecordSize;
    }
    // A key record or a short comment: the text, blanks to 29 characters, then ";".
    void Key(const char* text) {
        char rec[TextWidth + 1];
        std::memset(rec, ' ', TextWidth);
        size_t n = std::strlen(text);
        // Cut at 29 characters so that the ";" keeps column 30: "window=0" becomes 8 characters,
        // 21 blanks and the ";".
        std::memcpy(rec, text, n > size_t(TextWidth - 1) ? size_t(TextWidth - 1) : n);
        rec[TextWidth - 1] = ';';
        rec[TextWidth] = 0;
        Raw(rec);
    }
};

const char* const Dashes = ";-----------------------------";   // ";" and 29 dashes
const char* const Rule = ";----------------------------;";
const char* const OffOn = ";                  0=off 1=on;";

// Longest names whose records still fit 30 characters.
constexpr size_t MaxSceneName = 7;   // "scene:scn\" name "\" name ".lws"
// Both limits fill the 29 columns before the ";": 10 + 15 + 4 here, and 10 + 7 + 1 + 7 + 4 for the
// scene, whose name appears twice. A longer name would be cut by Key without a word.
constexpr size_t MaxPoolName = 15;   // "data:data\" name ".dat"

}  // namespace

// Scene and data names share one index, so both are tested for CurrentScene. Only the length
// counts here; which names are acceptable is left to SceneNameAllowed.
bool ConfigNamesFit() {
    return std::strlen(SceneNames[CurrentScene]) <= MaxSceneName &&
           std::strlen(DataNames[CurrentScene]) <= MaxPoolName;
}

// Reads the button states and the current scene as they are at the call, so callers change those
// first. The names are tested before the first record, and *size is set on success only.
bool BuildConfigFile(char* out, int capacity, int* size) {
    if (!ConfigNamesFit() || !SceneNameAllowed(SceneNames[CurrentScene]) || !SceneNameAllowed(DataNames[CurrentScene]))
        return false;
    Writer w{out, capacity};
    auto pick = [](int id, const char* on, const char* off) { return ButtonOn(id) ? on : off; };

    w.Raw(Dashes);
    w.Raw(";           SCRMODE          ;");
    w.Raw(Dashes);
    w.Raw(";0= 320x 240                 ;");
    w.Raw(";1= 512x 384  2= 640x 480    ;");
    w.Raw(";             4=1024x 768    ;");
    // Each mode is tested on its own, so the file gets one record per lit mode button. The mode
    // commands in OnLauncherCommand light exactly one of the four.
    if (ButtonOn(BtnMode320)) w.Key("scrmode=0");
    if (ButtonOn(BtnMode512)) w.Key("scrmode=1");
    if (ButtonOn(BtnMode640)) w.Key("scrmode=2");
    if (ButtonOn(BtnMode1024)) w.Key("scrmode=4");
    w.Key("window=0");
    w.Key("demoeffects=1");
    w.Raw(Rule);
    // A comment passed through Key gets its padding and closing ";" there, while those passed to
    // Raw bring their own full width.
    w.Key(";1-99");
    w.Key("framestep=5");
    w.Key("framespeed=40");
    w.Key("interpolbetweenkeys=1");
    w.Key("startframe=00000");
    w.Key("lengthframe=05950");
    // BtnDemo is lit by its command just while the settings are written for a demo start; a later
    // write gives loop=0 again.
    w.Key(pick(BtnDemo, "loop=1", "loop=0"));
    w.Key("splineaccuracy=1");
    w.Key("showfps=0");
    w.Key("cam ma size=001");
    w.Key("obj ma size=100");
    w.Raw(Rule);
    w.Raw(";                        1..9;");
    w.Key("mousespeed=3");
    w.Raw(Rule);
    w.Raw(OffOn);
    w.Key("volumetric=1");
    w.Key("volumirror=1");
    w.Key("volnodes=200");
    w.Raw(";                     0..9999;");
    w.Key(pick(BtnAreaLights, "arealightmaxnodes=9999", "arealightmaxnodes=0000"));
    w.Raw(OffOn);
    w.Key(pick(BtnRadiosity, "radiosity=1", "radiosity=0"));
    w.Raw(OffOn);
    // BtnShadows drives two records, this one and "shadows" below, so the two agree in the file.
    w.Key(pick(BtnShadows, "radiosityshadow=1", "radiosityshadow=0"));
    w.Raw(";   0=none 100=normal 999=max;");
    w.Key("radiositydetail=100");
    w.Raw(";   0=high 100=normal 999=low;");
    w.Key("radiositysignificant=100");
    w.Raw(OffOn);
    w.Key(pick(BtnShadows, "shadows=1", "shadows=0"));
    w.Raw(OffOn);
    w.Key(pick(BtnReflection, "reflection=1", "reflection=0"));
    w.Raw(";                  0=off 1..9;");
    w.Key(pick(BtnDepthOfField, "depthoffield=1", "depthoffield=0"));
    w.Raw(";                  0=off 6=on;");
    w.Key(pick(BtnAntiAlias, "alias=6", "alias=0"));
    w.Raw(";              0-128 strength;");
    w.Key("motionblur=0");
    w.Raw(";          0=full 1=1/2 2=1/4;");
    w.Key("sizefactor=0");
    w.Raw(OffOn);
    w.Key("filtering=0");
    w.Raw(";           16:9   0=off 1=on;");
    w.Key("screenhalf=1");
    w.Raw(";                         1,4;");
    w.Key("gridsize=4");
    w.Raw(";               000000-999999;");
    w.Key("distancefalloff=34999");
    w.Raw(";                       0-100;");
    w.Key("ambient=15");
    w.Raw(";                     100-400;");
    w.Key("zoomfaktor=100");
    w.Key("texturebrightness=000");
    w.Key("addbrightness=000");
    w.Raw(Rule);
    w.Key("editor=0");
    w.Key("testflag=0");
    w.Key("showtimes=0");
    w.Key("showvistypes=0");
    w.Key("showvolsphere=0");
    w.Key("flushperframe=0");
    w.Key("gridonly=0");
    w.Raw(";----- optimization ---------;");
    w.Key("checkpyramid=1");
    w.Key("checkpyramidsha=1");
    w.Key("checkvisibles=1");
    w.Raw(";       0=prebsp 1=per Object;");
    w.Key("mirrorpremode=1");
    w.Raw(";   0=noshadowbsp 1=shadowbsp;");
    w.Key("shadowbsp=0");
    w.Raw(Rule);
    w.Key("animationsave=0");
    w.Raw(Rule);
    // Room for two name entries and the fixed text around them; snprintf bounds the result in any
    // case.
    char rec[2 * NameEntrySize + 32];
    std::snprintf(rec, sizeof rec, "scene:scn\\%s\\%s.lws", SceneNames[CurrentScene], SceneNames[CurrentScene]);
    w.Key(rec);
    std::snprintf(rec, sizeof rec, "data:data\\%s.dat", DataNames[CurrentScene]);
    w.Key(rec);
    w.Raw(Rule);
    w.Key("language=1");
    w.Raw(Rule);
    w.Key("end");
    // This one test covers every record above, since a failed Writer does not recover.
    if (!w.ok) return false;
    *size = w.size;
    return true;
}

bool WriteConfigFile() {
    // 90 records with one screen mode; room for all four.
    char buf[96 * ConfigRecordSize];
    int size = 0;
    // 96 records make 3072 bytes, and the usual 90 take 2880. Refused names and a failed write
    // both come back as a plain false, with no message.
    if (!BuildConfigFile(buf, int(sizeof buf), &size)) return false;
    return host::WriteFileAtomic("config.cfg", buf, size_t(size));
}

// Unlike WriteConfigFile, this shows a box with the system's reason when the write fails. Names
// that cannot be used still return false silently; PrepareEngineStart checks them beforehand and
// reports them.
bool WriteLauncherConfig() {
    char buf[96 * ConfigRecordSize];
    int size = 0;
    // Names the file cannot hold are told when the engine is to start.
    if (!BuildConfigFile(buf, int(sizeof buf), &size)) return false;
    int err = 0;
    if (host::WriteFileAtomic("config.cfg", buf, size_t(size), &err)) return true;
    WinInfoMsg("CONFIG_WRITE_ERROR: %s (%s)", "config.cfg", host::ErrorText(err));
    return false;
}
