// The MIDI synthesiser behind host::Midi*: FluidSynth with a General MIDI soundfont,
// rendered at its own rate and mixed into whatever format the sound output has.
#pragma once
#include "host.h"

namespace host {

inline constexpr int MidiRate = 44100;
// Adds the synthesiser's sound into one block of the output (audio thread).
void MixMidi(uint8_t* out, int bytes, const AudioFormat& f);
// True while a MIDI file is open: the output stays open for it.
bool MidiWantsOutput();
// Opens the output for MIDI alone when the program has none open (audio.cpp).
bool EnsureMidiOutput();

}  // namespace host
