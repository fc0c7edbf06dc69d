// A short list kept in place: the screen manager makes rectangle lists for every redraw,
// frame and cursor, and lists of a menu's objects for every move over the bar (hundreds a
// second while time passes), and a few entries are the rule. Only a list longer than
// kInPlace (many overlapping windows) moves to the heap. For plain values (rectangles,
// object numbers).
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <type_traits>

#include "platform/gem/gem_types.h"

namespace gem {

template <class T, std::size_t N> class InPlaceList {
  static_assert(std::is_trivially_copyable_v<T>);

public:
  static constexpr std::size_t kInPlace = N;

  InPlaceList() = default;
  InPlaceList(std::initializer_list<T> values) {
    for (const T &v : values)
      push_back(v);
  }
  InPlaceList(const InPlaceList &other) { *this = other; }
  InPlaceList &operator=(const InPlaceList &other) {
    if (this == &other) return *this;
    clear();
    reserve(other.size_);
    std::copy(other.begin(), other.end(), data_);
    size_ = other.size_;
    return *this;
  }
  InPlaceList(InPlaceList &&other) noexcept { take(other); }
  InPlaceList &operator=(InPlaceList &&other) noexcept {
    if (this != &other) take(other);
    return *this;
  }

  void push_back(const T &r) {
    if (size_ == capacity_) reserve(capacity_ * 2);
    data_[size_++] = r;
  }
  void clear() { size_ = 0; }
  void truncate(std::size_t n) { size_ = std::min(size_, n); }
  void swap(InPlaceList &other) noexcept {
    InPlaceList t(std::move(other));
    other = std::move(*this);
    *this = std::move(t);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T &operator[](std::size_t i) const { return data_[i]; }
  T &operator[](std::size_t i) { return data_[i]; }
  const T *begin() const { return data_; }
  const T *end() const { return data_ + size_; }
  T *begin() { return data_; }
  T *end() { return data_ + size_; }

private:
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    auto bigger = std::make_unique<T[]>(n);
    std::copy(begin(), end(), bigger.get());
    heap_ = std::move(bigger);
    data_ = heap_.get();
    capacity_ = n;
  }
  // Leaves other empty (in place again).
  void take(InPlaceList &other) {
    if (other.heap_) {
      heap_ = std::move(other.heap_);
      data_ = heap_.get();
      capacity_ = other.capacity_;
    } else {
      heap_.reset();
      data_ = in_place_;
      capacity_ = kInPlace;
      std::copy(other.begin(), other.end(), data_);
    }
    size_ = other.size_;
    other.data_ = other.in_place_;
    other.capacity_ = kInPlace;
    other.size_ = 0;
  }

  T in_place_[kInPlace]{};
  std::unique_ptr<T[]> heap_;
  T *data_ = in_place_;
  std::size_t size_ = 0, capacity_ = kInPlace;
};

using RectList = InPlaceList<GRECT, 16>;
using ObjectList = InPlaceList<int, 32>;

} // namespace gem
