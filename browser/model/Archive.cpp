/*
 * Stores or loads numbers and texts as little-endian bytes, in memory or through a FILE. Storing
 * gathers bytes in Out, with Used as the fill level; a full buffer is enlarged for memory and
 * written out for a file. Loading looks at a window, Cur with Avail bytes, while Left counts
 * everything up to the end of the input; Need guarantees enough bytes in the window before a
 * reader takes them. Failures are thrown as ArchiveError.
 */
#include "Archive.h"

#include <cerrno>
#include <cstring>

#include "host/paths.h"

namespace {

constexpr size_t kBufferSize = 65536;

}  // namespace

Archive::Archive() : Storing(true) {}

Archive::Archive(FILE* out) : Storing(true), File(out) { Out.resize(kBufferSize); }

// The data is not copied, so it must outlive the archive. The window covers all of it from the
// start, and no refill is ever needed.
Archive::Archive(const uint8_t* data, size_t size) : Storing(false), Cur(data), Avail(size), Left(size) {}

// At most size bytes are taken from the file, even if it is longer.
Archive::Archive(FILE* in, uint64_t size) : Storing(false), File(in), Left(size) {
    Buf.resize(kBufferSize);
    Cur = Buf.data();
}

// ---- storing ----------------------------------------------------------------------------

void Archive::Grow(size_t n) {
    if (File) {
        Flush();
        return;
    }
    // Doubling keeps repeated small writes cheap. If that is not enough, the size fits the request
    // exactly: 4096 bytes full and 10000 more give 14096.
    size_t size = Out.size() < 4096 ? 4096 : Out.size() * 2;
    if (size - Used < n) size = Used + n;
    Out.resize(size);
}

std::string ArchiveError::SystemText(int systemError) {
    return systemError ? std::string(host::ErrorText(systemError)) : std::string();
}

// Does nothing for a memory archive. The bytes go to the C stream, which has its own buffer, so
// closing or flushing the FILE is still a separate step.
void Archive::Flush() {
    if (!File || Used == 0) return;
    if (std::fwrite(Out.data(), 1, Used, File) != Used) throw ArchiveError("write failed", errno);
    Used = 0;
}

void Archive::PutBytes(const uint8_t* p, size_t n) {
    while (n > 0) {
        // Long data is split at the buffer's end: 70000 bytes into an empty file buffer go in as
        // 65536, a flush, then 4464.
        if (Out.size() == Used) Grow(n);
        const size_t room = Out.size() - Used;
        const size_t k = room < n ? room : n;
        std::memcpy(Out.data() + Used, p, k);
        Used += k;
        p += k;
        n -= k;
    }
}

void Archive::WriteInt32(int32_t v) { Put32(uint32_t(v)); }

void Archive::WriteFloat(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    Put32(u);
}

void Archive::WriteFloats(const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i) WriteFloat(v[i]);
}

void Archive::WriteString(const std::string& s) {
    const size_t n = s.size();
    if (n > 0xFFFFFFFFu) throw ArchiveError("text too long");
    // The longest header is three 0xFF bytes and a 32-bit length. 200 is stored as C8, 300 as FF
    // 2C 01, and 70000 as FF FF FF 70 11 01 00. 0xFFFE itself takes the long form because
    // ReadLength treats that word as the wide-text marker.
    uint8_t head[7];
    size_t h = 0;
    if (n < 0xFF) {
        head[h++] = uint8_t(n);
    } else if (n < 0xFFFE) {
        head[h++] = 0xFF;
        head[h++] = uint8_t(n);
        head[h++] = uint8_t(n >> 8);
    } else {
        for (int k = 0; k < 3; ++k) head[h++] = 0xFF;
        for (int k = 0; k < 4; ++k) head[h++] = uint8_t(n >> (8 * k));
    }
    PutBytes(head, h);
    PutBytes(reinterpret_cast<const uint8_t*>(s.data()), n);
}

// ---- loading ----------------------------------------------------------------------------

