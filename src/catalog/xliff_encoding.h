// Catalogs declared in code pages that Expat does not know: an unknown-
// encoding handler that describes the code page to the parser through an
// ICU converter.
#ifndef GLOT_XLIFF_ENCODING_H
#define GLOT_XLIFF_ENCODING_H

#include <expat.h>

#include <cstddef>

// Why the parser's declared code page was refused: the reason is empty
// when none was.
struct EncodingNote {
  char reason[160];
  bool outOfMemory;  // the refusal is a failed allocation, not the file
};

// Installs the handler on parser; note receives the reason when the
// declared code page is refused, and must live as long as the parser.
void useCodePages(XML_Parser parser, EncodingNote *note);

#endif  // GLOT_XLIFF_ENCODING_H
