// lfdata: the data builder. Each subcommand is one source and one entry of the table in
// LfdataMain.cpp; the helpers here are shared by all of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- subcommands (argv[0] is the subcommand's name) -----------------------------------------
int CmdLauncherImages(int argc, char** argv);   // launcher-images <run folder> <engine> <demo folder>
int CmdLauncherWave(int argc, char** argv);     // launcher-wave <run folder>
int CmdRayPool(int argc, char** argv);          // ray-pool <recipe> <run folder>
int CmdGfxPool(int argc, char** argv);          // gfx-pool <recipe> <run folder>
int CmdMenuPool(int argc, char** argv);         // menu-pool <recipe> <run folder>
int CmdEngineFont(int argc, char** argv);       // font <glyph art> <run folder>
int CmdPoolDump(int argc, char** argv);         // pool-dump <pool file>

// ---- shared helpers --------------------------------------------------------------------------
// Little-endian bytes, field by field.
struct ByteWriter {
    std::vector<uint8_t> bytes;
    void U8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void U16(uint32_t v) { U8(v); U8(v >> 8); }
    void U32(uint32_t v) { U16(v); U16(v >> 16); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void Text(const char* s) { while (*s) U8(uint8_t(*s++)); }
};

// Writes a file of the run folder by its system name ("IMAGES\BACK.BMP"), creating its
// folders and replacing it whole. False with a message on stderr on failure.
bool WriteRunFile(const std::string& runDir, const char* systemName, const std::vector<uint8_t>& bytes);

// A picture of 0x00RRGGBB pixels, top row first.
struct LfImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    LfImage() = default;
    LfImage(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
    uint32_t& At(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
// A 24-bit uncompressed bottom-up Windows bitmap file.
std::vector<uint8_t> EncodeBmp24(const LfImage& img);

// ---- frames of the engine ----------------------------------------------------------------------
// A binary "P6" picture of 8-bit channels; false when the bytes are not one.
bool DecodePpm(const std::string& bytes, LfImage* out);
// One frame of a shipped scene: the engine program runs headless over a scratch copy of the
// scene sources (demoDir) and the run folder's pools and font, and dumps what it presents.
struct SceneShot {
    std::string engine;    // the engine program
    std::string runDir;    // its data\ pools and font
    std::string demoDir;   // the scene sources: the folders scn and Objects
    const char* scene = "demo";
    int frame = 0;         // the animation frame
};
bool RenderSceneFrame(const SceneShot& shot, LfImage* out);
// The area (x0, y0, cw, ch) of src scaled to w x h, each pixel the mean of what it covers.
LfImage ScaledCrop(const LfImage& src, int x0, int y0, int cw, int ch, int w, int h);

// ---- launcher pictures -----------------------------------------------------------------------
constexpr int LauncherBackWidth = 640, LauncherBackHeight = 480, LauncherButtonSide = 32;
// Where the picture of a traced scene sits on the background, and which frame it is.
constexpr int LauncherSceneX = 386, LauncherSceneY = 194, LauncherSceneW = 246, LauncherSceneH = 262;
constexpr int LauncherSceneFrame = 375;
// The frame's upper middle, 376 x 400 of its 640 x 480 (clear of the logo and the frame-rate panel),
// scaled to the picture's place.
LfImage LauncherScenePicture(const LfImage& frame);
// The background with the engine's frame of the benchmark scene in its picture.
LfImage DrawLauncherBackground(const LfImage& sceneFrame);
LfImage DrawLauncherButtonFace(bool on);
// The small bitmap font of the pictures: 5 x 7 cells, upper-case letters, digits and "x-./:".
bool TinyGlyph(char c, uint8_t rows[7]);
void DrawTinyText(LfImage& img, int x, int y, int scale, uint32_t rgb, const char* text);
int TinyTextWidth(const char* text, int scale);

// ---- launcher music ----------------------------------------------------------------------------
constexpr int LauncherWaveRate = 22050;
// Four bars of a soft arpeggio over a pad and a bass, seamless when looped; mono samples.
std::vector<int16_t> SynthLauncherTheme(int rate);
// A PCM wave file of 16-bit samples.
std::vector<uint8_t> EncodeWavPcm16(const std::vector<int16_t>& samples, int rate, int channels);

// ---- recipes: our own text format for pictures -------------------------------------------------
// One picture per line, words separated by blanks, ';' starts a comment. Words of the form
// key=value are the line's arguments; the others are its positional words.
struct RecipeLine {
    int line = 0;
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> args;
    bool Has(const char* key) const;
    std::string Text(const char* key, const char* fallback) const;
    double Num(const char* key, double fallback) const;
    // A colour written RRGGBB in hex.
    uint32_t Colour(const char* key, uint32_t fallback) const;
};
// False with a message on stderr when the file cannot be read.
bool ReadRecipe(const std::string& path, std::vector<RecipeLine>* lines);
// "WxH" to width and height.
bool ParseSize(const std::string& word, int* width, int* height);

// ---- pools ----------------------------------------------------------------------------------------
// One picture of a pool: RGB565 texels (0 = transparent in the engine's blits).
struct PoolPicture {
    int width = 0, height = 0;
    int compression = 2;
    std::vector<uint16_t> texels;
};
uint16_t ToRgb565(uint32_t rgb);
// The picture of an image: pixels of 0 stay 0 (transparent); other pixels never become 0.
PoolPicture ToPoolPicture(const LfImage& img, int compression);
// Writes a graphics pool of the pictures, entry i = pictures[i], with the engine's own
// writers, to the run folder's systemName ("data\ray.dat"). Changes the working folder
// to the run folder. False with a message on failure.
bool WritePicturePool(const std::string& runDir, const char* systemName, const std::vector<PoolPicture>& pictures);
// Reads a recipe whose lines start with an entry number and a size; entries must run
// from 0 without gaps. make draws one line's picture (false: an unknown kind).
bool BuildPoolFromRecipe(const std::string& recipe, const std::string& runDir, const char* systemName,
                         bool (*make)(const RecipeLine& line, int width, int height, LfImage* out));

// ---- textures ----------------------------------------------------------------------------------
// The picture of one texture recipe line ("checkers", "bricks", "marble", "wood", "noise",
// "gradient", "bump", "mask", "flare").
bool MakeTexture(const RecipeLine& line, int width, int height, LfImage* out);
// Tileable value noise in 0..1 over a lattice of period cells across the picture.
double TileNoise(double x, double y, int period, uint32_t seed);
double TileFbm(double x, double y, int period, int octaves, uint32_t seed);

// ---- effect and menu pictures ----------------------------------------------------------------
bool MakeEffectPicture(const RecipeLine& line, int width, int height, LfImage* out);

// ---- the engine's font ---------------------------------------------------------------------------
// A 1-bit font record (20-byte header, glyph rows) from glyph art: lines "<char> <row> ..."
// of '#' and '.', all glyphs of one size; a missing small letter takes its capital.
bool BuildFontFromArt(const std::string& artPath, std::vector<uint8_t>* font);
