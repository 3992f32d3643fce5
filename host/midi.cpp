// MIDI over FluidSynth. The player runs on the synthesiser's sample clock, so a file plays
// exactly as fast as the output takes its sound (and not at all while nobody pulls it).
#include "midi.h"
#include "paths.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace host {
namespace {

// Plays one MIDI file at a time by rendering FluidSynth output in blocks and adding it to sound
// that is already in the output buffer. MidiOpen loads the file into g_midi, MidiPlay builds a
// player over those bytes, and MixMidi then pulls the frames, which is what moves the song
// forward. The open, close, play, pause and stop calls change the player and file between
// LockAudioOutput and UnlockAudioOutput. The end of a song is noticed in MixMidi and only flagged
// there; PollMidiNotice later turns the flag into a window message.
constexpr int ChunkFrames = 512;
constexpr float DefaultGain = 0.4f;

struct Midi {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    std::vector<uint8_t> file;          // the open file, for each play from the start
    bool open = false;
    // Atomic because MixMidi clears it on the audio thread when the song ends, while other
    // functions read it without the lock.
    std::atomic<bool> playing{false};
    bool paused = false;
    std::atomic<bool> noticeDue{false};
    WindowId window = 0;
    uint32_t deviceId = 0;
    uint16_t volL = 0xFFFF, volR = 0xFFFF;
    // Resampling from the synthesiser's rate to the output's.
    int16_t chunk[ChunkFrames * 2] = {};
    // Both count stereo frames, not samples. Equal values mean the chunk is used up, so the
    // initial zeros make the first MixMidi render one.
    int chunkCount = 0, chunkPos = 0;
    // Remainder of the rate conversion, kept between blocks so that block borders cause no drift.
    int64_t phase = 0;
};
Midi g_midi;

// A path from the environment wins even if nothing is there; callers test the result with
// FileThere.
std::string SoundfontPath() {
    if (const char* e = std::getenv("LUMENFALL_SOUNDFONT")) return e;
    static const char* const known[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2"};
    struct stat st{};
    for (const char* k : known)
        if (::stat(k, &st) == 0 && S_ISREG(st.st_mode)) return k;
    return "";
}

bool FileThere(const std::string& p) {
    struct stat st{};
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Builds the synthesiser once and keeps it across files. A failure leaves both pointers null, so a
// later open tries again.
bool EnsureSynth() {
    if (g_midi.synth) return true;
    std::string sf = SoundfontPath();
    if (!FileThere(sf)) return false;
    // The library's own chatter stays off the terminal; failures are ours to report.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
    g_midi.settings = new_fluid_settings();
    if (!g_midi.settings) return false;
    // Settings must be in place before the synthesiser and player that read them are created.
    fluid_settings_setnum(g_midi.settings, "synth.sample-rate", MidiRate);
    fluid_settings_setstr(g_midi.settings, "player.timing-source", "sample");
    fluid_settings_setint(g_midi.settings, "synth.threadsafe-api", 1);
    g_midi.synth = new_fluid_synth(g_midi.settings);
    if (!g_midi.synth || fluid_synth_sfload(g_midi.synth, sf.c_str(), 1) == FLUID_FAILED) {
        if (g_midi.synth) delete_fluid_synth(g_midi.synth);
        delete_fluid_settings(g_midi.settings);
        g_midi.synth = nullptr;
        g_midi.settings = nullptr;
        return false;
    }
    fluid_synth_set_gain(g_midi.synth, DefaultGain);
    return true;
}

void DropPlayer() {
    if (!g_midi.player) return;
    fluid_player_stop(g_midi.player);
    delete_fluid_player(g_midi.player);
    g_midi.player = nullptr;
}

// Left samples go to even slots and right ones to odd slots. The chunk is cleared first, so it is
// silence if there is no synthesiser.
void RenderChunk() {
    std::memset(g_midi.chunk, 0, sizeof g_midi.chunk);
    if (g_midi.synth) fluid_synth_write_s16(g_midi.synth, ChunkFrames, g_midi.chunk, 0, 2, g_midi.chunk, 1, 2);
    g_midi.chunkCount = ChunkFrames;
    g_midi.chunkPos = 0;
}

}  // namespace

int MidiOutputCount() { return FileThere(SoundfontPath()) ? 1 : 0; }

bool MidiWantsOutput() { return g_midi.open; }

bool MidiOpen(const char* path, WindowId notify, uint32_t deviceId) {
    // The previous file is closed first, so a failed open leaves nothing open.
    MidiClose();
    if (!path || !MidiOutputCount()) return false;
    FILE* f = OpenPathFile(path, "rb");  // a regular file only: a pipe would block
    if (!f) return false;
    std::vector<uint8_t> bytes;
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    // 14 bytes is a complete MIDI header chunk: a 4-byte tag, a 4-byte length and 6 bytes of data.
    if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0) return false;
    if (!EnsureSynth() || !EnsureMidiOutput()) return false;
    LockAudioOutput();
    g_midi.file.swap(bytes);
    g_midi.open = true;
    g_midi.playing = false;
    g_midi.paused = false;
    g_midi.noticeDue = false;
    g_midi.window = notify;
    g_midi.deviceId = deviceId;
    UnlockAudioOutput();
    return true;
}

void MidiClose() {
    if (!g_midi.open) return;
    MidiStop();
    LockAudioOutput();
    g_midi.open = false;
    g_midi.file.clear();
    UnlockAudioOutput();
    // The device stays as it is: the program may have it open; a MIDI-only one is closed
    // with the host.
}

bool MidiPlay(bool fromStart) {
    if (!g_midi.open || !g_midi.synth) return false;
    LockAudioOutput();
    bool ok = true;
    // Without fromStart, an existing player resumes where it paused; after MidiStop there is none,
    // so play begins at the start.
    if (fromStart || !g_midi.player) {
        DropPlayer();
        fluid_synth_all_sounds_off(g_midi.synth, -1);
        g_midi.player = new_fluid_player(g_midi.synth);
        ok = g_midi.player && fluid_player_add_mem(g_midi.player, g_midi.file.data(), g_midi.file.size()) == FLUID_OK;
    }
    ok = ok && fluid_player_play(g_midi.player) == FLUID_OK;
    g_midi.playing = ok;
    g_midi.paused = false;
    g_midi.noticeDue = false;
    UnlockAudioOutput();
    return ok;
}

void MidiPause() {
    if (!g_midi.playing) return;
    LockAudioOutput();
    fluid_player_stop(g_midi.player);   // keeps its position
    // Notes are released and may fade out, unlike the immediate cut in MidiStop.
    fluid_synth_all_notes_off(g_midi.synth, -1);
    g_midi.playing = false;
    g_midi.paused = true;
    UnlockAudioOutput();
}

void MidiStop() {
    if (!g_midi.open) return;
    LockAudioOutput();
    DropPlayer();
    fluid_synth_all_sounds_off(g_midi.synth, -1);
    g_midi.playing = false;
    g_midi.paused = false;
    g_midi.noticeDue = false;
    UnlockAudioOutput();
}

bool MidiPlaying() { return g_midi.playing; }

void SetMidiVolume(uint16_t l, uint16_t r) {
    g_midi.volL = l;
    g_midi.volR = r;
    // Both sides share one gain, taken from their average: l = 65535 and r = 0 give 0.4 * 0.5 =
    // 0.2.
    if (g_midi.synth) fluid_synth_set_gain(g_midi.synth, DefaultGain * float(uint32_t(l) + r) / (2.0f * 0xFFFF));
}
void GetMidiVolume(uint16_t* l, uint16_t* r) {
    *l = g_midi.volL;
    *r = g_midi.volR;
}

void MixMidi(uint8_t* out, int bytes, const AudioFormat& f) {
    if (!g_midi.open || !g_midi.synth || !g_midi.player) return;
    const int frame = f.channels * f.bitsPerSample / 8;
    if (frame <= 0 || f.samplesPerSec <= 0) return;
    // A trailing part of a frame is left untouched.
    for (int i = 0; i + frame <= bytes; i += frame) {
        if (g_midi.chunkPos >= g_midi.chunkCount) RenderChunk();
        const int16_t* s = g_midi.chunk + 2 * g_midi.chunkPos;
        for (int c = 0; c < f.channels; ++c) {
            int v = f.channels == 1 ? (int(s[0]) + s[1]) / 2 : s[c];
            if (f.bitsPerSample == 8) {
                // 8-bit output is unsigned, so the sample is scaled to -128..127 and the sum
                // clamped: 200 + 127 = 327 becomes 255.
                int m = int(out[i + c]) + (v >> 8);
                out[i + c] = uint8_t(m < 0 ? 0 : m > 255 ? 255 : m);
            } else {
                int16_t o;
                std::memcpy(&o, out + i + 2 * c, 2);
                int m = int(o) + v;
                o = int16_t(m < -32768 ? -32768 : m > 32767 ? 32767 : m);
                std::memcpy(out + i + 2 * c, &o, 2);
            }
        }
        // Picks source frames without interpolation. At 22050 Hz output each frame advances the
        // source by two; at 48000 Hz the first leaves phase at 44100 and repeats its source frame,
        // and the second reaches 88200, advances one and keeps 40200.
        g_midi.phase += MidiRate;
        while (g_midi.phase >= f.samplesPerSec) {
            g_midi.phase -= f.samplesPerSec;
            if (++g_midi.chunkPos >= g_midi.chunkCount) RenderChunk();
        }
    }
    // The playing test keeps a paused player from counting as finished, and makes the end register
    // once.
    if (g_midi.playing && fluid_player_get_status(g_midi.player) == FLUID_PLAYER_DONE) {
        g_midi.playing = false;
        g_midi.noticeDue = true;
    }
}

void PollMidiNotice() {
    // The exchange takes the flag in one step, so one ending posts one message.
    if (!g_midi.noticeDue.exchange(false)) return;
    PostMessage(g_midi.window, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, intptr_t(g_midi.deviceId));
}

}  // namespace host
