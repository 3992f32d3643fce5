#include "platform/SoundSystem.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/paths.h"
#include "platform/NormalWin.h"

namespace {

const char* const FormatTexts[FormatCount] = {
    "8.000  kHz,   8-Bit, Mono",   "8.000  kHz,   8-Bit, Stereo", "8.000  kHz, 16-Bit, Mono",
    "8.000  kHz, 16-Bit, Stereo",  "11.025 kHz,   8-Bit, Mono",   "11.025 kHz,   8-Bit, Stereo",
    "11.025 kHz, 16-Bit, Mono",    "11.025 kHz, 16-Bit, Stereo",  "22.050 kHz,   8-Bit, Mono",
    "22.050 kHz,   8-Bit, Stereo", "22.050 kHz, 16-Bit, Mono",    "22,050 kHz, 16-Bit, Stereo",
    "44.100 kHz,   8-Bit, Mono",   "44.100 kHz,   8-Bit, Stereo", "44.100 kHz, 16-Bit, Mono",
    "44.100 kHz, 16-Bit, Stereo"};

const struct { uint32_t result; const char* text; } ResultTexts[] = {
    {DSERR_UNSUPPORTED, "Function Not Supported!!!\n"},
    {DSERR_NOAGGREGATION, "Object does not support aggregation!\n"},
    {DSERR_OUTOFMEMORY, "Out of memory!\n"},
    {DSERR_INVALIDPARAM, "Invalid Parameter!\n"},
    {DSERR_ALLOCATED, "Resources were already being used by another caller.\n"},
    {DSERR_CONTROLUNAVAIL, "The control (vol,pan,etc.)is not available.\n"},
    {DSERR_INVALIDCALL, "This call is not valid!\n"},
    {DSERR_PRIOLEVELNEEDED, "Priority level required!\n"},
    {DSERR_BADFORMAT, "This WAVE format is not supported!\n"},
    {DSERR_NODRIVER, "No available sound driver!\n"},
    {DSERR_ALREADYINITIALIZED, "Object is already initialized!\n"},
    {DSERR_BUFFERLOST, "Buffer lost!\n"},
    {DSERR_OTHERAPPHASPRIO, "Another app has a higher priority level!\n"},
    {DSERR_UNINITIALIZED, "Dircect Sound Object not initialized!\n"},
};

// How long a caller waits for the periodic routine to take a request before it carries
// the request out itself (the routine may have stopped).
constexpr int RequestWaitMs = 1000;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// 1/100 dB -> 16.16 gain; -100 dB and below is silence.
int32_t GainOf(int32_t centibels) {
    if (centibels <= -10000) return 0;
    if (centibels >= 0) return 65536;
    return int32_t(std::lround(65536.0 * std::pow(10.0, centibels / 2000.0)));
}

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
int16_t Le16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }

// The bytes a WAV header is read from: an open stream or a block in memory.
class WaveSource {
public:
    // A stream that cannot tell its end (a callback source) is read until it ends.
    WaveSource(FILE* f) : file_(f), size_(UINT64_MAX) {
        long here = std::ftell(f);
        if (here >= 0 && std::fseek(f, 0, SEEK_END) == 0) {
            long end = std::ftell(f);
            size_ = end > here ? uint64_t(end - here) : 0;
            std::fseek(f, here, SEEK_SET);
        }
    }
    WaveSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Read(uint8_t* out, uint64_t n) {
        if (n > size_ - pos_) return false;
        if (file_ && std::fread(out, 1, size_t(n), file_) != n) {
            size_ = pos_;   // a source of unknown length has ended here
            return false;
        }
        if (data_) std::memcpy(out, data_ + pos_, size_t(n));
        pos_ += n;
        return true;
    }
    bool Skip(uint64_t n) {
        if (n > size_ - pos_) return false;
        if (file_ && std::fseek(file_, long(n), SEEK_CUR) != 0) return false;
        pos_ += n;
        return true;
    }
    uint64_t Left() const { return size_ - pos_; }
    uint64_t Pos() const { return pos_; }

private:
    FILE* file_ = nullptr;
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0, pos_ = 0;
};

// The error info is kept as a pointer: the text lives here.
char g_waveErrorText[64];
char g_fileErrorText[256];

// A sound file that does not open: code 8, the name as the error info.
void OpenError(const char* name) {
    std::snprintf(g_fileErrorText, sizeof g_fileErrorText, "%s", name ? name : "");
    SetLibraryError(8, g_fileErrorText);
}

void WaveError(const char* what) {
    std::snprintf(g_waveErrorText, sizeof g_waveErrorText, "Wave Format Error '%s'", what);
    SetLibraryError(20, g_waveErrorText);
}

