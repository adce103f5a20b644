// Every allocation of the test program, seen through the address sanitizer's
// allocator hooks: the watcher given to allocseen::watch is called with the
// size of each allocation, on the thread that makes it (one watcher a test
// program).
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                        void (*)(const volatile void*));
#endif

namespace allocseen {

using Watcher = void (*)(size_t);
inline std::atomic<Watcher> watcher{nullptr};

inline void onMalloc(const volatile void*, size_t n) {
  if (Watcher w = watcher.load(std::memory_order_relaxed)) w(n);
}
inline void onFree(const volatile void*) {}

// Installs the hooks (once) and the watcher; false when this build has no
// sanitizer or the hooks did not go in, and then nothing is seen.
inline bool watch(Watcher w) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer installs nothing unless both hooks are given.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
  watcher = w;
  return installed;
#else
  (void)w;
  return false;
#endif
}

}  // namespace allocseen
