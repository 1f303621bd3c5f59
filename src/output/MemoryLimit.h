#pragma once

#include <cstdint>
#include <string_view>

namespace wakegen {

// The memory a run may plan to use, and the limit it comes from as the messages name it after
// the size, e.g. "of memory available now". Bytes 0: not known, no check.
struct MemoryLimit {
  std::uint64_t Bytes = 0;
  std::string_view Name = "available";
};

}  // namespace wakegen
