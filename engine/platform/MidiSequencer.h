// The library's MIDI player: one device slot that plays a standard MIDI file through the
// host's General MIDI synthesiser, with a repeat count carried by the end notice
// (MM_MCINOTIFY through the window's handler table).
#pragma once
#include <cstdint>

#include "host/host.h"

inline constexpr uint16_t MidiDeviceClosed = 0xFFFF;

class MidiSequencer {
public:
    MidiSequencer();
    ~MidiSequencer();

    void SetWindow(host::WindowId window);
    int Open(int slot, const char* fileName);
    int Play(int slot, int count);
    int Pause(int slot);
    int Resume(int slot);
    int Stop(int slot);
    int Close(int slot);
    void SetVolume(int value);
    int GetVolume();

    // MM_MCINOTIFY: wParam the notice kind, lParam the device id.
    static int OnNotify(host::WindowId window, uintptr_t wParam, intptr_t lParam);

    uint16_t DeviceId() const { return deviceId_; }
    int PlayingSlot() const { return playingSlot_; }
    int RepeatCount() const { return count_; }
    int MidiDevices() const { return devices_; }

private:
    int CheckSlot(int slot);

    uint16_t deviceId_ = MidiDeviceClosed;
    int16_t playing_ = 0;
    int32_t count_ = 0;
    int16_t pauseState_ = -1;
    int16_t playingSlot_ = -1;
    host::WindowId window_ = 0;
    int devices_ = 0;
};
