// What the stage's sound costs, offscreen at 1920x1080 with 2000 names:
//
// 1. The processor time of a rolling stage (std::clock: this process, all its threads) per
//    second of roll, with the sound on (QtStageSound playing the drum roll) and off (the
//    silent sound), in turns, off-on-off-on, so drift falls on both alike. Goal: the sound
//    adds at most 2% of one core. Where a PulseAudio server runs, its own processor time over
//    the same seconds is printed too (it mixes for every program, ours included).
// 2. The time from the key press that stops the roll to the hit's first sample as the audio
//    output plays it: what the output plays is recorded with a QAudioSource from an input
//    named after it (a PulseAudio sink's monitor, which Qt lists only under another name), and the
//    first sample of the hit found in the recording is counted from the last sample the recording
//    had delivered when the key was pressed. Samples still on their way to the recording at that
//    moment count as later, so the figure is an upper bound. The roll is kept silent here so the
//    hit's first sample stands alone. Goal: 50 ms.
//
// On a machine without a sound card, a PulseAudio null sink stands in for one (it plays in
// real time into its monitor):
//   pulseaudio -D -n --exit-idle-time=-1 --load=module-native-protocol-unix
//     --load="module-null-sink sink_name=hall"        (one command line)
//   pactl load-module module-remap-source master=hall.monitor source_name=hall_recording
// Without any audio output part 1 measures the calls alone and part 2 says it cannot run.
// Usage: bench_sound [seconds-per-turn]
#include <unistd.h>

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/DrawEngine.h"
#include "core/EntryPool.h"
#include "platform/QtStageSound.h"
#include "platform/SystemInfo.h"
#include "ui/stage/StageWindow.h"

namespace tovrani {
namespace {

using Clock = std::chrono::steady_clock;

EntryPool MakePool() {
  const char* const surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周"};
  const char* const given[] = {"伟", "芳", "娜", "秀", "英", "敏", "静", "丽", "强", "磊",
                               "军", "洋", "勇", "艳", "杰", "娟", "涛", "明", "超", "兰"};
  RandomSource random(20261215);
  EntryPool pool;
  pool.Encoding = TextEncoding::Utf8;
  while (pool.Entries.size() < 2000) {
    std::string name = surnames[random.Next(10)];
    for (uint32_t k = 1 + random.Next(2); k > 0; --k) name += given[random.Next(20)];
    pool.Entries.push_back({name, "研发部"});
  }
  pool.Drawn.assign(pool.Entries.size(), false);
  return pool;
}

void RunEvents(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

// The event loop as the program runs it, for a while.
void Wait(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

void Press(StageWindow& stage) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(stage.DrawButton, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QApplication::sendEvent(stage.DrawButton, &release);
}

// The processor time of the PulseAudio server, in seconds; negative when none runs.
double ServerSeconds() {
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "pulseaudio") continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    if (fields.size() < 15) continue;
    return (fields[13].toDouble() + fields[14].toDouble()) / sysconf(_SC_CLK_TCK);
  }
  return -1;
}

struct Turn {
  double ProcessPercent = 0;  // of one core
  double ServerPercent = -1;
};

// A roll of `seconds` on the stage with `sound`, its processor time per second of roll.
Turn RollFor(EntryPool& pool, StageSound* sound, int seconds) {
  DrawEngine engine(pool, 0);
  Evening evening;
  StageWindow stage(pool, engine, evening);
  stage.SetSound(sound);
  stage.ShowStage();
  Wait(1500);  // laid out, the picture scaled, the glyphs warmed
  Press(stage);
  Wait(500);
  const std::clock_t cpu = std::clock();
  const double server = ServerSeconds();
  const auto start = Clock::now();
  Wait(seconds * 1000);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  Turn turn;
  turn.ProcessPercent = 100.0 * static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC / wall;
  if (server >= 0) turn.ServerPercent = 100.0 * (ServerSeconds() - server) / wall;
  Press(stage);
  Wait(300);
  stage.close();
  return turn;
}

// Everything but the roll: the hit's first sample must stand alone in the recording.
class HitOnly : public StageSound {
 public:
  explicit HitOnly(QtStageSound& sound) : sound_(sound) {}
  void Prepare() override { sound_.Prepare(); }
  void StartRoll() override {}
  void StopRoll() override { sound_.StopRoll(); }
  void PlayHit() override {
    sound_.PlayHit();
    PlayReturned = Clock::now();
  }
  void StartMusic(const std::filesystem::path& file) override { sound_.StartMusic(file); }
  void StopMusic() override { sound_.StopMusic(); }
  void SetMuted(bool muted) override { sound_.SetMuted(muted); }
  bool Muted() const override { return sound_.Muted(); }
  void SetEffectsOn(bool on) override { sound_.SetEffectsOn(on); }
  void SetVolume(int percent) override { sound_.SetVolume(percent); }
  Clock::time_point PlayReturned;

