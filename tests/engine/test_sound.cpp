// The sound system on the headless sound output: the test takes the mixed blocks itself,
// so every byte of what was mixed is known.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "host/headless/headless.h"
#include "host/host.h"
#include "host/headless/cdfake.h"
#include "platform/NormalWin.h"
#include "platform/SoundSystem.h"
#include "sound_fixture.h"

using namespace soundtest;

namespace {

// Drives a SoundSystem on the headless host and checks the samples it mixes, the settings it keeps
// and the errors it reports. The fixture brings the host up before a test and down after it. In
// between, a test typically writes WAV files, starts the system on a chosen output format, plays
// something and pulls blocks, and it is the pulling that moves playback on. Stream refills and
// queued requests belong to a periodic routine, so tests either call TimerRoutine between blocks
// or poll with a time limit. ErrorCode is global, so tests set it to 0 before a call whose code
// they check.
class SoundTest : public ::testing::Test {
protected:
    // The environment is settled before host::Init, so values left in the shell do not reach the
    // host. If an ASSERT fails here, gtest skips the test body but still runs TearDown.
    void SetUp() override {
        ::setenv("LUMENFALL_HOST", "headless", 1);
        ::unsetenv("LUMENFALL_FAIL");
        ASSERT_TRUE(host::Init());
        host::headless::Reset();
        ErrorCode = 0;
    }
    // The failure list is emptied so that one set by a test does not carry over to the next.
    void TearDown() override {
        host::headless::SetFailures("");
        host::Quit();
    }
    // Callers often pass File(...).c_str() straight on. The temporary string lives to the end of
    // that full expression, so the pointer is good for that one call only.
    std::string File(const std::string& name, const std::vector<uint8_t>& bytes) { return files_.Write(name, bytes); }
    // Started on output format index.
    void StartOn(SoundSystem& s, int index) {
        // Start has to come first, because SetFormat works on a started system. ASSERT returns
        // from the function it stands in, which is why this helper returns void and reports
        // nothing to its caller.
        ASSERT_EQ(s.Start(1), 1);
        ASSERT_EQ(s.SetFormat(index), 1);
        ASSERT_EQ(s.GetFormat(), index);
    }
    // The next frames of the output as 16-bit values (one per channel of a frame).
    static std::vector<int> Pull16(int frames, int channels) {
        // Two bytes per value: 20 stereo frames take 80 bytes and give 40 values, left and right
        // in turn.
        std::vector<uint8_t> b(size_t(frames * channels * 2));
        EXPECT_TRUE(host::headless::PullAudio(b.data(), int(b.size())));
        std::vector<int> v;
        // The low byte comes first, and the cast to int16_t brings back the sign: bytes 0x18, 0xFC
        // make 0xFC18, which is -1000.
        for (size_t i = 0; i < b.size(); i += 2) v.push_back(int16_t(uint16_t(b[i] | b[i + 1] << 8)));
        return v;
    }
    TempFiles files_;
};

TEST_F(SoundTest, OutputFormatsFollowTheirIndex) {
    // Each rate takes four indices. Within a group the lowest bit selects stereo and the next one
    // 16 bits: 10 is 8 + 2, so the third rate, 16 bits, mono.
    struct Row { int index, rate, channels, bits; } rows[] = {
        {0, 8000, 1, 8}, {3, 8000, 2, 16}, {5, 11025, 2, 8}, {10, 22050, 1, 16}, {15, 44100, 2, 16}};
    for (const Row& r : rows) {
        WaveFormat f = OutputFormat(r.index);
        EXPECT_EQ(int(f.samplesPerSec), r.rate) << r.index;
        EXPECT_EQ(f.channels, r.channels) << r.index;
        EXPECT_EQ(f.bitsPerSample, r.bits) << r.index;
        EXPECT_EQ(f.blockAlign, r.channels * r.bits / 8) << r.index;
    }
    // The texts are available before Start. Index -1 stands for no format at all and has a text of
    // its own.
    SoundSystem s;
    EXPECT_STREQ(s.GetFormatText(11), "22,050 kHz, 16-Bit, Stereo");
    EXPECT_STREQ(s.GetFormatText(-1), "No Sound Available");
    ASSERT_EQ(s.Start(1), 1);
    EXPECT_EQ(s.GetFormat(), 15);   // the best one the device takes
}

TEST_F(SoundTest, NothingHappensBeforeStart) {
    SoundSystem s;
    std::string p = File("a.wav", Wav16(1, 8000, {1, 2, 3}));
    // A refused load gives -1, since 0 is a valid sample id, while the other calls report refusal
    // with 0.
    EXPECT_EQ(s.LoadSample(p.c_str()), -1);
    EXPECT_EQ(s.Play(0, 0, 1), 0);
    EXPECT_EQ(s.SetFrequency(0, 50), 0);
    s.Stop(16);
    // Calls on a system that is not started are ignored quietly: they set no error and do not open
    // the output.
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_FALSE(host::AudioOutputOpen());
}

// Two channels with different volume, pan and frequency, against values worked by hand:
// -20 dB is a factor 0.1; pan +20 takes 20 dB off the left side.
TEST_F(SoundTest, TwoChannelsMixWithTheirVolumePanAndFrequency) {
    SoundSystem s;
    StartOn(s, 3);   // 8000 Hz, 16 bits, stereo
    std::vector<int> a = {1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000};
    int ida = s.LoadSample(File("a.wav", Wav16(1, 8000, a)).c_str());
    // 8 bits stereo at 4000 Hz: left +10, +20, +30, +40 and right the negatives (x 256).
    int idb = s.LoadSample(File("b.wav", Wav8(2, 4000, {138, 118, 148, 108, 158, 98, 168, 88})).c_str());
    ASSERT_GE(ida, 0);
    ASSERT_GE(idb, 0);
    // Only sample data counts: 8 frames of 2 bytes, and 4 frames of two 1-byte channels.
    EXPECT_EQ(s.GetSampleMemory(), 16u + 8u);
    // Pan and volume belong to the channel, not the sample, so they can be set before Play and
    // still hold when it starts.
    ASSERT_EQ(s.SetPan(0, 20), 1);
    ASSERT_EQ(s.SetVolume(1, -20), 1);
    ASSERT_EQ(s.Play(0, ida, 1), 1);
    ASSERT_EQ(s.Play(1, idb, 1), 1);
    // Play sets the channel to the sample's own rate, so a different frequency has to be set after
    // Play.
    EXPECT_EQ(s.GetFrequency(1), 4000);
    ASSERT_EQ(s.SetFrequency(1, 2000), 1);   // each frame of b lasts four output frames
    std::vector<int> out = Pull16(20, 2);
    for (int i = 0; i < 20; ++i) {
        // Frame 5, for example: a gives 6000 and b is in its second frame, 20 x 256 = 5120, cut to
        // 512. Left is 600 + 512 = 1112, right is 6000 - 512 = 5488.
        double wantL = (i < 8 ? a[size_t(i)] * 0.1 : 0) + (i < 16 ? 2560.0 * (i / 4 + 1) * 0.1 : 0);
        double wantR = (i < 8 ? a[size_t(i)] : 0) - (i < 16 ? 2560.0 * (i / 4 + 1) * 0.1 : 0);
        EXPECT_NEAR(out[size_t(2 * i)], wantL, 1.0) << "frame " << i;
        EXPECT_NEAR(out[size_t(2 * i + 1)], wantR, 1.0) << "frame " << i;
    }
    // The 20 frames run past the end of both sounds, at 8 and 16, so both channels have stopped
    // without a call to Stop.
    EXPECT_EQ(s.IsPlaying(0), 0);
    EXPECT_EQ(s.IsPlaying(1), 0);
    EXPECT_EQ(s.GetVolume(1), -20);
    EXPECT_EQ(s.GetPan(0), 20);
}

// A sample loops for the endless count alone; every other count plays it once.
TEST_F(SoundTest, OnlyTheEndlessCountLoops) {
    struct Row { int count, plays; } rows[] = {{0, 1}, {1, 1}, {3, 1}, {254, 1}};
    for (const Row& r : rows) {
        SoundSystem s;
        StartOn(s, 2);   // 8000 Hz, 16 bits, mono
        int id = s.LoadSample(File("l.wav", Wav16(1, 8000, {100, 200, 300, 400})).c_str());
        ASSERT_EQ(s.Play(5, id, r.count), 1);
        // Five times the length of the sample, so with a count of 3 a repeat would show from frame
        // 4 on.
        std::vector<int> out = Pull16(4 * 5, 1);
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(out[size_t(i)], i < 4 * r.plays ? 100 * (i % 4 + 1) : 0) << "count " << r.count << " frame " << i;
        EXPECT_EQ(s.IsPlaying(5), 0);
        s.Shutdown(0);
    }
    SoundSystem s;
    StartOn(s, 2);
    int id = s.LoadSample(File("e.wav", Wav16(1, 8000, {7, 8, 9})).c_str());
    ASSERT_EQ(s.Play(0, id, EndlessCount), 1);
    // The three-frame sample starts over about a thousand times here. A frame lost or doubled at
    // one join would shift every value after it.
    std::vector<int> out = Pull16(3000, 1);
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(out[size_t(i)], 7 + i % 3) << i;
    EXPECT_EQ(s.IsPlaying(0), 1);
}

// 8-bit output: silence is 0x80, sound is centred on it; a mono output ignores the pan.
TEST_F(SoundTest, EightBitOutputIsCentredOnItsSilence) {
    SoundSystem s;
    StartOn(s, 0);   // 8000 Hz, 8 bits, mono
    std::vector<uint8_t> b(8);
    ASSERT_TRUE(host::headless::PullAudio(b.data(), 8));
    for (uint8_t v : b) EXPECT_EQ(v, 0x80);
    // Multiples of 256 come down to 8 bits without rounding: 1280 becomes 5 and is written as 133,
    // -1792 becomes -7 and is written as 121.
    int id = s.LoadSample(File("m.wav", Wav16(1, 8000, {256 * 5, -256 * 7, 256 * 100})).c_str());
    s.SetPan(0, -100);
    ASSERT_EQ(s.Play(0, id, 1), 1);
    ASSERT_TRUE(host::headless::PullAudio(b.data(), 4));
    EXPECT_EQ(b[0], 128 + 5);
    EXPECT_EQ(b[1], 128 - 7);
    EXPECT_EQ(b[2], 128 + 100);
    EXPECT_EQ(b[3], 0x80);
}

TEST_F(SoundTest, LoudChannelsClipInsteadOfWrapping) {
    SoundSystem s;
    StartOn(s, 2);
    int id = s.LoadSample(File("c.wav", Wav16(1, 8000, {30000, -30000})).c_str());
    // One sample may sound on two channels at once. The sums are 60000 and -60000, and wrapped to
    // 16 bits the first would come out as -5536.
    s.Play(0, id, 1);
    s.Play(1, id, 1);
    std::vector<int> out = Pull16(2, 1);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], -32768);
}

