// The thread-local storage model of the library's hot per-thread state.
#ifndef GLOT_TLS_H
#define GLOT_TLS_H

// Marks a thread-local read on a hot path (the format cache). Every such
// variable carries it, so the model is chosen here, once.
#define GLOT_HOT_TLS __attribute__((tls_model("initial-exec")))

#endif  // GLOT_TLS_H
