// Every heap allocation of the process is counted, so a tick's share can be read around it.
// Included by one file of a benchmark program only: it replaces the global operator new.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace tembrin::bench {
inline std::atomic<std::uint64_t> g_allocations{0};
inline std::uint64_t allocations() {
  return g_allocations.load(std::memory_order_relaxed);
}
inline void* counted_alloc(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace tembrin::bench

void* operator new(std::size_t n) {
  return tembrin::bench::counted_alloc(n);
}
void* operator new[](std::size_t n) {
  return tembrin::bench::counted_alloc(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  tembrin::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  tembrin::bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