TEST_F(SoundTest, SettersClampTheirValues) {
    SoundSystem s;
    ASSERT_EQ(s.Start(1), 1);
    // Frequencies are held between 100 and 100000, with both ends allowed. A value outside is
    // moved to the nearer end and not refused.
    struct Row { int give, freq; } freqs[] = {{50, 100}, {100, 100}, {44100, 44100}, {200000, 100000}};
    for (const Row& r : freqs) {
        s.SetFrequency(3, r.give);
        EXPECT_EQ(s.GetFrequency(3), r.freq) << r.give;
    }
    // Pan runs from -100 to 100, but volume only from -100 to 0, because it can only take away
    // from the sample's own level.
    s.SetPan(3, 150);
    EXPECT_EQ(s.GetPan(3), 100);
    s.SetPan(3, -150);
    EXPECT_EQ(s.GetPan(3), -100);
    s.SetVolume(3, 5);
    EXPECT_EQ(s.GetVolume(3), 0);
    s.SetVolume(3, -150);
    EXPECT_EQ(s.GetVolume(3), -100);
    // A new limit acts at once on channels above it: channel 0 was not set in this test, yet reads
    // -12 afterwards.
    s.SetVolumeLimit(-12);
    EXPECT_EQ(s.GetVolumeLimit(), -12);
    EXPECT_EQ(s.GetVolume(0), -12);
    s.SetVolume(0, -3);   // not above the limit
    EXPECT_EQ(s.GetVolume(0), -12);
}

