/*
 * Runs the host's MIDI synthesiser as a small state machine. Open loads a file, Play starts it and
 * installs OnNotify, and a successful end notice either starts the piece again or stops it. The
 * slot-taking operations go through CheckSlot first, so SetWindow must come before Open, and Play
 * needs an Open that succeeded. g_notified ties the static handler to the object that played last.
 */
#include "platform/MidiSequencer.h"

#include "platform/ErrorBase.h"
#include "platform/NormalWin.h"

namespace {
// The player whose notices the handler takes (there is one device slot).
MidiSequencer* g_notified = nullptr;
// The id the host's synthesiser carries in its end notice.
constexpr uint16_t SequencerId = 1;

void SetMidiError(int16_t code, const char* text) { SetLibraryError(code, text); }
}  // namespace

MidiSequencer::MidiSequencer() { devices_ = host::MidiOutputCount(); }

MidiSequencer::~MidiSequencer() {
    if (deviceId_ != MidiDeviceClosed) Close(0);
    if (g_notified == this) g_notified = nullptr;
}

void MidiSequencer::SetWindow(host::WindowId window) { window_ = window; }

// 1 when the operation may go on.
int MidiSequencer::CheckSlot(int slot) {
    // Without a MIDI device the answer is 0 with no error set; a wrong slot or a missing window
    // does set one.
    if (devices_ <= 0) return 0;
    if (slot != 0) {
        SetMidiError(20, "Invalid MidiDeviceNr");
        return 0;
    }
    if (!window_) {
        SetMidiError(20, "HWND is missing");
        return 0;
    }
    return 1;
}

int MidiSequencer::Open(int slot, const char* fileName) {
    if (!CheckSlot(slot)) return 0;
    // Stops and closes an earlier file, so Open may be called again without a Close between.
    Close(slot);
    if (!host::MidiOpen(fileName, window_, SequencerId)) {
        SetMidiError(8, "Open Midi Device");
        return 0;
    }
    deviceId_ = SequencerId;
    return 1;
}

int MidiSequencer::Play(int slot, int count) {
    if (!CheckSlot(slot)) return 0;
    if (playingSlot_ >= 0) Stop(playingSlot_);
    if (deviceId_ == MidiDeviceClosed || !host::MidiPlay(true)) {
        SetMidiError(20, "Can't start playing");
        return 0;
    }
    playing_ = 1;
    // Counts below 1 play once. 255 means endless, because OnNotify leaves that value alone.
    count_ = count < 1 ? 1 : count;
    pauseState_ = -1;
    playingSlot_ = int16_t(slot);
    g_notified = this;
    NormalWin::SetHandler(host::MM_MCINOTIFY, OnNotify);
    return 1;
}

int MidiSequencer::Pause(int slot) {
    if (!CheckSlot(slot)) return 0;
    if (playing_ && pauseState_ != 1) {
        host::MidiPause();
        pauseState_ = 1;
    }
    return 1;
}

int MidiSequencer::Resume(int slot) {
    if (!CheckSlot(slot)) return 0;
    // Resuming what is not paused counts as success and leaves the host alone.
    if (pauseState_ != 1) return 1;
    if (!host::MidiPlay(false)) {
        SetMidiError(20, "Can't start resume");
        return 0;
    }
    pauseState_ = -1;
    return 1;
}

int MidiSequencer::Stop(int slot) {
    if (!CheckSlot(slot)) return 0;
    if (deviceId_ != MidiDeviceClosed) host::MidiStop();
    playing_ = 0;
    pauseState_ = -1;
    playingSlot_ = -1;
    return 1;
}

int MidiSequencer::Close(int slot) {
    if (!CheckSlot(slot)) return 0;
    Stop(slot);
    if (deviceId_ != MidiDeviceClosed) host::MidiClose();
    deviceId_ = MidiDeviceClosed;
    return 1;
}

void MidiSequencer::SetVolume(int value) {
    if (devices_ <= 0) return;
    if (value < 0) value = 0;
    if (value > 255) value = 255;
    // 257 spreads 0..255 over the full 16 bits: 255 * 257 = 65535. GetVolume divides by the same
    // factor.
    host::SetMidiVolume(uint16_t(value * 257), uint16_t(value * 257));
}

int MidiSequencer::GetVolume() {
    if (devices_ <= 0) return 0;
    uint16_t l = 0, r = 0;
    host::GetMidiVolume(&l, &r);
    return l / 257;
}

int MidiSequencer::OnNotify(host::WindowId, uintptr_t wParam, intptr_t lParam) {
    MidiSequencer* m = g_notified;
    if (!m || m->playingSlot_ < 0 || uint16_t(lParam) != m->deviceId_ || wParam != host::MCI_NOTIFY_SUCCESSFUL)
        return 0;
    // With a count of 3, the first two notices leave 2 and 1 and play again; the third reaches 0
    // and stops.
    if (m->count_ != 255) --m->count_;
    if (m->count_ != 0) host::MidiPlay(true);
    else m->Stop(m->playingSlot_);
    return 0;
}
