// launcher-wave: the launcher's music "WAVES\MAIN.WAV", synthesised. Four bars at 96 beats
// a minute in A minor (Am, F, C, G): a plucked arpeggio in eighths over a soft pad and a
// bass, with an echo. Every tail that runs past the end is folded back onto the start, so
// the music loops without a seam; played once it ends as quietly as it begins.
#include <cmath>
#include <cstdio>

#include "Lfdata.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Bpm = 96.0;
constexpr int Bars = 4;
constexpr int BeatsPerBar = 4;

double Freq(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

struct Chord { int bass; int tones[3]; };
// A2 / A C E, F2 / F A C, C3 / C E G, G2 / G B D.
const Chord Progression[Bars] = {
    {45, {57, 60, 64}}, {41, {53, 57, 60}}, {48, {55, 60, 64}}, {43, {55, 59, 62}}};

// Adds one note into the circular buffer.
void AddNote(std::vector<double>& buf, int rate, double start, double length, double freq, double gain,
             double attack, double decay, const double* harmonics, int harmonicCount) {
    const size_t n = buf.size();
    const int64_t first = int64_t(start * rate);
    const int64_t count = int64_t(length * rate);
    for (int64_t i = 0; i < count; ++i) {
        double t = double(i) / rate;
        double env = (t < attack ? t / attack : 1.0) * std::exp(-t / decay);
        // A short fade at the very end of the note's span, so nothing clicks.
        double tail = length - t;
        if (tail < 0.02) env *= tail / 0.02;
        double v = 0;
        for (int h = 0; h < harmonicCount; ++h) v += harmonics[h] * std::sin(2 * Pi * freq * (h + 1) * t);
        buf[size_t((first + i) % int64_t(n))] += gain * env * v;
    }
}

}  // namespace

std::vector<int16_t> SynthLauncherTheme(int rate) {
    const double beat = 60.0 / Bpm;
    const double bar = beat * BeatsPerBar;
    const size_t total = size_t(std::lround(bar * Bars * rate));
    std::vector<double> buf(total, 0.0);

    static const double pluck[] = {1.0, 0.35, 0.12, 0.05};
    static const double pad[] = {1.0, 0.18, 0.06};
    static const double bassTone[] = {1.0, 0.25};
    // Arpeggio over two octaves of the chord: positions into {t0, t1, t2, t0+12, t1+12, t2+12}.
    static const int pattern[8] = {0, 1, 2, 3, 4, 3, 2, 1};

    for (int b = 0; b < Bars; ++b) {
        const Chord& ch = Progression[b];
        const double barStart = b * bar;
        for (int e = 0; e < 8; ++e) {
            int p = pattern[e];
            int midi = ch.tones[p % 3] + (p >= 3 ? 12 : 0) + 12;
            double accent = (e == 0 ? 1.0 : e == 4 ? 0.85 : 0.7);
            AddNote(buf, rate, barStart + e * beat / 2, 1.6, Freq(midi), 0.22 * accent, 0.004, 0.38, pluck, 4);
        }
        // The pad swells in and has faded out by the end of its bar.
        for (int i = 0; i < 3; ++i)
            for (double detune : {-0.0025, 0.0025})
                AddNote(buf, rate, barStart, bar, Freq(ch.tones[i]) * (1 + detune), 0.055, 0.9, 1.6, pad, 3);
        AddNote(buf, rate, barStart, beat * 2, Freq(ch.bass), 0.30, 0.01, 0.55, bassTone, 2);
        AddNote(buf, rate, barStart + beat * 2, beat * 2, Freq(ch.bass), 0.22, 0.01, 0.55, bassTone, 2);
    }

    // An echo a dotted eighth late, folded around the loop; twice round takes its tail.
    const size_t delay = size_t(std::lround(beat * 0.75 * rate));
    std::vector<double> wet(total, 0.0);
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < total; ++i) {
            size_t from = (i + total - delay) % total;
            wet[i] = 0.42 * (buf[from] + wet[from]);
        }
    double peak = 1e-9;
    for (size_t i = 0; i < total; ++i) {
        buf[i] += 0.5 * wet[i];
        peak = std::fabs(buf[i]) > peak ? std::fabs(buf[i]) : peak;
    }
    std::vector<int16_t> out(total);
    const double scale = 0.6 * 32767.0 / peak;
    for (size_t i = 0; i < total; ++i) out[i] = int16_t(std::lround(buf[i] * scale));
    return out;
}

std::vector<uint8_t> EncodeWavPcm16(const std::vector<int16_t>& samples, int rate, int channels) {
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    const uint16_t blockAlign = uint16_t(channels * 2);
    ByteWriter w;
    w.Text("RIFF");
    w.U32(4 + (8 + 16) + (8 + dataSize));
    w.Text("WAVE");
    w.Text("fmt ");
    w.U32(16);
    w.U16(1);                          // PCM
    w.U16(uint32_t(channels));
    w.U32(uint32_t(rate));
    w.U32(uint32_t(rate) * blockAlign);  // bytes per second
    w.U16(blockAlign);
    w.U16(16);                         // bits per sample
    w.Text("data");
    w.U32(dataSize);
    for (int16_t s : samples) w.U16(uint16_t(s));
    return w.bytes;
}

int CmdLauncherWave(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lfdata launcher-wave <run folder>\n");
        return 2;
    }
    std::vector<int16_t> samples = SynthLauncherTheme(LauncherWaveRate);
    return WriteRunFile(argv[1], "WAVES\\MAIN.WAV", EncodeWavPcm16(samples, LauncherWaveRate, 1)) ? 0 : 1;
}
