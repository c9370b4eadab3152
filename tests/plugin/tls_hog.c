/* A plugin with an initial-exec thread-local block of HOG_BYTES bytes:
 * loaded late, it takes that much of the process's static TLS surplus. */
__attribute__((tls_model("initial-exec"))) __thread char hogBlock[HOG_BYTES];

char *hogTouch(void) {
  hogBlock[0] = 1;
  return hogBlock;
}
