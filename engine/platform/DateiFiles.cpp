// Raw pictures and palettes, sound and music chunks, VOC sounds, raw and whole files,
// TMF music, planar pixels and text pools. Every length a file states is checked against
// the bytes it holds and against the caller's buffer before anything is copied.
#include <strings.h>

#include <cstring>
#include <vector>

#include "platform/Datei.h"
#include "platform/LeBytes.h"

using namespace lebytes;

namespace {

// 19 characters without the terminator; comparisons and WriteVoc use just these.
const char kVocId[] = "Creative Voice File";

// Sets the shared ErrorCode and returns 0, so a failing method can report and leave in one
// statement.
int Fail(int code) {
    ErrorCode = int16_t(code);
    return 0;
}

// Bytes from the stream's position to its end.
uint64_t Remaining(FILE* f) {
    // A failed position or size gives 0, so any stated length above 0 is then refused.
    long here = std::ftell(f), size = StreamSize(f);
    return here < 0 || size < here ? 0 : uint64_t(size - here);
}

}  // namespace

// Expects the stream at an entry's data, steps back over the 6-byte chunk header and reads it,
// which leaves the stream at the data again. Returns the error code and does not touch ErrorCode;
// that is left to the caller.
int ReadChunkHead(FILE* f, uint32_t* length, int* type) {
    uint8_t ch[ChunkHeaderSize];
    if (std::fseek(f, -long(ChunkHeaderSize), SEEK_CUR) != 0 || std::fread(ch, 1, sizeof ch, f) != sizeof ch) return 9;
    *length = Le32(ch);
    *type = Le16(ch + 4);
    return *length > Remaining(f) ? 15 : 0;
}

// Goes to pool entry 1 and leaves the stream at its data with the length checked against the file.
// ErrorCode is cleared for the seek, so that an older error is not mistaken for a new one, and
// then put back; the result alone carries the error.
int FindTextEntry(Datei& d, FILE* f, uint32_t* length) {
    int16_t before = ErrorCode;
    ErrorCode = 0;
    int at = d.SeekPoolEntry(f, 1);
    int err = at < 0 ? (ErrorCode ? ErrorCode : 9) : 0;
    ErrorCode = before;
    if (err) return err;
    // The seek leaves a file that is no pool after its first bytes: no text entry there.
    uint8_t h[TextEntryHeaderSize];
    // The position must be taken before the signature is read at offset 0. The later read of the
    // entry header ends exactly at data, where the callers read on.
    long data = std::ftell(f);
    if (!ReadAt(f, 0, h, 3)) return 9;
    if (std::memcmp(h, "CVD", 3) != 0) return 15;
    if (data < TextEntryHeaderSize + PoolHeaderSize || !ReadAt(f, data - TextEntryHeaderSize, h, sizeof h)) return 9;
    *length = Le32(h);
    return *length > Remaining(f) ? 15 : 0;
}

// Checks a TMF file already loaded behind the music record and points each sample into it. The
// pointers refer to this very block, so they do not follow if it is copied or moved. size is set
// only on success; after an error some sample pointers may already be changed.
int SetUpTmf(TmfMusic* music, uint32_t size) {
    const uint8_t* d = TmfData(music);
    if (size < uint32_t(TmfHeaderSize)) return 9;
    if (strncasecmp(reinterpret_cast<const char*>(d), "TMF", 3) != 0) return 15;
    // The patterns, then every sample that has a length, all inside the file.
    uint64_t at = uint64_t(TmfHeaderSize) + uint64_t(d[439]) * TmfPatternSize;
    if (at > size) return 15;
    for (int i = 0; i < TmfSamples; ++i) {
        // Samples lie one behind the other in table order. Lengths 100, 0 and 50 give the first
        // start, null, and the first start + 100. The 64-bit sum cannot wrap round, so large
        // lengths are caught by the comparison.
        uint32_t len = Le32(d + 14 + 14 * i);
        music->samples[i] = len ? TmfData(music) + at : nullptr;
        at += len;
        if (at > size) return 15;
    }
    music->size = size;
    return 0;
}

