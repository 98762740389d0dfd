#pragma once
// Byte strings and the two in-memory operations on them. Positions count
// from 1, as the callers in the money field code expect.
#include <cstddef>
#include <cstdint>
#include <new>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Memory for a whole file's bytes (file_memory.cpp). A large block is asked
// of the system in a form whose first touch is cheap; throws std::bad_alloc.
void* allocateFileMemory(std::size_t bytes);
void freeFileMemory(void* memory, std::size_t bytes) noexcept;

// An allocator that leaves new elements uninitialised when none is given: a
// buffer that a read fills at once need not be zero-filled first.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(allocateFileMemory(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { freeFileMemory(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// A whole file's bytes in memory.
using FileBytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

using ByteSpan = std::span<const std::uint8_t>;

// 1-based position of the first occurrence of `pattern` in `data` that begins
// at or after `start` (below 1 counts as 1); -1 when there is none or the
// pattern is empty. Overlapping occurrences are found.
std::int32_t findBytes(ByteSpan data, ByteSpan pattern, std::int32_t start = 1);

// `data` with the run of `count` bytes at 1-based `position` replaced by
// `replacement`. Position and count are held inside the data, so a count of 0
// inserts and position length + 1 appends.
Bytes replaceBytes(const Bytes& data, std::int32_t position, std::int32_t count,
                   const Bytes& replacement);

// Whether the bytes are exactly the ASCII text (a Marshal name, a class).
inline bool bytesAre(std::span<const std::uint8_t> bytes, std::string_view text) {
  if (bytes.size() != text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(text[i])) return false;
  }
  return true;
}