// Reads the header up to the sound data: chunks are walked by their sizes (odd sizes
// padded by one byte), only the first 16 bytes of "fmt " fill the record, and the format
// must be one the mixer plays. Returns the data length (whole frames, no more than the
// bytes present) or -1; stated: the length the chunk gives, in whole frames.
int32_t ReadWave(WaveSource& src, WaveFormat* out, uint32_t* stated = nullptr) {
    uint8_t head[12];
    if (!src.Read(head, 12) || std::memcmp(head, "RIFF", 4) != 0) {
        WaveError("RIFF");
        return -1;
    }
    if (std::memcmp(head + 8, "WAVE", 4) != 0) {
        WaveError("WAVE");
        return -1;
    }
    bool haveFormat = false;
    WaveFormat f;
    uint8_t chunk[8];
    while (src.Read(chunk, 8)) {
        uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt", 3) == 0) {
            uint8_t b[16];
            if (size < 16 || !src.Read(b, 16)) {
                WaveError("fmt");
                return -1;
            }
            f.formatTag = Le16(b);
            f.channels = Le16(b + 2);
            f.samplesPerSec = Le32(b + 4);
            f.avgBytesPerSec = Le32(b + 8);
            f.blockAlign = Le16(b + 12);
            f.bitsPerSample = Le16(b + 14);
            bool playable = f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
                            (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.samplesPerSec >= 100 &&
                            f.samplesPerSec <= 100000 && f.blockAlign == f.channels * f.bitsPerSample / 8;
            if (!playable) {
                WaveError("fmt");
                return -1;
            }
            f.avgBytesPerSec = f.samplesPerSec * uint32_t(f.blockAlign);
            haveFormat = true;
            if (!src.Skip(uint64_t(size - 16) + (size & 1))) break;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                WaveError("fmt");
                return -1;
            }
            uint64_t n = size < src.Left() ? size : src.Left();
            n -= n % uint64_t(f.blockAlign);
            if (stated) *stated = size - size % uint32_t(f.blockAlign);
            if (n > 0x7FFFFFFF) n = 0x7FFFFFFF - 0x7FFFFFFF % uint64_t(f.blockAlign);
            *out = f;
            return int32_t(n);
        } else if (!src.Skip(uint64_t(size) + (size & 1))) {
            break;
        }
    }
    WaveError(haveFormat ? "DATA" : "fmt");
    return -1;
}

uint64_t StepOf(int32_t frequency, int32_t outRate) {
    return outRate > 0 ? (uint64_t(uint32_t(frequency)) << 32) / uint64_t(outRate) : 0;
}

}  // namespace

WaveFormat OutputFormat(int index) {
    static const uint32_t rates[4] = {8000, 11025, 22050, 44100};
    WaveFormat f;
    f.formatTag = 1;
    f.channels = int16_t(index & 1 ? 2 : 1);
    f.bitsPerSample = int16_t(index % 4 >= 2 ? 16 : 8);
    f.samplesPerSec = rates[(index >> 2) & 3];
    f.blockAlign = int16_t(f.channels * f.bitsPerSample / 8);
    f.avgBytesPerSec = f.samplesPerSec * uint32_t(f.blockAlign);
    return f;
}

// ---- life ---------------------------------------------------------------------------------
SoundSystem::SoundSystem() {
    for (Channel& c : channels_) {
        c.playing = -1;
        c.paused = -1;
        c.pending = -1;
    }
    format_ = -1;
    waveOutDevices_ = host::AudioDeviceAvailable() ? 1 : 0;
}

SoundSystem::~SoundSystem() { Shutdown(0); }

void SoundSystem::Fail(const char* text, uint32_t result) {
    ErrorCode = 20;
    if (result) {
        errorText_[0] = 0;
        ErrorText(errorText_, result);
        return;
    }
    SetErrorInfo(text);
}

void SoundSystem::ErrorText(char* buffer, uint32_t result) {
    if (result == 0) return;
    size_t used = std::strlen(buffer);
    const char* text = nullptr;
    for (const auto& r : ResultTexts)
        if (r.result == result) text = r.text;
    if (text) std::snprintf(buffer + used, sizeof errorText_ - used, "%s", text);
    else std::snprintf(buffer + used, sizeof errorText_ - used, "Unknown Errorcode!!: %x\n", unsigned(result));
    SetErrorInfo(buffer);
}

bool SoundSystem::OpenOutput(int index) {
    WaveFormat f = OutputFormat(index);
    host::AudioFormat af{int(f.samplesPerSec), f.channels, f.bitsPerSample};
    if (!host::OpenAudioOutput(af, MixEntry, this)) return false;
    format_ = int16_t(index);
    outRate_ = int32_t(f.samplesPerSec);
    return true;
}

int SoundSystem::Start(host::WindowId window) {
    SetWindow(window);
    cd_.SetWindow(window);
    window_ = window;
    if (started_) return 1;
    if (!host::AudioDeviceAvailable()) {
        Fail(nullptr, DSERR_NODRIVER);
        return 0;
    }
    ProbeFormats();
    int index = changingFormat_ >= 0 ? changingFormat_ : ChooseFormat();
    if (index < 0 || !formatFlags_[index]) {
        Fail(nullptr, DSERR_BADFORMAT);
        return 0;
    }
    if (!OpenOutput(index)) {
        Fail(nullptr, DSERR_NODRIVER);
        return 0;
    }
    started_ = true;
    timerId_ = host::StartPeriodicCallback(SoundTimerPeriod, TimerEntry, this);
    if (!timerId_) {
        ErrorCode = 20;
        SetErrorInfo("Can't set sound timer");
        Shutdown(0);
        return 0;
    }
    return 1;
}

