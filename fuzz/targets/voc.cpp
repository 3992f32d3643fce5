// A VOC sound: read from a stream over the bytes, then by name into a buffer, its header
// alone, and through the loader that sizes its block from the file.
#include <vector>

#include "app/WinMain.h"
#include "fuzz_util.h"
#include "platform/MemoryManager.h"

namespace {
constexpr uint32_t kCapacity = 1u << 16;
std::vector<uint8_t> g_buffer(kCapacity);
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
        m.ReadVocFrom(f, g_buffer.data(), kCapacity);
        std::fclose(f);
    }
    fuzz::WriteBytes("snd.VOC", data, size);
    m.ReadVoc("snd", g_buffer.data(), uint32_t(size % kCapacity));
    uint8_t header[VocHeaderSize];
    m.ReadVocHeader("snd", header);
    uint32_t length = 0;
    if (uint8_t* block = m.voc_adr("snd", &length)) m.Free(block);
    ErrorCode = 0;
    return 0;
}
