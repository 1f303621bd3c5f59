/*
 * Gives every text stream a sink built on the same shared number and ignores the path, so no file
 * is opened here.
 */
#include "platform/CountingFileSystem.h"

#include <utility>

#include "output/CountingSink.h"

namespace wakegen {

CountingFileSystem::CountingFileSystem(std::shared_ptr<std::uint64_t> Committed)
    : committed_(std::move(Committed)) {}

std::unique_ptr<TextStream> CountingFileSystem::CreateTextFile(const std::string& path) {
  (void)path;
  return std::make_unique<TextStream>(std::make_unique<CountingSink>(committed_));
}

}  // namespace wakegen
