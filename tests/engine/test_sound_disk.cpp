// The sound system over SDL's audio with the "disk" driver, which writes what the mixer
// gave it to a file in real time: the tests wait for the sound to play (bounded), then
// check the recording.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/host.h"
#include "platform/MidiSequencer.h"
#include "platform/SoundSystem.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

// Each test runs against a freshly started host whose audio goes to a file instead of a device.
// The environment is set before host::Init because that is the call that picks the backend.
class SoundDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        recording_ = TempPath("disk.raw");
        ::setenv("LUMENFALL_HOST", "sdl", 1);
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", recording_.c_str(), 1);
        ::unsetenv("SDL_DISKAUDIODELAY");
        ::unsetenv("LUMENFALL_FAIL");
        ASSERT_TRUE(host::Init());
        ASSERT_EQ(host::Kind(), host::BackendKind::Sdl);
        ErrorCode = 0;
    }
    // The host stops before the recording is deleted, and the headless setting is restored so that
    // later tests in the same process don't start on the disk driver.
    void TearDown() override {
        host::Quit();
        ::setenv("LUMENFALL_HOST", "headless", 1);
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("LUMENFALL_FAIL");
        std::remove(recording_.c_str());
    }
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) { return files_.Write(name, bytes); }
    // Polls every 10 ms and checks once more after the last sleep. Only the sleeps are counted, so
    // the real wait can exceed ms.
    template <class Done> static bool WaitFor(Done done, int ms) {
        for (int waited = 0; waited < ms; waited += 10) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    // Joins byte pairs low byte first and sign-extends them: FF FF becomes -1. A missing file
    // gives an empty vector, and stereo comes back interleaved, left first.
    std::vector<int> Recording16() const {
        std::vector<int> v;
        FILE* f = std::fopen(recording_.c_str(), "rb");
        if (!f) return v;
        uint8_t b[2];
        while (std::fread(b, 1, 2, f) == 2) v.push_back(int16_t(uint16_t(b[0] | b[1] << 8)));
        std::fclose(f);
        return v;
    }
    // Skips the silence recorded before playback. If all is silent it returns v.size(), so the
    // callers' length checks fail before anything is indexed.
    static size_t FirstSound(const std::vector<int>& v) {
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] != 0) return i;
        return v.size();
    }
    std::string recording_;
    TempFiles files_;
};

