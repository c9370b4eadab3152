// Per-thread state released at thread exit: the one mechanism that every
// owner of such state (the converter cache, the format cache, the reader
// slot) registers with.
#ifndef GLOT_THREAD_EXIT_H
#define GLOT_THREAD_EXIT_H

// Releases one owner's state of the calling thread.
typedef void (*ThreadRelease)();

// Owners the mechanism holds per thread.
constexpr int kThreadOwnersMax = 4;

// Has release run at the exit of the calling thread: once, however often
// it is registered, and in the reverse order of the first registrations.
// False once the thread's exit has begun, or when kThreadOwnersMax other
// owners are registered: the owner must then make no state for the thread
// and work without it. An owner registers before it makes its state.
bool atThreadExit(ThreadRelease release);

#endif  // GLOT_THREAD_EXIT_H
