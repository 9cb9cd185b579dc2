#pragma once
// The program's one source of pseudo-random numbers. Everything that draws at random (formulas,
// the track information, the waveform view) draws from it, so a test that fixes the seed fixes
// them all. The program seeds it once at start with Randomize; until then the sequence is that of
// seed 0. Safe on any thread.

#include <cstdint>

// A number from 0 up to, not including, 1.
double Random();
// A whole number from 0 up to, not including, ARange; 0 when ARange is 0 or less.
int32_t Random(int32_t ARange);
// Fixes the sequence (tests).
void RandSeed(uint64_t ASeed);
// Seeds from the system's entropy (the program, at start).
void Randomize();
