// The library's sound system: up to 200 samples loaded from WAV files, played on 16
// sample channels, and two channels that stream long WAV files from disk through a
// one-second buffer refilled in halves. A mixer of our own fills the sound output (host
// layer) in one of 16 formats; a 50 ms periodic routine carries out stop and play
// requests, refills the streams and moves fades. The MIDI player is its first part.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/CdAudio.h"
#include "platform/ErrorBase.h"
#include "platform/MidiSequencer.h"

// The fields of a WAV "fmt " chunk (its first 16 bytes).
struct WaveFormat {
    int16_t formatTag = 0;
    int16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    int16_t blockAlign = 0;
    int16_t bitsPerSample = 0;
};

inline constexpr int MaxSamples = 200;
inline constexpr int SampleChannels = 16;
inline constexpr int SoundChannels = 18;       // 16 and 17 stream
inline constexpr int FormatCount = 16;
inline constexpr int EndlessCount = 255;
inline constexpr int SoundTimerPeriod = 50;    // ms

// Result codes of the sound device, with their texts in ErrorText.
enum : uint32_t {
    DSERR_UNSUPPORTED = 0x80004001u, DSERR_NOAGGREGATION = 0x80040110u, DSERR_OUTOFMEMORY = 0x8007000Eu,
    DSERR_INVALIDPARAM = 0x80070057u, DSERR_ALLOCATED = 0x8878000Au, DSERR_CONTROLUNAVAIL = 0x8878001Eu,
    DSERR_INVALIDCALL = 0x88780032u, DSERR_PRIOLEVELNEEDED = 0x88780046u, DSERR_BADFORMAT = 0x88780064u,
    DSERR_NODRIVER = 0x88780078u, DSERR_ALREADYINITIALIZED = 0x88780082u, DSERR_BUFFERLOST = 0x88780096u,
    DSERR_OTHERAPPHASPRIO = 0x887800A0u, DSERR_UNINITIALIZED = 0x887800AAu,
};

// A sound a stream reads through callbacks: read gives up to n bytes (0 at the end, -1 on
// an error); seek (may be null) moves to an offset from the start, 0 on success. Without
// seek the stream can neither skip back nor loop.
struct SoundSource {
    void* user = nullptr;
    long (*read)(void* user, uint8_t* out, long n) = nullptr;
    int (*seek)(void* user, long offset) = nullptr;
};

// The output format of index 0 to 15.
WaveFormat OutputFormat(int index);

class SoundSystem : public MidiSequencer, public ErrorBase {
public:
    SoundSystem();
    ~SoundSystem();

    int Start(host::WindowId window);
    void Shutdown(int reload);
    bool Started() const { return started_; }

    int LoadSample(const char* fileName);
    int LoadSampleFrom(FILE* stream);
    void FreeSample(int id);
    uint32_t GetSampleMemory();

    int Play(int channel, int sample, int count);
    int QueuePlay(int channel, int sample, int count);
    void Stop(int channel);
    void StopAll();
    int Pause(int channel);
    int Resume(int channel);
    void PauseAll();
    void ResumeAll();
    int SetFrequency(int channel, int hz);
    int SetPan(int channel, int value);
    int SetVolume(int channel, int value);
    void SetAllPan(int value);
    void SetVolumeLimit(int limit);
    int GetVolumeLimit();
    void Fade(int kind, int channel, int steps);
    void FadeAll(int kind, int steps);
    int GetFrequency(int channel);
    int GetVolume(int channel);
    int GetPan(int channel);
    int IsPlaying(int channel);
    // The level the channel sounds at now, in 1/100 dB (fades move it).
    int GetCurrentLevel(int channel);

    int PlayStream(const char* fileName, int channel, int count);
    int PlayStreamFrom(FILE* stream, int channel, int count);
    int PlayStreamFrom(const SoundSource& source, int channel, int count);
    void StopStream(int channel);

    void ProbeFormats();
    int ChooseFormat();
    int SetFormat(int index);
    int GetFormat();
    const char* GetFormatText(int index);
    const int16_t* GetFormatFlags();
    int SetSampleRate(int hz);
    int TryFormat(int index);
    // The popup menu of the accepted formats; returns the format after the choice.
    int FormatMenu();
    CdAudio& Cd() { return cd_; }

