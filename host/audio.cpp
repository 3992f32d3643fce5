// Common part of the sound output: the program's fill, MIDI mixed in after it, the
// wave-out volume, and the periodic callbacks that stand in for the multimedia timer.
#include "host.h"
#include "backend.h"
#include "headless/switches.h"
#include "midi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace host {

const Backend* CurrentBackend();   // host.cpp

namespace {

// One instance is shared by the open, close, volume and fill functions. A null `fill` is valid
// while `open` is true: FillAudio then starts from silence. Volume 0xFFFF means full level.
struct Output {
    bool open = false;
    AudioFormat format;
    AudioFill fill = nullptr;
    void* user = nullptr;
    uint16_t volL = 0xFFFF, volR = 0xFFFF;
};
Output g_out;

bool Failing(const char* service) { return ServiceFails(service); }

bool FormatInRange(const AudioFormat& f) {
    return (f.bitsPerSample == 8 || f.bitsPerSample == 16) && (f.channels == 1 || f.channels == 2) &&
           f.samplesPerSec >= 100 && f.samplesPerSec <= 200000;
}

// Scales whole frames in place; bytes after the last whole frame stay as they are. Mono uses the
// left volume alone. The largest 16-bit product, 32768 * 65535 in magnitude, still fits in 32
// signed bits.
void ApplyVolume(uint8_t* out, int bytes, const AudioFormat& f, uint16_t l, uint16_t r) {
    if (l == 0xFFFF && r == 0xFFFF) return;
    const int frame = f.channels * f.bitsPerSample / 8;
    for (int i = 0; i + frame <= bytes; i += frame)
        for (int c = 0; c < f.channels; ++c) {
            uint32_t g = (c == 0 ? l : r);
            if (f.bitsPerSample == 8) {
                // 8-bit samples are unsigned around 128, so the offset comes off before scaling:
                // sample 228 at volume 0x8000 gives 100 * 32768 / 65535 = 50, stored as 178.
                int v = (int(out[i + c]) - 128) * int(g) / 0xFFFF;
                out[i + c] = uint8_t(v + 128);
            } else {
                int16_t s;
                std::memcpy(&s, out + i + 2 * c, 2);
                s = int16_t(int32_t(s) * int32_t(g) / 0xFFFF);
                std::memcpy(out + i + 2 * c, &s, 2);
            }
        }
}

// ---- periodic callbacks ----------------------------------------------------------------
struct Periodic {
    int id = 0;
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
};
std::mutex g_periodicLock;
// Held by pointer because each thread keeps its record's address, which must not move when the
// vector grows or erases.
std::vector<std::unique_ptr<Periodic>> g_periodic;
int g_nextPeriodic = 1;

}  // namespace

bool AudioDeviceAvailable() {
    const Backend* b = CurrentBackend();
    return b && b->AudioAvailable && !Failing("audio") && b->AudioAvailable();
}

bool AudioFormatSupported(const AudioFormat& f) {
    const Backend* b = CurrentBackend();
    if (!b || !b->AudioAvailable || Failing("audio") || Failing("audioformat")) return false;
    return FormatInRange(f) && b->AudioAvailable();
}

// The previous output is closed first, so it is gone even when the new format is refused and false
// comes back.
bool OpenAudioOutput(const AudioFormat& f, AudioFill fill, void* user) {
    CloseAudioOutput();
    if (!AudioFormatSupported(f)) return false;
    const Backend* b = CurrentBackend();
    LockAudioOutput();
    // Format and fill are stored before the device opens, since FillAudio reads both.
    g_out.format = f;
    g_out.fill = fill;
    g_out.user = user;
    UnlockAudioOutput();
    if (!b->OpenAudio(f)) return false;
    g_out.open = true;
    return true;
}

// The output can be open again on return: if MIDI still wants it, a 16-bit stereo device with no
// fill takes its place.
void CloseAudioOutput() {
    const Backend* b = CurrentBackend();
    if (g_out.open && b) b->CloseAudio();
    g_out.open = false;
    g_out.fill = nullptr;
    g_out.user = nullptr;
    // MIDI alone keeps a device of its own.
    if (MidiWantsOutput() && b && b->OpenAudio) {
        AudioFormat midi{MidiRate, 2, 16};
        if (b->OpenAudio(midi)) {
            g_out.format = midi;
            g_out.open = true;
        }
    }
}