int Datei::ReadImageRaw(FILE* f, Picture* picture, uint8_t* palette, uint32_t capacity) {
    if (!f || !picture) return Fail(4);
    uint8_t raw[TbfHeaderSize];
    if (std::fread(raw, 1, sizeof raw, f) != sizeof raw) return Fail(9);
    TbfHeader h = ParseTbfHeader(raw);
    if (int bad = CheckTbfHeader(h)) return Fail(bad);
    if (h.depth == 19) {
        // Without a buffer the palette is passed over, never taken for pixels.
        uint8_t skip[PaletteSize];
        if (std::fread(palette ? palette : skip, 1, PaletteSize, f) != size_t(PaletteSize)) return Fail(9);
    }
    uint64_t rest = Remaining(f);
    // Checked before picture is written to, so a picture that is too large leaves the caller's
    // block as it was.
    if (rest > capacity) return Fail(5);
    picture->width = h.width;
    picture->height = h.height;
    if (std::fread(PictureBytes(picture), 1, size_t(rest), f) != size_t(rest)) return Fail(9);
    // Depth 19 is one byte a pixel with a palette in front; callers get it as 8.
    return h.depth == 19 ? 8 : h.depth;
}

// Returns 1, or 0 with ErrorCode set. Only a TBF or TPF header of depth 19 is accepted; another
// kind or depth gives 15.
int Datei::ReadImagePalette(FILE* f, uint8_t* palette) {
    if (!palette) return Fail(4);
    if (!f) return Fail(8);
    long start = std::ftell(f);
    uint8_t h[TbfHeaderSize];
    int err = 0;
    if (start < 0 || std::fread(h, 1, sizeof h, f) != sizeof h) err = 9;
    else if (int kind = Identify(reinterpret_cast<char*>(h)); (kind != 1 && kind != 5) || LeI16(h + 4) != 19) err = 15;
    else if (std::fread(palette, 1, PaletteSize, f) != size_t(PaletteSize)) err = 9;
    // Back to the header on every path, so the picture can be read next.
    if (start >= 0) std::fseek(f, start, SEEK_SET);
    return err ? Fail(err) : 1;
}

// Type and length are checked before the buffer is touched. An empty chunk also gives 0 but leaves
// ErrorCode alone, so only ErrorCode separates it from a failure.
uint32_t Datei::ReadVocChunk(FILE* f, uint8_t* buffer, uint32_t capacity) {
    if (!f || !buffer) return uint32_t(Fail(4));
    uint32_t length;
    int type;
    if (int err = ReadChunkHead(f, &length, &type)) return uint32_t(Fail(err));
    if (type != FILETYPE_VOC) return uint32_t(Fail(16));
    if (length > capacity) return uint32_t(Fail(5));
    if (std::fread(buffer, 1, length, f) != length) return uint32_t(Fail(9));
    return length;
}

uint32_t Datei::ReadTmfChunk(FILE* f, TmfMusic* music, uint32_t capacity) {
    if (!f || !music) return uint32_t(Fail(4));
    uint32_t length;
    int type;
    if (int err = ReadChunkHead(f, &length, &type)) return uint32_t(Fail(err));
    if (type != FILETYPE_TMF) return uint32_t(Fail(15));
    if (length > capacity) return uint32_t(Fail(5));
    // The file goes behind the music record; capacity counts that area alone, not the record.
    if (std::fread(TmfData(music), 1, length, f) != length) return uint32_t(Fail(9));
    if (int err = SetUpTmf(music, length)) return uint32_t(Fail(err));
    return length;
}

