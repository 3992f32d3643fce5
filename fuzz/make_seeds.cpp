// Writes the seeds of the binary readers that are not files of demo/ as they stand:
// pools with a picture of every depth and compression (with the engine's own pool
// writer), TPF pictures, the engine font built from its glyph art, and the demo scenes'
// side files behind the bytes that choose them in the side-file target, the shipped
// database behind the import's choice byte, the launcher's button pictures, and the
// library's other formats through its own writers (PCX, TAF and colour fonts, VOC, TMF,
// text pools, a pool of sound and music chunks) and the sound tests' WAV and MIDI files.
//   fuzz_seeds <source folder> <seed folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Lfdata.h"
#include "engine/sound_fixture.h"
#include "platform/MemoryManager.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void WriteAll(const fs::path& p, const std::vector<uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v);
    Put16(b, v >> 16);
}

// A small picture with runs and changes, so every packer has both to write.
std::vector<uint8_t> PictureBlock(int w, int h, int depth) {
    const int bpp = depth == 16 ? 2 : 1;
    std::vector<uint8_t> block(4 + size_t(w) * size_t(h) * size_t(bpp));
    Picture* p = reinterpret_cast<Picture*>(block.data());
    p->width = int16_t(w);
    p->height = int16_t(h);
    uint8_t* px = PictureBytes(p);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = x < w / 2 ? uint32_t(y * 17) : uint32_t(x * 31 + y * 7);
            for (int k = 0; k < bpp; ++k) px[(size_t(y) * w + x) * bpp + k] = uint8_t(v >> (8 * k));
        }
    return block;
}

struct Entry {
    int depth;   // 8 or 16; palette only with 8
    bool palette;
    int compression;
    int w, h;
};

// A pool through the engine's writer: header, one chunk per picture, offset table.
bool WritePool(const fs::path& path, const std::vector<Entry>& entries) {
    MemoryManager memory;
    memory.SetMessageMode(0);
    FILE* pool = std::fopen(path.c_str(), "wb+");
    if (!pool) return false;
    ErrorCode = 0;
    const uint8_t header[PoolHeaderSize] = {'C', 'V', 'D', 0, uint8_t(FILETYPE_TGP), 0, 0, 0};
    bool ok = std::fwrite(header, 1, PoolHeaderSize, pool) == size_t(PoolHeaderSize);
    std::vector<uint32_t> offsets;
    uint8_t palette[PaletteSize];
    for (int i = 0; i < PaletteSize; ++i) palette[i] = uint8_t(i * 5);
    for (const Entry& e : entries) {
        if (!ok) break;
        offsets.push_back(uint32_t(std::ftell(pool)) + ChunkHeaderSize);
        std::vector<uint8_t> block = PictureBlock(e.w, e.h, e.depth);
        ok = memory.AppendPoolPicture(pool, reinterpret_cast<Picture*>(block.data()), e.palette ? palette : nullptr,
                                      e.compression, e.depth) != 0;
    }
    std::fseek(pool, 0, SEEK_END);
    std::vector<uint8_t> table;
    for (uint32_t o : offsets) Put32(table, o);
    ok = ok && std::fwrite(table.data(), 1, table.size(), pool) == table.size();
    ok = std::fclose(pool) == 0 && ok;
    return ok;
}

