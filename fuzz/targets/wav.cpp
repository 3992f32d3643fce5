// A WAV file as the sound system reads it: the header walk over the bytes, over a stream
// and by name, then loaded into a sample slot (from a stream and by name), played and
// mixed for a moment into the headless output, and freed.
#include <vector>

#include "app/WinMain.h"
#include "fuzz_util.h"
#include "host/headless/headless.h"
#include "platform/SoundSystem.h"

namespace {
SoundSystem* g_sound = nullptr;
std::vector<uint8_t> g_out(2048);

void PlayAndFree(int id) {
    if (id < 0) return;
    if (g_sound->Play(0, id, 1)) host::headless::PullAudio(g_out.data(), int(g_out.size()));
    g_sound->FreeSample(id);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Start();
    g_sound = new SoundSystem();
    if (g_sound->Start(1) != 1) std::abort();
    // Its timer stops before the host's tables go at exit, as the programs stop it.
    std::atexit([] { g_sound->Shutdown(0); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ErrorCode = 0;
    WaveFormat format;
    size_t offset = 0;
    g_sound->ReadWaveMemory(data, size, &format, &offset);
    if (FILE* f = OpenBlock(data, size)) {
        g_sound->ReadWaveHeader(f, &format);
        std::fclose(f);
    }
    if (FILE* f = OpenBlock(data, size)) {
        PlayAndFree(g_sound->LoadSampleFrom(f));
        std::fclose(f);
    }
    fuzz::WriteBytes("sound.wav", data, size);
    const std::string path = host::ResolvePath("sound.wav");
    long start = 0;
    g_sound->ReadWaveFile(path.c_str(), &format, &start);
    PlayAndFree(g_sound->LoadSample(path.c_str()));
    ErrorCode = 0;
    return 0;
}