void SoundSystem::Shutdown(int reload) {
    if (!started_) return;
    // The routine and the mixer stop before anything they read goes.
    if (timerId_) host::StopPeriodicCallback(timerId_);
    timerId_ = 0;
    host::CloseAudioOutput();
    for (int ch = 0; ch < SoundChannels; ++ch) StopChannelNow(ch);
    if (!reload)
        for (int id = 0; id < MaxSamples; ++id)
            if (slots_[id].inUse) {
                std::free(slots_[id].data);
                slots_[id] = Slot{};
            }
    // With reload the loaded sounds stay as they are: they do not depend on the output.
    for (Channel& c : channels_) {
        c.stopRequest = 0;
        c.pending = -1;
    }
    started_ = false;
}

// ---- samples ------------------------------------------------------------------------------
int SoundSystem::FreeSlot() {
    for (int id = 0; id < MaxSamples; ++id)
        if (!slots_[id].inUse) return id;
    return -1;
}

int SoundSystem::LoadInto(int id, FILE* f) {
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    WaveFormat fmt;
    uint32_t stated = 0;
    WaveSource src(f);
    int32_t len = ReadWave(src, &fmt, &stated);
    if (len < 0) return -1;
    // The data the header promises must all be there: a short read loads nothing.
    if (uint32_t(len) < stated) {
        ErrorCode = 9;
        return -1;
    }
    uint8_t* data = static_cast<uint8_t*>(std::malloc(len > 0 ? size_t(len) : 1));
    if (!data) {
        Fail(nullptr, DSERR_OUTOFMEMORY);
        return -1;
    }
    size_t got = len > 0 ? std::fread(data, 1, size_t(len), f) : 0;
    if (got < size_t(len)) {
        std::free(data);
        ErrorCode = 9;
        return -1;
    }
    slots_[id].inUse = 1;
    slots_[id].size = uint32_t(got);
    slots_[id].data = data;
    slots_[id].format = fmt;
    return id;
}

int SoundSystem::LoadSample(const char* fileName) {
    if (!started_) return -1;
    int id = FreeSlot();
    if (id < 0) {
        Fail("Can't get Sample ID");
        return -1;
    }
    FILE* f = fileName ? host::OpenFile(fileName, "rb") : nullptr;
    if (!f) {
        OpenError(fileName);
        return -1;
    }
    int r = LoadInto(id, f);
    std::fclose(f);
    return r;
}

int SoundSystem::LoadSampleFrom(FILE* stream) {
    if (!started_) return -1;
    int id = FreeSlot();
    if (id < 0) {
        Fail("Can't get Sample ID");
        return -1;
    }
    return stream ? LoadInto(id, stream) : -1;
}

void SoundSystem::FreeSample(int id) {
    if (!started_ || id < 0 || id >= MaxSamples) return;
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    if (!slots_[id].inUse) return;
    for (int ch = 0; ch < SampleChannels; ++ch)
        if (channels_[ch].playing == id || channels_[ch].paused == id) StopChannelNow(ch);
    std::free(slots_[id].data);
    slots_[id] = Slot{};
}

uint32_t SoundSystem::GetSampleMemory() {
    uint32_t sum = 0;
    for (const Slot& s : slots_)
        if (s.inUse) sum += s.size;
    return sum;
}

// ---- channels -----------------------------------------------------------------------------
bool SoundSystem::ValidChannel(int channel, int last) const { return channel >= 0 && channel <= last; }

void SoundSystem::ApplyLevel(Voice& v) {
    int32_t left = v.level - (v.pan > 0 ? v.pan : 0);
    int32_t right = v.level + (v.pan < 0 ? v.pan : 0);
    v.gainL = GainOf(left);
    v.gainR = GainOf(right);
    v.gainC = GainOf(v.level);
}

void SoundSystem::StartVoice(int ch, const uint8_t* data, uint32_t bytes, const WaveFormat& f, int count) {
    Voice v;
    v.data = data;
    v.channels = f.channels;
    v.bits = f.bitsPerSample;
    v.frames = bytes / uint32_t(f.blockAlign);
    v.frequency = int32_t(f.samplesPerSec);
    v.step = StepOf(v.frequency, outRate_);
    v.remaining = count;
    v.level = channels_[ch].volume;
    v.pan = channels_[ch].pan;
    v.active = true;
    v.running = v.frames > 0;
    ApplyLevel(v);
    host::LockAudioOutput();
    voices_[ch] = v;
    host::UnlockAudioOutput();
}