// A TPF picture: header, then the pixels in four planes (every fourth byte), raw or as
// count-value runs per plane.
std::vector<uint8_t> Tpf(int depth, int compression, int w, int h) {
    const uint32_t size = uint32_t(w * h * (depth == 16 ? 2 : 1));
    std::vector<uint8_t> pixels(size);
    for (uint32_t i = 0; i < size; ++i) pixels[i] = uint8_t(i < size / 2 ? 9 : i * 13);
    std::vector<uint8_t> b = {'T', 'P', 'F', 0};
    Put16(b, uint32_t(depth));
    Put16(b, uint32_t(compression));
    Put32(b, size);
    Put16(b, uint32_t(w));
    Put16(b, uint32_t(h));
    if (depth == 19)
        for (int i = 0; i < PaletteSize; ++i) b.push_back(uint8_t(i));
    for (uint32_t plane = 0; plane < 4; ++plane) {
        for (uint32_t at = plane; at < size;) {
            if (compression == 0) {
                b.push_back(pixels[at]);
                at += 4;
                continue;
            }
            uint32_t n = 1;
            while (at + 4 * n < size && n < 255 && pixels[at + 4 * n] == pixels[at]) ++n;
            b.push_back(uint8_t(n));
            b.push_back(pixels[at]);
            at += 4 * n;
        }
    }
    return b;
}

const char* const kSideExt[] = {".tex", ".tet", ".tx1", ".tx2", ".ty1", ".ty2", ".gen", ".glo",  ".bum",  ".bup",
                                ".bxy", ".pho", ".phm", ".dii", ".dim", ".shg", ".pht", ".dft",  ".bmn",  ".mir",
                                ".add", ".ani", ".rad", ".rd1", ".rd2", ".rd3", ".ltex", ".lglo", ".lmir", ".uvt"};

int SideValues(const std::string& ext) {
    if (ext == ".uvt") return 8;
    if (ext == ".bup" || ext == ".bxy" || ext == ".pht" || ext == ".dft") return 2;
    return 1;
}


