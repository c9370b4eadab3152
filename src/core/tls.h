// The thread-local storage model of the library's hot per-thread state.
#ifndef GLOT_TLS_H
#define GLOT_TLS_H

// Marks a thread-local read on a hot path (the format cache). Every such
// variable carries it, so the model is chosen here, once: the default
// (dynamic) model, because a program may load libglot late with dlopen,
// after other libraries used up the static TLS surplus, and initial-exec
// would make that load fail. Each hot path reads its thread-local once
// per call. GLOT_TLS_INITIAL_EXEC selects initial-exec, for the benchmark
// that measures what the default model costs.
#ifdef GLOT_TLS_INITIAL_EXEC
#define GLOT_HOT_TLS __attribute__((tls_model("initial-exec")))
#else
#define GLOT_HOT_TLS
#endif

#endif  // GLOT_TLS_H
