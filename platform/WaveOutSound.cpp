#include "platform/WaveOutSound.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <mmsystem.h>

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovrani {

struct WaveOutSound::Output {
  HWAVEOUT device = nullptr;
  WAVEHDR header{};
  bool prepared = false;  // the header is with waveOut, playing or played
  QByteArray scaled;      // the samples at the level asked for; waveOut reads them while it plays
};

namespace {

// The chunks of a RIFF WAVE file: the format and the samples; false when either is missing.
bool ReadChunks(const QByteArray& file, QByteArray& format, QByteArray& samples) {
  if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE") return false;
  qsizetype at = 12;
  while (at + 8 <= file.size()) {
    const QByteArray id = file.mid(at, 4);
    const quint32 size = qFromLittleEndian<quint32>(file.constData() + at + 4);
    const qsizetype body = at + 8;
    if (size > static_cast<quint32>(file.size() - body)) return false;
    if (id == "fmt ") format = file.mid(body, size);
    if (id == "data") samples = file.mid(body, size);
    at = body + size + (size & 1);
  }
  return format.size() >= 16 && !samples.isEmpty();
}

}  // namespace

WaveOutSound::WaveOutSound(const QByteArray& wavFile) {
  QByteArray format;
  if (!ReadChunks(wavFile, format, samples_)) return;
  WAVEFORMATEX wave{};
  std::memcpy(&wave, format.constData(), 16);
  if (wave.wFormatTag != WAVE_FORMAT_PCM || (wave.wBitsPerSample != 8 && wave.wBitsPerSample != 16))
    return;
  wave.cbSize = 0;
  format_ = QByteArray(reinterpret_cast<const char*>(&wave), sizeof wave);
}

WaveOutSound::~WaveOutSound() { Close(); }

bool WaveOutSound::IsValid() const { return !format_.isEmpty(); }

bool WaveOutSound::Open() {
  Close();
  if (!IsValid()) return false;
  auto output = std::make_unique<Output>();
  const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(format_.constData());
  if (::waveOutOpen(&output->device, WAVE_MAPPER, wave, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
    return false;
  output_ = std::move(output);
  return true;
}

void WaveOutSound::Close() {
  if (!output_) return;
  Stop();
  ::waveOutClose(output_->device);
  output_.reset();
}

bool WaveOutSound::Play(float level, bool loop) {
  if (!output_ && !Open()) return false;
  Stop();
  Output& output = *output_;
  // The level is put into the samples: waveOutSetVolume would change the whole program's.
  output.scaled = samples_;
  const float factor = std::clamp(level, 0.0F, 1.0F);
  const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(format_.constData());
  if (wave->wBitsPerSample == 16) {
    auto* sample = reinterpret_cast<qint16*>(output.scaled.data());
    for (qsizetype i = 0; i < output.scaled.size() / 2; ++i)
      sample[i] = static_cast<qint16>(std::lround(sample[i] * factor));
  } else {
    auto* sample = reinterpret_cast<quint8*>(output.scaled.data());
    for (qsizetype i = 0; i < output.scaled.size(); ++i)
      sample[i] = static_cast<quint8>(128 + std::lround((sample[i] - 128) * factor));
  }
  output.header = WAVEHDR{};
  output.header.lpData = output.scaled.data();
  output.header.dwBufferLength = static_cast<DWORD>(output.scaled.size());
  if (loop) {
    output.header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    output.header.dwLoops = 0xFFFFFFFF;
  }
  if (::waveOutPrepareHeader(output.device, &output.header, sizeof output.header) !=
      MMSYSERR_NOERROR)
    return false;
  output.prepared = true;
  if (::waveOutWrite(output.device, &output.header, sizeof output.header) != MMSYSERR_NOERROR) {
    Stop();
    return false;
  }
  return true;
}

void WaveOutSound::Stop() {
  if (!output_ || !output_->prepared) return;
  ::waveOutReset(output_->device);
  ::waveOutUnprepareHeader(output_->device, &output_->header, sizeof output_->header);
  output_->prepared = false;
}

bool WaveOutSound::IsPlaying() const {
  // waveOut marks the buffer done when it has played it, the last loop included.
  return output_ && output_->prepared && (output_->header.dwFlags & WHDR_DONE) == 0;
}

}  // namespace tovrani