TEST_F(SoundDiskTest, RecordingHoldsTheMixOfTwoChannels) {
    SoundSystem s;
    ASSERT_EQ(s.Start(1), 1);
    ASSERT_EQ(s.SetFormat(3), 1);   // 8000 Hz, 16 bits, stereo
    std::vector<int> a;
    for (int i = 1; i <= 400; ++i) a.push_back(i * 50);
    // 8 bits stereo at 4000 Hz: frame k is +k on the left and -k on the right (x 256).
    std::vector<uint8_t> b;
    // k stops at 100, which keeps the bytes within 28 to 228.
    for (int k = 1; k <= 100; ++k) {
        b.push_back(uint8_t(128 + k));
        b.push_back(uint8_t(128 - k));
    }
    int ida = s.LoadSample(File("a.wav", Wav16(1, 8000, a)).c_str());
    int idb = s.LoadSample(File("b.wav", Wav8(2, 4000, b)).c_str());
    ASSERT_GE(ida, 0);
    ASSERT_GE(idb, 0);
    s.SetPan(0, 20);      // left a tenth
    s.SetVolume(1, -20);  // a tenth
    // Without the lock a block could be mixed between the calls, shifting one channel against the
    // other or playing the start of b at 4000 Hz.
    host::LockAudioOutput();   // both start in the same block
    s.Play(0, ida, 1);
    s.Play(1, idb, 1);
    // 2000 Hz into 8000 Hz output stretches the 100 frames of b to 400, the same length as a.
    s.SetFrequency(1, 2000);   // each frame of b four times
    host::UnlockAudioOutput();
    ASSERT_TRUE(WaitFor([&] { return !s.IsPlaying(0) && !s.IsPlaying(1); }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // the last blocks reach the file
    s.Shutdown(0);
    std::vector<int> rec = Recording16();
    size_t at = FirstSound(rec);
    // An odd index would mean the sound began on a right sample, and left and right would be
    // swapped below.
    ASSERT_EQ(at % 2, 0u);
    ASSERT_GE(rec.size(), at + 2 * 420);
    for (int i = 0; i < 420; ++i) {
        // Frame 0 has bk = 25.6, so left is 5 + 25.6 = 30.6 and right is 50 - 25.6 = 24.4. Frames
        // 400 to 419 must be silent. The tolerance of 1 allows for rounding.
        double bk = i < 400 ? 256.0 * (i / 4 + 1) * 0.1 : 0;
        double wantL = (i < 400 ? a[size_t(i)] * 0.1 : 0) + bk;
        double wantR = (i < 400 ? a[size_t(i)] : 0) - bk;
        ASSERT_NEAR(rec[at + size_t(2 * i)], wantL, 1.0) << "frame " << i;
        ASSERT_NEAR(rec[at + size_t(2 * i + 1)], wantR, 1.0) << "frame " << i;
    }
}

TEST_F(SoundDiskTest, StreamIsRecordedOnceAndInOrder) {
    SoundSystem s;
    ASSERT_EQ(s.Start(1), 1);
    ASSERT_EQ(s.SetFormat(2), 1);   // 8000 Hz, 16 bits, mono
    std::vector<int> values;
    // Every value is different and none is zero, so a lost, repeated or swapped piece shows up as
    // a mismatch at its exact frame.
    for (int i = 1; i <= 14000; ++i) values.push_back(i);   // 1.75 s through a 1 s buffer
    std::string p = File("s.wav", Wav16(1, 8000, values));
    ASSERT_EQ(s.PlayStream(p.c_str(), 16, 1), 1);
    ASSERT_TRUE(WaitFor([&] { return !s.IsPlaying(16); }, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.Shutdown(0);
    std::vector<int> rec = Recording16();
    size_t at = FirstSound(rec);
    ASSERT_GE(rec.size(), at + values.size());
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(rec[at + i], values[i]) << "frame " << i;
    // Old buffer contents played again after the end would show here as non-zero samples.
    for (size_t i = at + values.size(); i < rec.size(); ++i) ASSERT_EQ(rec[i], 0) << "frame " << i - at;
}

TEST_F(SoundDiskTest, MidiIsRecordedAndEnds) {
    if (host::MidiOutputCount() == 0) GTEST_SKIP() << "no General MIDI soundfont installed";
    std::string p = File("t.mid", MidiFile({67, 72}, 0));
    MidiSequencer midi;
    midi.SetWindow(1);
    ASSERT_EQ(midi.Open(0, p.c_str()), 1);
    ASSERT_EQ(midi.Play(0, 1), 1);
    // Declared outside the lambda so that the notification found there can still be examined after
    // the wait.
    host::Message m{};
    bool ended = WaitFor([&] {
        // Other messages are discarded; returning at once keeps the notification in m.
        while (host::PeekMessage(&m))
            if (m.message == host::MM_MCINOTIFY) return true;
        return false;
    }, 10000);
    ASSERT_TRUE(ended);
    EXPECT_EQ(uint16_t(m.lParam), midi.DeviceId());
    midi.Close(0);
    // The host is stopped before the file is read, so nothing is still being written to it.
    // TearDown calls Quit again.
    host::Quit();
    std::vector<int> rec = Recording16();
    int peak = 0;
    for (int v : rec) peak = std::max(peak, std::abs(v));
    EXPECT_GT(rec.size(), 44100u * 2);   // at least the second of the notes
    EXPECT_GT(peak, 500);
}

TEST_F(SoundDiskTest, NoDeviceAndRefusedFormatsGiveTheirText) {
    // SetUp started a working host; it has to stop so that each row's Init runs under that row's
    // settings.
    host::Quit();
    struct Row { const char* driver; const char* fail; const char* info; } rows[] = {
        {"nosuchdriver", "", "No available sound driver!\n"},
        {"disk", "audio", "No available sound driver!\n"},
        {"disk", "audioformat", "This WAVE format is not supported!\n"},
    };
    for (const Row& r : rows) {
        ::setenv("SDL_AUDIODRIVER", r.driver, 1);
        ::setenv("LUMENFALL_FAIL", r.fail, 1);
        // Init must succeed even when audio can't work: the failure is expected from Start, as
        // code 20 with the row's text.
        ASSERT_TRUE(host::Init());
        ErrorCode = 0;
        SoundSystem s;
        EXPECT_EQ(s.Start(1), 0) << r.driver << " " << r.fail;
        EXPECT_EQ(ErrorCode, 20) << r.driver << " " << r.fail;
        EXPECT_STREQ(s.GetErrorInfo(), r.info) << r.driver << " " << r.fail;
        host::Quit();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::unsetenv("LUMENFALL_FAIL");
    }
    // Starting again with the normal settings shows that the failures leave nothing behind, and
    // gives TearDown a running host to stop.
    ASSERT_TRUE(host::Init());
}

}  // namespace