// Works from the start of the stream, wherever it stands, so it suits whole VOC files and not pool
// entries. The result covers everything from the data offset to the end of the file.
uint32_t Datei::ReadVocFrom(FILE* f, uint8_t* buffer, uint32_t capacity) {
    if (!f || !buffer) return uint32_t(Fail(4));
    uint8_t h[VocHeaderSize];
    long size = StreamSize(f);
    if (size < 0 || !ReadAt(f, 0, h, sizeof h)) return uint32_t(Fail(9));
    if (std::memcmp(h, kVocId, 19) != 0) return uint32_t(Fail(16));
    uint32_t offset = Le16(h + 20);
    // Data inside the header would be the header read as sound.
    if (offset < uint32_t(VocHeaderSize)) return uint32_t(Fail(16));
    // An offset equal to the file size passes and gives a length of 0 without an error.
    if (offset > uint64_t(size)) return uint32_t(Fail(9));
    uint32_t length = uint32_t(size - long(offset));
    if (length > capacity) return uint32_t(Fail(5));
    if (!ReadAt(f, long(offset), buffer, length)) return uint32_t(Fail(9));
    return length;
}

uint32_t Datei::ReadVoc(const char* name, uint8_t* buffer, uint32_t capacity) {
    if (!buffer) return uint32_t(Fail(4));
    FILE* f = Open(ReaderName(name, "VOC"), "rb");
    if (!f) return uint32_t(Fail(8));
    uint32_t length = ReadVocFrom(f, buffer, capacity);
    Close(f);
    return length;
}

// Returns the error code itself, so here 0 means success, unlike in the neighbouring methods. The
// header bytes are in the caller's buffer even when the result is 16.
int Datei::ReadVocHeader(const char* name, uint8_t* header) {
    if (!header) { Fail(4); return 4; }
    FILE* f = Open(ReaderName(name, "VOC"), "rb");
    if (!f) { Fail(8); return 8; }
    int err = std::fread(header, 1, VocHeaderSize, f) != size_t(VocHeaderSize) ? 9
              : std::memcmp(header, kVocId, 19) != 0                           ? 16
                                                                               : 0;
    Close(f);
    if (err) Fail(err);
    return err;
}

int Datei::WriteVoc(const char* name, const uint8_t* data, uint32_t size) {
    if (!name || (!data && size)) return Fail(4);
    uint8_t h[VocHeaderSize] = {};
    std::memcpy(h, kVocId, 19);
    h[19] = 0x1A;
    Put16(h + 20, VocHeaderSize);
    Put16(h + 22, 0x010A);
    // The VOC check word is the complement of the version plus 0x1234: 0xFEF5 + 0x1234 is 0x11129,
    // of which the low 16 bits, 0x1129, are stored.
    Put16(h + 24, uint32_t(~0x010Au + 0x1234u));
    FILE* f = Open(BuildName(name, "VOC"), "wb");
    if (!f) return Fail(8);
    // The flush brings out write errors while they can still be reported, since Close always
    // returns 0.
    int ok = WriteAll(f, h, sizeof h) && WriteAll(f, data, size) && std::fflush(f) == 0 ? 1 : Fail(10);
    Close(f);
    return ok;
}

// A short file still gives the number of bytes read, with ErrorCode 9; ReadWholeFile gives 0 in
// such a case.
uint32_t Datei::ReadRaw(const char* name, uint8_t* buffer, uint32_t size) {
    if (!buffer || !name) return uint32_t(Fail(4));
    FILE* f = Open(name, "rb");
    if (!f) return uint32_t(Fail(8));
    uint32_t got = uint32_t(std::fread(buffer, 1, size, f));
    Close(f);
    if (got < size) Fail(9);
    return got;
}

uint32_t Datei::ReadWholeFile(const char* name, uint8_t* buffer, uint32_t capacity) {
    if (!buffer || !name) return uint32_t(Fail(4));
    FILE* f = Open(name, "rb");
    if (!f) return uint32_t(Fail(8));
    uint64_t size = Remaining(f);
    uint32_t got = 0;
    // got stays 0 when the file is too large, and the last line turns a short read into 0 as well.
    // An empty file gives 0 without an error.
    if (size > capacity) Fail(5);
    else if ((got = uint32_t(std::fread(buffer, 1, size_t(size), f))) != size) Fail(9);
    Close(f);
    return got == size ? got : 0;
}

