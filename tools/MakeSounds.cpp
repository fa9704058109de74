// Makes the stage's two sounds from code: assets/roll.wav, a snare drum roll over a soft
// timpani roll that loops without a seam, and assets/hit.wav, the moment of the stop (a crash
// cymbal, a bass drum and a snare accent under a brass "ta-daa", about 1.5 s). Mono, 16 bit,
// 44.1 kHz PCM, the form QSoundEffect plays everywhere. Everything random comes from one seeded
// generator and the arithmetic is plain double, so two runs write the same bytes.
//
// Both sounds are measured with the K-weighting of ITU-R BS.1770 (the loudness meters' curve):
// the hit's peak is set just under full scale, the roll is set to the hit's loudness.
//
//   make-sounds [ASSETS_FOLDER]     (default: the source assets/ folder)
//   make-sounds --loop-check FILE   writes FILE: the roll twice in a row, to look at the seam

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#ifndef TOVRANI_ASSETS_DIR
#define TOVRANI_ASSETS_DIR "assets"
#endif

namespace {

constexpr int kRate = 44100;
constexpr double kPi = std::numbers::pi;
// The hit's highest sample; 0.5 dB below the −1 dBFS limit leaves room for the peaks that
// a player's resampling finds between samples.
constexpr double kPeakDb = -1.5;

using Signal = std::vector<double>;

// xorshift64*: small, fast, and the same numbers on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  // Uniform in [-1, 1).
  double Noise() { return static_cast<double>(Next() >> 11) / 4503599627370496.0 - 1.0; }
  // Uniform in [low, high).
  double Between(double low, double high) { return low + (high - low) * (Noise() + 1.0) / 2.0; }

 private:
  std::uint64_t state_;
};