void SoundSystem::StopChannelNow(int ch) {
    host::LockAudioOutput();
    voices_[ch] = Voice{};
    host::UnlockAudioOutput();
    Channel& c = channels_[ch];
    c.playing = -1;
    c.paused = -1;
    c.fadeKind = 0;
    if (ch >= SampleChannels) {
        Stream& s = streams_[ch - SampleChannels];
        if (s.file && s.ownsFile) std::fclose(s.file);
        std::free(s.buffer);
        if (s.slot >= 0) slots_[s.slot] = Slot{};
        s = Stream{};
    }
}

int SoundSystem::Play(int channel, int sample, int count) {
    if (!started_) return 0;
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    if (!ValidChannel(channel, SampleChannels - 1) || sample < 0 || sample >= MaxSamples || !slots_[sample].inUse) {
        Fail("Start Playing");
        return 0;
    }
    const Slot& s = slots_[sample];
    Channel& c = channels_[channel];
    c.fadeKind = 0;
    c.count = count;
    c.frequency = int32_t(s.format.samplesPerSec);
    // The buffer loops for the endless count alone; any other count plays it once.
    StartVoice(channel, s.data, s.size, s.format, count == EndlessCount ? EndlessCount : 0);
    c.playing = int16_t(sample);
    c.paused = -1;
    return 1;
}