// Reads size bytes from the current position, and the size has to be that of the whole TMF data,
// since SetUpTmf measures patterns and samples against it.
uint32_t Datei::ReadTmfFrom(FILE* f, uint32_t size, TmfMusic* music, uint32_t capacity) {
    if (!f || !music) return uint32_t(Fail(4));
    if (size > capacity) return uint32_t(Fail(5));
    if (std::fread(TmfData(music), 1, size, f) != size) return uint32_t(Fail(9));
    if (int err = SetUpTmf(music, size)) return uint32_t(Fail(err));
    return size;
}

uint32_t Datei::ReadTmf(const char* name, TmfMusic* music, uint32_t capacity) {
    if (!music) return uint32_t(Fail(4));
    FILE* f = Open(ReaderName(name, "TMF"), "rb");
    if (!f) return uint32_t(Fail(8));
    uint64_t size = Remaining(f);
    // The size is tested in 64 bits first; the cast would otherwise cut a huge file down to a
    // small, wrong length.
    uint32_t got = size > 0xFFFFFFFFull ? uint32_t(Fail(15)) : ReadTmfFrom(f, uint32_t(size), music, capacity);
    Close(f);
    return got;
}

int Datei::WriteTmf(const char* name, const TmfMusic* music) {
    if (!name || !music) return Fail(4);
    const uint8_t* d = TmfData(music);
    uint64_t patterns = uint64_t(d[439]) * TmfPatternSize;
    // Header and patterns are written from the block behind the record, so size must cover them.
    // Samples go out through their pointers and may lie elsewhere.
    if (music->size < TmfHeaderSize + patterns) return Fail(15);
    // Missing samples are found before the file is opened, because opening with "wb" would already
    // have emptied an existing one.
    for (int i = 0; i < TmfSamples; ++i)
        if (Le32(d + 14 + 14 * i) && !music->samples[i]) return Fail(4);
    FILE* f = Open(BuildName(name, "TMF"), "wb");
    if (!f) return Fail(8);
    bool ok = WriteAll(f, d, size_t(TmfHeaderSize + patterns));
    for (int i = 0; ok && i < TmfSamples; ++i)
        if (uint32_t len = Le32(d + 14 + 14 * i)) ok = WriteAll(f, music->samples[i], len);
    ok = ok && std::fflush(f) == 0;
    Close(f);
    return ok ? 1 : Fail(10);
}

// Writes four planes in turn, plane p holding pixels p, p + 4, p + 8 and so on. Pixels 1 2 3 4 1 2
// 3 4 are stored as 1 1 2 2 3 3 4 4, or with compression 1 as pairs of count and value: 2 1, 2 2,
// 2 3, 2 4. Any other compression value stores them plain. Errors show only in ErrorCode.
void Datei::WritePlanes(FILE* f, int compression, uint32_t size, const uint8_t* pixels) {
    if (!f || (!pixels && size)) { Fail(4); return; }
    std::vector<uint8_t> out;
    out.reserve(size_t(size) + 8);
    for (uint32_t plane = 0; plane < 4 && plane < size; ++plane) {
        if (compression == 1) {
            for (uint32_t at = plane; at < size;) {
                uint8_t v = pixels[at];
                uint32_t n = 1;
                while (n < 255 && at + 4 * n < size && pixels[at + 4 * n] == v) ++n;
                out.push_back(uint8_t(n));
                out.push_back(v);
                at += 4 * n;
            }
        } else {
            for (uint32_t at = plane; at < size; at += 4) out.push_back(pixels[at]);
        }
    }
    if (!WriteAll(f, out.data(), out.size())) Fail(10);
}

