// The version probe: the "product-version" of a message file's first
// "file" element, read without loading the file and without any of the
// loader's structural rules.
#include <cstring>

#include "catalog/xliff_read.h"
#include "catalog/compiled.h"
#include "core/glot_internal.h"

namespace {

struct VersionState {
  bool found;     // the first "file" element has been met
  char *version;  // the caller's buffer of GT_MSG_VERSION_MAX bytes
};

void XMLCALL startElement(void *data, const XML_Char *name, const XML_Char **attrs) {
  VersionState *vs = static_cast<VersionState *>(data);
  if (vs->found || strcmp(name, "file") != 0) return;
  const char *v = getAttrValue(attrs, "product-version");
  if (v != nullptr) {
    size_t n = strlen(v);
    if (n < GT_MSG_VERSION_MAX) memcpy(vs->version, v, n + 1);
  }
  vs->found = true;
}

}  // namespace

extern "C" GT_API int32_t GTGetMsgFileVer(const char *path, char *version) {
  if (int32_t rc = compiledVersion(path, version); rc != kNotCompiled) return rc;
  if (!glotReady()) return GT_ERR_NOT_INITIALIZED;
  if (version == nullptr) return GT_ERR_BAD_ARGUMENT;
  version[0] = '\0';
  FileGuard file;
  int32_t rc = openMsgFile(path, file, nullptr);
  if (rc != GT_SUCCESS) return rc;
  XmlParser parser;
  if (!parser.renew()) return GT_ERR_FAILED;
  VersionState vs = {false, version};
  XML_SetUserData(parser.get(), &vs);
  XML_SetElementHandler(parser.get(), startElement, nullptr);
  rc = readLoop(file.get(), parser, kProbeFeed, nullptr, &vs.found, nullptr);
  if (rc != GT_SUCCESS) {
    // Only XML refused later in the chunk that held the "file" start tag
    // keeps the version; any other failure leaves the buffer empty.
    if (rc != GT_ERR_BAD_MSG_FILE) version[0] = '\0';
    return rc;
  }
  return version[0] != '\0' ? GT_SUCCESS : GT_ERR_BAD_MSG_FILE;
}
