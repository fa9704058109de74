#include "platform/QtStageSound.h"

#include <QAudio>
#include <QAudioOutput>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "core/Settings.h"
#include "platform/TextCodec.h"

namespace tovrani {
namespace {

// The music steps back while names roll, so the drum roll carries the moment.
constexpr float kMusicUnderRoll = 0.35F;

bool musicWithoutOutput = false;

MusicProblem ProblemOf(QMediaPlayer::Error error) {
  switch (error) {
    case QMediaPlayer::FormatError:
      return MusicProblem::Unsupported;
    case QMediaPlayer::AccessDeniedError:
      return MusicProblem::Refused;
    default:
      return MusicProblem::Unreadable;
  }
}

#ifdef _WIN32
// One of the program's sounds, from its resources or a test's file.
std::unique_ptr<WaveOutSound> LoadWave(const QString& url) {
  const QUrl location(url);
  QFile file(location.scheme() == QStringLiteral("qrc") ? u':' + location.path()
                                                        : location.toLocalFile());
  return std::make_unique<WaveOutSound>(file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                       : QByteArray());
}
#endif

// The music file as Qt names it: UTF-16 on Windows, the file system's bytes elsewhere.
QString QtName(const std::filesystem::path& file) {
#ifdef _WIN32
  return QString::fromStdWString(file.native());
#else
  return QFile::decodeName(QByteArray::fromStdString(file.native()));
#endif
}

}  // namespace

void PlayMusicWithoutAnOutputForTests(bool play) { musicWithoutOutput = play; }

QString MusicProblemText(const std::filesystem::path& file, MusicProblem problem) {
  QString reason;
  switch (problem) {
    case MusicProblem::Missing:
      reason = QStringLiteral("文件不存在");
      break;
    case MusicProblem::Unreadable:
      reason = QStringLiteral("文件已损坏，或不是 MP3、WAV、OGG 格式的音乐");
      break;
    case MusicProblem::Unsupported:
      reason = QStringLiteral("这台电脑无法播放这种格式的音乐");
      break;
    case MusicProblem::Refused:
      reason = QStringLiteral("没有读取它的权限");
      break;
  }
  return QStringLiteral("背景音乐“%1”无法播放：%2。抽奖照常进行，只是没有背景音乐")
      .arg(DisplayPath(file), reason);
}

QtStageSound::QtStageSound(QString rollUrl, QString hitUrl)
    : rollUrl_(std::move(rollUrl)), hitUrl_(std::move(hitUrl)) {}

QtStageSound::~QtStageSound() = default;

void QtStageSound::Prepare() {
  // A laptop may have been plugged into the hall's speakers since the last showing.
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
#ifdef _WIN32
  if (rollOut_ && device == device_) return;
  device_ = device;
  if (!rollOut_) {
    rollOut_ = LoadWave(rollUrl_);
    hitOut_ = LoadWave(hitUrl_);
  }
  // Opened before the first roll, so that the roll and the hit start when asked.
  rollOut_->Open();
  hitOut_->Open();
  if (rolling_ && effectsOn_ && !muted_) rollOut_->Play(Level(), true);
#else
  if (loadedRoll_ && device == device_) return;
  device_ = device;
  roll_.reset();
  hit_.reset();
  loadedRoll_.reset();
  loadedHit_.reset();
  if (device_.isNull()) return;
  loadedRoll_ = Effect(rollUrl_);
  loadedHit_ = Effect(hitUrl_);
  if (rolling_) {
    rolling_ = false;
    StartRoll();
  }
#endif
}

std::unique_ptr<QSoundEffect> QtStageSound::Effect(const QString& url) const {
  auto effect = std::make_unique<QSoundEffect>(device_);
  effect->setSource(QUrl(url));  // a sound loaded before is taken from Qt's cache at once
  return effect;
}

void QtStageSound::StartRoll() {
  if (rolling_) return;
  rolling_ = true;
#ifdef _WIN32
  ApplyLevels();
  if (rollOut_ && effectsOn_ && !muted_) rollOut_->Play(Level(), true);
#else
  if (loadedRoll_ && effectsOn_) {
    roll_ = Effect(rollUrl_);
    roll_->setLoopCount(QSoundEffect::Infinite);
  }
  ApplyLevels();
  if (roll_) roll_->play();
#endif
}

void QtStageSound::StopRoll() {
  if (!rolling_) return;
  rolling_ = false;
#ifdef _WIN32
  if (rollOut_) rollOut_->Stop();
#endif
  roll_.reset();
  ApplyLevels();
}

void QtStageSound::PlayHit() {
#ifdef _WIN32
  if (hitOut_ && effectsOn_ && !muted_) hitOut_->Play(Level(), false);
#else
  if (!loadedHit_ || !effectsOn_) return;
  hit_ = Effect(hitUrl_);  // a hit still sounding from the stop before ends here
  ApplyLevels();
  hit_->play();
#endif
}

void QtStageSound::StartMusic(const std::filesystem::path& file) {
  StopMusic();
  checking_ = false;
  if (problems_.count(file) != 0) return;  // said already, in the settings window
  if (LoadMusic(file)) music_->play();
}

void QtStageSound::CheckMusic(const std::filesystem::path& file) {
  StopMusic();
  problems_.erase(file);  // the organiser may have put a good file under the same name
  checking_ = LoadMusic(file);
}

QString QtStageSound::KnownMusicProblem(const std::filesystem::path& file) const {
  const auto known = problems_.find(file);
  return known == problems_.end() ? QString() : known->second;
}

// Gives the player the file, with the levels; false when there is nothing to play.
bool QtStageSound::LoadMusic(const std::filesystem::path& file) {
  musicFile_ = file;
  musicReported_ = false;
  if (!RegularFileExists(file)) {
    TellProblem(file, MusicProblem::Missing);
    return false;
  }
  // Without an output there is nothing to play on, and Windows Media Foundation then fails
  // on every file: a failure would say nothing true about the file.
  const QAudioDevice output = QMediaDevices::defaultAudioOutput();
  if (output.isNull() && !musicWithoutOutput) return false;
  if (!music_) {
    musicOutput_ = std::make_unique<QAudioOutput>();
    music_ = std::make_unique<QMediaPlayer>();
    music_->setAudioOutput(musicOutput_.get());
    music_->setLoops(QMediaPlayer::Infinite);
    QObject::connect(music_.get(), &QMediaPlayer::errorOccurred, &context_,
                     [this](QMediaPlayer::Error error) {
                       if (musicReported_ || error == QMediaPlayer::NoError) return;
                       musicReported_ = true;
                       checking_ = false;
                       music_->stop();
                       TellProblem(musicFile_, ProblemOf(error));
                     });
    // A file that loads is all a check needs to know: the player lets go of it again.
    QObject::connect(music_.get(), &QMediaPlayer::mediaStatusChanged, &context_,
                     [this](QMediaPlayer::MediaStatus status) {
                       if (!checking_ || status != QMediaPlayer::LoadedMedia) return;
                       checking_ = false;
                       QTimer::singleShot(0, &context_, [this] {
                         if (!checking_ && music_->playbackState() == QMediaPlayer::StoppedState)
                           StopMusic();
                       });
                     });
  }
  musicOutput_->setDevice(output);
  ApplyLevels();
#ifdef _WIN32
  // Media Foundation is given the file opened here, not its file: URL, which Wine's reads as
  // "/C:/..." and never finds (every file, good or bad, was then said to be damaged).
  musicData_ = std::make_unique<QFile>(QtName(file));
  if (!musicData_->open(QIODevice::ReadOnly)) {
    const bool refused = musicData_->error() == QFileDevice::PermissionsError;
    musicData_.reset();
    TellProblem(file, refused ? MusicProblem::Refused : MusicProblem::Unreadable);
    return false;
  }
  music_->setSourceDevice(musicData_.get(), QUrl::fromLocalFile(QtName(file)));
#else
  music_->setSource(QUrl::fromLocalFile(QtName(file)));
#endif
  return true;
}

void QtStageSound::StopMusic() {
  if (!music_) return;
  music_->stop();
  // Let go of the file, so the organiser may replace it while the stage is down.
  music_->setSource(QUrl());
#ifdef _WIN32
  musicData_.reset();
#endif
}

void QtStageSound::SetMuted(bool muted) {
  muted_ = muted;
  ApplyLevels();
#ifdef _WIN32
  // waveOut's samples are scaled as they start: a muted roll stops, and sounds again after.
  if (rollOut_ && rolling_) {
    if (muted_ || !effectsOn_)
      rollOut_->Stop();
    else
      rollOut_->Play(Level(), true);
  }
  if (hitOut_ && muted_) hitOut_->Stop();
#endif
}

void QtStageSound::SetEffectsOn(bool on) {
  effectsOn_ = on;
#ifdef _WIN32
  if (!on && rollOut_) rollOut_->Stop();
  if (!on && hitOut_) hitOut_->Stop();
#endif
  if (on) return;
  roll_.reset();
  hit_.reset();
}

void QtStageSound::SetVolume(int percent) {
  volume_ = std::clamp(percent, 0, 100);
  ApplyLevels();
}

float QtStageSound::Level() const {
  // The slider moves in steps the ear hears as even; the outputs take a linear factor.
  return QAudio::convertVolume(static_cast<float>(volume_) / 100.0F, QAudio::LogarithmicVolumeScale,
                               QAudio::LinearVolumeScale);
}

void QtStageSound::ApplyLevels() {
  const float level = Level();
  for (QSoundEffect* effect : {roll_.get(), hit_.get()}) {
    if (!effect) continue;
    effect->setVolume(level);
    effect->setMuted(muted_);
  }
  if (musicOutput_) {
    musicOutput_->setVolume(rolling_ ? level * kMusicUnderRoll : level);
    musicOutput_->setMuted(muted_);
  }
}

void QtStageSound::TellProblem(const std::filesystem::path& file, MusicProblem problem) {
  const QString text = MusicProblemText(file, problem);
  problems_[file] = text;
  TellLater(text);
}

void QtStageSound::TellLater(const QString& text) {
  QTimer::singleShot(0, &context_, [this, text] {
    if (OnProblem) OnProblem(text);
  });
}

}  // namespace tovrani
