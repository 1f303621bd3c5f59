#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace wakegen {

// An ascending set of numbers kept as runs of consecutive ones: a skin's joints and vertices
// are long runs, so a part of a large wake holds a few hundred runs instead of 65 536 numbers.
class NumberRuns {
  struct Run {
    std::uint32_t First = 0;
    std::uint32_t Count = 0;
    std::uint64_t Before = 0;  // numbers in the runs before this one
  };

 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::uint32_t*;
    using reference = std::uint32_t;

    Iterator() = default;
    Iterator(const Run* run, std::uint32_t offset) : run_(run), offset_(offset) {}
    std::uint32_t operator*() const { return run_->First + offset_; }
    Iterator& operator++() {
      if (++offset_ == run_->Count) {
        ++run_;
        offset_ = 0;
      }
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const Run* run_ = nullptr;
    std::uint32_t offset_ = 0;
  };

  // Adds `number`, which must be greater than every number added before.
  void Add(std::uint32_t number) {
    if (!runs_.empty() && runs_.back().First + runs_.back().Count == number) {
      ++runs_.back().Count;
    } else {
      runs_.push_back({number, 1, size_});
    }
    ++size_;
  }
  // Adds the `count` numbers from `first` on, all greater than every number added before.
  void AddRun(std::uint32_t first, std::uint32_t count) {
    if (count != 0) {
      runs_.push_back({first, count, size_});
      size_ += count;
    }
  }

  std::size_t size() const { return static_cast<std::size_t>(size_); }
  bool empty() const { return size_ == 0; }
  std::uint32_t front() const { return runs_.front().First; }
  std::uint32_t back() const { return runs_.back().First + runs_.back().Count - 1; }
  // A run set holds few runs: the spare room of the vector it grew in is given back.
  void Trim() { runs_.shrink_to_fit(); }

  // Calls visit(first, count) for each run, in ascending order.
  template <typename Visit>
  void ForEachRun(const Visit& visit) const {
    for (const Run& run : runs_) {
      visit(run.First, run.Count);
    }
  }

  Iterator begin() const { return {runs_.data(), 0}; }
  Iterator end() const { return {runs_.data() + runs_.size(), 0}; }

  // Where the `index`th number (counted from 0) is; end() from size() on.
  Iterator At(std::size_t index) const {
    if (index >= size_) {
      return end();
    }
    const auto run =
        std::prev(std::upper_bound(runs_.begin(), runs_.end(), std::uint64_t{index},
                                   [](std::uint64_t i, const Run& r) { return i < r.Before; }));
    return {&*run, static_cast<std::uint32_t>(index - run->Before)};
  }
  // The `index`th number, counted from 0.
  std::uint32_t operator[](std::size_t index) const { return *At(index); }
  // Whether `number` is in the set.
  bool Contains(std::int64_t number) const {
    const Run* run = RunOf(number);
    return run != nullptr && number < std::int64_t{run->First} + run->Count;
  }
  // The place of `number` in the set; size() when it is not there.
  std::uint32_t IndexOf(std::int64_t number) const {
    const Run* run = RunOf(number);
    if (run == nullptr || number >= std::int64_t{run->First} + run->Count) {
      return static_cast<std::uint32_t>(size_);
    }
    return static_cast<std::uint32_t>(run->Before +
                                      static_cast<std::uint64_t>(number - run->First));
  }

 private:
  // The last run starting at or before `number`, or null.
  const Run* RunOf(std::int64_t number) const {
    if (runs_.size() == 1) {
      return number >= runs_.front().First ? runs_.data() : nullptr;
    }
    const auto run = std::upper_bound(runs_.begin(), runs_.end(), number,
                                      [](std::int64_t n, const Run& r) { return n < r.First; });
    return run == runs_.begin() ? nullptr : &*std::prev(run);
  }

  std::vector<Run> runs_;
  std::uint64_t size_ = 0;
};

}  // namespace wakegen