int SoundSystem::QueuePlay(int channel, int sample, int count) {
    if (!started_) return 0;
    if (!ValidChannel(channel, SampleChannels - 1)) {
        Fail("Start Playing");
        return 0;
    }
    if (!timerId_) return Play(channel, sample, count);
    Channel& c = channels_[channel];
    for (int waited = 0; c.stopRequest && waited < RequestWaitMs; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    if (c.playing >= 0 || c.paused >= 0) c.stopRequest = 1;
    c.pendingCount = count;
    c.pending = int16_t(sample);
    return 1;
}

void SoundSystem::Stop(int channel) {
    if (!started_ || !ValidChannel(channel, SoundChannels - 1)) return;
    if (!timerId_) {
        StopChannelNow(channel);
        return;
    }
    Channel& c = channels_[channel];
    {
        std::lock_guard<std::recursive_mutex> g(requestLock_);
        c.stopRequest = 1;
    }
    if (channel < SampleChannels) return;
    for (int waited = 0; c.stopRequest && waited < RequestWaitMs; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (c.stopRequest) {
        // The routine did not come round: the stream is stopped here.
        std::lock_guard<std::recursive_mutex> g(requestLock_);
        StopChannelNow(channel);
        c.stopRequest = 0;
    }
}

void SoundSystem::StopAll() {
    for (int ch = 0; ch < SoundChannels; ++ch) Stop(ch);
}

int SoundSystem::Pause(int channel) {
    if (!started_) return 0;
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    if (!ValidChannel(channel, SoundChannels - 1)) {
        Fail("Pause Channel");
        return 0;
    }
    Channel& c = channels_[channel];
    if (c.playing < 0 && channel < SampleChannels) return 1;
    host::LockAudioOutput();
    voices_[channel].running = false;
    host::UnlockAudioOutput();
    if (c.playing >= 0) c.paused = c.playing;
    return 1;
}

int SoundSystem::Resume(int channel) {
    if (!started_) return 0;
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    if (!ValidChannel(channel, SoundChannels - 1)) {
        Fail("Resume Channel");
        return 0;
    }
    Channel& c = channels_[channel];
    host::LockAudioOutput();
    Voice& v = voices_[channel];
    if (v.active && v.pos < (uint64_t(v.frames) << 32)) v.running = true;
    host::UnlockAudioOutput();
    c.paused = -1;
    return 1;
}

void SoundSystem::PauseAll() {
    for (int ch = 0; ch < SoundChannels; ++ch) Pause(ch);
}
void SoundSystem::ResumeAll() {
    for (int ch = 0; ch < SoundChannels; ++ch) Resume(ch);
}

int SoundSystem::SetFrequency(int channel, int hz) {
    if (!started_) return 0;
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    if (!ValidChannel(channel, SoundChannels - 1)) {
        Fail("Set Frequency");
        return 0;
    }
    hz = Clamp(hz, 100, 100000);
    channels_[channel].frequency = hz;
    host::LockAudioOutput();
    voices_[channel].frequency = hz;
    voices_[channel].step = StepOf(hz, outRate_);
    host::UnlockAudioOutput();
    return 1;
}

int SoundSystem::SetPan(int channel, int value) {
    if (!started_) return 0;
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    if (!ValidChannel(channel, SoundChannels - 1)) {
        Fail(nullptr, DSERR_INVALIDPARAM);
        return 0;
    }
    int32_t pan = Clamp(value * 100, -10000, 10000);
    channels_[channel].pan = pan;
    host::LockAudioOutput();
    voices_[channel].pan = pan;
    ApplyLevel(voices_[channel]);
    host::UnlockAudioOutput();
    return 1;
}

int SoundSystem::SetVolume(int channel, int value) {
    if (!started_) return 0;
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    if (!ValidChannel(channel, SoundChannels - 1)) {
        Fail(nullptr, DSERR_INVALIDPARAM);
        return 0;
    }
    int32_t level = Clamp(value * 100, -10000, 0);
    if (level > volumeLimit_ * 100) level = volumeLimit_ * 100;
    Channel& c = channels_[channel];
    c.volume = level;
    c.fadeKind = 0;
    host::LockAudioOutput();
    voices_[channel].level = level;
    ApplyLevel(voices_[channel]);
    host::UnlockAudioOutput();
    return 1;
}

void SoundSystem::SetAllPan(int value) {
    for (int ch = 0; ch < SoundChannels; ++ch) SetPan(ch, value);
}

void SoundSystem::SetVolumeLimit(int limit) {
    volumeLimit_ = Clamp(limit, -100, 0);
    for (int ch = 0; ch < SoundChannels; ++ch) SetVolume(ch, volumeLimit_);
}
int SoundSystem::GetVolumeLimit() { return volumeLimit_; }

void SoundSystem::Fade(int kind, int channel, int steps) {
    if (!started_ || (kind != 1 && kind != 2) || !ValidChannel(channel, SoundChannels - 1)) return;
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    Channel& c = channels_[channel];
    host::LockAudioOutput();
    int32_t start = kind == 1 ? c.volume : voices_[channel].level;
    host::UnlockAudioOutput();
    int32_t target = start - 3000 < -10000 ? -10000 : start - 3000;
    c.fadeTarget = int16_t(target);
    if (steps <= 0) {
        // No steps: the fade is over at once.
        c.fadeKind = 0;
        host::LockAudioOutput();
        voices_[channel].level = target;
        ApplyLevel(voices_[channel]);
        host::UnlockAudioOutput();
        return;
    }
    c.fadeLevel = int16_t(start);
    c.fadeSteps = int16_t(steps > 3000 ? 3000 : steps);
    c.fadeStep = int16_t(3000 / c.fadeSteps);
    c.fadeKind = int16_t(kind);
}

void SoundSystem::FadeAll(int kind, int steps) {
    for (int ch = 0; ch < SoundChannels; ++ch) Fade(kind, ch, steps);
}

int SoundSystem::GetFrequency(int channel) { return ValidChannel(channel, SoundChannels - 1) ? channels_[channel].frequency : 0; }
int SoundSystem::GetVolume(int channel) { return ValidChannel(channel, SoundChannels - 1) ? channels_[channel].volume / 100 : 0; }
int SoundSystem::GetPan(int channel) { return ValidChannel(channel, SoundChannels - 1) ? channels_[channel].pan / 100 : 0; }

int SoundSystem::GetCurrentLevel(int channel) {
    if (!ValidChannel(channel, SoundChannels - 1)) return 0;
    host::LockAudioOutput();
    int level = voices_[channel].level;
    host::UnlockAudioOutput();
    return level;
}

int SoundSystem::IsPlaying(int channel) {
    if (!started_ || !ValidChannel(channel, SoundChannels - 1)) return 0;
    host::LockAudioOutput();
    bool running = voices_[channel].running;
    host::UnlockAudioOutput();
    return running ? 1 : 0;
}

// ---- streams ------------------------------------------------------------------------------
void SoundSystem::FillHalf(int channel, int half) {
    Stream& s = streams_[channel - SampleChannels];
    const uint32_t halfSize = s.bufferSize / 2;
    uint8_t* dst = s.buffer + size_t(half) * halfSize;
    const uint8_t silence = slots_[s.slot].format.bitsPerSample == 8 ? 0x80 : 0;
    if (s.endHalf >= 0) {
        std::memset(dst, silence, halfSize);
        return;
    }
    uint32_t done = 0;
    while (done < halfSize) {
        if (s.remaining == 0) {
            if (s.loops != EndlessCount && s.loops <= 1) break;
            if (s.loops != EndlessCount) --s.loops;
            if (std::fseek(s.file, s.dataStart, SEEK_SET) != 0) {
                s.loops = 1;   // a source that cannot go back ends here
                break;
            }
            s.remaining = s.dataLength;
            if (s.remaining == 0) break;
        }
        uint32_t want = halfSize - done < s.remaining ? halfSize - done : s.remaining;
        size_t got = std::fread(dst + done, 1, want, s.file);
        done += uint32_t(got);
        s.remaining -= uint32_t(got);
        if (got < want) {
            // The file ended early: this is where the data ends.
            s.remaining = 0;
            s.loops = 1;
            break;
        }
    }
    if (done < halfSize) std::memset(dst + done, silence, halfSize - done);
    if (s.remaining == 0 && s.loops != EndlessCount && s.loops <= 1) s.endHalf = half;
}

int SoundSystem::PlayStreamFrom(FILE* stream, int channel, int count) {
    if (!started_) return 0;
    // The routine refills and stops streams: the old one goes and the new one is set up
    // while it cannot run.
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    if (!stream || !ValidChannel(channel, SoundChannels - 1) || channel < SampleChannels) {
        Fail("Start Playing");
        return 0;
    }
    StopChannelNow(channel);
    int id = FreeSlot();
    if (id < 0) {
        Fail("Can't get Sample ID");
        return 0;
    }
    WaveFormat fmt;
    int32_t len = ReadWaveHeader(stream, &fmt);
    if (len < 0) return 0;
    Stream& s = streams_[channel - SampleChannels];
    s.file = stream;
    s.dataStart = std::ftell(stream);
    s.dataLength = uint32_t(len);
    s.remaining = s.dataLength;
    s.loops = count >= EndlessCount ? EndlessCount : (count < 1 ? 1 : count);
    // One second, in halves of whole frames.
    const uint32_t unit = 2u * uint32_t(fmt.blockAlign);
    s.bufferSize = (fmt.avgBytesPerSec + unit - 1) / unit * unit;
    s.buffer = static_cast<uint8_t*>(std::malloc(s.bufferSize));
    if (!s.buffer) {
        s = Stream{};
        Fail(nullptr, DSERR_OUTOFMEMORY);
        return 0;
    }
    s.slot = int16_t(id);
    slots_[id].inUse = 1;
    slots_[id].size = 0;
    slots_[id].format = fmt;
    s.endHalf = -1;
    FillHalf(channel, 0);
    FillHalf(channel, 1);
    s.playingHalf = 0;
    Channel& c = channels_[channel];
    c.count = count;
    c.frequency = int32_t(fmt.samplesPerSec);
    c.fadeKind = 0;
    StartVoice(channel, s.buffer, s.bufferSize, fmt, EndlessCount);
    c.playing = int16_t(id);
    c.paused = -1;
    return 1;
}

int SoundSystem::PlayStream(const char* fileName, int channel, int count) {
    if (!started_) return 0;
    FILE* f = fileName ? host::OpenFile(fileName, "rb") : nullptr;
    if (!f) {
        OpenError(fileName);
        return 0;
    }
    return PlayOwnedStream(f, channel, count);
}

int SoundSystem::PlayOwnedStream(FILE* f, int channel, int count) {
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    if (!PlayStreamFrom(f, channel, count)) {
        if (streams_[0].file != f && streams_[1].file != f) std::fclose(f);
        return 0;
    }
    streams_[channel - SampleChannels].ownsFile = true;
    return 1;
}

namespace {

// A callback source read as a stream: forward moves without a seek callback read and drop.
struct SourceCookie {
    SoundSource source;
    long pos = 0;
};

ssize_t SourceRead(void* c, char* out, size_t n) {
    SourceCookie* k = static_cast<SourceCookie*>(c);
    long got = k->source.read ? k->source.read(k->source.user, reinterpret_cast<uint8_t*>(out), long(n)) : -1;
    if (got < 0) return -1;
    k->pos += got;
    return ssize_t(got);
}

int SourceSeek(void* c, off64_t* offset, int whence) {
    SourceCookie* k = static_cast<SourceCookie*>(c);
    long to;
    if (whence == SEEK_SET) to = long(*offset);
    else if (whence == SEEK_CUR) to = k->pos + long(*offset);
    else return -1;
    if (to < 0) return -1;
    if (to != k->pos) {
        if (k->source.seek) {
            if (k->source.seek(k->source.user, to) != 0) return -1;
        } else {
            if (to < k->pos) return -1;
            uint8_t drop[256];
            while (k->pos < to) {
                long want = to - k->pos < long(sizeof drop) ? to - k->pos : long(sizeof drop);
                long got = k->source.read(k->source.user, drop, want);
                if (got <= 0) return -1;
                k->pos += got;
            }
        }
        k->pos = to;
    }
    *offset = off64_t(k->pos);
    return 0;
}

int SourceClose(void* c) {
    delete static_cast<SourceCookie*>(c);
    return 0;
}

}  // namespace

int SoundSystem::PlayStreamFrom(const SoundSource& source, int channel, int count) {
    if (!started_) return 0;
    if (!source.read) {
        Fail("Start Playing");
        return 0;
    }
    cookie_io_functions_t io{SourceRead, nullptr, SourceSeek, SourceClose};
    SourceCookie* cookie = new SourceCookie{source, 0};
    FILE* f = fopencookie(cookie, "rb", io);
    if (!f) {
        delete cookie;
        Fail(nullptr, DSERR_OUTOFMEMORY);
        return 0;
    }
    // Unbuffered: a skip forward is then a skip from where the source stands, never a
    // step back over read-ahead bytes that a source without seek cannot make.
    std::setvbuf(f, nullptr, _IONBF, 0);
    return PlayOwnedStream(f, channel, count);
}

namespace {
int g_menuChoice = 0;
int FormatMenuCommand(host::WindowId, uintptr_t wParam, intptr_t) {
    const int id = int(wParam & 0xFFFF);
    if (id >= 100 && id <= 115) g_menuChoice = id;
    return 0;
}
}  // namespace

int SoundSystem::FormatMenu() {
    if (!started_) return format_;
    static const char* const kTitle = "      Set Digital Output";
    static const char* const kCancel = "            CANCEL";
    host::MenuItem items[FormatCount + 4];
    int n = 0;
    items[n++] = host::MenuItem{0, kTitle, host::MF_DISABLED | host::MF_GRAYED};
    items[n++] = host::MenuItem{0, "", host::MF_SEPARATOR};
    for (int i = 0; i < FormatCount; ++i)
        if (formatFlags_[i])
            items[n++] = host::MenuItem{uint32_t(100 + i), FormatTexts[i], i == format_ ? uint32_t(host::MF_CHECKED) : 0u};
    items[n++] = host::MenuItem{0, "", host::MF_SEPARATOR};
    items[n++] = host::MenuItem{2, kCancel, 0};
    MsgHandler previous = NormalWin::GetHandler(host::WM_COMMAND);
    NormalWin::SetHandler(host::WM_COMMAND, FormatMenuCommand);
    g_menuChoice = 0;
    host::TrackPopupMenu(window_, 100, 40, items, n);
    PumpWindowMessages();
    NormalWin::SetHandler(host::WM_COMMAND, previous);
    if (g_menuChoice) SetFormat(g_menuChoice - 100);
    return format_;
}

void SoundSystem::StopStream(int channel) {
    if (channel >= SampleChannels) Stop(channel);
}

// ---- the periodic routine -----------------------------------------------------------------
void SoundSystem::TimerEntry(void* self) { static_cast<SoundSystem*>(self)->TimerRoutine(); }

void SoundSystem::TimerRoutine() {
    if (inTimer_.exchange(true)) return;
    {
    // The whole run under the lock: the window thread frees nothing that the refills, the
    // stops and the fades below are using.
    std::lock_guard<std::recursive_mutex> g(requestLock_);
    for (int ch = 0; ch < SoundChannels; ++ch) {
        Channel& c = channels_[ch];
        if (c.stopRequest) {
            StopChannelNow(ch);
            c.stopRequest = 0;
        }
        int16_t pending = c.pending;
        if (pending >= 0) {
            c.pending = -1;
            Play(ch, pending, c.pendingCount);
        }
    }
    for (int ch = SampleChannels; ch < SoundChannels; ++ch) {
        Stream& s = streams_[ch - SampleChannels];
        if (!s.buffer) continue;
        host::LockAudioOutput();
        const Voice& v = voices_[ch];
        uint64_t byte = (v.pos >> 32) * uint64_t(slots_[s.slot].format.blockAlign);
        host::UnlockAudioOutput();
        int half = byte >= s.bufferSize / 2 ? 1 : 0;
        if (half == s.playingHalf) continue;
        int left = s.playingHalf;
        s.playingHalf = half;
        if (s.endHalf == left) StopChannelNow(ch);
        else FillHalf(ch, left);
    }
    for (int ch = 0; ch < SoundChannels; ++ch) {
        Channel& c = channels_[ch];
        if (!c.fadeKind) continue;
        int32_t level = c.fadeLevel - c.fadeStep;
        if (--c.fadeSteps <= 0 || level <= c.fadeTarget) {
            level = c.fadeTarget;
            c.fadeKind = 0;
        }
        c.fadeLevel = int16_t(level);
        host::LockAudioOutput();
        voices_[ch].level = level;
        ApplyLevel(voices_[ch]);
        host::UnlockAudioOutput();
    }
    }
    inTimer_ = false;
}

// ---- the mixer ----------------------------------------------------------------------------
void SoundSystem::MixEntry(void* self, uint8_t* out, int bytes) { static_cast<SoundSystem*>(self)->Mix(out, bytes); }

void SoundSystem::Mix(uint8_t* out, int bytes) {
    const WaveFormat of = OutputFormat(format_ < 0 ? 0 : format_);
    const int outCh = of.channels;
    const int frameBytes = of.blockAlign;
    int frames = bytes / frameBytes;
    const int maxFrames = int(sizeof mixBuffer_ / sizeof mixBuffer_[0]) / outCh;
    while (frames > 0) {
        const int n = frames < maxFrames ? frames : maxFrames;
        std::memset(mixBuffer_, 0, sizeof(int32_t) * size_t(n * outCh));
        for (Voice& v : voices_) {
            if (!v.running) continue;
            const uint64_t end = uint64_t(v.frames) << 32;
            for (int i = 0; i < n; ++i) {
                if (v.pos >= end) {
                    if (v.remaining == 0) {
                        v.running = false;
                        break;
                    }
                    if (v.remaining != EndlessCount) --v.remaining;
                    v.pos %= end;
                }
                const uint32_t idx = uint32_t(v.pos >> 32);
                int32_t l, r;
                if (v.bits == 8) {
                    const uint8_t* p = v.data + size_t(idx) * size_t(v.channels);
                    l = (int32_t(p[0]) - 128) << 8;
                    r = v.channels == 2 ? (int32_t(p[1]) - 128) << 8 : l;
                } else {
                    const uint8_t* p = v.data + size_t(idx) * size_t(2 * v.channels);
                    l = Le16(p);
                    r = v.channels == 2 ? Le16(p + 2) : l;
                }
                int32_t* acc = mixBuffer_ + i * outCh;
                if (outCh == 2) {
                    acc[0] += int32_t((int64_t(l) * v.gainL) >> 16);
                    acc[1] += int32_t((int64_t(r) * v.gainR) >> 16);
                } else {
                    acc[0] += int32_t((int64_t((l + r) / 2) * v.gainC) >> 16);
                }
                v.pos += v.step;
            }
        }
        for (int i = 0; i < n * outCh; ++i) {
            int32_t s = Clamp(mixBuffer_[i], -32768, 32767);
            if (of.bitsPerSample == 8) {
                *out++ = uint8_t((s >> 8) + 128);
            } else {
                *out++ = uint8_t(s & 0xFF);
                *out++ = uint8_t((s >> 8) & 0xFF);
            }
        }
        frames -= n;
    }
    // A block that is not whole frames ends in silence.
    for (int i = (bytes / frameBytes) * frameBytes; i < bytes; ++i) *out++ = of.bitsPerSample == 8 ? 0x80 : 0;
}

// ---- formats ------------------------------------------------------------------------------
int SoundSystem::TryFormat(int index) {
    if (index < 0 || index >= FormatCount) return 0;
    WaveFormat f = OutputFormat(index);
    host::AudioFormat af{int(f.samplesPerSec), f.channels, f.bitsPerSample};
    if (!host::AudioFormatSupported(af)) return 0;
    formatFlags_[index] = 1;
    return 1;
}

void SoundSystem::ProbeFormats() {
    for (int i = 0; i < FormatCount; ++i) {
        formatFlags_[i] = 0;
        TryFormat(i);
    }
}

int SoundSystem::ChooseFormat() {
    for (int i = FormatCount - 1; i >= 0; --i)
        if (formatFlags_[i]) return i;
    return -1;
}

int SoundSystem::SetFormat(int index) {
    if (!started_ || index < 0 || index >= FormatCount || !formatFlags_[index]) return 0;
    if (index == format_) return 1;
    changingFormat_ = int16_t(index);
    Shutdown(1);
    int ok = Start(window_);
    changingFormat_ = -1;
    return ok;
}

int SoundSystem::GetFormat() { return format_; }

const char* SoundSystem::GetFormatText(int index) {
    return index >= 0 && index < FormatCount ? FormatTexts[index] : "No Sound Available";
}

const int16_t* SoundSystem::GetFormatFlags() { return formatFlags_; }

int SoundSystem::SetSampleRate(int hz) {
    if (!started_ || format_ < 0) return 0;
    PauseAll();
    WaveFormat f = OutputFormat(format_);
    host::AudioFormat af{Clamp(hz, 100, 100000), f.channels, f.bitsPerSample};
    int ok = host::OpenAudioOutput(af, MixEntry, this) ? 1 : 0;
    if (ok) {
        host::LockAudioOutput();
        outRate_ = af.samplesPerSec;
        for (Voice& v : voices_) v.step = StepOf(v.frequency, outRate_);
        host::UnlockAudioOutput();
    }
    ResumeAll();
    return ok;
}

// ---- wave-out volume ----------------------------------------------------------------------
void SoundSystem::SetWaveVolume(int value) {
    if (!waveOutDevices_) return;
    value = Clamp(value, 0, 255);
    host::SetWaveOutVolume(uint16_t(value * 257), uint16_t(value * 257));
}

int SoundSystem::GetWaveVolume() {
    if (!waveOutDevices_) return 0;
    uint16_t l = 0, r = 0;
    host::GetWaveOutVolume(&l, &r);
    return l / 257;
}

// ---- WAV headers --------------------------------------------------------------------------
int32_t SoundSystem::ReadWaveHeader(FILE* stream, WaveFormat* out) {
    if (!stream) {
        WaveError("RIFF");
        return -1;
    }
    WaveSource src(stream);
    return ReadWave(src, out);
}

int32_t SoundSystem::ReadWaveFile(const char* fileName, WaveFormat* out, long* dataStart) {
    FILE* f = fileName ? host::OpenFile(fileName, "rb") : nullptr;
    if (!f) {
        OpenError(fileName);
        return -1;
    }
    int32_t len = ReadWaveHeader(f, out);
    if (len >= 0 && dataStart) *dataStart = std::ftell(f);
    std::fclose(f);
    return len;
}

int32_t SoundSystem::ReadWaveMemory(const uint8_t* data, size_t size, WaveFormat* out, size_t* dataOffset) {
    if (!data) {
        WaveError("RIFF");
        return -1;
    }
    WaveSource src(data, size);
    int32_t len = ReadWave(src, out);
    if (len >= 0 && dataOffset) *dataOffset = size_t(src.Pos());
    return len;
}
