// TMF music: read from a stream over the bytes into a record of fixed room, then by name
// and through the loader that sizes its block from the file.
#include <vector>

#include "app/WinMain.h"
#include "fuzz_util.h"
#include "platform/MemoryManager.h"

namespace {
constexpr uint32_t kCapacity = 1u << 16;
std::vector<uint64_t> g_music((sizeof(TmfMusic) + kCapacity) / 8 + 1);
TmfMusic* Music() { return reinterpret_cast<TmfMusic*>(g_music.data()); }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    LibMemory = new MemoryManager();
    LibMemory->SetMessageMode(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryManager& m = *LibMemory;
    ErrorCode = 0;
    if (FILE* f = OpenBlock(data, size)) {
        m.ReadTmfFrom(f, uint32_t(size), Music(), kCapacity);
        std::fclose(f);
    }
    fuzz::WriteBytes("song.TMF", data, size);
    m.ReadTmf("song", Music(), kCapacity);
    if (TmfMusic* music = m.tmf_adr("song")) m.Free(music);
    ErrorCode = 0;
    return 0;
}