    void SetWaveVolume(int value);
    int GetWaveVolume();

    // On success the stream stands at the sound data; its length is returned (-1 on failure).
    int32_t ReadWaveHeader(FILE* stream, WaveFormat* out);
    int32_t ReadWaveFile(const char* fileName, WaveFormat* out, long* dataStart = nullptr);
    // dataOffset: where the sound data begins in the block.
    int32_t ReadWaveMemory(const uint8_t* data, size_t size, WaveFormat* out, size_t* dataOffset);

    // Appends the result's text to buffer (256 bytes) and makes it the error info.
    void ErrorText(char* buffer, uint32_t result);

    // The periodic routine (the timer calls it; public for the host's callback).
    void TimerRoutine();
    static void TimerEntry(void* self);
    // The mixer (the sound output calls it).
    static void MixEntry(void* self, uint8_t* out, int bytes);

    struct Slot {
        int16_t inUse = 0;
        uint32_t size = 0;
        uint8_t* data = nullptr;    // the sound in the slot's own format
        WaveFormat format;
    };
    struct Channel {
        int16_t playing = -1;
        int16_t paused = -1;
        int32_t count = 0;
        int32_t frequency = 0;
        int32_t pan = 0;
        int32_t volume = 0;
        int16_t fadeKind = 0;
        int16_t fadeSteps = 0;
        int16_t fadeStep = 0;
        int16_t fadeLevel = 0;
        int16_t fadeTarget = 0;
        std::atomic<int16_t> stopRequest{0};
        std::atomic<int16_t> pending{-1};
        std::atomic<int32_t> pendingCount{0};
    };
    // What the mixer plays on one channel (the duplicated buffer).
    struct Voice {
        const uint8_t* data = nullptr;
        uint32_t frames = 0;
        int channels = 1, bits = 8;
        uint64_t pos = 0;            // 32.32 frames
        uint64_t step = 0;           // 32.32 frames per output frame
        int32_t remaining = 0;       // plays left after this one (EndlessCount: loops)
        bool active = false;         // has a buffer
        bool running = false;        // not paused, not ended
        int32_t level = 0;           // 1/100 dB
        int32_t pan = 0;
        int32_t frequency = 0;
        int32_t gainL = 0, gainR = 0, gainC = 0;   // 16.16; C for a mono output
    };
    struct Stream {
        FILE* file = nullptr;
        bool ownsFile = false;
        long dataStart = 0;
        uint32_t dataLength = 0;
        uint32_t remaining = 0;
        uint8_t* buffer = nullptr;
        uint32_t bufferSize = 0;
        int playingHalf = 0;
        int endHalf = -1;            // the half that holds the end of the data (-1: not reached)
        int32_t loops = 0;
        int16_t slot = -1;
    };

private:
    int FreeSlot();
    int LoadInto(int slot, FILE* f);
    bool ValidChannel(int channel, int last) const;
    void ApplyLevel(Voice& v);
    void StopChannelNow(int channel);
    void StartVoice(int channel, const uint8_t* data, uint32_t bytes, const WaveFormat& f, int count);
    void FillHalf(int channel, int half);
    void Mix(uint8_t* out, int bytes);
    bool OpenOutput(int index);
    // A stream the system closes when it ends; a file that does not play is closed here.
    int PlayOwnedStream(FILE* f, int channel, int count);
    void Fail(const char* text, uint32_t result = 0);

    CdAudio cd_;
    Slot slots_[MaxSamples];
    Channel channels_[SoundChannels];
    Voice voices_[SoundChannels];
    Stream streams_[2];
    int16_t formatFlags_[FormatCount] = {};
    int16_t format_ = -1;
    int32_t outRate_ = 0;
    // Held by the periodic routine for its whole run and by every call of the window thread
    // that changes or frees what the routine reads (channels, streams, slots): a stream or
    // sample is never freed while the routine is using it. Recursive: the routine plays the
    // pending requests through Play.
    std::recursive_mutex requestLock_;
    int16_t changingFormat_ = -1;
    int waveOutDevices_ = 0;
    int volumeLimit_ = 0;
    int timerId_ = 0;
    std::atomic<bool> inTimer_{false};
    bool started_ = false;
    host::WindowId window_ = 0;
    int32_t mixBuffer_[4096] = {};
    char errorText_[256] = {};
};
