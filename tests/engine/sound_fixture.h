// Our own writers of the sound files the sound tests read: RIFF WAV built chunk by chunk
// (so damaged layouts can be made on purpose) and a standard MIDI file of a few notes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

namespace soundtest {

inline void Put16(std::vector<uint8_t>& b, uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
inline void Put32(std::vector<uint8_t>& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }
inline void PutTag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }

struct Chunk {
    std::string id;
    std::vector<uint8_t> body;
    int64_t sizeField = -1;   // -1: the body's size
};

// The 16 bytes of a PCM "fmt " body, padded with zeros up to fmtSize.
inline Chunk FmtChunk(int channels, int rate, int bits, int fmtSize = 16, int tag = 1, int blockAlign = -1) {
    Chunk c{"fmt ", {}};
    int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
    Put16(c.body, uint32_t(tag));
    Put16(c.body, uint32_t(channels));
    Put32(c.body, uint32_t(rate));
    Put32(c.body, uint32_t(rate * align));
    Put16(c.body, uint32_t(align));
    Put16(c.body, uint32_t(bits));
    c.body.resize(size_t(fmtSize), 0);
    return c;
}

inline Chunk DataChunk(const std::vector<uint8_t>& data, int64_t sizeField = -1) { return Chunk{"data", data, sizeField}; }

// "RIFF", size, "WAVE", then the chunks, each padded to an even length.
inline std::vector<uint8_t> Riff(const std::vector<Chunk>& chunks, const char* riff = "RIFF", const char* wave = "WAVE") {
    std::vector<uint8_t> b;
    PutTag(b, riff);
    Put32(b, 0);
    PutTag(b, wave);
    for (const Chunk& c : chunks) {
        PutTag(b, c.id.c_str());
        Put32(b, uint32_t(c.sizeField >= 0 ? c.sizeField : int64_t(c.body.size())));
        b.insert(b.end(), c.body.begin(), c.body.end());
        if (c.body.size() & 1) b.push_back(0);
    }
    uint32_t size = uint32_t(b.size() - 8);
    b[4] = uint8_t(size); b[5] = uint8_t(size >> 8); b[6] = uint8_t(size >> 16); b[7] = uint8_t(size >> 24);
    return b;
}

inline std::vector<uint8_t> Pcm16(const std::vector<int>& values) {
    std::vector<uint8_t> b;
    for (int v : values) Put16(b, uint32_t(uint16_t(int16_t(v))));
    return b;
}

inline std::vector<uint8_t> Wav16(int channels, int rate, const std::vector<int>& values) {
    return Riff({FmtChunk(channels, rate, 16), DataChunk(Pcm16(values))});
}
inline std::vector<uint8_t> Wav8(int channels, int rate, const std::vector<uint8_t>& bytes) {
    return Riff({FmtChunk(channels, rate, 8), DataChunk(bytes)});
}

inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A format-0 MIDI file: 480 ticks a quarter at 120 beats a minute (a quarter is 0.5 s);
// the notes follow one another, each a quarter long, on channel 0 with the given program.
inline std::vector<uint8_t> MidiFile(const std::vector<int>& notes, int program = 0) {
    std::vector<uint8_t> track;
    auto delta = [&](uint32_t t) {
        uint8_t tmp[4];
        int n = 0;
        tmp[n++] = uint8_t(t & 0x7F);
        while (t >>= 7) tmp[n++] = uint8_t(0x80 | (t & 0x7F));
        while (n) track.push_back(tmp[--n]);
    };
    delta(0); track.insert(track.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});   // 500000 us a quarter
    delta(0); track.insert(track.end(), {0xC0, uint8_t(program)});
    for (int note : notes) {
        delta(0); track.insert(track.end(), {0x90, uint8_t(note), 100});
        delta(480); track.insert(track.end(), {0x80, uint8_t(note), 0});
    }
    delta(0); track.insert(track.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> b;
    auto be32 = [&](uint32_t v) { for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s)); };
    auto be16 = [&](uint32_t v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); };
    PutTag(b, "MThd"); be32(6); be16(0); be16(1); be16(480);
    PutTag(b, "MTrk"); be32(uint32_t(track.size()));
    b.insert(b.end(), track.begin(), track.end());
    return b;
}

inline std::string TempPath(const std::string& name) {
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/lf_sound_" + std::to_string(::getpid()) + "_" + name;
}

// The files one test writes, removed when it ends.
class TempFiles {
public:
    ~TempFiles() {
        for (const std::string& p : paths_) std::remove(p.c_str());
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string p = TempPath(name);
        EXPECT_TRUE(WriteFile(p, bytes)) << p;
        paths_.push_back(p);
        return p;
    }

private:
    std::vector<std::string> paths_;
};

}  // namespace soundtest