TEST_F(SoundTest, FadeEndsAtItsTarget) {
    SoundSystem s;
    StartOn(s, 2);
    int id = s.LoadSample(File("f.wav", Wav16(1, 8000, {10000})).c_str());
    s.SetVolume(0, -10);
    s.Play(0, id, EndlessCount);
    // Volume is in decibels and the level in hundredths of one, so the fade starts at -1000. Seven
    // steps of 428 make 2996 and would end at -3996, so the last step has to set the target
    // itself.
    s.Fade(1, 0, 7);   // 3000 in steps of 428: the last step lands on -4000 exactly
    // The steps are made by the timer, so the test polls, for about four seconds at most. If the
    // target is never reached, the check below fails instead of the test hanging.
    for (int i = 0; i < 400 && s.GetCurrentLevel(0) != -4000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(s.GetCurrentLevel(0), -4000);
    EXPECT_NEAR(Pull16(1, 1)[0], 100, 1);   // -40 dB: a hundredth
    // From where the buffer is now, in no steps at all: at once, and no division by them.
    s.Fade(2, 0, 0);
    EXPECT_EQ(s.GetCurrentLevel(0), -7000);
    // A fade moves the level of the buffer and leaves the stored volume of the channel alone, so
    // GetVolume still gives -10.
    EXPECT_EQ(s.GetVolume(0), -10);
    // Another 3000 down, from -7000 to -10000. At -100 dB a value of 10000 shrinks to 0.1 and is
    // mixed as 0.
    s.Fade(2, 0, 0);
    EXPECT_EQ(s.GetCurrentLevel(0), -10000);
    EXPECT_EQ(Pull16(1, 1)[0], 0);
}

TEST_F(SoundTest, PauseHoldsThePositionAndResumeGoesOn) {
    SoundSystem s;
    StartOn(s, 2);
    int id = s.LoadSample(File("p.wav", Wav16(1, 8000, {1, 2, 3, 4, 5, 6})).c_str());
    s.Play(0, id, 1);
    EXPECT_EQ(Pull16(2, 1), (std::vector<int>{1, 2}));
    ASSERT_EQ(s.Pause(0), 1);
    // A paused channel counts as not playing, so IsPlaying cannot tell a pause from the end of the
    // sound.
    EXPECT_EQ(s.IsPlaying(0), 0);
    // Frames pulled during the pause are silent and use up none of the sample, so the next value
    // after Resume is 3.
    EXPECT_EQ(Pull16(2, 1), (std::vector<int>{0, 0}));
    ASSERT_EQ(s.Resume(0), 1);
    EXPECT_EQ(Pull16(5, 1), (std::vector<int>{3, 4, 5, 6, 0}));
}

TEST_F(SoundTest, QueuedPlayAndStopAreCarriedOutByTheTimer) {
    SoundSystem s;
    StartOn(s, 2);
    int id = s.LoadSample(File("q.wav", Wav16(1, 8000, {5, 5, 5, 5})).c_str());
    // QueuePlay only leaves a request, and its 1 means accepted, not started. The timer thread
    // starts the sound, hence the polling.
    ASSERT_EQ(s.QueuePlay(2, id, EndlessCount), 1);
    for (int i = 0; i < 400 && !s.IsPlaying(2); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(s.IsPlaying(2), 1);
    EXPECT_EQ(Pull16(1, 1)[0], 5);
    // Stop on a sample channel is a request too, so the channel may go on playing until the
    // routine next runs.
    s.Stop(2);
    for (int i = 0; i < 400 && s.IsPlaying(2); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(s.IsPlaying(2), 0);
    EXPECT_EQ(Pull16(1, 1)[0], 0);
}

// A stream longer than its one-second buffer: the output carries every frame once and
// in order, then silence, and the channel stops once the last half has played.
TEST_F(SoundTest, StreamDeliversEveryFrameOnceAndInOrder) {
    // 20000 frames go round the buffer two and a half times. Twice 3000 puts the restart of the
    // data inside a half of the buffer, and 4000 makes the data end exactly on the edge of a half.
    // Unlike a sample, a stream does honour counts above 1.
    struct Row { int count, frames; } rows[] = {{1, 20000}, {2, 3000}, {1, 4000}};
    for (const Row& r : rows) {
        SoundSystem s;
        StartOn(s, 2);   // 8000 Hz, 16 bits, mono: the buffer holds 8000 frames
        std::vector<int> values;
        // Values start at 1, so a 0 in the output can only be silence. The largest, 20000, still
        // fits in 16 bits.
        for (int i = 1; i <= r.frames; ++i) values.push_back(i);
        std::string p = File("s.wav", Wav16(1, 8000, values));
        ASSERT_EQ(s.PlayStream(p.c_str(), 16, r.count), 1);
        EXPECT_EQ(s.GetFrequency(16), 8000);
        std::vector<int> got;
        // The cap of 60 blocks, 24000 frames, makes a stream that never stops fail the test
        // instead of hanging it.
        for (int block = 0; block < 60 && s.IsPlaying(16); ++block) {
            // A block is a tenth of a 4000-frame half, so the routine gets many turns before
            // playback reaches data that is not yet refilled.
            std::vector<int> b = Pull16(400, 1);   // 50 ms, then the timer's turn
            got.insert(got.end(), b.begin(), b.end());
            // Pulling runs much faster than real time, so the refill cannot be left to the timer's
            // own pace.
            s.TimerRoutine();
        }
        EXPECT_EQ(s.IsPlaying(16), 0) << "count " << r.count;
        size_t want = size_t(r.frames * r.count);
        ASSERT_GE(got.size(), want);
        // The expected value starts again with each round: for 3000 frames played twice, frame
        // 2999 is 3000 and frame 3000 is 1 again.
        for (size_t i = 0; i < want; ++i) ASSERT_EQ(got[i], int(i % size_t(r.frames)) + 1) << "frame " << i;
        for (size_t i = want; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << "frame " << i;
    }
}

TEST_F(SoundTest, StreamStopWaitsUntilTheChannelIsStopped) {
    SoundSystem s;
    StartOn(s, 2);
    std::vector<int> values(16000, 9);
    std::string p = File("t.wav", Wav16(1, 8000, values));
    ASSERT_EQ(s.PlayStream(p.c_str(), 17, EndlessCount), 1);
    EXPECT_EQ(s.IsPlaying(17), 1);
    // The channel is checked right after the call, without polling: StopStream returns only when
    // the stream has stopped. With the endless count it could not have ended by itself.
    s.StopStream(17);
    EXPECT_EQ(s.IsPlaying(17), 0);
    EXPECT_EQ(Pull16(1, 1)[0], 0);
}

// An 8-bit stream pads the end of its data with the 8-bit silence, 0x80.
TEST_F(SoundTest, EightBitStreamEndsInSilence) {
    SoundSystem s;
    StartOn(s, 0);   // 8000 Hz, 8 bits, mono
    std::string p = File("s8.wav", Wav8(1, 8000, std::vector<uint8_t>(3000, 0x90)));
    ASSERT_EQ(s.PlayStream(p.c_str(), 16, 1), 1);
    std::vector<uint8_t> got;
    for (int block = 0; block < 60 && s.IsPlaying(16); ++block) {
        std::vector<uint8_t> b(400);
        ASSERT_TRUE(host::headless::PullAudio(b.data(), 400));
        got.insert(got.end(), b.begin(), b.end());
        s.TimerRoutine();
    }
    EXPECT_EQ(s.IsPlaying(16), 0);
    ASSERT_GE(got.size(), 4000u);   // the data ends in the first half: the stop comes as it is left
    // 3000 bytes of data and 1000 of padding fill the first half. Zero bytes would not do as
    // padding, since in unsigned 8-bit sound 0 is the lowest peak and not silence.
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i < 3000 ? 0x90 : 0x80) << i;
}

// When the periodic routine does not come round, Stop on a stream and QueuePlay behind a
// pending stop still return, and the stop is carried out.
TEST_F(SoundTest, RequestsDoNotWaitForeverForTheTimer) {
    SoundSystem s;
    StartOn(s, 2);
    int id = s.LoadSample(File("r.wav", Wav16(1, 8000, {3, 3})).c_str());
    std::string p = File("rs.wav", Wav16(1, 8000, std::vector<int>(16000, 4)));
    // Both sounds are endless, so neither can end by itself and make a stop look carried out.
    ASSERT_EQ(s.PlayStream(p.c_str(), 16, EndlessCount), 1);
    ASSERT_EQ(s.Play(1, id, EndlessCount), 1);
    // From here on the routine does not answer requests, so a call that waits for it has to give
    // up waiting and finish on its own.
    host::headless::HoldPeriodicCallbacks(true);
    // For a stream channel, Stop comes back with the channel already stopped, even without the
    // timer.
    s.Stop(16);
    EXPECT_EQ(s.IsPlaying(16), 0);
    s.Stop(1);   // stays pending: the routine is held
    EXPECT_EQ(s.QueuePlay(1, id, 1), 1);
    // Released before s is destroyed, so the system closes down with its timer running again.
    host::headless::HoldPeriodicCallbacks(false);
}

// Start and the calls fail with the codes and texts of the sound system.
TEST_F(SoundTest, StartFailuresGiveTheirText) {
    struct Row { const char* fail; const char* info; } rows[] = {
        {"audio", "No available sound driver!\n"},
        {"audioformat", "This WAVE format is not supported!\n"},
        {"soundtimer", "Can't set sound timer"},
    };
    for (const Row& r : rows) {
        // The failure has to be in place before Start, since each one strikes at a different need
        // of it: the driver, the format or the timer.
        host::headless::SetFailures(r.fail);
        ErrorCode = 0;
        SoundSystem s;
        EXPECT_EQ(s.Start(1), 0) << r.fail;
        EXPECT_FALSE(s.Started());
        // The three failures share code 20, so only the text tells them apart.
        EXPECT_EQ(ErrorCode, 20) << r.fail;
        EXPECT_STREQ(s.GetErrorInfo(), r.info) << r.fail;
        // Whichever step fails, Start must leave no output open behind it.
        EXPECT_FALSE(host::AudioOutputOpen()) << r.fail;
    }
}

TEST_F(SoundTest, CallFailuresGiveTheirText) {
    SoundSystem s;
    ASSERT_EQ(s.Start(1), 1);
    // The file breaks off six bytes in, inside the RIFF header, so it opens but cannot be read as
    // a sound.
    std::string bad = File("bad.wav", {'R', 'I', 'F', 'F', 0, 0});
    int missing = s.LoadSample("no/such/file.wav");
    EXPECT_EQ(missing, -1);
    int damaged = s.LoadSample(bad.c_str());
    EXPECT_EQ(damaged, -1);
    int good = s.LoadSample(File("g.wav", Wav16(1, 8000, {1})).c_str());
    ASSERT_GE(good, 0);
    std::string stream = File("g2.wav", Wav16(1, 8000, {1}));
    // Samples play on channels 0 to 15 and streams on 16 and 17, so Play refuses 16 and PlayStream
    // refuses 3, though both channels exist. Pause and SetPan take either kind and first fail at
    // 18. The lambdas hold references to the locals above and run only in the loop below.
    struct Row { const char* what; std::function<int()> call; const char* info; } rows[] = {
        {"play after a failed load", [&] { return s.Play(0, damaged, 1); }, "Start Playing"},
        {"play on channel 16", [&] { return s.Play(16, good, 1); }, "Start Playing"},
        {"play sample 200", [&] { return s.Play(0, 200, 1); }, "Start Playing"},
        {"queue on channel -1", [&] { return s.QueuePlay(-1, good, 1); }, "Start Playing"},
        {"pause channel 18", [&] { return s.Pause(18); }, "Pause Channel"},
        {"resume channel -1", [&] { return s.Resume(-1); }, "Resume Channel"},
        {"frequency of channel 99", [&] { return s.SetFrequency(99, 8000); }, "Set Frequency"},
        {"pan of channel 18", [&] { return s.SetPan(18, 0); }, "Invalid Parameter!\n"},
        {"volume of channel -3", [&] { return s.SetVolume(-3, 0); }, "Invalid Parameter!\n"},
        {"stream on channel 3", [&] { return s.PlayStream(stream.c_str(), 3, 1); }, "Start Playing"},
    };
    for (const Row& r : rows) {
        // Cleared for each row, so the 20 found afterwards comes from this call and not from the
        // one before.
        ErrorCode = 0;
        EXPECT_EQ(r.call(), 0) << r.what;
        EXPECT_EQ(ErrorCode, 20) << r.what;
        EXPECT_STREQ(s.GetErrorInfo(), r.info) << r.what;
    }
}

TEST_F(SoundTest, SlotsRunOutAfterTwoHundredSamples) {
    SoundSystem s;
    ASSERT_EQ(s.Start(1), 1);
    std::string p = File("n.wav", Wav16(1, 8000, {1, 2}));
    // Ids are given out from 0 upwards, and loading the same file again takes a new slot each
    // time.
    for (int i = 0; i < MaxSamples; ++i) ASSERT_EQ(s.LoadSample(p.c_str()), i);
    ErrorCode = 0;
    EXPECT_EQ(s.LoadSample(p.c_str()), -1);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_STREQ(s.GetErrorInfo(), "Can't get Sample ID");
    // Slot 7 is now the only free one, so the next load has to return exactly that id.
    s.FreeSample(7);
    EXPECT_EQ(s.LoadSample(p.c_str()), 7);
}

TEST_F(SoundTest, ErrorTextNamesTheResult) {
    SoundSystem s;
    // ErrorText adds to what the buffer holds, so the buffer must start as a valid, empty string.
    char buf[256] = "";
    s.ErrorText(buf, DSERR_BUFFERLOST);
    EXPECT_STREQ(buf, "Buffer lost!\n");
    // A code without a text of its own is printed in hexadecimal, behind the message already
    // there.
    s.ErrorText(buf, 0x1234);
    EXPECT_STREQ(buf, "Buffer lost!\nUnknown Errorcode!!: 1234\n");
    EXPECT_STREQ(s.GetErrorInfo(), buf);
    // 0 is the success result, so nothing is added.
    s.ErrorText(buf, 0);
    EXPECT_STREQ(buf, "Buffer lost!\nUnknown Errorcode!!: 1234\n");
}

// A format change keeps the loaded samples; the new output plays them in its own format.
TEST_F(SoundTest, FormatChangeKeepsTheSamples) {
    SoundSystem s;
    StartOn(s, 2);
    int id = s.LoadSample(File("k.wav", Wav16(1, 8000, {1000, 2000})).c_str());
    ASSERT_EQ(s.SetFormat(3), 1);
    host::AudioFormat f;
    // The host is asked for the format that is really open, not just the index the sound system
    // keeps.
    ASSERT_TRUE(host::AudioOutputOpen(&f));
    EXPECT_EQ(f.channels, 2);
    ASSERT_EQ(s.Play(0, id, 1), 1);
    // A mono sample goes to both sides unchanged, so two frames come out as four values.
    EXPECT_EQ(Pull16(2, 2), (std::vector<int>{1000, 1000, 2000, 2000}));
    // Twice the output rate: each frame of the sample lasts two output frames.
    ASSERT_EQ(s.SetSampleRate(16000), 1);
    ASSERT_EQ(s.Play(0, id, 1), 1);
    EXPECT_EQ(Pull16(4, 2), (std::vector<int>{1000, 1000, 1000, 1000, 2000, 2000, 2000, 2000}));
}

TEST_F(SoundTest, WaveVolumeScalesTheWholeOutput) {
    SoundSystem s;
    StartOn(s, 2);
    // Wave volume runs from 0 to 255, and larger values are cut to 255.
    s.SetWaveVolume(300);
    EXPECT_EQ(s.GetWaveVolume(), 255);
    s.SetWaveVolume(0);
    EXPECT_EQ(s.GetWaveVolume(), 0);
    int id = s.LoadSample(File("w.wav", Wav16(1, 8000, {20000})).c_str());
    // The channel itself is at its usual volume, so the 0 that comes out of a sample of 20000 is
    // due to the wave volume alone.
    s.Play(0, id, 1);
    EXPECT_EQ(Pull16(1, 1)[0], 0);
}

// ---- WAV headers ------------------------------------------------------------------------------

TEST_F(SoundTest, WaveHeadersOfManyLayoutsLoad) {
    const std::vector<uint8_t> data = Pcm16({11, -22, 33, -44});
    // The size field says 5 but the chunk takes 6 bytes. A reader that moves on by the size alone
    // would look for the next chunk one byte too early.
    Chunk list{"LIST", {'I', 'N', 'F', 'O', 'x'}};                      // odd size, padded
    // The four bytes after the inner "data" read as a length of 0x7FFFFFFF, so a reader that
    // searches for the word instead of walking the chunks gets a wild length.
    Chunk trap{"junk", {'d', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0x7F}};   // "data" inside another chunk
    struct Row { const char* what; std::vector<uint8_t> file; int channels, rate, bits; } rows[] = {
        {"plain", Riff({FmtChunk(2, 22050, 16), DataChunk(data)}), 2, 22050, 16},
        {"fmt of 18", Riff({FmtChunk(1, 8000, 16, 18), DataChunk(data)}), 1, 8000, 16},
        {"fmt of 40", Riff({FmtChunk(2, 44100, 16, 40), DataChunk(data)}), 2, 44100, 16},
        {"odd fmt", Riff({FmtChunk(1, 8000, 16, 17), DataChunk(data)}), 1, 8000, 16},
        {"LIST before data", Riff({FmtChunk(1, 11025, 16), list, DataChunk(data)}), 1, 11025, 16},
        {"data inside a chunk", Riff({FmtChunk(1, 8000, 16), trap, DataChunk(data)}), 1, 8000, 16},
        {"chunk before fmt", Riff({list, FmtChunk(1, 8000, 16), DataChunk(data)}), 1, 8000, 16},
    };
    SoundSystem s;
    for (const Row& r : rows) {
        WaveFormat f;
        size_t offset = 0;
        // Reading a header does not need a started system. The result is the length of the data in
        // bytes, and offset receives where it begins.
        int32_t len = s.ReadWaveMemory(r.file.data(), r.file.size(), &f, &offset);
        ASSERT_EQ(len, 8) << r.what;
        EXPECT_EQ(f.channels, r.channels) << r.what;
        EXPECT_EQ(int(f.samplesPerSec), r.rate) << r.what;
        EXPECT_EQ(f.bitsPerSample, r.bits) << r.what;
        EXPECT_EQ(int(f.avgBytesPerSec), r.rate * r.channels * 2) << r.what;
        // Fatal on purpose: the comparison below reads 8 bytes from the offset and must not run
        // past the vector.
        ASSERT_LE(offset + 8, r.file.size()) << r.what;
        EXPECT_EQ(0, std::memcmp(r.file.data() + offset, data.data(), 8)) << r.what;
        // The same through a file, standing at the data afterwards.
        std::string p = File("h.wav", r.file);
        long start = 0;
        EXPECT_EQ(s.ReadWaveFile(p.c_str(), &f, &start), 8) << r.what;
        EXPECT_EQ(size_t(start), offset) << r.what;
    }
}

TEST_F(SoundTest, DamagedWaveHeadersFailWithTheirText) {
    const std::vector<uint8_t> data = Pcm16({1, 2, 3, 4});
    // Seven bytes that begin with the right letters: the header has to be there in full before its
    // tag counts.
    std::vector<uint8_t> shortHead = {'R', 'I', 'F', 'F', 4, 0, 0};
    // The text names the first part found wrong, in the order RIFF, WAVE, fmt, data. In the block
    // align row a frame is given as 3 bytes, where two 16-bit channels need 4. The size 0x7FFFFFF0
    // is only 15 below the largest signed 32-bit number, so adding it to a position held in 32
    // bits would overflow.
    struct Row { const char* what; std::vector<uint8_t> file; const char* info; } rows[] = {
        {"short header", shortHead, "Wave Format Error 'RIFF'"},
        {"not RIFF", Riff({FmtChunk(1, 8000, 16), DataChunk(data)}, "RIFX"), "Wave Format Error 'RIFF'"},
        {"not WAVE", Riff({FmtChunk(1, 8000, 16), DataChunk(data)}, "RIFF", "AVI "), "Wave Format Error 'WAVE'"},
        {"no fmt", Riff({DataChunk(data)}), "Wave Format Error 'fmt'"},
        {"fmt of 14", Riff({FmtChunk(1, 8000, 16, 14), DataChunk(data)}), "Wave Format Error 'fmt'"},
        {"float samples", Riff({FmtChunk(1, 8000, 32, 16, 3), DataChunk(data)}), "Wave Format Error 'fmt'"},
        {"24 bits", Riff({FmtChunk(1, 8000, 24), DataChunk(data)}), "Wave Format Error 'fmt'"},
        {"3 channels", Riff({FmtChunk(3, 8000, 16), DataChunk(data)}), "Wave Format Error 'fmt'"},
        {"wrong block align", Riff({FmtChunk(2, 8000, 16, 16, 1, 3), DataChunk(data)}), "Wave Format Error 'fmt'"},
        {"rate 0", Riff({FmtChunk(1, 0, 16), DataChunk(data)}), "Wave Format Error 'fmt'"},
        {"no data", Riff({FmtChunk(1, 8000, 16), Chunk{"LIST", {1, 2}}}), "Wave Format Error 'DATA'"},
        {"chunk past the end", Riff({FmtChunk(1, 8000, 16), Chunk{"LIST", {1, 2}, 0x7FFFFFF0}}),
         "Wave Format Error 'DATA'"},
    };
    SoundSystem s;
    for (const Row& r : rows) {
        ErrorCode = 0;
        WaveFormat f;
        size_t offset = 0;
        EXPECT_EQ(s.ReadWaveMemory(r.file.data(), r.file.size(), &f, &offset), -1) << r.what;
        EXPECT_EQ(ErrorCode, 20) << r.what;
        EXPECT_STREQ(s.GetErrorInfo(), r.info) << r.what;
    }
}

// Data longer than the file: the header reader counts only the whole frames present, and a
// sample whose data falls short of its header loads nothing (code 9, a short read).
TEST_F(SoundTest, DataLongerThanTheFileIsCut) {
    // Five 16-bit values are 10 bytes, while the header claims 4000. A stereo frame takes 4 bytes,
    // so two whole frames, 8 bytes, are counted and the odd value is dropped.
    std::vector<uint8_t> file = Riff({FmtChunk(2, 8000, 16), DataChunk(Pcm16({1, 2, 3, 4, 5}), 4000)});
    SoundSystem s;
    WaveFormat f;
    size_t offset = 0;
    EXPECT_EQ(s.ReadWaveMemory(file.data(), file.size(), &f, &offset), 8);
    ASSERT_EQ(s.Start(1), 1);
    ErrorCode = 0;
    EXPECT_EQ(s.LoadSample(File("long.wav", file).c_str()), -1);
    EXPECT_EQ(ErrorCode, 9);
    // The failed load keeps no memory and no slot, which is why the next load gets id 0.
    EXPECT_EQ(s.GetSampleMemory(), 0u);
    // The same data with a header that states it exactly loads.
    ErrorCode = 0;
    std::vector<uint8_t> exact = Riff({FmtChunk(2, 8000, 16), DataChunk(Pcm16({1, 2, 3, 4}))});
    EXPECT_EQ(s.LoadSample(File("exact.wav", exact).c_str()), 0);
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(s.GetSampleMemory(), 8u);
}

TEST_F(SoundTest, MissingSoundFilesSetCode8) {
    SoundSystem s;
    ASSERT_EQ(s.Start(1), 1);
    WaveFormat f;
    // LoadSample and ReadWaveFile fail with -1, and the + 1 turns that into the 0 that PlayStream
    // gives, so one check serves all rows.
    struct Row { const char* what; std::function<int()> call; } rows[] = {
        {"sample", [&] { return s.LoadSample("no/such/file.wav") + 1; }},
        {"stream", [&] { return s.PlayStream("no/such.wav", 16, 1); }},
        {"header", [&] { return s.ReadWaveFile("gone.wav", &f) + 1; }},
    };
    for (const Row& r : rows) {
        ErrorCode = 0;
        EXPECT_EQ(r.call(), 0) << r.what;
        // Code 8 means the file could not be opened; bad contents give 20 or 9 instead.
        EXPECT_EQ(ErrorCode, 8) << r.what;
    }
    // For a missing file the error text is its name, here the one from the last row.
    EXPECT_STREQ(s.GetErrorInfo(), "gone.wav");
    EXPECT_EQ(s.IsPlaying(16), 0);
}

namespace {
// A sound in memory read through the callbacks, with or without the seek.
struct MemorySource {
    std::vector<uint8_t> bytes;
    long pos = 0;
    // Counts the calls, so a test can tell that the data really came through the callback.
    int reads = 0;
    // Gives at most what is left and moves on by that much: with 10 bytes left, a request for 16
    // returns 10 and the next one 0, which marks the end.
    static long Read(void* u, uint8_t* out, long n) {
        MemorySource* m = static_cast<MemorySource*>(u);
        ++m->reads;
        long left = long(m->bytes.size()) - m->pos;
        long k = n < left ? n : left;
        std::memcpy(out, m->bytes.data() + m->pos, size_t(k));
        m->pos += k;
        return k;
    }
    // The offset counts from the start of the bytes. The position just past the last byte is
    // allowed, and a refused seek leaves pos as it was.
    static int Seek(void* u, long offset) {
        MemorySource* m = static_cast<MemorySource*>(u);
        if (offset < 0 || offset > long(m->bytes.size())) return -1;
        m->pos = offset;
        return 0;
    }
};
}  // namespace

// A sound file whose reads the test holds: once armed, the next read (the periodic routine's
// refill of a half, on the timer thread) waits at a gate until the test opens it.
struct GatedFile {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    std::mutex m;
    std::condition_variable cv;
    // The test sets armed, and the first read to see it clears it, so just one read is held.
    // inside is true from the arrival of that read until it has copied its bytes. open stays set,
    // so nothing waits again.
    bool armed = false, inside = false, open = false;
    static ssize_t Read(void* c, char* out, size_t n) {
        GatedFile* g = static_cast<GatedFile*>(c);
        std::unique_lock<std::mutex> lk(g->m);
        if (g->armed) {
            g->armed = false;
            g->inside = true;
            g->cv.notify_all();
            // The wait gives up the mutex while it lasts. Without that the test could neither see
            // inside nor set open, and both threads would be stuck.
            g->cv.wait(lk, [g] { return g->open; });
        }
        const size_t k = n < g->bytes.size() - g->pos ? n : g->bytes.size() - g->pos;
        std::memcpy(out, g->bytes.data() + g->pos, k);
        g->pos += k;
        // Cleared under the lock and only after the copy, so whoever finds it false knows that the
        // held read has finished.
        g->inside = false;
        return ssize_t(k);
    }
    // The stream library passes the offset in and expects the new absolute position back through
    // the same pointer. Only SEEK_SET and SEEK_CUR are served; other modes are refused with -1.
    static int Seek(void* c, off64_t* offset, int whence) {
        GatedFile* g = static_cast<GatedFile*>(c);
        std::lock_guard<std::mutex> lk(g->m);
        const off64_t to = whence == SEEK_SET ? *offset : whence == SEEK_CUR ? off64_t(g->pos) + *offset : -1;
        if (to < 0 || to > off64_t(g->bytes.size())) return -1;
        g->pos = size_t(to);
        *offset = to;
        return 0;
    }
};

// The window thread frees a sample or replaces a stream while the periodic routine, on its
// own thread, is refilling a stream: the call waits until the routine is done.
TEST_F(SoundTest, FreesWaitForTheRunningPeriodicRoutine) {
    struct Case { const char* what; std::function<void(SoundSystem&, FILE*, int)> call; int channel; };
    const Case cases[] = {
        {"FreeSample", [](SoundSystem& s, FILE*, int id) { s.FreeSample(id); }, 0},
        {"PlayStreamFrom on the refilled channel", [](SoundSystem& s, FILE* other, int) { s.PlayStreamFrom(other, 16, 1); },
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GatedFile gated;
        // Ten halves of data, so the refill that is to be held still has something to read.
        gated.bytes = Wav8(1, 8000, std::vector<uint8_t>(40000, 0x90));
        // Makes a FILE whose reads and seeks go to gated. With no close function, fclose leaves
        // gated alone.
        FILE* f = fopencookie(&gated, "rb", cookie_io_functions_t{GatedFile::Read, nullptr, GatedFile::Seek, nullptr});
        ASSERT_NE(f, nullptr);
        std::setvbuf(f, nullptr, _IONBF, 0);   // every read reaches the gate
        FILE* other = std::fopen(File("o.wav", Wav8(1, 8000, std::vector<uint8_t>(100, 0x70))).c_str(), "rb");
        ASSERT_NE(other, nullptr);
        // Starts as true, so the check at the end fails unless the window thread has recorded
        // otherwise.
        bool insideAtReturn = true;
        {
            // The inner block destroys the system before the files are closed, so no refill can
            // read from a closed FILE.
            SoundSystem s;
            StartOn(s, 0);   // 8000 Hz, 8 bits, mono: the stream's halves are 4000 frames
            const int id = s.LoadSample(File("p.wav", Wav8(1, 8000, {0xA0, 0xA0})).c_str());
            ASSERT_EQ(s.Play(0, id, EndlessCount), 1);
            ASSERT_EQ(s.PlayStreamFrom(f, 16, EndlessCount), 1);
            {
                // Armed only after PlayStreamFrom has read the header and filled the buffer; those
                // reads would otherwise stop at the gate on this thread, with nobody left to open
                // it.
                std::lock_guard<std::mutex> lk(gated.m);
                gated.armed = true;
            }
            // Past the first half: the routine's next run refills it and stops at the gate.
            std::vector<uint8_t> block(4100);
            ASSERT_TRUE(host::headless::PullAudio(block.data(), int(block.size())));
            {
                std::unique_lock<std::mutex> lk(gated.m);
                // The call under test may start only when the routine is known to stand in the
                // middle of its refill. The limit of ten seconds covers a timer that does not come
                // round.
                ASSERT_TRUE(gated.cv.wait_for(lk, std::chrono::seconds(10), [&] { return gated.inside; }));
            }
            bool done = false;
            // The call needs its own thread because it is expected to block, while this one has to
            // stay free to open the gate.
            std::thread window([&] {
                c.call(s, other, id);
                std::lock_guard<std::mutex> lk(gated.m);
                // Noted directly after the call: false if the call waited for the refill to end,
                // true if it came back while the read was still held.
                insideAtReturn = gated.inside;
                done = true;
                gated.cv.notify_all();
            });
            {
                // A call that does not wait comes back while the routine stands at the gate.
                std::unique_lock<std::mutex> lk(gated.m);
                // In the expected course this wait runs out after its second, since the call is
                // blocked and done stays false. Only then is the gate opened.
                gated.cv.wait_for(lk, std::chrono::seconds(1), [&] { return done; });
                gated.open = true;
                gated.cv.notify_all();
            }
            window.join();
            // Freeing the sample ends the channel that was playing it. Channel 16 now has the new
            // stream, and as nothing has been pulled since, that is still playing.
            EXPECT_EQ(s.IsPlaying(c.channel), c.channel == 16 ? 1 : 0);
        }
        EXPECT_FALSE(insideAtReturn);
        // The test closes both files itself: PlayStreamFrom does not take over a FILE given to it.
        std::fclose(other);
        std::fclose(f);
    }
}

// A stream from a callback source plays its data the asked number of times when the source
// can seek, and once when it cannot go back.
TEST_F(SoundTest, StreamsPlayFromACallbackSource) {
    struct Row { bool seek; int count, plays; } rows[] = {{true, 1, 1}, {true, 3, 3}, {false, 3, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "seek " << r.seek << " count " << r.count);
        MemorySource m;   // outlives the stream that reads it
        SoundSystem s;
        StartOn(s, 2);   // 8000 Hz, 16 bits, mono
        std::vector<int> values;
        for (int i = 1; i <= 3000; ++i) values.push_back(i);
        // The odd-sized LIST chunk stands before the data, so a source without a seek has to get
        // past it by reading.
        m.bytes = Riff({FmtChunk(1, 8000, 16), Chunk{"LIST", {1, 2, 3}}, DataChunk(Pcm16(values))});
        SoundSource src;
        src.user = &m;
        src.read = MemorySource::Read;
        // A null seek says that the source cannot go back, so the count of 3 comes down to a
        // single pass.
        src.seek = r.seek ? MemorySource::Seek : nullptr;
        ASSERT_EQ(s.PlayStreamFrom(src, 16, r.count), 1);
        EXPECT_GT(m.reads, 0);
        std::vector<int> got;
        for (int block = 0; block < 60 && s.IsPlaying(16); ++block) {
            std::vector<int> b = Pull16(400, 1);
            got.insert(got.end(), b.begin(), b.end());
            s.TimerRoutine();
        }
        EXPECT_EQ(s.IsPlaying(16), 0);
        // Three passes make 9000 frames, more than the buffer's 8000, so the restarts are also
        // checked across the buffer's own wrap.
        const size_t want = size_t(3000 * r.plays);
        ASSERT_GE(got.size(), want);
        for (size_t i = 0; i < want; ++i) ASSERT_EQ(got[i], int(i % 3000) + 1) << "frame " << i;
        for (size_t i = want; i < got.size(); ++i) ASSERT_EQ(got[i], 0) << "frame " << i;
    }
    SoundSystem s;
    StartOn(s, 2);
    ErrorCode = 0;
    // A source without a read function is refused before anything is played.
    EXPECT_EQ(s.PlayStreamFrom(SoundSource{}, 16, 1), 0);
    EXPECT_EQ(ErrorCode, 20);
    MemorySource bad;
    bad.bytes = {'R', 'I', 'F', 'F', 0, 0};
    EXPECT_EQ(s.PlayStreamFrom(SoundSource{&bad, MemorySource::Read, MemorySource::Seek}, 17, 1), 0);
    EXPECT_STREQ(s.GetErrorInfo(), "Wave Format Error 'RIFF'");
}

TEST_F(SoundTest, TheFormatMenuSetsTheChosenFormat) {
    // Format entries carry the id 100 plus their index, so 105 selects format 5. Cancel (2), no
    // answer at all and an id outside the list (99) leave the format at 15.
    struct Row { std::vector<uint32_t> answers; int after; } rows[] = {
        {{105}, 5}, {{2}, 15}, {{}, 15}, {{99}, 15}, {{100}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.answers.empty() ? 0 : r.answers[0]);
        // Reset drops the menus recorded in the round before, so the count below is 1. It has to
        // come before the answers are scripted.
        host::headless::Reset();
        host::headless::ScriptMenuAnswers(r.answers);
        SoundSystem s;
        ASSERT_EQ(s.Start(1), 1);
        ASSERT_EQ(s.GetFormat(), 15);
        auto other = [](host::WindowId, uintptr_t, intptr_t) { return 0; };
        // A handler is put in place beforehand to show that the menu leaves WM_COMMAND as it found
        // it, whatever the answer.
        NormalWin::SetHandler(host::WM_COMMAND, other);
        EXPECT_EQ(s.FormatMenu(), r.after);
        EXPECT_EQ(s.GetFormat(), r.after);
        EXPECT_EQ(NormalWin::GetHandler(host::WM_COMMAND), static_cast<MsgHandler>(other));
        NormalWin::SetHandler(host::WM_COMMAND, nullptr);
        ASSERT_EQ(host::headless::Menus().size(), 1u);
        const host::headless::MenuRecord& m = host::headless::Menus()[0];
        EXPECT_EQ(m.x, 100);
        EXPECT_EQ(m.y, 40);
        // Sixteen formats plus the title, two separators and the cancel entry. The formats begin
        // at position 2, behind the title and the first separator.
        ASSERT_EQ(m.items.size(), 16u + 4u);   // every format is accepted here
        EXPECT_EQ(m.texts[0], "      Set Digital Output");
        EXPECT_TRUE(m.items[0].flags & host::MF_DISABLED);
        EXPECT_TRUE(m.items[1].flags & host::MF_SEPARATOR);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(m.items[size_t(2 + i)].id, uint32_t(100 + i));
            EXPECT_EQ(m.texts[size_t(2 + i)], s.GetFormatText(i));
            // The mark is on the format in force when the menu opened, 15, even in rows where the
            // answer then selects another.
            EXPECT_EQ((m.items[size_t(2 + i)].flags & host::MF_CHECKED) != 0, i == 15) << i;
        }
        EXPECT_TRUE(m.items[18].flags & host::MF_SEPARATOR);
        EXPECT_EQ(m.items[19].id, 2u);
        EXPECT_EQ(m.texts[19], "            CANCEL");
    }
    // Not started: no menu, the format stays none.
    host::headless::Reset();
    SoundSystem idle;
    EXPECT_EQ(idle.FormatMenu(), -1);
    EXPECT_TRUE(host::headless::Menus().empty());
}

TEST_F(SoundTest, StartGivesTheCdPlayerTheWindow) {
    host::headless::SetCdDrive(5, 30);
    SoundSystem s;
    ErrorCode = 0;
    // The player has no window to notify until Start hands one on, so opening it earlier fails.
    EXPECT_EQ(s.Cd().Open(nullptr, 1, 2, 1), 0);
    EXPECT_STREQ(s.Cd().GetErrorInfo(), "HWND is missing");
    ASSERT_EQ(s.Start(7), 1);
    ErrorCode = 0;
    EXPECT_EQ(s.Cd().Open(nullptr, 1, 2, 1), 1);
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_TRUE(host::headless::CdDrive().playing);
    // The 7 given to Start arrives at the drive as the window to notify.
    EXPECT_EQ(host::headless::CdDrive().notify, 7);
    host::headless::SetCdDrive(0, 0);
}

// Every cut of a file: a failure or a length within the bytes there, never a read past them.
TEST_F(SoundTest, EveryTruncationIsHandled) {
    std::vector<uint8_t> file =
        Riff({FmtChunk(1, 8000, 16, 18), Chunk{"LIST", {'a', 'b', 'c'}}, DataChunk(Pcm16({1, 2, 3, 4, 5, 6}))});
    SoundSystem s;
    // Runs from an empty file up to and including the complete one, so each field and chunk border
    // is cut through once.
    for (size_t n = 0; n <= file.size(); ++n) {
        std::vector<uint8_t> cut(file.begin(), file.begin() + long(n));   // its own block, so a read past it is caught
        WaveFormat f;
        size_t offset = 0;
        int32_t len = s.ReadWaveMemory(cut.data(), cut.size(), &f, &offset);
        // Failure is a valid answer for a cut file. If a length is given, it must lie within the n
        // bytes and hold whole 2-byte frames: with 5 bytes of data left it can be 4 at most.
        if (len >= 0) {
            EXPECT_LE(offset + size_t(len), n) << n;
            EXPECT_EQ(len % 2, 0) << n;
        }
    }
    WaveFormat f;
    size_t offset = 0;
    // The uncut file gives all six values, 12 bytes, which shows that the reader does not simply
    // refuse this layout.
    EXPECT_EQ(s.ReadWaveMemory(file.data(), file.size(), &f, &offset), 12);
}

}  // namespace
