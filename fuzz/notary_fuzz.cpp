// Feeds arbitrary bytes to the sealed draw's readers: as 封存.txt (what parses must read back
// the same from its own text), as a snapshot (its lines must join to the text again), as the
// hall's numbers (taking them twice changes nothing), and as the log of a sealed evening,
// which Read either takes, so that the next event can be drawn, or refuses as a FileError.
// The hashes are a stand-in: what is fuzzed is the reading, not the cryptography.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/FileReader.h"
#include "core/Notary.h"

namespace {

using namespace tovrani;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

Digest StandIn(std::string_view key, std::string_view bytes) {
  Digest digest{};
  std::uint64_t h = 1469598103934665603ull;
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    for (char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = (h ^ i) * 1099511628211ull;
    digest[i] = static_cast<std::uint8_t>(h >> 56);
  }
  return digest;
}

Digests StandInDigests() {
  return {[](std::string_view bytes) { return StandIn("", bytes); },
          [](std::string_view key, std::string_view message) { return StandIn(key, message); }};
}

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    const auto path =
        std::filesystem::temp_directory_path() / ("notary-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(path);
    Notary notary(StandInDigests());
    notary.SetFolders(path / "notary", path / "seeds");
    notary.SealEvening("甲\t技术部\n乙\t\n丙\t市场部\n丁\t技术部 实习\n",
                       "三等奖|3|3|－技术部\n一等奖|1|1|技术部 -实习\n", std::string(32, '\x07'),
                       "2026-12-15 19:30:00");
    notary.SetNumbers("4 8 15");
    // Never freed, so that it outlives every static the exit handlers may meet.
    static const auto* const made = new std::filesystem::path(path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*made, ignored);
    });
    return path;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (const std::optional<Seal> seal = ParseSeal(bytes)) Check(ParseSeal(SealText(*seal)) == seal);

  if (const auto lines = SnapshotLines::Parse(std::string(bytes))) {
    std::string joined;
    for (std::string_view line : *lines) joined.append(line).append("\n");
    Check(joined == bytes);
    for (std::size_t i = 0; i < lines->size(); ++i) Check((*lines)[i].ends_with(lines->Remark(i)));
  }

  if (const std::optional<std::string> numbers = AudienceNumbers(bytes))
    Check(AudienceNumbers(*numbers) == numbers);

  const std::filesystem::path log = Folder() / "notary" / std::u8string(u8"公证记录.txt");
  std::ofstream(log, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(size));
  Notary notary(StandInDigests());
  notary.SetFolders(Folder() / "notary", Folder() / "seeds");
  try {
    notary.Read();
  } catch (const FileError&) {
    return 0;
  }
  Check(notary.Sealed() && notary.CanDraw());
  const std::size_t next = notary.NextEvent();
  try {
    notary.Draw("三等奖", "－技术部", 3);
  } catch (const FileError&) {
  } catch (const std::logic_error&) {
    // The log read may have filled 三等奖 or opened its turn to another prize: refused.
  }
  Check(notary.NextEvent() <= next + 1);
  return 0;
}
