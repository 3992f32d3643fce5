// The MIDI player over the host's synthesiser, on the headless sound output: the test
// pulls the output itself, so a file plays exactly as far as the test takes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "host/headless/headless.h"
#include "host/host.h"
#include "platform/MidiSequencer.h"
#include "platform/NormalWin.h"
#include "platform/SoundSystem.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

class MidiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("LUMENFALL_HOST", "headless", 1);
        ::unsetenv("LUMENFALL_SOUNDFONT");
        ASSERT_TRUE(host::Init());
        host::headless::Reset();
        ErrorCode = 0;
        path_ = TempPath("tune.mid");
        ASSERT_TRUE(WriteFile(path_, MidiFile({60, 64}, 0)));   // two quarters: one second
    }
    void TearDown() override {
        host::Quit();
        std::remove(path_.c_str());
        ::unsetenv("LUMENFALL_SOUNDFONT");
    }
    // Pulls a quarter of a second of the output; its largest magnitude.
    static int PullQuarter() {
        std::vector<uint8_t> b(44100 / 4 * 4);
        host::AudioFormat f;
        EXPECT_TRUE(host::headless::PullAudio(b.data(), int(b.size()), &f));
        EXPECT_EQ(f.samplesPerSec, 44100);
        int peak = 0;
        for (size_t i = 0; i + 1 < b.size(); i += 2) peak = std::max(peak, std::abs(int(int16_t(uint16_t(b[i] | b[i + 1] << 8)))));
        return peak;
    }
    // Pulls until the end notice is queued; the quarters it took (-1: none within 10 s).
    static int PullUntilNotice(host::Message* notice) {
        for (int q = 1; q <= 40; ++q) {
            PullQuarter();
            while (host::PeekMessage(notice))
                if (notice->message == host::MM_MCINOTIFY) return q;
        }
        return -1;
    }
    ErrorBase errors_;   // made first: making one clears the error state
    std::string path_;
};

TEST_F(MidiTest, FilePlaysAudiblyAndRepeatsByTheEndNotice) {
    if (host::MidiOutputCount() == 0) GTEST_SKIP() << "no General MIDI soundfont installed";
    SoundSystem sound;   // the MIDI player is its first part
    MidiSequencer& midi = sound;
    ASSERT_EQ(midi.MidiDevices(), 1);
    midi.SetWindow(1);
    ASSERT_EQ(midi.Open(0, path_.c_str()), 1);
    ASSERT_EQ(midi.Play(0, 2), 1);
    EXPECT_EQ(midi.PlayingSlot(), 0);
    EXPECT_GT(PullQuarter(), 500);   // the first note sounds
    host::Message m;
    int quarters = PullUntilNotice(&m);
    ASSERT_GT(quarters, 0);
    EXPECT_GE(quarters, 3);          // not before the second of notes has played
    EXPECT_LE(quarters, 24);         // and after their release
    EXPECT_EQ(m.window, 1);
    EXPECT_EQ(m.wParam, host::MCI_NOTIFY_SUCCESSFUL);
    EXPECT_EQ(uint16_t(m.lParam), midi.DeviceId());
    // The table's handler takes the notice: one play left, so it plays again.
    MsgHandler handler = NormalWin::GetHandler(host::MM_MCINOTIFY);
    ASSERT_NE(handler, nullptr);
    handler(m.window, m.wParam, m.lParam);
    EXPECT_EQ(midi.RepeatCount(), 1);
    EXPECT_TRUE(host::MidiPlaying());
    EXPECT_GT(PullQuarter(), 500);
    ASSERT_GT(PullUntilNotice(&m), 0);
    handler(m.window, m.wParam, m.lParam);
    EXPECT_EQ(midi.RepeatCount(), 0);
    EXPECT_EQ(midi.PlayingSlot(), -1);
    EXPECT_FALSE(host::MidiPlaying());
    // A notice of another device changes nothing.
    ASSERT_EQ(midi.Play(0, 255), 1);
    handler(1, host::MCI_NOTIFY_SUCCESSFUL, 77);
    EXPECT_EQ(midi.RepeatCount(), 255);
    ASSERT_GT(PullUntilNotice(&m), 0);
    handler(m.window, m.wParam, m.lParam);
    EXPECT_EQ(midi.RepeatCount(), 255);   // endless
    EXPECT_TRUE(host::MidiPlaying());
}

TEST_F(MidiTest, PauseHoldsTheSoundAndResumeGoesOn) {
    if (host::MidiOutputCount() == 0) GTEST_SKIP() << "no General MIDI soundfont installed";
    MidiSequencer midi;
    midi.SetWindow(1);
    ASSERT_EQ(midi.Open(0, path_.c_str()), 1);
    ASSERT_EQ(midi.Play(0, 1), 1);
    PullQuarter();
    ASSERT_EQ(midi.Pause(0), 1);
    PullQuarter();   // the release of the held note
    EXPECT_LT(PullQuarter(), 50);
    ASSERT_EQ(midi.Resume(0), 1);
    host::Message m;
    int quarters = PullUntilNotice(&m);
    EXPECT_GT(quarters, 1);   // the rest of the tune still comes
    ASSERT_EQ(midi.Stop(0), 1);
    EXPECT_EQ(midi.PlayingSlot(), -1);
}

TEST_F(MidiTest, CallsCheckSlotWindowAndFile) {
    if (host::MidiOutputCount() == 0) GTEST_SKIP() << "no General MIDI soundfont installed";
    MidiSequencer midi;
    EXPECT_EQ(midi.Open(0, path_.c_str()), 0);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_STREQ(errors_.GetErrorInfo(), "HWND is missing");
    midi.SetWindow(1);
    ErrorCode = 0;
    EXPECT_EQ(midi.Play(1, 1), 0);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_STREQ(errors_.GetErrorInfo(), "Invalid MidiDeviceNr");
    EXPECT_FALSE(host::MidiPlaying());
    ErrorCode = 0;
    EXPECT_EQ(midi.Open(0, "no/such/tune.mid"), 0);
    EXPECT_EQ(ErrorCode, 8);
    EXPECT_STREQ(errors_.GetErrorInfo(), "Open Midi Device");
    std::string notMidi = TempPath("not.mid");
    ASSERT_TRUE(WriteFile(notMidi, Wav16(1, 8000, {1, 2})));
    ErrorCode = 0;
    EXPECT_EQ(midi.Open(0, notMidi.c_str()), 0);
    EXPECT_EQ(ErrorCode, 8);
    std::remove(notMidi.c_str());
    ErrorCode = 0;
    EXPECT_EQ(midi.Play(0, 1), 0);   // nothing open
    EXPECT_STREQ(errors_.GetErrorInfo(), "Can't start playing");
    midi.SetVolume(300);
    EXPECT_EQ(midi.GetVolume(), 255);
    uint16_t l = 0, r = 0;
    host::GetMidiVolume(&l, &r);
    EXPECT_EQ(l, 0xFFFF);
    EXPECT_EQ(r, 0xFFFF);
}

// Without a soundfont there is no MIDI device: every call returns without effect.
TEST_F(MidiTest, WithoutSoundfontThereIsNoDevice) {
    ::setenv("LUMENFALL_SOUNDFONT", "", 1);
    MidiSequencer midi;
    EXPECT_EQ(midi.MidiDevices(), 0);
    midi.SetWindow(1);
    EXPECT_EQ(midi.Open(0, path_.c_str()), 0);
    EXPECT_EQ(midi.Play(1, 1), 0);
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(midi.DeviceId(), MidiDeviceClosed);
    EXPECT_FALSE(host::AudioOutputOpen());
}

}  // namespace
