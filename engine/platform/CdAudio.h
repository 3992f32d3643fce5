// Audio tracks of a CD, played through the drive with a repeat count that the end notice
// (MM_MCINOTIFY, through the window's message table) carries on.
#pragma once
#include <cstdint>

#include "platform/ErrorBase.h"

constexpr uint16_t kCdNoDevice = 0xFFFF;
constexpr int kCdEndless = 255;

class CdAudio : public ErrorBase {
public:
    CdAudio();
    ~CdAudio();

    void SetWindow(host::WindowId window);
    // element: the drive, or null for the default one. Plays trackCount tracks from
    // firstTrack; the range is cut at the end of the disc. Returns the playing flag.
    int Open(const char* element, int firstTrack, int trackCount, int repeatCount);
    // repeatCount 255: until stopped; below 1: once. Returns the playing flag.
    int Play(int repeatCount);
    void Pause();
    void Resume();
    void Stop();
    void Close();
    void SetVolume(int volume);   // 0 ... 255
    int GetVolume();

    static int OnNotify(host::WindowId window, uintptr_t wParam, intptr_t lParam);

    uint16_t GetDevice() const { return device_; }
    int GetFirstTrack() const { return firstTrack_; }
    int GetEndTrack() const { return endTrack_; }
    int GetRepeatCount() const { return repeatCount_; }
    int IsPlaying() const { return playing_; }
    int GetPauseState() const { return pauseState_; }

private:
    uint16_t device_;
    int firstTrack_;
    int endTrack_;      // first + count: where the play stops
    int repeatCount_;
    int pauseState_;    // -1 not paused, 1 paused
    int playing_;
    host::WindowId window_;
};
