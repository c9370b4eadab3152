// What the parts of the platform layer share: the hooks of its test build
// and the memory accounting's queries.
#ifndef ZED_INTERNAL_H
#define ZED_INTERNAL_H

#include <cstdint>

#include "zed.h"
#include "zed_testctl.h"

// The model of the hot thread-local (the shard cache that every ZED_malloc
// and ZED_free reads once): the default (dynamic) model, so that a late
// dlopen of the layer never needs static TLS; ZED_TLS_INITIAL_EXEC selects
// initial-exec, for the benchmark that measures the difference.
#ifdef ZED_TLS_INITIAL_EXEC
#define ZED_HOT_TLS __attribute__((tls_model("initial-exec")))
#else
#define ZED_HOT_TLS
#endif

// Objects the test build counts.
enum class Counted { tags, mutexes, files, heapBlocks, maps };

#ifdef ZED_TESTING
// Defined in testctl.cpp. zedFault: 0 when the call goes ahead, else the
// code it must fail with. zedReadHook lets a test change a read.
int32_t zedFault(ZEDTest_Op op);
void zedCount(Counted what, int delta);
void zedReadHook(uint64_t position, unsigned char *buffer, uint64_t capacity, uint64_t *count);
#else
// The shipped library: no fault, no counting, no hook.
inline int32_t zedFault(ZEDTest_Op) { return 0; }
inline void zedCount(Counted, int) {}
inline void zedReadHook(uint64_t, unsigned char *, uint64_t, uint64_t *) {}
#endif

// Live blocks and bytes of a tag, or of all tags when tag is null.
int64_t zedLiveBlocks(const ZED_MemTagRec *tag);
int64_t zedLiveBytes(const ZED_MemTagRec *tag);
// Tag records made and shards made over all of them.
int64_t zedTagRecords();
int64_t zedShards();

#endif  // ZED_INTERNAL_H
