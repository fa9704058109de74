// One of the stage's effects (the roll or the hit) played on Windows through winmm's
// waveOut. Qt 6.4's Windows audio output converts every sound to the device's mix format
// through Media Foundation's resampler, and opens no stream at all where that resampler will
// not take the format (so under Wine: "Failed to set up resampler", and the stage stayed
// silent); waveOut converts any PCM format itself. QtStageSound plays its effects through
// this on Windows.
#pragma once

#include <QByteArray>
#include <memory>

namespace tovrani {

class WaveOutSound {
 public:
  // A WAV file's bytes: 8- or 16-bit PCM, any rate and channels.
  explicit WaveOutSound(const QByteArray& wavFile);
  ~WaveOutSound();
  WaveOutSound(const WaveOutSound&) = delete;
  WaveOutSound& operator=(const WaveOutSound&) = delete;

  // Whether the bytes were a WAV file this can play.
  bool IsValid() const;
  // Opens the system's default output now, and keeps it until Close: a sound on an output
  // opened beforehand starts at once, where a newly opened one may start late (measured
  // under Wine with PulseAudio: a second and more, so a hit never sounded when it was
  // cut short a moment later). Again after the default output has changed. False when no
  // output takes the sound.
  bool Open();
  void Close();
  // From the start at `level` (0 to 1, linear), once or looped until Stop; a sound still
  // playing stops first. Opens the output if it is not open. False when no output takes it.
  bool Play(float level, bool loop);
  void Stop();
  // Whether a sound started by Play still sounds: a loop until Stop, once to its end.
  bool IsPlaying() const;

 private:
  struct Output;
  QByteArray format_;   // the WAVEFORMATEX of the file
  QByteArray samples_;  // its data chunk
  std::unique_ptr<Output> output_;
};

}  // namespace tovrani
