// How much of an entry's bytes the stage decodes: a name can be a whole file's worth of
// bytes on one line, and the screen shows at most a few hundred characters of it. The cut
// falls between characters of the pool's encoding, so the part shown decodes as it reads.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/TextEncoding.h"

namespace tovrani {

// The longest start of bytes, at most mostBytes long, that ends between two characters of
// the encoding (bytes themselves when they are short enough).
std::string_view ShownPrefix(std::string_view bytes, TextEncoding encoding, std::size_t mostBytes);

}  // namespace tovrani