 private:
  QtStageSound& sound_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void MeasureHit(EntryPool& pool) {
  std::printf("\n2. Key press to the hit's first played sample\n");
  QAudioDevice monitor;
  const QAudioDevice output = QMediaDevices::defaultAudioOutput();
  for (const QAudioDevice& input : QMediaDevices::audioInputs())
    if (!output.isNull() && input.id().startsWith(output.id()) && input.id() != output.id())
      monitor = input;
  if (monitor.isNull()) {
    std::printf("   not measured: no audio output with a monitor to record (see the header)\n");
    return;
  }
  QAudioFormat format;
  format.setSampleRate(44100);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  QAudioSource recorder(monitor, format);
  recorder.setBufferSize(882);  // 10 ms: the recording's own delay stays small
  std::vector<qint16> recorded;
  QIODevice* in = recorder.start();
  QObject::connect(in, &QIODevice::readyRead, in, [&] {
    const QByteArray bytes = in->readAll();
    const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
    recorded.insert(recorded.end(), samples, samples + bytes.size() / 2);
  });

  QtStageSound sound;
  HitOnly hitOnly(sound);
  DrawEngine engine(pool, 0);
  Evening evening;
  StageWindow stage(pool, engine, evening);
  stage.SetSound(&hitOnly);
  stage.ShowStage();
  Wait(1500);
  std::vector<double> played, called;
  for (int trial = 0; trial < 12; ++trial) {
    Press(stage);
    Wait(700);
    RunEvents(0);
    const std::size_t before = recorded.size();
    const auto pressed = Clock::now();
    Press(stage);
    Wait(600);
    std::size_t first = recorded.size();
    for (std::size_t i = before; i < recorded.size(); ++i)
      if (std::abs(recorded[i]) > 64) {
        first = i;
        break;
      }
    if (first == recorded.size()) {
      std::printf(
          "   trial %d: the hit was not heard in the recording (%zu samples recorded, playing %d, "
          "running %d)\n",
          trial + 1, recorded.size() - before, sound.Hit()->isPlaying(), engine.Running());
      continue;
    }
    played.push_back(1000.0 * static_cast<double>(first - before) / 44100);
    called.push_back(
        std::chrono::duration<double, std::milli>(hitOnly.PlayReturned - pressed).count());
    Wait(1200);  // the hit dies away before the next roll
  }
  recorder.stop();
  stage.close();
  if (played.empty()) return;
  std::printf("   %zu stops; milliseconds from the key press\n", played.size());
  std::printf("   to QSoundEffect::play() returned:      median %6.2f   max %6.2f\n",
              Median(called), *std::max_element(called.begin(), called.end()));
  std::printf("   to the first sample in the output:     median %6.2f   max %6.2f   (goal 50)\n",
              Median(played), *std::max_element(played.begin(), played.end()));
}

}  // namespace
}  // namespace tovrani

int main(int argc, char** argv) {
  using namespace tovrani;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
  SetScreenSizeForTests(QSize(1920, 1080));
  EntryPool pool = MakePool();

  QtStageSound sound;
  sound.Prepare();
  std::printf("Stage sound, offscreen 1920x1080, 2000 names; audio output: %s\n",
              sound.HasOutput() ? qPrintable(QMediaDevices::defaultAudioOutput().description())
                                : "none (the sound's calls alone are measured)");
  std::printf("\n1. Processor time of a rolling stage, %% of one core, %d s a turn\n", seconds);
  SilentSound silence;
  std::vector<double> off, on, serverOff, serverOn;
  for (int round = 0; round < 2; ++round) {
    const Turn quiet = RollFor(pool, &silence, seconds);
    const Turn loud = RollFor(pool, &sound, seconds);
    off.push_back(quiet.ProcessPercent);
    on.push_back(loud.ProcessPercent);
    serverOff.push_back(quiet.ServerPercent);
    serverOn.push_back(loud.ServerPercent);
    std::printf("   turn %d: sound off %6.2f   sound on %6.2f\n", round + 1, quiet.ProcessPercent,
                loud.ProcessPercent);
  }
  const double meanOff = (off[0] + off[1]) / 2, meanOn = (on[0] + on[1]) / 2;
  std::printf("   mean:   sound off %6.2f   sound on %6.2f   added %+5.2f (goal at most +2.00)\n",
              meanOff, meanOn, meanOn - meanOff);
  if (serverOn[0] >= 0)
    std::printf("   the PulseAudio server meanwhile: %5.2f with the sound off, %5.2f on\n",
                (serverOff[0] + serverOff[1]) / 2, (serverOn[0] + serverOn[1]) / 2);

  MeasureHit(pool);
  SetScreenSizeForTests(std::nullopt);
  return 0;
}
