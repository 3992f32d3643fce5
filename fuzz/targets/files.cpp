// Raw and whole files and text pools: each reader by name, into buffers of fixed room or
// blocks the loaders size from the file. The input's size chooses the text asked for.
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
    fuzz::WriteBytes("texts.tcf", data, size);
    ErrorCode = 0;
    m.ReadRaw("texts.tcf", g_buffer.data(), uint32_t(size % kCapacity));
    m.ReadWholeFile("texts.tcf", g_buffer.data(), kCapacity);
    if (uint8_t* block = m.void_adr("texts.tcf")) m.Free(block);
    char text[64];
    m.ReadText("texts.tcf", int(size % 5), text, sizeof text);
    m.ReadEntryBlock("texts.tcf", g_buffer.data(), kCapacity);
    if (uint8_t* block = m.SteAdr("texts.tcf")) m.Free(block);
    if (TextTable* table = m.SteIndexedADr("texts.tcf")) m.Free(table);
    ErrorCode = 0;
    return 0;
}