int Datei::ReadTextEntry(FILE* f, int number, char* buffer, int length) {
    if (!f || !buffer || length <= 0) return Fail(4);
    uint32_t size;
    if (int err = FindTextEntry(*this, f, &size)) return Fail(err);
    // Clearing the whole buffer supplies the terminator, as the loop fills at most length - 1
    // characters. A longer text is cut without an error.
    std::memset(buffer, 0, size_t(length));
    uint8_t c4[4];
    if (size < 4 || std::fread(c4, 1, 4, f) != 4) return Fail(9);
    uint32_t count = Le32(c4);
    // Every text takes at least its terminator.
    if (count > size - 4) return Fail(15);
    // A number outside the pool gives 0 and an empty buffer, with ErrorCode untouched, so callers
    // can tell it from a damaged file.
    if (number < 0 || uint32_t(number) >= count) return 0;
    // Texts byte by byte, never past the entry: a text the data does not end is cut there.
    int text = 0, used = 0;
    // Terminators count the texts passed. With "ab" and "c" the entry has 4 + 3 + 2 = 9 bytes;
    // number 1 skips "ab", stores the c, and the last terminator ends the loop.
    for (uint32_t i = 4; i < size && text <= number; ++i) {
        int c = std::fgetc(f);
        if (c == EOF) return Fail(9);
        if (c == 0) { ++text; continue; }
        if (text == number && used < length - 1) buffer[used++] = char(c);
    }
    return text >= number ? 1 : Fail(15);
}

int Datei::ReadText(const char* name, int number, char* buffer, int length) {
    FILE* f = Open(name, "rb");
    if (!f) return Fail(8);
    int ok = ReadTextEntry(f, number, buffer, length);
    Close(f);
    return ok;
}

// Returns the first four bytes of the entry, the number of texts, and not the length read. A null
// buffer gives 0 without setting ErrorCode.
uint32_t Datei::ReadEntryBlock(const char* name, uint8_t* buffer, uint32_t capacity) {
    if (!buffer) return 0;
    FILE* f = Open(name, "rb");
    if (!f) return uint32_t(Fail(8));
    uint32_t size = 0, first = 0;
    int err = FindTextEntry(*this, f, &size);
    if (!err && size > capacity) err = 5;
    if (!err && std::fread(buffer, 1, size, f) != size) err = 9;
    Close(f);
    if (err) return uint32_t(Fail(err));
    if (size >= 4) first = Le32(buffer);
    return first;
}

// Builds a pool with a single entry: pool header, entry header, data, then an offset table of one
// place. The data is the count followed by the texts with their terminators. All texts are checked
// before the file is opened, so a null one leaves an existing file alone.
int Datei::WriteTextPool(const char* name, const char* const* texts, int count) {
    if (!name || (!texts && count) || count < 0) return Fail(4);
    std::vector<uint8_t> data(4);
    Put32(data.data(), uint32_t(count));
    for (int i = 0; i < count; ++i) {
        if (!texts[i]) return Fail(4);
        data.insert(data.end(), texts[i], texts[i] + std::strlen(texts[i]) + 1);
    }
    uint8_t head[PoolHeaderSize + TextEntryHeaderSize] = {'C', 'V', 'D', 0};
    Put16(head + 4, 26);
    Put16(head + 6, 1);
    Put32(head + 8, uint32_t(data.size()));
    Put16(head + 12, 26);
    uint8_t table[4];
    // The data begins right behind both headers, so their joint size is its offset in the file.
    Put32(table, sizeof head);
    FILE* f = Open(name, "wb");
    if (!f) return Fail(8);
    int ok = WriteAll(f, head, sizeof head) && WriteAll(f, data.data(), data.size()) && WriteAll(f, table, 4) &&
                     std::fflush(f) == 0
                 ? 1
                 : Fail(10);
    Close(f);
    return ok;
}