// A second-order section in the forms of the Audio EQ Cookbook (R. Bristow-Johnson).
class Biquad {
 public:
  static Biquad LowPass(double frequency, double q) { return Make(frequency, q, 0); }
  static Biquad HighPass(double frequency, double q) { return Make(frequency, q, 1); }
  static Biquad BandPass(double frequency, double q) { return Make(frequency, q, 2); }
  // The K-weighting's shelf, in the form that gives the recommendation's own 48 kHz
  // coefficients (B. De Man's derivation) and the same curve at other rates.
  static Biquad KShelf() {
    const double k = std::tan(kPi * 1681.974450955533 / kRate), q = 0.7071752369554196;
    const double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1 + k / q + k * k;
    return Raw((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0,
               (vh - vb * k / q + k * k) / a0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0);
  }
  static Biquad Raw(double b0, double b1, double b2, double a1, double a2) {
    Biquad f;
    f.b0_ = b0, f.b1_ = b1, f.b2_ = b2, f.a1_ = a1, f.a2_ = a2;
    return f;
  }
  double operator()(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
  }

 private:
  static Biquad Make(double frequency, double q, int kind) {
    const double w = 2 * kPi * frequency / kRate;
    const double alpha = std::sin(w) / (2 * q);
    const double c = std::cos(w);
    double b0 = 0, b1 = 0, b2 = 0;
    if (kind == 0) b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
    if (kind == 1) b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
    if (kind == 2) b0 = alpha, b1 = 0, b2 = -alpha;
    const double a0 = 1 + alpha;
    return Raw(b0 / a0, b1 / a0, b2 / a0, -2 * c / a0, (1 - alpha) / a0);
  }
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

int Samples(double seconds) { return static_cast<int>(std::lround(seconds * kRate)); }

// A linear rise over `attack` seconds, then an exponential fall with time constant `decay`.
double Envelope(double t, double attack, double decay) {
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// Adds `sound` into `mix` at `start`; in a loop, what runs past the end comes in again at
// the start, so the loop's last sample flows into its first as any two samples do.
void Add(Signal& mix, const Signal& sound, int start, double gain, bool wrap) {
  const int length = static_cast<int>(mix.size());
  for (std::size_t i = 0; i < sound.size(); ++i) {
    int at = start + static_cast<int>(i);
    if (wrap) at %= length;
    if (at < 0 || at >= length) continue;
    mix[static_cast<std::size_t>(at)] += gain * sound[i];
  }
}

// One stroke on a snare drum: the wires' rattle (band-limited noise) and the head's tone.
Signal SnareStroke(Random& random, double decay) {
  Signal out(static_cast<std::size_t>(Samples(6 * decay + 0.01)));
  Biquad high = Biquad::HighPass(1500, 0.7), low = Biquad::LowPass(8500, 0.7);
  Biquad body = Biquad::BandPass(3800, 0.9);
  const double tone = random.Between(182, 192);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double n = low(high(random.Noise()));
    const double wires = (0.75 * n + 0.6 * body(n)) * Envelope(t, 0.0008, decay);
    const double head =
        0.45 * std::sin(2 * kPi * tone * t * (1 - 0.08 * t)) * Envelope(t, 0.0008, decay * 0.5);
    out[i] = wires + head;
  }
  return out;
}

// A timpani stroke: its tuned partials (ratios of a real kettle drum) with a soft mallet.
Signal TimpaniStroke(Random& random, double pitch, double length) {
  Signal out(static_cast<std::size_t>(Samples(length)));
  const double ratios[] = {1.0, 1.504, 1.742, 2.0};
  const double levels[] = {1.0, 0.5, 0.25, 0.2};
  double phases[4];
  for (double& phase : phases) phase = random.Between(0, 2 * kPi);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (int k = 0; k < 4; ++k)
      v += levels[k] * std::sin(2 * kPi * pitch * ratios[k] * t + phases[k]) *
           Envelope(t, 0.006, 0.35 / (1 + k));
    out[i] = v;
  }
  return out;
}

// The roll: 28 strokes a second in doubles (R R L L: the second of each pair a little
// softer), each a little different in strength and place, over a timpani roll on G.
// 84 strokes in 3 s repeat too slowly for an ear to notice.
Signal DrumRoll() {
  constexpr int kStrokes = 84;
  Signal mix(static_cast<std::size_t>(Samples(3.0)));
  const int spacing = static_cast<int>(mix.size()) / kStrokes;  // 1575 samples
  Random random(0x7261C0DE);
  for (int s = 0; s < kStrokes; ++s) {
    const double strength = (s % 2 == 0 ? 1.0 : 0.82) * random.Between(0.9, 1.05) *
                            (1 + 0.08 * std::sin(2 * kPi * s / 21.0));  // a slow swell
    const int jitter = static_cast<int>(random.Between(-40, 40));
    Add(mix, SnareStroke(random, random.Between(0.05, 0.065)), s * spacing + jitter, strength,
        true);
  }
  for (int s = 0; s < kStrokes / 2; ++s) {
    const int jitter = static_cast<int>(random.Between(-60, 60));
    Add(mix, TimpaniStroke(random, 98.0, 0.5), 2 * s * spacing + jitter,
        0.22 * random.Between(0.85, 1.0), true);
  }
  return mix;
}

// A brass voice: harmonics at 1/k that grow brighter as the note speaks, a small scoop up
// into the pitch, a late vibrato, and a release that ends at zero.
Signal BrassNote(Random& random, double frequency, double length, double release) {
  const int total = Samples(length + release);
  Signal out(static_cast<std::size_t>(total));
  const int harmonics = std::min(16, static_cast<int>(9000 / frequency));
  const double detune = std::pow(2.0, random.Between(-4, 4) / 1200);
  double phase = random.Between(0, 1);
  for (int i = 0; i < total; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double scoop = std::pow(2.0, -35 * std::exp(-t / 0.018) / 1200);
    const double vibrato =
        t > 0.35 ? std::pow(2.0, 9 * std::sin(2 * kPi * 5.4 * (t - 0.35)) / 1200) : 1.0;
    phase += frequency * detune * scoop * vibrato / kRate;
    phase -= std::floor(phase);
    // Loud brass is bright: the high harmonics come in with the attack, a little less after.
    const double bright = t < 0.03 ? 0.4 + 20 * t : std::max(0.8, 1.0 - 0.4 * (t - 0.03));
    double v = 0;
    for (int k = 1; k <= harmonics; ++k)
      v += std::sin(2 * kPi * k * phase) / std::pow(k, 2.2 - 1.2 * bright);
    double level = t < 0.025 ? t / 0.025 : 1.0 + 0.25 * std::exp(-(t - 0.025) / 0.05);
    if (t > length) level *= 0.5 * (1 + std::cos(kPi * (t - length) / release));
    out[static_cast<std::size_t>(i)] = v * level;
  }
  return out;
}

// A crash cymbal: high noise and the clangorous partials of six detuned square waves.
Signal Cymbal(Random& random, double length) {
  Signal out(static_cast<std::size_t>(Samples(length)));
  const double partials[] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  Biquad high = Biquad::HighPass(5200, 0.7), shimmer = Biquad::BandPass(8800, 0.8);
  Biquad high2 = Biquad::HighPass(3500, 0.7);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double metal = 0;
    for (double p : partials) metal += std::sin(2 * kPi * p * 4.1 * t) > 0 ? 1.0 : -1.0;
    const double noise = high(random.Noise());
    const double v = 0.7 * noise + 0.25 * shimmer(high2(metal / 6));
    out[i] = v * (0.55 * Envelope(t, 0.002, 0.09) + 0.45 * Envelope(t, 0.004, 0.55));
  }
  return out;
}

// A bass drum: a sine that falls from 110 Hz to 48 Hz, and the beater's click.
Signal BassDrum(Random& random) {
  Signal out(static_cast<std::size_t>(Samples(0.8)));
  Biquad click = Biquad::LowPass(2500, 0.7);
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += (48 + 62 * std::exp(-t / 0.04)) / kRate;
    out[i] = std::sin(2 * kPi * phase) * Envelope(t, 0.001, 0.22) +
             0.4 * click(random.Noise()) * Envelope(t, 0.0005, 0.004);
  }
  return out;
}