bool AudioOutputOpen(AudioFormat* f) {
    if (f && g_out.open) *f = g_out.format;
    return g_out.open;
}

// Opens a device for MIDI when nothing else has one open.
bool EnsureMidiOutput() {
    // An output of any format will do, because FillAudio passes its format to the MIDI mixer.
    if (g_out.open) return true;
    const Backend* b = CurrentBackend();
    AudioFormat midi{MidiRate, 2, 16};
    if (!b || !b->OpenAudio || Failing("audio") || !b->AudioAvailable()) return false;
    g_out.format = midi;
    g_out.fill = nullptr;
    if (!b->OpenAudio(midi)) return false;
    g_out.open = true;
    return true;
}

void LockAudioOutput() {
    const Backend* b = CurrentBackend();
    if (b && b->LockAudio) b->LockAudio(true);
}
void UnlockAudioOutput() {
    const Backend* b = CurrentBackend();
    if (b && b->LockAudio) b->LockAudio(false);
}

void SetWaveOutVolume(uint16_t l, uint16_t r) {
    LockAudioOutput();
    g_out.volL = l;
    g_out.volR = r;
    UnlockAudioOutput();
}
void GetWaveOutVolume(uint16_t* l, uint16_t* r) {
    *l = g_out.volL;
    *r = g_out.volR;
}

// Volume comes last, so it scales the MIDI as well as the program's own sound.
void FillAudio(uint8_t* out, int bytes) {
    const AudioFormat& f = g_out.format;
    if (g_out.fill) g_out.fill(g_out.user, out, bytes);
    else std::memset(out, f.bitsPerSample == 8 ? 0x80 : 0, size_t(bytes));
    MixMidi(out, bytes, f);
    ApplyVolume(out, bytes, f, g_out.volL, g_out.volR);
}

// Returns an id from 1 upwards, or 0 on failure. Each callback runs on its own thread, first after
// one full period; periods below 1 ms become 1 ms.
int StartPeriodicCallback(int periodMs, void (*fn)(void*), void* user) {
    if (!fn || Failing("soundtimer")) return 0;
    auto p = std::make_unique<Periodic>();
    Periodic* raw = p.get();
    // Held until the record is in the list, so a first call that stops its own id waits and then
    // finds it.
    std::lock_guard<std::mutex> g(g_periodicLock);
    raw->id = g_nextPeriodic++;
    const auto period = std::chrono::milliseconds(periodMs < 1 ? 1 : periodMs);
    raw->thread = std::thread([raw, period, fn, user] {
        auto next = std::chrono::steady_clock::now() + period;
        std::unique_lock<std::mutex> lk(raw->m);
        while (!raw->stop) {
            if (raw->cv.wait_until(lk, next, [raw] { return raw->stop; })) break;
            // The callback runs unlocked, so it can stop itself, and another thread can set
            // `stop`, without deadlock.
            lk.unlock();
            if (!headless::PeriodicCallbacksHeld()) fn(user);
            lk.lock();
            next += period;
            auto now = std::chrono::steady_clock::now();
            // With a 10 ms period, a call due at 100 that ends at 135 is followed by one at 135,
            // then 145, not by extra calls for 110, 120 and 130.
            if (next < now) next = now;   // a late call does not bunch up the next ones
        }
    });
    g_periodic.push_back(std::move(p));
    return raw->id;
}

// An unknown id does nothing. From another thread this waits for a running call to end, so the
// caller must not hold a lock the callback needs. The join happens outside the list lock, leaving
// callbacks free to start or stop others.
void StopPeriodicCallback(int id) {
    std::unique_ptr<Periodic> p;
    {
        std::lock_guard<std::mutex> g(g_periodicLock);
        for (size_t i = 0; i < g_periodic.size(); ++i)
            if (g_periodic[i]->id == id) {
                p = std::move(g_periodic[i]);
                g_periodic.erase(g_periodic.begin() + long(i));
                break;
            }
    }
    if (!p) return;
    {
        std::lock_guard<std::mutex> lk(p->m);
        // Set under the record's mutex so the change cannot slip between the thread's test of
        // `stop` and its wait, which would lose the wake-up.
        p->stop = true;
    }
    p->cv.notify_all();
    if (p->thread.joinable()) {
        if (p->thread.get_id() == std::this_thread::get_id()) {
            // Stopped from its own call: the thread ends after it and still uses its record.
            p->thread.detach();
            (void)p.release();
        } else {
            p->thread.join();
        }
    }
}

}  // namespace host
