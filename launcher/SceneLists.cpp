// The four scene list files, the scene texts and the per-scene option rows.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Launcher.h"
#include "host/paths.h"
#include "platform/WinInfoMsg.h"

char SceneNames[MaxListEntries][NameEntrySize];
int SceneCount = 0;
char DataNames[MaxListEntries][NameEntrySize];
int DataCount = 0;
char SceneTitles[MaxListEntries][TextEntrySize];
int TitleCount = 0;
char SceneOptionRows[MaxListEntries][TextEntrySize];
int OptionRowCount = 0;
int CurrentScene = 0;
char SceneDescription[DescriptionLines][TextEntrySize];

namespace {

constexpr int LineBufferSize = 255;

// One line into buf (at most LineBufferSize bytes kept, the rest of an over-long line
// skipped). A line ends with its line feed, which is dropped with the carriage return
// before it; the last line may end with the file. False at the end of the file.
bool ReadLine(FILE* f, char* buf, int* length) {
    int n = 0;
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (n < LineBufferSize) buf[n++] = char(c);
    }
    if (!any) return false;
    if (c == '\n' && n > 0 && buf[n - 1] == '\r') --n;
    *length = n;
    return true;
}

}  // namespace

int ReadSceneList(const char* name, char* table, int entrySize, int max) {
    std::memset(table, 0, size_t(entrySize) * size_t(max));
    FILE* f = host::OpenFile(name, "rb");
    if (!f) {
        // A missing list is silent; one that is there and cannot be read (a pipe, a folder,
        // no permission) is said, as a picture is.
        if (errno != ENOENT) WinInfoMsg("LOAD_LIST_ERROR: %s (%s)", name, host::ErrorText(errno));
        return 0;
    }
    char line[LineBufferSize];
    int length = 0;
    int count = 0;
    // Line 1 is a heading; line 2 holds the count in its first three characters, where
    // each digit counts and anything else is skipped ("12;" and "012" both give 12).
    if (ReadLine(f, line, &length) && ReadLine(f, line, &length)) {
        for (int i = 0; i < 3 && i < length; ++i)
            if (line[i] >= '0' && line[i] <= '9') count = count * 10 + (line[i] - '0');
    }
    if (count > max) count = max;
    int read = 0;
    while (read < count && ReadLine(f, line, &length)) {
        // An entry keeps what fits its table entry; the rest of the line is dropped.
        int keep = length < entrySize - 1 ? length : entrySize - 1;
        std::memcpy(table + size_t(read) * size_t(entrySize), line, size_t(keep));
        ++read;
    }
    std::fclose(f);
    return read;
}

bool SceneNameAllowed(const char* name) {
    return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..");
}

void ReadSceneLists() {
    SceneCount = ReadSceneList("scn\\scenes.ini", &SceneNames[0][0], NameEntrySize, MaxListEntries);
    DataCount = ReadSceneList("scn\\datas.ini", &DataNames[0][0], NameEntrySize, MaxListEntries);
    TitleCount = ReadSceneList("scn\\scenet.ini", &SceneTitles[0][0], TextEntrySize, MaxListEntries);
    OptionRowCount = ReadSceneList("scn\\configs.ini", &SceneOptionRows[0][0], TextEntrySize, MaxListEntries);
    // The names become "scn\name\name.lws" and "data\name.dat": they must stay in their folders.
    for (int i = 0; i < SceneCount; ++i)
        if (!SceneNameAllowed(SceneNames[i])) WinInfoMsg("SCENE_NAME_REFUSED: %s", SceneNames[i]);
    for (int i = 0; i < DataCount; ++i)
        if (!SceneNameAllowed(DataNames[i])) WinInfoMsg("SCENE_NAME_REFUSED: %s", DataNames[i]);
}

void ReadSceneDescription() {
    char name[2 * NameEntrySize + 16];
    const char* scene = SceneNames[CurrentScene];
    if (!SceneNameAllowed(scene)) return;
    std::snprintf(name, sizeof name, "scn\\%s\\%s.txt", scene, scene);
    FILE* f = host::OpenFile(name, "rb");
    if (!f) {
        if (errno != ENOENT) WinInfoMsg("LOAD_DESCRIPTION_ERROR: %s (%s)", name, host::ErrorText(errno));
        return;
    }
    for (int i = 0; i < DescriptionLines; ++i) {
        char record[TextEntrySize] = {};
        size_t n = std::fread(record, 1, sizeof record, f);
        if (n == 0) break;
        std::memcpy(SceneDescription[i], record, sizeof record);
        SceneDescription[i][DescriptionShown] = 0;
        if (n < sizeof record) break;
    }
    std::fclose(f);
}

void ApplyOptionRow() {
    if (CurrentScene >= OptionRowCount) return;
    const char* row = SceneOptionRows[CurrentScene];
    // Characters 0-3: the screen modes 203-206; 4 is a separator; 5-10: options 207-212.
    static const struct { int at, id; } map[] = {
        {0, BtnMode320}, {1, BtnMode512}, {2, BtnMode640}, {3, BtnMode1024}, {5, BtnShadows},
        {6, BtnReflection}, {7, BtnAntiAlias}, {8, BtnDepthOfField}, {9, BtnAreaLights}, {10, BtnRadiosity}};
    size_t length = std::strlen(row);
    for (const auto& m : map) {
        if (size_t(m.at) >= length) break;
        if (row[m.at] == '0') SetButton(m.id, ButtonFace::Off);
        else if (row[m.at] == '1') SetButton(m.id, ButtonFace::On);
    }
}
