// The library's file layer: thin wrappers over the standard streams that count the
// streams they opened, retry a failed read-open below a search path, and can trace
// opens and closes to "datei.log". Names are the system's "dir\file" names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/ErrorBase.h"
#include "platform/LibFormats.h"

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

    // Copies source to target. The target is replaced only once the whole copy is written,
    // so a failed copy leaves it as it was. 1, or 0 with ErrorCode 4 (null name), 8 (a file
    // that cannot be opened), 9 (a short read) or 10 (a short write).
    int CopyFile(const char* target, const char* source);
    // Copies a file to its backup: "@" as the third letter of its extension ("pic.TBF" ->
    // "pic.TB@"), after a one-letter one ("T@"), alone for an empty one. A name whose last
    // part has no "." does nothing (0, ErrorCode untouched). 1, or 0 as CopyFile; a failed
    // copy keeps the old backup.
    int Backup(const char* name);
    // Asks for a file name: prints "Dateiname: " and shows the host's open dialog (headless:
    // the answer of LUMENFALL_FILE_DIALOG), offering the kind of the default extension ext
    // (or null) and all files. out holds maxLength + 1 bytes. The length of the name, or 0
    // when the dialog is cancelled or the name is longer than maxLength.
    int AskFileName(char* out, int maxLength, const char* ext = nullptr);
    // The name a reader opens: an empty or null name is asked for (AskFileName) and taken as
    // the dialog gives it; null when that is cancelled. Any other name gets the default
    // extension (BuildName); a name this layer has just asked for is taken as it is.
    const char* ReaderName(const char* name, const char* ext);
    // The same question for a loader that hands its name to several readers: the name
    // itself when it is not empty, else the answer (null when cancelled).
    const char* AskIfEmpty(const char* name, const char* ext);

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

    // ---- the other formats: PCX, TAF, VOC, raw files, TMF, planes, text pools ----
    // Reads a TBF/TPF picture's pixels as they lie in the file, packed, up to the end of
    // the stream: at most capacity bytes (more: ErrorCode 5). Result the depth.
    int ReadImageRaw(FILE* f, Picture* picture, uint8_t* palette, uint32_t capacity);
    // The palette of a depth-19 picture at the stream's position; the position is kept.
    int ReadImagePalette(FILE* f, uint8_t* palette);
    // Chunk readers for sound (type 4) and music (type 6) entries; result the data length.
    uint32_t ReadVocChunk(FILE* f, uint8_t* buffer, uint32_t capacity);
    // music has room for capacity bytes of file after its record.
    uint32_t ReadTmfChunk(FILE* f, TmfMusic* music, uint32_t capacity);
    // PCX: the picture block holds capacity pixel bytes. Result the depth (planes x 8).
    int ReadPcx(const char* name, Picture* picture, uint32_t capacity = 0xFFFFFFFFu);
    int DecodePcx(const uint8_t* file, size_t size, Picture* picture, uint32_t capacity);
    int WritePcx(const char* name, const Picture* picture, const uint8_t* palette, int depth);
    // 768 bytes of 6-bit values from a PCX (type 0), TBF/TPF (1, 5) or TAF (2) file.
    int ReadPalette(const char* name, uint8_t* palette, int type);
    // TAF animations.
    uint32_t TafSize(const char* name, TafInfo* info);
    int ReadTafFrames(const char* name, uint8_t* area, uint32_t capacity, TafAnimation* animation);
    int ReadTafFrame(const char* name, Picture* picture, int frame, uint32_t capacity = 0xFFFFFFFFu);
    int ReadTafRange(const char* name, Picture** pictures, int first, int end, uint32_t capacity);
    int ReadTafTable(const char* name, uint32_t* buffer, uint32_t capacity);
    int ReadTafOffsets(const char* name, uint32_t* buffer, uint32_t capacity);
    int TafFrameSizes(const char* name, uint32_t* sizes, uint32_t capacity);
    uint32_t ReadFrameData(FILE* f, int compression, uint32_t size, uint8_t* out);
    // frames ends with null; values (one per frame) or null. tables: how many end tables
    // a file with values gets (1: the values; 2: the values and the frame offsets).
    int WriteTaf(const char* name, Picture* const* frames, const uint8_t* palette, int compression, int depth,
                 const uint32_t* values, int tables = 2);
    // The same animation at the stream's position; every offset counts from there.
    int WriteTafAt(FILE* f, Picture* const* frames, const uint8_t* palette, int compression, int depth,
                   const uint32_t* values, int tables);
    // A colour font: the 20-byte header (first code, width, height from the caller) and
    // the glyphs as an animation.
    int WriteColourFont(const char* name, int first, Picture* const* glyphs, const uint8_t* palette, int compression,
                        int depth, const uint32_t* values);
    // VOC sounds: result the data length (0 on failure).
    uint32_t ReadVoc(const char* name, uint8_t* buffer, uint32_t capacity);
    uint32_t ReadVocFrom(FILE* f, uint8_t* buffer, uint32_t capacity);
    int ReadVocHeader(const char* name, uint8_t* header);
    int WriteVoc(const char* name, const uint8_t* data, uint32_t size);
    // Raw files.
    uint32_t ReadRaw(const char* name, uint8_t* buffer, uint32_t size);
    uint32_t ReadWholeFile(const char* name, uint8_t* buffer, uint32_t capacity);
    // TMF music: music has room for capacity bytes of file after its record.
    uint32_t ReadTmf(const char* name, TmfMusic* music, uint32_t capacity);
    uint32_t ReadTmfFrom(FILE* f, uint32_t size, TmfMusic* music, uint32_t capacity);
    int WriteTmf(const char* name, const TmfMusic* music);
    // The planar encoder matching ReadTpfPixels.
    void WritePlanes(FILE* f, int compression, uint32_t size, const uint8_t* pixels);
    // Text pools.
    int ReadText(const char* name, int number, char* buffer, int length);
    int ReadTextEntry(FILE* f, int number, char* buffer, int length);
    uint32_t ReadEntryBlock(const char* name, uint8_t* buffer, uint32_t capacity);
    int WriteTextPool(const char* name, const char* const* texts, int count);
};

// The fewest packed bytes that can unpack to size bytes of TBF, TPF or TAF-frame pixels:
// compression 0 stores them as they are, 1 in runs of at most 255 bytes (two bytes a run),
// 2 in runs of at most 32767 words (four bytes a run). A file shorter than this cannot hold
// the picture its header describes, whatever it holds.
uint64_t LeastPackedBytes(int compression, uint64_t size);
// Pixel bytes of the picture a PCX header describes (lines x planes x bytes a line); 0
// when the decoder cannot lay it out.
uint64_t PcxPixelBytes(const uint8_t head[PcxHeaderSize]);
// The smallest file (header included) that holds the picture of a header PcxPixelBytes
// accepts: its lines as they are, or run-length lines of runs of at most 63 bytes that
// end with their line.
uint64_t PcxLeastFileBytes(const uint8_t head[PcxHeaderSize]);
// 0 when a 1-bit font header's glyphs fit in length bytes and its code range in its
// glyph count (the last code may name one past the glyphs); else 15.
int CheckFontHeader(const uint8_t header[20]);
