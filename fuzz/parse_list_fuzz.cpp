// Any bytes as a list file: the build must finish and keep its promises.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/AsciiFold.h"
#include "core/DrawEngine.h"
#include "core/EntryPool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tovrani::PoolBuild build = tovrani::ParseList(bytes);
  tovrani::EntryPool& pool = build.Pool;
  if (pool.Drawn.size() != pool.Entries.size()) __builtin_trap();
  for (const tovrani::Entry& e : pool.Entries) {
    if (e.Name.empty()) __builtin_trap();  // no invisible entrants
    for (const std::string* s : {&e.Name, &e.Remark}) {
      if (!s->empty() && (static_cast<unsigned char>(s->front()) <= 0x20 ||
                          static_cast<unsigned char>(s->back()) <= 0x20))
        __builtin_trap();
    }
  }
  // No two entries of the pool are the same entrant.
  for (size_t i = 0; i + 1 < pool.Entries.size() && i < 64; ++i)
    for (size_t j = i + 1; j < pool.Entries.size() && j < 64; ++j)
      if (tovrani::SameIgnoringCase(pool.Entries[i].Name, pool.Entries[j].Name, pool.Encoding) &&
          tovrani::SameIgnoringCase(pool.Entries[i].Remark, pool.Entries[j].Remark, pool.Encoding))
        __builtin_trap();
  // A few rolls over the pool never leave it.
  tovrani::DrawEngine engine(pool, 0);
  for (size_t i = 0; i < 8 && i < size; ++i) {
    engine.ToggleDraw();
    if (const tovrani::Entry* e = engine.Tick();
        e && (e < pool.Entries.data() || e >= pool.Entries.data() + pool.Entries.size()))
      __builtin_trap();
    engine.ToggleDraw();
  }
  return 0;
}
