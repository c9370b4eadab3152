// glot export, run as a child process: the files written for translators,
// and glot import of them giving back each example catalog exactly.
#include <glob.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tool_child.h"

namespace {

using tool_child::Result;
using tool_child::TempDir;

// Catalogs are named by bare file name in the tests, so the messages expected from the tool carry
// no directory and hold on any machine.
const std::string importDir = gtest_support::dataPath("import");
// Two levels above the test data; GLOT_TEST_DATA has to be defined by the build as a string.
const std::string examplesDir = std::string(GLOT_TEST_DATA) + "/../../examples/catalog";

Result inImports(const std::vector<std::string> &args) { return tool_child::run(importDir, args); }

using Export = tool_child::ToolTest;

// Returns the paths in glob's sorted order, or an empty list when nothing matches or glob fails.
// The caller has to check for that, since a loop over no catalogs would pass.
std::vector<std::string> exampleCatalogs() {
  std::vector<std::string> r;
  // Zeroed so that globfree below has a valid structure to release even when glob fails early.
  glob_t g{};
  if (glob((examplesDir + "/*.xlf").c_str(), 0, nullptr, &g) == 0)
    for (size_t i = 0; i < g.gl_pathc; ++i) r.emplace_back(g.gl_pathv[i]);
  globfree(&g);
  return r;
}

// The id of an x element is the argument number, not its position: message 2 has 2 before 1 in the
// source and 1 before 2 in the target. The catalog's %% becomes a single % here because
// conversions are elements of their own. Backslash and line break stand as they are, and message
// 4, which the translation lacks, gets an empty target.
const std::string exportedXliff =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">\n"
    "  <file original=\"Export Test\" datatype=\"x-glot\" source-language=\"en-GB\" target-language=\"de\" "
    "product-name=\"Export Test\" product-version=\"4.0 beta\">\n"
    "    <body>\n"
    "      <trans-unit id=\"1\" xml:space=\"preserve\">\n"
    "        <source>Use {name} for <x id=\"1\" ctype=\"x-glot\" equiv-text=\"%-8s\"/>: 100% &amp; more</source>\n"
    "        <target state=\"translated\">Nimm {name} für <x id=\"1\" ctype=\"x-glot\" equiv-text=\"%-8s\"/>: "
    "100% &amp; mehr</target>\n"
    "      </trans-unit>\n"
    "      <trans-unit id=\"2\" xml:space=\"preserve\">\n"
    "        <source>Path C:\\tmp\nnext line with <x id=\"2\" ctype=\"x-glot\" equiv-text=\"%ul\"/> of "
    "<x id=\"1\" ctype=\"x-glot\" equiv-text=\"%ld\"/></source>\n"
    "        <target state=\"translated\">Pfad C:\\tmp\nnächste Zeile mit <x id=\"1\" ctype=\"x-glot\" "
    "equiv-text=\"%ld\"/> von <x id=\"2\" ctype=\"x-glot\" equiv-text=\"%ul\"/></target>\n"
    "      </trans-unit>\n"
    "      <trans-unit id=\"4\" xml:space=\"preserve\">\n"
    "        <source>Only in English</source>\n"
    "        <target state=\"needs-translation\"></target>\n"
    "      </trans-unit>\n"
    "    </body>\n"
    "  </file>\n"
    "</xliff>\n";

// Here msgctxt carries the message number and the argument number moves into the conversion, so
// %-8s of argument 1 is written %1$-8s. A literal percent sign stays doubled, unlike in the XLIFF.
// After the C++ escapes are taken off, the PO text holds two backslashes for the one in the
// message.
const std::string exportedPo =
    "msgid \"\"\n"
    "msgstr \"Project-Id-Version: Export Test 4.0 beta\\nLanguage: de\\nMIME-Version: 1.0\\nContent-Type: "
    "text/plain; charset=UTF-8\\nContent-Transfer-Encoding: 8bit\\nX-Glot-Product-Name: Export Test\\n"
    "X-Glot-Product-Version: 4.0 beta\\n\"\n"
    "\n#, glot-format\nmsgctxt \"1\"\n"
    "msgid \"Use {name} for %1$-8s: 100%% & more\"\n"
    "msgstr \"Nimm {name} für %1$-8s: 100%% & mehr\"\n"
    "\n#, glot-format\nmsgctxt \"2\"\n"
    "msgid \"Path C:\\\\tmp\\nnext line with %2$ul of %1$ld\"\n"
    "msgstr \"Pfad C:\\\\tmp\\nnächste Zeile mit %1$ld von %2$ul\"\n"
    "\n#, glot-format\nmsgctxt \"4\"\n"
    "msgid \"Only in English\"\n"
    "msgstr \"\"\n";

}  // namespace