// The hit: on the stop, drums, cymbal and a short C major chord ("ta"); a moment later the
// chord again, wider and held ("daa"), fading out with the cymbal by 1.5 s.
Signal Hit() {
  Signal mix(static_cast<std::size_t>(Samples(1.5)));
  Random random(0x68697421);
  Add(mix, BassDrum(random), 0, 0.9, false);
  Add(mix, SnareStroke(random, 0.12), 0, 0.55, false);
  Add(mix, Cymbal(random, 1.5), 0, 0.5, false);
  const double ta[] = {261.63, 329.63, 392.00, 523.25};
  const double daa[] = {130.81, 329.63, 392.00, 523.25, 659.26};
  for (double f : ta) Add(mix, BrassNote(random, f, 0.10, 0.04), 0, 0.16, false);
  const int second = Samples(0.16);
  Add(mix, SnareStroke(random, 0.08), second, 0.3, false);
  for (double f : daa)
    for (int voice = 0; voice < 2; ++voice)  // a section, not one player
      Add(mix, BrassNote(random, f, 0.95, 0.3), second, 0.1, false);
  // Whatever still sounds at the end goes to zero in the last 150 ms.
  const int fade = Samples(0.15);
  for (int i = 0; i < fade; ++i)
    mix[mix.size() - static_cast<std::size_t>(fade - i)] *=
        0.5 * (1 + std::cos(kPi * (i + 1) / static_cast<double>(fade)));
  return mix;
}

// K-weighted mean square in dB (BS.1770 without gating: both sounds are loud throughout).
// A loop is measured twice round, so that the filters have settled on the second pass.
double Loudness(const Signal& signal, bool loop) {
  // The two K-weighting stages, from the analogue prototypes the recommendation's 48 kHz
  // coefficients come from, for this rate.
  Biquad shelf = Biquad::KShelf();
  Biquad rlb = Biquad::HighPass(38.13547087602444, 0.5003270373238773);
  double sum = 0;
  const int passes = loop ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    sum = 0;
    for (double x : signal) {
      const double y = rlb(shelf(x));
      sum += y * y;
    }
  }
  return -0.691 + 10 * std::log10(sum / static_cast<double>(signal.size()));
}

// Takes away what lies under 25 Hz (a speaker only moves air with it). A loop goes through
// the filter twice round and keeps the second turn, where the output is as periodic as the input.
void RemoveRumble(Signal& signal, bool loop) {
  Biquad filter = Biquad::HighPass(25, 0.7071);
  if (loop)
    for (double x : signal) filter(x);
  for (double& x : signal) x = filter(x);
}

double PeakDb(const Signal& signal) {
  double peak = 0;
  for (double x : signal) peak = std::max(peak, std::abs(x));
  return 20 * std::log10(peak);
}

void Scale(Signal& signal, double db) {
  const double gain = std::pow(10.0, db / 20);
  for (double& x : signal) x *= gain;
}

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool WriteWav(const std::string& file, const Signal& signal) {
  std::string out = "RIFF";
  const auto dataBytes = static_cast<std::uint32_t>(signal.size() * 2);
  PutLe(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);  // PCM
  PutLe(out, 1, 2);  // mono
  PutLe(out, kRate, 4);
  PutLe(out, kRate * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, dataBytes, 4);
  for (double x : signal) {
    const long sample = std::clamp(std::lround(x * 32767), -32767L, 32767L);
    PutLe(out, static_cast<std::uint32_t>(static_cast<std::int16_t>(sample)) & 0xFFFF, 2);
  }
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!stream) {
    std::fprintf(stderr, "make-sounds: cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Signal hit = Hit();
  RemoveRumble(hit, false);
  Scale(hit, kPeakDb - PeakDb(hit));
  Signal roll = DrumRoll();
  RemoveRumble(roll, true);
  Scale(roll, Loudness(hit, false) - Loudness(roll, true));
  if (argc > 2 && std::string(argv[1]) == "--loop-check") {
    Signal twice = roll;
    twice.insert(twice.end(), roll.begin(), roll.end());
    return WriteWav(argv[2], twice) ? 0 : 1;
  }
  const std::string folder = argc > 1 ? argv[1] : TOVRANI_ASSETS_DIR;
  if (!WriteWav(folder + "/roll.wav", roll) || !WriteWav(folder + "/hit.wav", hit)) return 1;
  std::printf("make-sounds: hit  %.1f LUFS, peak %.1f dBFS\n", Loudness(hit, false), PeakDb(hit));
  std::printf("make-sounds: roll %.1f LUFS, peak %.1f dBFS\n", Loudness(roll, true), PeakDb(roll));
  return PeakDb(roll) <= -1.0 ? 0 : 1;
}