void Archive::Need(size_t n) {
    // Checked first, so a request beyond the input fails without touching the file.
    if (n > Left) throw ArchiveError("unexpected end of file");
    if (Avail >= n) return;
    if (!File) throw ArchiveError("unexpected end of file");  // not reached: Avail == Left
    // Keep what is left of the window, then fill the buffer behind it.
    std::memmove(Buf.data(), Cur, Avail);
    Cur = Buf.data();
    // Fills all the free space, not just n bytes, but never reads past the declared size. n must
    // fit in the buffer; the readers here ask for at most 4.
    uint64_t want = Buf.size() - Avail;
    if (want > Left - Avail) want = Left - Avail;
    size_t got = 0;
    while (got < want) {
        const size_t k = std::fread(Buf.data() + Avail + got, 1, size_t(want) - got, File);
        if (k == 0) break;
        got += k;
    }
    Avail += got;
    // The file held less than the declared size, or reading it failed; the two are reported
    // differently.
    if (Avail < n) {
        if (std::ferror(File)) throw ArchiveError("read error", errno);
        throw ArchiveError("unexpected end of file");
    }
}

uint8_t Archive::ReadU8() {
    Need(1);
    const uint8_t v = Cur[0];
    Take(1);
    return v;
}

uint16_t Archive::ReadU16() {
    Need(2);
    const uint16_t v = uint16_t(Cur[0] | (Cur[1] << 8));
    Take(2);
    return v;
}

uint32_t Archive::ReadU32() {
    Need(4);
    const uint32_t v =
        uint32_t(Cur[0]) | (uint32_t(Cur[1]) << 8) | (uint32_t(Cur[2]) << 16) | (uint32_t(Cur[3]) << 24);
    Take(4);
    return v;
}

int32_t Archive::ReadInt32() { return int32_t(ReadU32()); }

float Archive::ReadFloat() {
    const uint32_t u = ReadU32();
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

void Archive::ReadFloats(float* out, size_t n) {
    // Dividing Left avoids the overflow that 4 * n could have.
    if (n > Left / 4) throw ArchiveError("unexpected end of file");
    while (n > 0) {
        Need(4);
        // Converts only whole floats in the window. Of 10 bytes, 8 are used, and the next Need
        // joins the other 2 to fresh data.
        size_t k = Avail / 4;
        if (k > n) k = n;
        for (size_t i = 0; i < k; ++i) {
            const uint8_t* p = Cur + 4 * i;
            const uint32_t u =
                uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
            std::memcpy(&out[i], &u, 4);
        }
        Take(4 * k);
        out += k;
        n -= k;
    }
}

// Running out of input throws midway, with out already partly filled.
void Archive::ReadBytes(char* out, size_t n) {
    while (n > 0) {
        Need(1);
        const size_t k = Avail < n ? Avail : n;
        std::memcpy(out, Cur, k);
        Take(k);
        out += k;
        n -= k;
    }
}

// The marker 0xFFFE announces 16-bit characters, and the real length follows in the same form: FF
// FE FF 05 is a wide text of 5. A second marker is refused, so the recursion goes one level deep
// at most.
uint32_t Archive::ReadLength(bool* wide) {
    const uint8_t b = ReadU8();
    if (b < 0xFF) return b;
    const uint16_t w = ReadU16();
    if (w == 0xFFFE) {
        if (*wide) throw ArchiveError("malformed text length");
        *wide = true;
        return ReadLength(wide);
    }
    if (w < 0xFFFF) return w;
    const uint32_t d = ReadU32();
    if (d == 0xFFFFFFFFu) throw ArchiveError("malformed text length");
    return d;
}

std::string Archive::ReadString() {
    bool wide = false;
    const uint32_t n = ReadLength(&wide);
    // The length is checked against the bytes present before anything is allocated.
    if (uint64_t(n) * (wide ? 2 : 1) > Left) throw ArchiveError("unexpected end of file");
    std::string s;
    if (!wide) {
        s.resize(n);
        ReadBytes(s.data(), n);
        return s;
    }
    s.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint16_t c = ReadU16();
        // Each 16-bit unit gives one byte; those from 0x100 up, such as 0x20AC, become a question
        // mark.
        s.push_back(c < 0x100 ? char(c) : '?');
    }
    return s;
}
