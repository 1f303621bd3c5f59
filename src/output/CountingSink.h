#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "output/FileSink.h"

namespace wakegen {

// A document's bytes counted and dropped: the one way the program learns the exact size of a
// document (or of a part of one) without writing it or holding it in memory.
class CountingSink : public FileSink {
 public:
  CountingSink() = default;
  // `committed` receives the count when the document is committed complete.
  explicit CountingSink(std::shared_ptr<std::uint64_t> committed)
      : committed_(std::move(committed)) {}

  void Append(std::string_view bytes) override { bytes_ += bytes.size(); }
  void Commit() override {
    if (committed_ != nullptr) {
      *committed_ = bytes_;
    }
  }
  void EnsureRoom(std::uint64_t bytes) override { (void)bytes; }

  // Counts `bytes` that a writer measured without handing them over.
  void Count(std::uint64_t bytes) { bytes_ += bytes; }
  // The bytes counted so far.
  std::uint64_t Bytes() const { return bytes_; }

 private:
  std::shared_ptr<std::uint64_t> committed_;
  std::uint64_t bytes_ = 0;
};

}  // namespace wakegen
