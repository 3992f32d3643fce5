// TMF music: read from a stream over the bytes into a record of fixed room, then by name
// and through the loader that sizes its block from the file.
#include "library_fuzz.h"

namespace {
TmfMusic* Music() { return reinterpret_cast<TmfMusic*>(fuzz::Room()); }
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartLibrary();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryManager& m = *LibMemory;
    ErrorCode = 0;
    fuzz::OverBytes(data, size, [&](FILE* f) { m.ReadTmfFrom(f, uint32_t(size), Music(), fuzz::kRoom); });
    fuzz::WriteBytes("song.TMF", data, size);
    m.ReadTmf("song", Music(), fuzz::kRoom);
    if (TmfMusic* music = m.tmf_adr("song")) m.Free(music);
    ErrorCode = 0;
    return 0;
}
