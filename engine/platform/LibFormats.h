// In-memory records of the library's other file formats (TAF animations, colour fonts,
// TMF music, text tables) and the fixed sizes of their files. The records carry real
// pointers, so their sizes are computed from sizeof, never from a 4-byte pointer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct Picture;

inline constexpr int TafHeaderSize = 786;
inline constexpr int TafFrameHeaderSize = 14;
// The writer leaves one zero byte after the header and after each frame header.
inline constexpr int TafFirstFrame = 787;
inline constexpr int PcxHeaderSize = 128;
inline constexpr int VocHeaderSize = 26;
inline constexpr int TmfHeaderSize = 572;
inline constexpr int TmfSamples = 31;
inline constexpr int TmfPatternSize = 1024;
inline constexpr int TextEntryHeaderSize = 8;

// An animation in one block: this head, the frame pointers, the frames (each a Picture),
// the palette (depth 8 only) and the first end table of the file (zeros without one).
struct TafAnimation {
    int16_t frameCount;
    int16_t depth;        // 8 or 16 (a file's 19 is 8 with a palette)
    uint8_t* palette;     // 768 bytes, null at depth 16
    uint32_t* offsets;    // frameCount values
    Picture* frames[1];   // frameCount pointers
};
// One sequence of an animation: count frames from a start frame, with their values of
// the first end table.
struct TafSequence {
    int32_t count;
    uint32_t* values;
    Picture* frames[1];
};
// A colour font in one block: the 20-byte font header, then the animation of its glyphs.
struct TffColourFont {
    uint8_t header[20];
    int16_t glyphCount;
    int16_t depth;
    uint8_t* palette;
    uint32_t* offsets;
    Picture* glyphs[1];
};
// TMF music: the sample pointers (null for an empty sample), then the whole file.
struct TmfMusic {
    uint8_t* samples[TmfSamples];
    uint32_t size;        // bytes of the file after the record
};
inline uint8_t* TmfData(TmfMusic* m) { return reinterpret_cast<uint8_t*>(m) + sizeof(TmfMusic); }
inline const uint8_t* TmfData(const TmfMusic* m) { return reinterpret_cast<const uint8_t*>(m) + sizeof(TmfMusic); }
// A text table: count pointers into the text bytes that follow them.
struct TextTable {
    int32_t count;
    char* texts[1];
};

// What a TAF header says, with the part of the file its frames may use.
struct TafInfo {
    int depth;         // as stored: 8, 16 or 19
    int count;
    uint32_t total;
    int tables;
    uint32_t firstFrame;
    long base;         // file position of the header; every offset in the file counts from it
    long dataEnd;      // where the end tables begin
    uint8_t palette[768];
};
// One frame header, its offset and its unpacked size.
struct TafFrameInfo {
    int compression;
    int width, height;
    uint32_t at, next, pixels, size;
};

// A stream over a byte block (read only), so every reader can be driven from memory.
FILE* OpenBlock(const void* data, size_t size);

// Reads and checks the animation header at base (0, or 20 in a colour font). 0 or the
// error code.
int ReadTafInfo(FILE* f, long base, TafInfo* info);
// Walks the frame chain of a checked header: count frames, every header and its pixels
// inside the frame area, offsets strictly rising (a chain that loops is damaged), the
// unpacked sizes adding up to the header's total. frames holds info.count entries.
int WalkTafFrames(FILE* f, const TafInfo& info, TafFrameInfo* frames);

class Datei;
// Bytes count frames take in a block, each a Picture rounded up to 4 bytes.
uint64_t TafFrameBytes(const TafFrameInfo* frames, int count);
// Decodes count frames one after another into area (areaBytes long), storing each
// frame's address in pointers. 0 or the error code.
int ReadTafFramesInto(Datei& d, FILE* f, const TafInfo& info, const TafFrameInfo* frames, int count, uint8_t* area,
                      uint64_t areaBytes, Picture** pointers);
// Values first to first + count - 1 of the first end table; zeros without tables.
int ReadTafValues(FILE* f, const TafInfo& info, int first, int count, uint32_t* out);

// The 6-byte chunk header in front of the stream's position (a pool entry's data); the
// stream is left at the data. The length must fit in the rest of the file. 0 or the code.
int ReadChunkHead(FILE* f, uint32_t* length, int* type);
// Positions a text pool at entry 1's data, after its 8-byte header, whose length must fit
// in the rest of the file. 0 or the error code.
int FindTextEntry(Datei& d, FILE* f, uint32_t* length);
// Sets the sample pointers of music whose file (size bytes) lies after the record; the
// patterns and samples must lie inside it. 0 or the error code.
int SetUpTmf(TmfMusic* music, uint32_t size);
