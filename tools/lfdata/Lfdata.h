// lfdata: the data builder. Each subcommand is one source and one entry of the table in
// LfdataMain.cpp; the helpers here are shared by all of them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- subcommands (argv[0] is the subcommand's name) -----------------------------------------
int CmdLauncherImages(int argc, char** argv);   // launcher-images <run folder>
int CmdLauncherWave(int argc, char** argv);     // launcher-wave <run folder>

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

// ---- launcher pictures -----------------------------------------------------------------------
constexpr int LauncherBackWidth = 640, LauncherBackHeight = 480, LauncherButtonSide = 32;
LfImage DrawLauncherBackground();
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
