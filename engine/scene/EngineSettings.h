// Engine settings: one field per "config.cfg" key, named by the key, holding its default
// until a record overrides it. Read once at start by ReadConfig, then ReadSceneConfig.
#pragma once
#include <cstdint>

struct EngineSettingsRec {
    int32_t scrmode = -1;
    int32_t framestep = 0;
    float framespeed = 40.0f;
    int32_t volumetric = 1;
    int32_t volumirror = 1;
    int32_t reflection = 1;
    int32_t shadows = 1;
    int32_t editor = 0;
    int32_t mousespeed = 1;
    int32_t showvolsphere = 0;
    int32_t sizefactor = 0;
    int32_t alias = 0;
    int32_t filtering = 0;
    int32_t screenhalf = 0;
    int32_t bspmode = 0;
    int32_t window = 0;
    int32_t flushperframe = 0;
    int32_t splineaccuracy = 1;
    int32_t gridonly = 0;
    int32_t checkvisibles = 1;
    int32_t checkpyramid = 1;
    int32_t checkpyramidsha = 1;
    int32_t depthoffield = 0;
    int32_t interpolbetweenkeys = 1;
    int32_t waitforblitend = 1;
    int32_t bitmode32[4] = {24, 16, 8, 0};   // shifts of alpha, red, green, blue
    int32_t bitdepth = 32;
    int32_t volnodes = 200;
    int32_t ambient = 15;
    int32_t arealightmaxnodes = 0;
    int32_t loop = 0;
    int32_t radiosity = 0;
    int32_t radiosityshadow = 0;
    float radiositydetail = 1.0f;
    float radiositysignificant = 1.0f;
    int32_t motionblur = 0;
    int32_t obj_ma_size = 100;
    int32_t addbrightness = 0;
    int32_t texturebrightness = 0;
    int32_t zoomfaktor = 100;
    int32_t demoeffects = 1;
    int32_t gridsize = 4;
    int32_t distancefalloff = 25000;
    int32_t startframe = 0;
    int32_t lengthframe = 18700;
    int32_t animationsave = 0;
    char scene[33] = "scn\\demo\\demo.lws";
    char data[33] = "data\\ray.dat";
    // Read and kept, without effect on the engine.
    int32_t showtimes = 0;
    int32_t bspdetail = 0;
    int32_t testflag = 0;
    int32_t steamtype = 0;
    int32_t shadowbsp = 0;
    int32_t checkvertical = 0;
    int32_t mirrorpremode = 0;
    int32_t cam_ma_size = 10;
    int32_t playmod = 1;
    char sceneLFS[33] = "scn\\demo\\demo.lfs";
};

extern EngineSettingsRec EngineSettings;

// Reads "config.cfg" (or "scn\demo\demo.txb" when it does not open) into EngineSettings.
void ReadConfig();
// Reads the scene stem + ".cfg": framestep, distancefalloff, startframe, lengthframe, zoomfaktor.
void ReadSceneConfig();
// Both readers over a file name, for tests. False when the file did not open.
bool ReadConfigFile(const char* name);
bool ReadSceneConfigFile(const char* name);
// Back to the defaults, without notes (tests).
void ResetEngineSettings();
// A value outside the range the engine can work with is taken at the nearest valid one when
// its file is read, and noted once per key: the file, the record as written, the value used.
// A later file that sets the key again replaces or drops its note.
int SettingNoteCount();
const char* SettingNote(int i);
// Shows the notes in one "INFO" box; nothing when there are none.
void ReportSettingNotes();
// The scene path without its last four characters ("scn\demo\demo"), at most 32 chars.
const char* SceneStem();
