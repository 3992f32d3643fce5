// The serialising archive of the database file: a flat little-endian stream of 32-bit
// integers, 32-bit floats and length-prefixed texts. It stores into memory or a file and
// loads from memory or a file of known size, through a small buffer; every read is checked
// against the bytes present.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// A read beyond the bytes present, a malformed text length, or a failed file access.
class ArchiveError : public std::runtime_error {
public:
    explicit ArchiveError(const std::string& what) : std::runtime_error(what) {}
    // A failed file access: the system's message for it (empty when there is none).
    ArchiveError(const std::string& what, int systemError)
        : std::runtime_error(what), FileAccess(true), SystemMessage(SystemText(systemError)) {}
    static std::string SystemText(int systemError);

    bool FileAccess = false;
    std::string SystemMessage;
};

class Archive {
public:
    // Storing into memory (Bytes() holds the result).
    Archive();
    // Storing into an open file; Flush() writes out what is buffered.
    explicit Archive(FILE* out);
    // Loading from bytes that must outlive the archive.
    Archive(const uint8_t* data, size_t size);
    // Loading from an open file that holds size bytes from its current position.
    Archive(FILE* in, uint64_t size);

    bool IsStoring() const { return Storing; }
    bool IsLoading() const { return !Storing; }

    void WriteInt32(int32_t v);
    void WriteFloat(float v);
    void WriteFloats(const float* v, size_t n);
    // Length below 255: one byte; below 0xFFFE: 0xFF and 16 bits; otherwise 0xFF, 0xFFFF
    // and 32 bits; then the bytes, no terminator.
    void WriteString(const std::string& s);
    void Flush();

    int32_t ReadInt32();
    float ReadFloat();
    // n floats in a row; fails before reading when they are not all present.
    void ReadFloats(float* out, size_t n);
    // Also takes the wide-text form (marker 0xFFFE, a length, then 16-bit characters),
    // which becomes single bytes ('?' for characters beyond one byte).
    std::string ReadString();

    // Storing into memory: everything written.
    const std::vector<uint8_t>& Bytes() const {
        Out.resize(Used);
        return Out;
    }
    // Loading: bytes not read yet.
    uint64_t Remaining() const { return Left; }

private:
    void Put32(uint32_t u) {
        if (Out.size() - Used < 4) Grow(4);
        uint8_t* p = Out.data() + Used;
        p[0] = uint8_t(u);
        p[1] = uint8_t(u >> 8);
        p[2] = uint8_t(u >> 16);
        p[3] = uint8_t(u >> 24);
        Used += 4;
    }
    void PutBytes(const uint8_t* p, size_t n);
    void Grow(size_t n);
    // Loading: at least n (at most the buffer's size) bytes at Cur.
    void Need(size_t n);
    void Take(size_t n) {
        Cur += n;
        Avail -= n;
        Left -= n;
    }
    uint32_t ReadU32();
    uint16_t ReadU16();
    uint8_t ReadU8();
    uint32_t ReadLength(bool* wide);
    void ReadBytes(char* out, size_t n);

    bool Storing;
    FILE* File = nullptr;
    // Storing: written up to Used; the rest is room.
    mutable std::vector<uint8_t> Out;
    size_t Used = 0;
    // Loading: Avail bytes at Cur in the window, Left bytes in all.
    std::vector<uint8_t> Buf;
    const uint8_t* Cur = nullptr;
    size_t Avail = 0;
    uint64_t Left = 0;
};
