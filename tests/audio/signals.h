// Test signals made on the spot (48 kHz mono) and small measurements.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/voiceclean.h"
#include "audio/voicedsp.h"

namespace om::test {

std::vector<float> sine(double hz, double amp, size_t n, double phase = 0);
// A band-limited sawtooth (harmonics up to 20 kHz), peak about amp.
std::vector<float> saw(double hz, double amp, size_t n);
// A band-limited sawtooth whose pitch glides linearly from hzFrom to hzTo.
std::vector<float> sawGlide(double hzFrom, double hzTo, double amp, size_t n);
// Uniform white noise in -amp..amp.
std::vector<float> noise(double amp, size_t n, uint64_t seed = 1);
// Zeros outside [from, to).
std::vector<float> gated(std::vector<float> s, size_t from, size_t to);
std::vector<float> concat(std::vector<float> a, const std::vector<float>& b);

// Runs a whole signal (padded to whole blocks) through a processor.
std::vector<float> run(voiceDSP& d, const std::vector<float>& in);
std::vector<float> run(micCleaner& c, const std::vector<float>& in);

// RMS of s[from, to).
double rms(const std::vector<float>& s, size_t from, size_t to);
double db(double ratio);
double cents(double f, double ref);
// Power of s[from, from + n) at one frequency, through a Hann window.
double powerAt(const std::vector<float>& s, size_t from, size_t n, double hz);
// The normalised correlation of s[from, from + n) with itself lag samples later.
double corrAt(const std::vector<float>& s, size_t from, size_t n, size_t lag);
// The pitch of a signal per block, measured by a fresh detector (0 = unvoiced).
std::vector<double> pitchTrack(const std::vector<float>& s);
// The median of the non-zero values of v[from..]; 0 when there is none.
double medianVoiced(const std::vector<double>& v, size_t from);

}  // namespace om::test
