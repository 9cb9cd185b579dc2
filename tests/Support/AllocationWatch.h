#pragma once
// The allocations made while a watch is alive, where the sanitizers let us watch them: the largest
// one, and how many reached a size.

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (g++ ships no header declaring them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*AMalloc)(const volatile void*, size_t),
                                                         void (*AFree)(const volatile void*));
#endif

class TAllocationWatch {
 public:
  // Allocations of at least ACountFrom bytes are counted.
  explicit TAllocationWatch(size_t ACountFrom = 0) {
#if defined(__SANITIZE_ADDRESS__)
    // Hooks stay installed for the program's life; they record only while a watch is alive.
    [[maybe_unused]] static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    Largest().store(0);
    Counted().store(0);
    CountFrom().store(ACountFrom);
    Watching().store(true);
#else
    (void)ACountFrom;
#endif
  }
  ~TAllocationWatch() { Watching().store(false); }
  TAllocationWatch(const TAllocationWatch&) = delete;
  TAllocationWatch& operator=(const TAllocationWatch&) = delete;

  static bool Available() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
  }
  size_t LargestAllocation() const { return Largest().load(); }
  size_t CountedAllocations() const { return Counted().load(); }

 private:
  static std::atomic<size_t>& Largest() {
    static std::atomic<size_t> largest{0};
    return largest;
  }
  static std::atomic<size_t>& Counted() {
    static std::atomic<size_t> counted{0};
    return counted;
  }
  static std::atomic<size_t>& CountFrom() {
    static std::atomic<size_t> from{0};
    return from;
  }
  static std::atomic<bool>& Watching() {
    static std::atomic<bool> watching{false};
    return watching;
  }
  static void OnMalloc(const volatile void*, size_t ASize) {
    if (!Watching().load()) return;
    size_t seen = Largest().load();
    while (ASize > seen && !Largest().compare_exchange_weak(seen, ASize)) {
    }
    if (ASize >= CountFrom().load()) ++Counted();
  }
  static void OnFree(const volatile void*) {}
};
