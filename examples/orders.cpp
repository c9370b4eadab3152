// The C++ road: glot.hpp only. Loads the German catalog of the orders
// example with the English one as its fallback and prints three messages.
// German message 1 is broken (its positions ask for a number and a string
// the other way round) and message 3 is missing: both come out in English,
// and the fallback handler says why on standard error.
//
//   example_orders EN_CATALOG DE_CATALOG
#include <chrono>
#include <cstdio>
#include <string>

#include "glot.hpp"

namespace {

void print(const glot::Result<std::string> &r) {
  if (r.ok())
    printf("%s%s\n", r.value().c_str(), r.fell_back() ? "   (English)" : "");
  else
    printf("cannot format: %s\n", r.reason().c_str());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s EN_CATALOG DE_CATALOG\n", argv[0]);
    return 2;
  }
  glot::Library library;
  if (!library.ok()) {
    fprintf(stderr, "glot does not start: %s\n", GTErrorName(library.code()));
    return 1;
  }
  glot::Catalog english, german;
  for (auto [catalog, path] : {std::pair{&english, argv[1]}, std::pair{&german, argv[2]}}) {
    // A failure names the file, the place and the reason:
    // "orders_de.xlf:8:9: "target" is not an allowed element (GT_ERR_BAD_MSG_FILE, -7996)".
    if (glot::LoadStatus st = catalog->load(path); !st) {
      fprintf(stderr, "%s\n", st.what().c_str());
      return 1;
    }
  }
  german.with_fallback(english).on_fallback([](const glot::FallbackEvent &e) {
    fprintf(stderr, "message %u falls back to English: %s\n", e.message, e.reason.c_str());
  });

  using namespace std::chrono;
  system_clock::time_point shipped{seconds{1136214245}};  // 2 Jan 2006
  print(german.format_utf8(1, "A-17", 3));
  print(german.format_utf8(2, 41.5));
  print(german.format_utf8(3, shipped));
  return 0;
}
