// A system at its limit of processes or memory (ulimit -u, ulimit -v), for
// the tests: loaded into kivra-batch with LD_PRELOAD, this pthread_create
// refuses every thread with EAGAIN, as the system then does, after the first
// KIVRA_TEST_THREADS_GIVEN (none when unset). Built for the tests only.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

std::atomic<long>& threads_left() {
  static std::atomic<long> left{[] {
    const char* given = std::getenv("KIVRA_TEST_THREADS_GIVEN");
    return given ? std::atol(given) : 0L;
  }()};
  return left;
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  if (threads_left()-- <= 0) return EAGAIN;
  static const auto create = reinterpret_cast<CreateThread>(::dlsym(RTLD_NEXT, "pthread_create"));
  return create(thread, attributes, start, argument);
}
