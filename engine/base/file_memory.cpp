// Memory for a whole file's bytes. The open command reads the save into one
// block as large as the file; writing the first byte of each fresh 4 KiB page
// costs a fault, and on a virtual machine whose host backs memory lazily those
// faults cost more than the read itself. On Linux a large block is therefore
// mapped on a 2 MiB boundary and offered to the kernel for huge pages: one
// fault per 2 MiB. Elsewhere, and under AddressSanitizer (which watches the
// heap only), the ordinary heap serves.
#include <cstdint>
#include <new>

#include "base/bytes.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__linux__) && !defined(UNDER_ADDRESS_SANITIZER)
#include <sys/mman.h>

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

void* allocateFileMemory(std::size_t bytes) {
  if (bytes < HUGE_PAGE) return ::operator new(bytes);
  if (bytes > SIZE_MAX - 2 * HUGE_PAGE) throw std::bad_alloc();
  const std::size_t length = roundUp(bytes, HUGE_PAGE);
  // Map one huge page more than needed and give back what lies outside the
  // aligned run.
  void* mapped = ::mmap(nullptr, length + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = roundUp(start, HUGE_PAGE);
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::uintptr_t end = start + length + HUGE_PAGE;
  if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
  // Only advice: without huge pages the block works as well, just slower.
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void freeFileMemory(void* memory, std::size_t bytes) noexcept {
  if (memory == nullptr) return;
  if (bytes < HUGE_PAGE) {
    ::operator delete(memory);
    return;
  }
  ::munmap(memory, roundUp(bytes, HUGE_PAGE));
}

#else

void* allocateFileMemory(std::size_t bytes) { return ::operator new(bytes); }

void freeFileMemory(void* memory, std::size_t) noexcept { ::operator delete(memory); }

#endif
