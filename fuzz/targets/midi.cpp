// A MIDI file as the player opens it: the first byte chooses the device slot (1 is slot
// 0, the only one), the second the repeat count, the rest is the file. Opened, played
// for a moment of headless output, stopped and closed. The file's events are the
// synthesiser library's to parse; ours is the header check and the slot handling.
#include <vector>

#include "app/WinMain.h"
#include "fuzz_util.h"
#include "host/headless/headless.h"
#include "platform/MidiSequencer.h"

namespace {
MidiSequencer* g_midi = nullptr;
std::vector<uint8_t> g_out(4096);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    g_midi = new MidiSequencer();
    g_midi->SetWindow(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in{data, size};
    const int slot = int(in.U8()) - 1;
    const int count = int(in.U8());
    fuzz::WriteBytes("tune.mid", in.data, in.size);
    const std::string path = host::ResolvePath("tune.mid");
    ErrorCode = 0;
    if (g_midi->Open(slot, path.c_str()) && g_midi->Play(slot, count)) {
        host::headless::PullAudio(g_out.data(), int(g_out.size()));
        g_midi->Pause(slot);
        g_midi->Resume(slot);
        g_midi->Stop(slot);
    }
    g_midi->Close(slot);
    host::Message m;
    while (host::PeekMessage(&m)) {
    }
    ErrorCode = 0;
    return 0;
}
