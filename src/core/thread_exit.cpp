// Thread exit for per-thread state.
#include "core/thread_exit.h"

namespace {

// This thread's releases. Trivially destructible, so it stays readable
// after the exit ran them: code that runs later in the thread's exit may
// still ask to register, and is told that the exit has begun.
struct ExitList {
  ThreadRelease release[kThreadOwnersMax];
  int count;
  bool ending;
};

thread_local ExitList exitList;  // zero in every new thread

// Runs this thread's releases; made by its first registration.
struct ExitRunner {
  ~ExitRunner() {
    ExitList &list = exitList;
    list.ending = true;
    while (list.count > 0) list.release[--list.count]();
  }
};

}  // namespace

bool atThreadExit(ThreadRelease release) {
  ExitList &list = exitList;
  if (list.ending) return false;
  for (int i = 0; i < list.count; ++i)
    if (list.release[i] == release) return true;
  if (list.count == kThreadOwnersMax) return false;
  static thread_local ExitRunner runner;
  (void)runner;
  list.release[list.count++] = release;
  return true;
}