// Texts with a percent sign, braces, a backslash and a line break, a
// reordered target and a message the translation lacks.
TEST_F(Export, WritesXliffAndPo) {
  // The options go between the base catalog and the translation; the text is the whole expected
  // standard output.
  struct Case {
    int line;
    std::vector<std::string> options;
    std::string text;
  };
  const std::vector<Case> cases = {
      {__LINE__, {}, exportedXliff},
      {__LINE__, {"--po"}, exportedPo},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> args{"export", "--base", "base_en.xlf"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("part_de.xlf");
    Result r = inImports(args);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(c.text, r.out);
    // The same through -o, and back: the lacking message falls back to the
    // base text with the import's warning.
    const std::string file = dir.file("exported"), back = dir.file("back.xlf");
    // Inserted right after the word export, so the second run differs from the first only in where
    // the output goes.
    args.insert(args.begin() + 1, {"-o", file});
    EXPECT_EQ(0, inImports(args).status);
    EXPECT_EQ(c.text, tool_child::slurp(file));
    // Neither an option nor the file name, which has no extension, tells the import whether it
    // gets XLIFF or PO, so both rows also test that it recognises the format by itself.
    Result imported = inImports({"import", "-o", back, file});
    EXPECT_EQ(0, imported.status);
    EXPECT_EQ(file + ": warning: 1 unit has no target; the source text is used\n", imported.err);
    // The listing puts the argument number behind the conversion, so %1$-8s from the PO shows as
    // %-8s[1], and both formats must end in the same text. Number 3 is in neither catalog, hence a
    // largest number of 4 with three messages.
    EXPECT_EQ("product: Export Test\nversion: 4.0 beta\nlanguage: de\ncountry: -\nlargest message number: 4\n"
              "1: Nimm {name} für %-8s[1]: 100%% & mehr\n"
              "2: Pfad C:\\\\tmp\\nnächste Zeile mit %ld[1] von %ul[2]\n"
              "4: Only in English\n",
              inImports({"show", back}).out);
  }
}

// Every example catalog, exported against the English one of its product
// (NAME_en.xlf beside NAME_xx.xlf) and imported again, is the same
// catalog: header, numbers and texts. orders_de.xlf is broken on purpose
// (its message 1 gives the name a %d): the import refuses it.
TEST_F(Export, RoundTripOfEveryExampleCatalog) {
  const std::vector<std::string> catalogs = exampleCatalogs();
  ASSERT_GE(catalogs.size(), 2u);
  for (const std::string &cat : catalogs) {
    // Cuts at the last underscore: orders_de.xlf gives orders_en.xlf. An English catalog yields
    // its own name and is exported against itself.
    const std::string base = cat.substr(0, cat.rfind('_')) + "_en.xlf";
    // 13 is the length of "orders_de.xlf". The size test comes first because a shorter path would
    // make the subtraction wrap and compare throw.
    const bool broken = cat.size() >= 13 && cat.compare(cat.size() - 13, 13, "orders_de.xlf") == 0;
    // Only --po reaches the command line; the other value stands for the default XLIFF export and
    // otherwise appears just in the trace.
    for (const char *format : {"--po", "--lang"}) {
      SCOPED_TRACE(cat + " " + format);
      const std::string exported = dir.file("exported"), back = dir.file("back.xlf");
      std::vector<std::string> args{"export", "--base", base, "-o", exported};
      if (std::string(format) == "--po") args.push_back("--po");
      args.push_back(cat);
      Result e = inImports(args);
      // The broken catalog must export too, as only the import refuses it. Stopping here also
      // keeps the import from reading a file left by an earlier pass, since the names are reused.
      ASSERT_EQ(0, e.status) << e.err;
      Result i = inImports({"import", "-o", back, exported});
      if (broken) {
        EXPECT_EQ(1, i.status);
        EXPECT_NE(std::string::npos, i.err.find("unit '1': the target's")) << i.err;
        // A refused import gives no catalog to compare, so go on with the next format.
        continue;
      }
      EXPECT_EQ(0, i.status);
      EXPECT_EQ("", i.err);
      // Compares the listings rather than the files, so a different XML layout does not count as a
      // difference.
      EXPECT_EQ(inImports({"show", cat}).out, inImports({"show", back}).out);
    }
  }
}

// A PO export writes each conversion as "%N$SPEC", SPEC glot's own: the
// import reads back the longest SPEC that the library takes for one
// conversion, whatever follows it, with flags in any order.
TEST_F(Export, ConversionsComeBackFromPo) {
  const std::string exported = dir.file("exported.po"), back = dir.file("back.xlf");
  // The same catalog serves as base and translation, so each message has a text on both sides and
  // the import should have nothing to fall back on.
  Result e = inImports({"export", "--po", "--base", "conversions_en.xlf", "-o", exported,
                        "conversions_en.xlf"});
  ASSERT_EQ(0, e.status) << e.err;
  Result i = inImports({"import", "-o", back, exported});
  ASSERT_EQ(0, i.status) << i.err;
  EXPECT_EQ(inImports({"show", "conversions_en.xlf"}).out, inImports({"show", back}).out);
}

TEST_F(Export, Problems) {
  // Standard output has no column because it must be empty in each row.
  struct Case {
    int line;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Status 2 is for wrong usage, 1 for a file that cannot be used, 0 for a mere warning. The
  // warning row swaps the two catalogs, so the base lacks message 4, and needs -o because its
  // export succeeds and would otherwise fill standard output.
  const std::vector<Case> cases = {
      {__LINE__, {"export", "part_de.xlf"}, 2,
       "glot export: no base catalog given (--base BASE)\nTry 'glot export --help'.\n"},
      {__LINE__, {"export", "--base", "base_en.xlf", "a.xlf", "b.xlf"}, 2,
       "glot export: at most one translation\nTry 'glot export --help'.\n"},
      {__LINE__, {"export", "--base", "missing.xlf"}, 1,
       "glot: missing.xlf: message file not found (GT_ERR_FILE_NOT_FOUND, -7998)\n"},
      {__LINE__, {"export", "--base", "part_de.xlf", "-o", dir.file("x"), "base_en.xlf"}, 0,
       "base_en.xlf: warning: message 4 is not in the base catalog; it is left out\n"},
      {__LINE__, {"export", "--base", "base_en.xlf", "xcode_de.xliff"}, 1,
       "glot: xcode_de.xliff: bad message file (GT_ERR_BAD_MSG_FILE, -7996)\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Result r = inImports(c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err, r.err);
  }
}
