/* A program that does not link libglot and loads it the way a plugin host
 * does: with dlopen, late, after other plugins have used up the static
 * TLS surplus with initial-exec thread-locals of their own. libglot and
 * the platform layer must still load, start, format on the main thread
 * and on a new one, and stop.
 *   plugin_host LIBGLOT HOG_LARGE HOG_SMALL
 * The hogs are copied to numbered files (each copy a module of its own)
 * and loaded until the loader refuses one: first the large, then the
 * small, so that less than the small one's size is left. */
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int32_t (*InitFn)(void);
typedef int32_t (*FormatFn)(void *, int, size_t *, unsigned short *, const char *, ...);

static InitFn gtInit, gtClean;
static FormatFn gtFormat;

static int copyFile(const char *from, const char *to) {
  FILE *in = fopen(from, "rb"), *out = fopen(to, "wb");
  char buf[65536];
  size_t n;
  int ok = in != NULL && out != NULL;
  while (ok && (n = fread(buf, 1, sizeof buf, in)) > 0) ok = fwrite(buf, 1, n, out) == n;
  if (in != NULL) fclose(in);
  if (out != NULL && fclose(out) != 0) ok = 0;
  return ok;
}

/* Loads copies of hog until one is refused; returns the copies loaded. */
static int loadHogs(const char *hog, const char *dir, const char *tag) {
  int loaded = 0;
  for (int i = 0; i < 4096; ++i) {
    char path[4096];
    snprintf(path, sizeof path, "%s/hog_%s_%d.so", dir, tag, i);
    if (!copyFile(hog, path)) {
      fprintf(stderr, "plugin_host: cannot copy %s\n", hog);
      exit(2);
    }
    void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    unlink(path);
    if (h == NULL) return loaded;
    ++loaded;
  }
  fprintf(stderr, "plugin_host: the static TLS surplus never ran out\n");
  exit(2);
}

/* Formats "%d[1]" with 42; 0 when the text is "42". */
static int formatOnce(void) {
  unsigned short out[16];
  size_t length = 16;
  if (gtFormat(NULL, 0, &length, out, "%d[1]", 42) != 0) return 1;
  return length == 2 && out[0] == '4' && out[1] == '2' ? 0 : 1;
}

static void *formatThread(void *result) {
  *(int *)result = formatOnce();
  return NULL;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: plugin_host LIBGLOT HOG_LARGE HOG_SMALL\n");
    return 2;
  }
  char dir[] = "/tmp/glot_plugin_XXXXXX";
  if (mkdtemp(dir) == NULL) return 2;
  int large = loadHogs(argv[2], dir, "large");
  int small = loadHogs(argv[3], dir, "small");
  rmdir(dir);
  printf("plugin_host: %d large and %d small hogs took the static TLS surplus\n", large, small);

  void *glot = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (glot == NULL) {
    fprintf(stderr, "plugin_host: libglot does not load: %s\n", dlerror());
    return 1;
  }
  gtInit = (InitFn)dlsym(glot, "GTInit");
  gtClean = (InitFn)dlsym(glot, "GTClean");
  gtFormat = (FormatFn)dlsym(glot, "GTFormatString");
  if (gtInit == NULL || gtClean == NULL || gtFormat == NULL || gtInit() != 0) {
    fprintf(stderr, "plugin_host: libglot does not start\n");
    return 1;
  }
  int inThread = 1;
  pthread_t t;
  int failed = formatOnce();
  if (pthread_create(&t, NULL, formatThread, &inThread) != 0 || pthread_join(t, NULL) != 0)
    failed = 1;
  failed |= inThread;
  gtClean();
  if (failed) {
    fprintf(stderr, "plugin_host: formatting failed after a late dlopen\n");
    return 1;
  }
  printf("plugin_host: libglot loaded, started and formatted on two threads\n");
  return 0;
}