// Seeds written by the library's own writers, which take names of the working folder.
struct InFolder {
    fs::path before = fs::current_path();
    explicit InFolder(const fs::path& dir) {
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~InFolder() { fs::current_path(before); }
};

bool LibrarySeeds(const fs::path& out) {
    MemoryManager memory;
    memory.SetMessageMode(0);
    ErrorCode = 0;
    bool ok = true;
    uint8_t palette[PaletteSize];
    for (int i = 0; i < PaletteSize; ++i) palette[i] = uint8_t(i * 7 % 64);
    {
        InFolder in(out / "pcx");
        std::vector<uint8_t> grey = PictureBlock(13, 6, 8);
        ok = memory.WritePcx("d8", reinterpret_cast<Picture*>(grey.data()), palette, 8) && ok;
        std::vector<uint8_t> colour = PictureBlock(13 * 3, 6, 8);   // three bytes a pixel
        Picture* c = reinterpret_cast<Picture*>(colour.data());
        c->width = 13;
        ok = memory.WritePcx("d24", c, nullptr, 24) && ok;
    }
    std::vector<uint8_t> f8[3] = {PictureBlock(5, 4, 8), PictureBlock(7, 3, 8), PictureBlock(4, 4, 8)};
    std::vector<uint8_t> f16[3] = {PictureBlock(5, 4, 16), PictureBlock(3, 6, 16), PictureBlock(4, 2, 16)};
    Picture* frames8[4] = {reinterpret_cast<Picture*>(f8[0].data()), reinterpret_cast<Picture*>(f8[1].data()),
                           reinterpret_cast<Picture*>(f8[2].data()), nullptr};
    Picture* frames16[4] = {reinterpret_cast<Picture*>(f16[0].data()), reinterpret_cast<Picture*>(f16[1].data()),
                            reinterpret_cast<Picture*>(f16[2].data()), nullptr};
    const uint32_t values[3] = {3, 1, 2};
    {
        InFolder in(out / "taf");
        for (int compression = 0; compression <= 2; ++compression) {
            const std::string c = std::to_string(compression);
            ok = memory.WriteTaf(("p" + c).c_str(), frames8, palette, compression, 8, values, 2) && ok;
            ok = memory.WriteTaf(("h" + c).c_str(), frames16, nullptr, compression, 16, values, 1) && ok;
            ok = memory.WriteTaf(("n" + c).c_str(), frames8, nullptr, compression, 8, nullptr) && ok;
            ok = memory.WriteColourFont(("f" + c).c_str(), 65, frames8, palette, compression, 8, values) && ok;
        }
    }
    std::vector<uint8_t> sound(300);
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = uint8_t(128 + (i % 40 < 20 ? 60 : -60));
    {
        InFolder in(out / "voc");
        ok = memory.WriteVoc("snd", sound.data(), uint32_t(sound.size())) && ok;
        ok = memory.WriteVoc("empty", nullptr, 0) && ok;
    }
    // Music of one pattern and two samples of three.
    std::vector<uint64_t> store((sizeof(TmfMusic) + TmfHeaderSize + TmfPatternSize) / 8 + 1, 0);
    TmfMusic* music = reinterpret_cast<TmfMusic*>(store.data());
    uint8_t* d = TmfData(music);
    std::memcpy(d, "TMF", 3);
    d[439] = 1;
    for (int i = 0; i < TmfPatternSize; ++i) d[TmfHeaderSize + i] = uint8_t(i * 3);
    music->size = TmfHeaderSize + TmfPatternSize;
    const uint32_t lengths[3] = {40, 0, 17};
    for (int s = 0; s < 3; ++s) {
        d[14 + 14 * s] = uint8_t(lengths[s]);
        music->samples[s] = lengths[s] ? sound.data() : nullptr;
    }
    {
        InFolder in(out / "tmf");
        ok = memory.WriteTmf("song", music) && ok;
    }
    {
        InFolder in(out / "files");
        const char* texts[] = {"Start", "", "Options", "Quit the program"};
        ok = memory.WriteTextPool("texts.tcf", texts, 4) && ok;
        ok = memory.WriteTextPool("none.tcf", texts, 0) && ok;
    }
    // A pool of a sound, a music and a picture chunk behind the byte that chooses one.
    const std::vector<uint8_t> voc = ReadAll(out / "voc" / "snd.VOC");
    const std::vector<uint8_t> tmf = ReadAll(out / "tmf" / "song.TMF");
    std::vector<uint8_t> pool = {'C', 'V', 'D', 0};
    Put16(pool, FILETYPE_TAP);
    Put16(pool, 3);
    std::vector<uint32_t> at;
    for (auto [bytes, type] : {std::pair{voc, FILETYPE_VOC}, std::pair{tmf, FILETYPE_TMF},
                               std::pair{std::vector<uint8_t>(9, 5), FILETYPE_TBF}}) {
        Put32(pool, uint32_t(bytes.size()));
        Put16(pool, type);
        at.push_back(uint32_t(pool.size()));
        pool.insert(pool.end(), bytes.begin(), bytes.end());
    }
    for (uint32_t o : at) Put32(pool, o);
    for (uint8_t entry = 0; entry < 3; ++entry) {
        std::vector<uint8_t> seed = {entry};
        seed.insert(seed.end(), pool.begin(), pool.end());
        WriteAll(out / "chunks" / ("entry" + std::to_string(entry) + ".tap"), seed);
    }
    ok = !voc.empty() && !tmf.empty() && ok;
    return ok;
}

// The sound tests' WAV files: each sample depth and channel count, a list chunk before
// the data, a longer format chunk, an odd-sized chunk padded; and their MIDI file behind
// the slot and repeat-count bytes of the MIDI target.
void SoundSeeds(const fs::path& out) {
    using namespace soundtest;
    WriteAll(out / "wav" / "mono16.wav", Wav16(1, 8000, {0, 1000, -1000, 32767, -32768}));
    WriteAll(out / "wav" / "stereo8.wav", Wav8(2, 4000, {128, 200, 60, 128, 250, 5}));
    Chunk list{"LIST", {'I', 'N', 'F', 'O', 'x'}};
    WriteAll(out / "wav" / "list.wav", Riff({FmtChunk(2, 22050, 16, 18), list, DataChunk(Pcm16({5, -5, 7, -7}))}));
    WriteAll(out / "wav" / "odd.wav", Riff({FmtChunk(1, 11025, 8), DataChunk({1, 2, 3})}));
    for (int slot : {0, 1, 2}) {
        std::vector<uint8_t> seed = {uint8_t(slot), 2};
        const std::vector<uint8_t> midi = MidiFile({60, 64, 67}, 5);
        seed.insert(seed.end(), midi.begin(), midi.end());
        WriteAll(out / "midi" / ("slot" + std::to_string(slot) + ".mid"), seed);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <source folder> <seed folder>\n");
        return 2;
    }
    const fs::path src = argv[1], out = argv[2];
    bool ok = true;

    // Pools: one of each picture kind, and one holding them all.
    fs::create_directories(out / "pool");
    std::vector<Entry> all;
    for (int compression = 0; compression <= 2; ++compression)
        for (const Entry& kind : {Entry{8, false, compression, 12, 5}, Entry{8, true, compression, 9, 4},
                                  Entry{16, false, compression, 8, 8}}) {
            all.push_back(kind);
            const std::string name = "d" + std::to_string(kind.palette ? 19 : kind.depth) + "c" +
                                     std::to_string(compression) + ".dat";
            ok = WritePool(out / "pool" / name, {kind}) && ok;
        }
    all.push_back(Entry{16, false, 2, 16, 16});
    ok = WritePool(out / "pool" / "all.dat", all) && ok;

    // TPF pictures of each depth and compression.
    for (int depth : {8, 16, 19})
        for (int compression : {0, 1})
            WriteAll(out / "tpf" / ("d" + std::to_string(depth) + "c" + std::to_string(compression) + ".tpf"),
                     Tpf(depth, compression, 6, 3));

    // The engine font from its glyph art, as the run folder has it.
    std::vector<uint8_t> font;
    if (BuildFontFromArt((src / "demo" / "recipes" / "chars.txt").string(), &font)) WriteAll(out / "font" / "chars.tff", font);
    else ok = false;

    // Side files: number of the file, object count, first light object, then the file.
    for (const char* scene : {"demo", "atrium"}) {
        for (int k = 0; k < int(sizeof kSideExt / sizeof kSideExt[0]); ++k) {
            const std::string ext = kSideExt[k];
            const fs::path file = src / "demo" / "scn" / scene / (std::string(scene) + ext);
            if (!fs::exists(file)) continue;
            const std::vector<uint8_t> bytes = ReadAll(file);
            const bool light = ext[1] == 'l';
            const uint32_t lightStart = light ? 20 : 0;
            const uint32_t objects = uint32_t(bytes.size() / (4u * uint32_t(SideValues(ext)))) + lightStart;
            std::vector<uint8_t> seed = {uint8_t(k)};
            Put16(seed, objects);
            seed.push_back(uint8_t(lightStart));
            seed.insert(seed.end(), bytes.begin(), bytes.end());
            WriteAll(out / "sidefiles" / (std::string(scene) + ext), seed);
        }
    }
    // The shipped database to import, without and with its duplicates.
    const std::vector<uint8_t> shipped = ReadAll(src / "demo" / "data" / "Database.ldb");
    for (uint8_t duplicates : {0, 1}) {
        std::vector<uint8_t> seed = {duplicates};
        seed.insert(seed.end(), shipped.begin(), shipped.end());
        WriteAll(out / "database_import" / ("shipped" + std::to_string(duplicates) + ".ldb"), seed);
    }

    // The launcher's button faces as lfdata writes them.
    WriteAll(out / "launcher_bitmap" / "b1.bmp", EncodeBmp24(DrawLauncherButtonFace(false)));
    WriteAll(out / "launcher_bitmap" / "b2.bmp", EncodeBmp24(DrawLauncherButtonFace(true)));

    ok = LibrarySeeds(out) && ok;
    SoundSeeds(out);

    if (!ok) std::fprintf(stderr, "fuzz_seeds: some seeds could not be written\n");
    return ok ? 0 : 1;
}
