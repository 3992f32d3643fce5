// The library's file layer: thin wrappers over the standard streams that count the
// streams they opened, retry a failed read-open below a search path, and can trace
// opens and closes to "datei.log". Names are the system's "dir\file" names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/ErrorBase.h"

// A picture in memory: 16-bit width, 16-bit height, then the pixels row after row
// (2 bytes each at depth 16, 1 at depth 8). A block holds the unpacked size + 4 bytes.
struct Picture {
    int16_t width;
    int16_t height;
};
inline uint8_t* PictureBytes(Picture* p) { return reinterpret_cast<uint8_t*>(p) + 4; }
inline const uint8_t* PictureBytes(const Picture* p) { return reinterpret_cast<const uint8_t*>(p) + 4; }
inline uint16_t* PictureTexels(Picture* p) { return reinterpret_cast<uint16_t*>(PictureBytes(p)); }
inline const uint16_t* PictureTexels(const Picture* p) { return reinterpret_cast<const uint16_t*>(PictureBytes(p)); }

inline constexpr int PoolHeaderSize = 8;
inline constexpr int ChunkHeaderSize = 6;
inline constexpr int TbfHeaderSize = 16;
inline constexpr int PaletteSize = 768;
// The most entries a pool may hold: the engine's picture tables have this many places.
inline constexpr int MaxPoolEntries = 512;
// File-type codes of the pool and chunk headers.
enum : uint16_t { FILETYPE_TBF = 1, FILETYPE_TAF = 2, FILETYPE_TFF = 3, FILETYPE_VOC = 4, FILETYPE_TPF = 5,
                  FILETYPE_TMF = 6, FILETYPE_TGP = 21, FILETYPE_TVP = 22, FILETYPE_TTP = 23, FILETYPE_TAP = 24 };

// The fields of a TBF or TPF header, read from its 16 little-endian bytes.
struct TbfHeader {
    char magic[4];
    int16_t depth;
    int16_t compression;
    uint32_t size;
    int16_t width;
    int16_t height;
};
// Decodes 16 header bytes. Does not judge them.
TbfHeader ParseTbfHeader(const uint8_t bytes[TbfHeaderSize]);
// 0 when the header describes a picture that can be decoded; else the error code (15):
// unknown magic, depth or compression, sizes of 0 or below, or an unpacked size that is
// not width x height x bytes per pixel.
int CheckTbfHeader(const TbfHeader& h);

using DateiRetryHook = int (*)(const char* name, const char* mode);

class Datei : public ErrorBase {
public:
    Datei();
    ~Datei();

    FILE* Open(const char* name, const char* mode);
    int Close(FILE* f);
    size_t Read(void* buffer, size_t size, size_t count, FILE* f);
    size_t Write(const void* data, size_t size, size_t count, FILE* f);
    int Seek(FILE* f, long offset, int origin);
    long Tell(FILE* f);
    int GetChar(FILE* f);
    void PutChar(int c, FILE* f);

    int32_t GetOpenCount();
    void SetSearchPath(const char* path);
    const char* GetSearchPath();
    void MakeSearchName(char* out, const char* name);
    int NormaliseName(char* name);
    int Identify(const char* header);
    void Convert565To555(uint16_t* pixels, uint32_t byteCount);

    void SetConvert15(int flag);
    int GetConvert15();
    void SetLogMode(int flag);
    void SetMessageMode(int flag);
    int GetMessageMode();
    void SetRetryHook(DateiRetryHook hook);

    // ---- pools, pictures and fonts ----
    // Positions an open pool at the data of entry index (clamped to the last entry) and
    // returns the index used, or -1 on failure (ErrorCode: 9 short read, stream at 0; 15
    // not a pool, no entries, or an offset outside the file).
    int SeekPoolEntry(FILE* pool, int index);
    // Reads a TBF/TPF picture at the stream's position into picture (whose pixel area
    // holds capacity bytes) and the palette (768 bytes or null). Result the depth (8 or
    // 16), 0 on failure with ErrorCode set.
    int ReadImage(FILE* f, Picture* picture, uint8_t* palette, uint32_t capacity = 0xFFFFFFFFu);
    int ReadImageFile(const char* name, Picture* picture, uint8_t* palette, uint32_t capacity = 0xFFFFFFFFu);
    // Pixel decoders; out holds size bytes. Result the bytes produced.
    uint32_t read_tbf_image(FILE* f, int compression, uint32_t size, uint8_t* out);
    uint32_t ReadTpfPixels(FILE* f, int compression, uint32_t size, uint8_t* out);
    // The matching encoder.
    void PackPixels(FILE* f, int compression, uint32_t count, const uint8_t* data);
    int WriteImage(const char* name, const Picture* picture, const uint8_t* palette, int compression, int depth);
    // Appends a TBF picture as a pool chunk at the current position and counts it in the
    // pool header. The entry offset table is the pool writer's.
    int AppendPoolPicture(FILE* pool, const Picture* picture, const uint8_t* palette, int compression, int depth);
    // Chunk readers, called with the stream at an entry's data: result the data length
    // (0 on failure). capacity is the size of buffer.
    uint32_t ReadChunk(FILE* f, uint8_t* buffer, uint32_t capacity);
    uint32_t MaxChunkSize(const char* name, int first, int count);
    // Fonts: the block holds capacity bytes (header + glyphs).
    int ReadFont(const char* name, uint8_t* block, uint32_t capacity);
    int WriteFont(const char* name, const uint8_t* font);
    // Bytes a loader must allocate for a file of the given type (0 on failure).
    uint32_t SizeByType(const char* name, int type);
    // Builds a reader's file name in the shared name buffer: the text after the first
    // "." becomes ext, or "." + ext is appended; "/" becomes "\".
    const char* BuildName(const char* name, const char* ext);
};

// 0 when a 1-bit font header's glyphs fit in length bytes and its code range in its
// glyph count (the last code may name one past the glyphs); else 15.
int CheckFontHeader(const uint8_t header[20]);
