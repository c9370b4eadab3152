// glot import, run as a child process on the bilingual files in
// tests/data/import, each in the shape one tool writes: the catalog it
// writes is checked, shown and formatted by the tool itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"
#include "tool_child.h"

namespace {

using tool_child::Result;
using tool_child::TempDir;

// Inputs and maps in the tables are named relative to this directory, so the expected messages can
// quote bare names such as shop_de.po instead of a path that differs between machines.
const std::string importDir = gtest_support::dataPath("import");

// Every call of the tool in these tests goes through here. Files to be written are therefore named
// through dir.file, which keeps them out of the test data.
Result inImports(const std::vector<std::string> &args) { return tool_child::run(importDir, args); }

using Import = tool_child::ToolTest;

// Builds the lines that the expected show output starts with. A country of "-" means that the
// catalog has none. The last argument is the highest number, not a count: xliff2_es.xlf gives 9
// with only messages 7, 8 and 9.
std::string header(const std::string &product, const std::string &version, const std::string &lang,
                   const std::string &country, int largest) {
  return "product: " + product + "\nversion: " + version + "\nlanguage: " + lang + "\ncountry: " + country +
         "\nlargest message number: " + std::to_string(largest) + "\n";
}

// One call of glot format. The number is a string because it goes on the command line as it is,
// and text leaves out the final newline, which expectShape adds.
struct Formatted {
  std::string number;
  std::vector<std::string> args;
  std::string text;
};

// One row of EveryToolsShape. An empty warning is also an expectation: the import must then print
// nothing on standard error.
struct Shape {
  int line;
  std::string input;
  std::string show;     // glot show of the catalog written
  std::string warning;  // standard error of the import
  std::vector<Formatted> formats;
};

// Imports the input with a new id map, then checks, shows and formats the
// catalog written.
void expectShape(const Shape &s, const TempDir &dir) {
  // The checks below are shared by all rows, so a failure needs the table line to tell which row
  // it belongs to.
  SCOPED_TRACE(s.line);
  // Both names derive from the input, so rows sharing one directory don't share a map. Numbers
  // given out for one row would otherwise raise those of the next, and the expected numbers could
  // not start from 1.
  const std::string out = dir.file(s.input + ".cat.xlf"), ids = dir.file(s.input + ".ids");
  Result r = inImports({"import", "--ids", ids, "-o", out, s.input});
  // EXPECT, not ASSERT, lets the check, show and format results of a failing row still be
  // reported.
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(s.warning, r.err);
  Result check = inImports({"check", out});
  EXPECT_EQ(0, check.status) << check.err;
  EXPECT_EQ(s.show, inImports({"show", out}).out);
  for (const Formatted &f : s.formats) {
    // The values follow in argument order, while the bracketed positions decide where each one
    // lands. For "Nach %s[2] wurden %d[1] Dateien kopiert" the values 5 and Wien give "Nach Wien
    // wurden 5 Dateien kopiert".
    std::vector<std::string> args{"format", out, f.number};
    args.insert(args.end(), f.args.begin(), f.args.end());
    Result fr = inImports(args);
    EXPECT_EQ(f.text + "\n", fr.out) << fr.err;
  }
}

// Starts at the colon so that the input's name can be put in front. The wording is singular, so it
// fits only inputs in which exactly one unit lacks a target.
const std::string noTarget = ": warning: 1 unit has no target; the source text is used\n";

}  // namespace

TEST_F(Import, EveryToolsShape) {
  // The show texts hold the catalog's escaped form and the format texts the final one. A doubled
  // backslash here is one backslash in the output: message 3 of the Qt row shows \n as two
  // characters and formats to a real line break. In the same way %% in show becomes a single %
  // when formatted.
  const std::vector<Shape> shapes = {
      {__LINE__, "xcode_de.xliff",
       header("Notes/en.lproj/Localizable.strings", "0", "de", "-", 5) +
           "1: Hallo, %s[1]!\n"
           "2: %!d[2] Notizen in %s[1]\n"
           "3: %d[1] %% abgeglichen, noch %.1f[2] MB\n"
           "4: Settings\n"
           "5: Notizen\n",
       "xcode_de.xliff" + noTarget,
       {{"2", {"Archiv", "12"}, "12 Notizen in Archiv"},
        {"3", {"50", "2.5"}, "50 % abgeglichen, noch 2.5 MB"}}},
      {__LINE__, "angular_messages.de.xlf",
       header("ng2.template", "0", "de", "CH", 2) +
           "1: Klicken Sie <b>hier</b>, %s[1]!\n"
           "2: In %s[2] liegen %s[1] neue Einträge<br/>100%% privat\n",
       "",
       {{"1", {"Ana"}, "Klicken Sie <b>hier</b>, Ana!"},
        {"2", {"3", "Post"}, "In Post liegen 3 neue Einträge<br/>100% privat"}}},
      {__LINE__, "symfony_messages.fr.xlf",
       header("file.ext", "0", "fr", "-", 3) +
           "1: Bienvenue, %s[1] !\n"
           "2: %s[2] pour %s[1] articles\n"
           "3: Économisez 20 %% sur %s[1]\n",
       "",
       {{"2", {"3", "9,90 €"}, "9,90 € pour 3 articles"}, {"3", {"Tee"}, "Économisez 20 % sur Tee"}}},
      {__LINE__, "okapi_readme.de.xlf",
       header("docs/readme.md", "0", "de", "DE", 4) +
           "2: Siehe das Handbuch zu %s[1].\n"
           "3: Kopiere %s[1] mit <code>cp</code> nach %s[2]\n"
           "4: Das ist **wichtig**.\n",
       "",
       {{"3", {"a.txt", "/tmp"}, "Kopiere a.txt mit <code>cp</code> nach /tmp"},
        {"4", {}, "Das ist **wichtig**."}}},
      {__LINE__, "po2xliff_nl.xlf",
       header("editor.po", "0", "nl", "-", 5) +
           "1: Bestand openen\n"
           "2: %d[1] bestanden naar %s[2] gekopieerd\n"
           "3: %d[1] regel\n"
           "4: %d[1] regels\n"
           "5: Quit\n",
       "po2xliff_nl.xlf" + noTarget, {{"2", {"4", "docs"}, "4 bestanden naar docs gekopieerd"}}},
      {__LINE__, "qt_mainwindow_de.xlf",
       header("mainwindow.cpp", "0", "de", "DE", 3) +
           "1: %s[1] &öffnen\n"
           "2: Zeile %s[1] von %s[2]\n"
           "3: Gespeichert.\\nJetzt beenden?\n",
       "", {{"2", {"3", "10"}, "Zeile 3 von 10"}, {"3", {}, "Gespeichert.\nJetzt beenden?"}}},
      {__LINE__, "xliff2_es.xlf",
       header("app.properties", "0", "es", "ES", 9) +
           "7: Goodbye\n"
           "8: Bienvenido <b>de nuevo</b>, %s[1]. Tiene %d[2] mensajes.\n"
           "9: <i>%s[1] de %s[2]</i>\\tnuevo\n",
       "xliff2_es.xlf" + noTarget,
       {{"8", {"Ana", "5"}, "Bienvenido <b>de nuevo</b>, Ana. Tiene 5 mensajes."},
        {"9", {"Don Quijote", "Cervantes"}, "<i>Don Quijote de Cervantes</i>\tnuevo"}}},
      {__LINE__, "utf16_ja.xlf", header("legacy.resx", "0", "ja", "-", 12) + "12: %s[1] 個のファイルを保存しました\n", "",
       {{"12", {"3"}, "3 個のファイルを保存しました"}}},
      {__LINE__, "winres_ja.sjis.xlf",
       header("setup.rc", "0", "ja", "JP", 2) +
           "1: %s[1] を %s[2] にコピーしています...\n"
           "2: セットアップが完了しました。\n",
       "", {{"1", {"a.txt", "C:\\tmp"}, "a.txt を C:\\tmp にコピーしています..."}}},
      {__LINE__, "shop_de.po",
       header("shop", "2.1", "de", "AT", 6) +
           "1: Grüß Gott, %s[1]!\n"
           "2: Öffnen\n"
           "3: Nach %s[2] wurden %d[1] Dateien kopiert\n"
           "4: %d[1] Datei\n"
           "5: Tab\\thier \"zitiert\" Rück\\\\strich 50%%\n"
           "6: Untranslated\n",
       "shop_de.po" + noTarget + "shop_de.po: warning: plural entries imported as their first form: '%d file'\n",
       {{"1", {"Welt"}, "Grüß Gott, Welt!"},
        {"3", {"5", "Wien"}, "Nach Wien wurden 5 Dateien kopiert"},
        {"5", {}, "Tab\thier \"zitiert\" Rück\\strich 50%"}}},
  };
  for (const Shape &s : shapes) expectShape(s, dir);
}

// The original id and the translators' notes survive as notes.
TEST_F(Import, NotesKeepIdsAndComments) {
  const std::string out = dir.file("notes.xlf");
  // ASSERT, because without a catalog the searches below would only add misleading failures.
  ASSERT_EQ(0, inImports({"import", "--ids", dir.file("ids"), "-o", out, "shop_de.po"}).status);
  // The expected show outputs in these tests contain no notes, so the XML itself is searched.
  const std::string cat = tool_child::slurp(out);
  // The match is exact, including indentation, so it also fixes the order: source, id,
  // translators' comment, references. The placeholder's element carries the bare conversion in ts
  // and the position in id, which show prints together as %s[1].
  EXPECT_NE(std::string::npos,
            cat.find("<trans-unit id=\"1\">\n        <source>Grüß Gott, <x id=\"1\" ts=\"%s\"/>!</source>\n"
                     "        <note>id: Hello, %s!</note>\n"
                     "        <note>TRANSLATORS: the user's name</note>\n"
                     "        <note>references: src/main.c:10</note>\n"))
      << cat;
  // Gettext joins a context and a msgid with the byte 004. XML 1.0 cannot hold that byte, so the
  // note spells it as a backslash and three digits.
  EXPECT_NE(std::string::npos, cat.find("<note>id: menu\\004Open</note>")) << cat;
}

// Numbers in the map never change; new ids get numbers above them, and a
// second language of the product gets the same numbers.
TEST_F(Import, IdMapIsExtendedAndShared) {
  const std::string ids = dir.file("notes.map");
  // A map line is a number, a tab and the id. Starting at 7 leaves a gap below, which shows that
  // new ids go above the largest number and don't fill free ones.
  tool_child::spill(ids, "7\tfolder.count\n");
  ASSERT_EQ(0, inImports({"import", "--ids", ids, "-o", dir.file("de.xlf"), "xcode_de.xliff"}).status);
  // folder.count keeps 7 although it is the second unit of the file; with a new map it gets 2, as
  // in EveryToolsShape. The other four ids take 8 to 11 in file order.
  const std::string extended =
      "7\tfolder.count\n8\tHello, %@!\n9\tsync.progress\n10\tSettings\n11\tCFBundleDisplayName\n";
  EXPECT_EQ(extended, tool_child::slurp(ids));
  // The same file now supplies the English catalog from its source texts. All ids are already in
  // the map, so it must come out byte for byte the same.
  Result en = inImports({"import", "--source", "--ids", ids, "-o", dir.file("en.xlf"), "xcode_de.xliff"});
  EXPECT_EQ(0, en.status) << en.err;
  EXPECT_EQ("", en.err);  // --source: a missing target is no matter
  EXPECT_EQ(extended, tool_child::slurp(ids));
  // Because both imports used one map, a number stands for the same unit in both catalogs, and
  // they can be checked against each other.
  Result against = inImports({"check", "--against", dir.file("en.xlf"), dir.file("de.xlf")});
  EXPECT_EQ(0, against.status) << against.err;
  // The listing is in number order, so folder.count comes first here, and the unused numbers 1 to
  // 6 leave no trace. The largest number is 11 for five messages.
  EXPECT_EQ(header("Notes/en.lproj/Localizable.strings", "0", "en", "-", 11) +
                "7: %s[1] holds %!d[2] notes\n8: Hello, %s[1]!\n9: %d[1]%% synced, %.1f[2] MB left\n"
                "10: Settings\n11: Notes\n",
            inImports({"show", dir.file("en.xlf")}).out);
}

TEST_F(Import, Options) {
  struct Case {
    int line;
    std::vector<std::string> options;
    std::string input;
    std::string show;
  };
  // Each row shows what an option changes against the plain import. --lang replaces the file's DE
  // by LI, accepts an underscore, and drops the script of zh-Hant-TW to store zh and TW. --file
  // takes the units of one file element only, so its single unit gets number 1. --fuzzy lets
  // "Löschen?" in as number 4, which moves the later messages up by one and the largest number
  // from 6 to 7.
  const std::vector<Case> cases = {
      {__LINE__, {"--lang", "de_LI", "--product-name", "Notes", "--product-version", "3.1"}, "qt_mainwindow_de.xlf",
       header("Notes", "3.1", "de", "LI", 3) + "1: %s[1] &öffnen\n2: Zeile %s[1] von %s[2]\n3: Gespeichert.\\nJetzt beenden?\n"},
      {__LINE__, {"--source"}, "symfony_messages.fr.xlf",
       header("file.ext", "0", "en", "-", 3) +
           "1: Welcome, %s[1]!\n2: %s[1] items for %s[2]\n3: Save 20%% on %s[1]\n"},
      {__LINE__, {"--file", "Notes/en.lproj/InfoPlist.strings", "--lang", "zh-Hant-TW"}, "xcode_de.xliff",
       header("Notes/en.lproj/InfoPlist.strings", "0", "zh", "TW", 1) + "1: Notizen\n"},
      {__LINE__, {"--fuzzy"}, "shop_de.po",
       header("shop", "2.1", "de", "AT", 7) +
           "1: Grüß Gott, %s[1]!\n2: Öffnen\n3: Nach %s[2] wurden %d[1] Dateien kopiert\n4: Löschen?\n"
           "5: %d[1] Datei\n6: Tab\\thier \"zitiert\" Rück\\\\strich 50%%\n7: Untranslated\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // The output is overwritten by each row, but the map is named after the row's line. A shared
    // map would carry numbers over: after the three ids of the first row, new ones would start at
    // 4.
    const std::string out = dir.file("opt.xlf"), ids = dir.file("opt" + std::to_string(c.line) + ".ids");
    std::vector<std::string> args{"import", "--ids", ids, "-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(c.input);
    Result r = inImports(args);
    // Standard error is printed on failure but not compared, as some of these imports also warn,
    // for example about untranslated units.
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(c.show, inImports({"show", out}).out);
  }
}

// Every problem of the file is reported; nothing is written, an existing
// output and id map stay as they were, and no temporary file is left.
TEST_F(Import, BadInputWritesNothing) {
  struct Case {
    int line;
    std::vector<std::string> args;  // before "-o OUT"
    std::string err;
  };
  // Problems are listed as file:line:column where they have a place in a file, and the whole text
  // is compared, so order counts too. In the conflict.map row the input's problem comes before
  // those of the map. The bytes EF BF BE are U+FFFE in UTF-8, which XML 1.0 excludes just as it
  // does most control characters.
  const std::vector<Case> cases = {
      {__LINE__, {"bad_entity.xlf"}, "bad_entity.xlf:7:20: not well-formed: undefined entity &eacute;\n"},
      {__LINE__, {"bad_stateful.xlf"}, "bad_stateful.xlf:1:31: not well-formed: unknown encoding\n"},
      {__LINE__, {"bad_version.xlf"},
       "bad_version.xlf:2:1: unknown XLIFF version '3.0' (versions 1.0 to 1.2 and 2.0 to 2.2 are read)\n"},
      {__LINE__, {"--ids", "menu.map", "bad_duplicate.xlf"},
       "bad_duplicate.xlf:7:7: unit 'count': the target drops \"%d\"\n"
       "bad_duplicate.xlf:9:9: duplicate id 'open' (first at line 5)\n"
       "bad_duplicate.xlf:10:9: duplicate id 'close' (first at line 6)\n"},
      {__LINE__, {"--ids", "menu.map", "bad_placeholders.xlf"},
       "bad_placeholders.xlf:5:7: unit 'cart': the target's \"%s\" is a %s value where the source's \"%d\" is a %d\n"
       "bad_placeholders.xlf:5:7: unit 'cart': the target drops \"%s\"\n"
       "bad_placeholders.xlf:6:7: unit 'hello': the target uses \"{friend}\", which the source lacks\n"
       "bad_placeholders.xlf:7:7: unit 'total': the target's \"%1$s\" is a %s value where the source's \"%1$d\" is a %d\n"
       "bad_placeholders.xlf:8:7: unit 'gap': the source has no placeholder for argument 1\n"},
      {__LINE__, {"--ids", "menu.map", "bad_syntax.po"},
       "bad_syntax.po:7:8: the string is not closed\n"
       "bad_syntax.po:10:1: unknown keyword 'msgtxt'\n"
       "bad_syntax.po:12:13: a bad escape sequence\n"
       "bad_syntax.po:15:1: a continuation string without a keyword\n"},
      {__LINE__, {"--ids", "conflict.map", "numeric_conflict.xlf"},
       "numeric_conflict.xlf:5:7: conflict: id 2 is a message number, and the id map conflict.map gives it to 'close'\n"
       "conflict.map:3:1: conflict: number 2 is given to 'close' and to 'quit'\n"
       "conflict.map:4:3: conflict: id 'open' has numbers 1 and 3\n"},
      {__LINE__, {"angular_messages.de.xlf"},
       "angular_messages.de.xlf:5:7: unit '5e1b6e2c8d0f4a7b9c3e1d2f0a6b8c4e7d9f1a3b' has no numeric id; give an id "
       "map with --ids MAP\n"
       "angular_messages.de.xlf:15:7: unit 'inboxCount' has no numeric id; give an id map with --ids MAP\n"},
      {__LINE__, {"--ids", dir.file("new.map"), "--lang", "es-419", "okapi_readme.de.xlf"},
       "okapi_readme.de.xlf: language 'es-419' cannot be stored as \"ll\" or \"ll-RR\"; give one with --lang\n"},
      {__LINE__, {"bad_structure.xlf"},
       "bad_structure.xlf:5:70: unit '1': a second <target>\n"
       "bad_structure.xlf:6:7: unit '2': no <source>\n"
       "bad_structure.xlf:7:47: unit '3': a second <source>\n"},
      {__LINE__, {"bad_charset.po"}, "bad_charset.po:1:1: unknown charset 'X-NO-SUCH-CHARSET'\n"},
      {__LINE__, {"--ids", dir.file("control.map"), "bad_control.po"},
       "bad_control.po:12:1: unit 'beep\\a': a control character that a catalog cannot hold\n"
       "bad_control.po:16:1: unit 'mark \xEF\xBF\xBE': a control character that a catalog cannot hold\n"},
      {__LINE__, {"bad_glot_export.xlf"},
       "bad_glot_export.xlf:5:7: unit '1': placeholder 1 holds \"%s[2]\", not one conversion\n"
       "bad_glot_export.xlf:5:7: unit '1': the message \"Kopiere %s[2][1]\" is refused: position 2 is "
       "larger than the format's number of conversions\n"
       "bad_glot_export.xlf:9:7: unit '2': placeholder 1 holds \"\", not one conversion\n"},
      {__LINE__, {"--file", "Other.strings", "xcode_de.xliff"},
       "xcode_de.xliff: no file element has original=\"Other.strings\"\n"},
      {__LINE__, {"--ids", dir.file("header.map"), "--product-name", "Shop\x01", "symfony_messages.fr.xlf"},
       "glot: " + dir.file("old.xlf") + ": the product name or version holds a character that a catalog cannot hold\n"},
  };
  // Several rows pass this map from the test data itself, so its content is kept to prove after
  // the loop that no failed import extended it.
  const std::string menuMap = tool_child::slurp(importDir + "/menu.map");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    const std::string out = dir.file("old.xlf");
    // Written afresh for every row, so that a row which damages the output doesn't make the
    // following ones fail as well.
    tool_child::spill(out, "old");
    std::vector<std::string> args{"import", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = inImports(args);
    // Status 1 stands for bad input; a wrong command line gives 2, as Usage expects.
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err, r.err);
    EXPECT_EQ("old", tool_child::slurp(out));
    // The old output must be the only file in the directory. This rules out temporary files and
    // also the maps that some rows name there, such as new.map, which must not be created by a
    // failed import.
    EXPECT_EQ(std::vector<std::string>{"old.xlf"}, dir.names());
  }
  EXPECT_EQ(menuMap, tool_child::slurp(importDir + "/menu.map"));
}

TEST_F(Import, Usage) {
  struct Case {
    int line;
    std::vector<std::string> args;
    std::string err;
  };
  // These mistakes lie in the command line, so the messages name the command instead of a place in
  // a file and end with a pointer to the help.
  const std::vector<Case> cases = {
      {__LINE__, {"import", "shop_de.po"}, "glot import: no output given (-o OUT)\nTry 'glot import --help'.\n"},
      {__LINE__, {"import", "-o", "x", "a.po", "b.po"},
       "glot import: exactly one input file is needed\nTry 'glot import --help'.\n"},
      {__LINE__, {"import", "--frobnicate", "a.po"},
       "glot import: unknown option '--frobnicate'\nTry 'glot import --help'.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Result r = inImports(c.args);
    EXPECT_EQ(2, r.status);
    EXPECT_EQ(c.err, r.err);
  }
}

// Printf conversions and framework placeholders in text, as C, Objective-C,
// Symfony, Angular, .NET and Qt write them, and a percent sign of the text.
TEST_F(Import, PlaceholdersInText) {
  struct Case {
    int line;
    std::string text;  // a PO msgid
    // The expected message as show prints it, without the number in front and the newline after
    // it.
    std::string message;
  };
  // Conversions without a position are numbered from left to right, and named placeholders go
  // above explicit positions: in "%2$d: %name% and %1$s" the name gets 3. Length modifiers are
  // reduced, so %ld, %lld and %zu become the ! forms and %hhu becomes %hu. What is not taken as a
  // placeholder stays text with its percent sign doubled: %e, %p, and "50% off", although "% o"
  // could be read as a conversion with a space flag. The plural form and {} stay as they are and
  // use up no position.
  const std::vector<Case> cases = {
      {__LINE__, "%s %@ %d %i %u", "%s[1] %s[2] %d[3] %d[4] %u[5]"},
      {__LINE__, "%ld %lld %lu %zu %hd %hhu", "%!d[1] %!d[2] %!u[3] %!u[4] %hd[5] %hu[6]"},
      {__LINE__, "%x %X %o %#x %lx", "%x[1] %X[2] %o[3] %#x[4] %!x[5]"},
      {__LINE__, "%c %lc %f %.2f %Lf %F", "%c[1] %lc[2] %f[3] %.2f[4] %Lf[5] %f[6]"},
      {__LINE__, "%-5d|%05.1f|%+d|%*d", "%-5d[1]|%05.1f[2]|%+d[3]|%*d[4]"},
      {__LINE__, "%2$s before %1$s", "%s[2] before %s[1]"},
      {__LINE__, "100%% and 50% off, %e, %p, 100%", "100%% and 50%% off, %%e, %%p, 100%%"},
      {__LINE__, "%name% has %d%%", "%s[1] has %d[2]%%"},
      {__LINE__, "%2$d: %name% and %1$s", "%d[2]: %s[3] and %s[1]"},
      {__LINE__, "{name}, { count }, {{ user.name }}, {0}, {1}", "%s[1], %s[2], %s[3], %s[4], %s[5]"},
      {__LINE__, "{n, plural, one {x}} {} {y}", "{n, plural, one {x}} {} %s[1]"},
      {__LINE__, "%1 of %2, %L3", "%s[1] of %s[2], %s[3]"},
  };
  // In a PO file the entry with the empty msgid is the header, and its msgstr holds the metadata
  // fields.
  std::string po = "msgid \"\"\nmsgstr \"Language: en\\n\"\n";
  // The context is a plain number, so the unit has a numeric id and the import needs no map. The
  // text goes between the quotes unescaped; a new case with a quote or backslash must bring its
  // own PO escapes.
  for (size_t i = 0; i < cases.size(); ++i)
    po += "\nmsgctxt \"" + std::to_string(i + 1) + "\"\nmsgid \"" + cases[i].text + "\"\nmsgstr \"\"\n";
  const std::string input = dir.file("texts.po"), out = dir.file("texts.xlf");
  tool_child::spill(input, po);
  // All msgstr are empty, so --source makes the msgid the message text.
  Result r = inImports({"import", "--source", "--lang", "en", "-o", out, input});
  ASSERT_EQ(0, r.status) << r.err;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].line);
    Result s = inImports({"show", out, std::to_string(i + 1)});
    // Only the last line of the output is compared. The search starts at size - 2 to step over the
    // final newline and finds the one before it: in "a\n1: x\n", 7 characters long, it finds index
    // 1 and the line starts at 2. With no earlier newline, npos + 1 is 0 and the whole output is
    // taken, which also covers empty output.
    EXPECT_EQ(std::to_string(i + 1) + ": " + cases[i].message + "\n", s.out.substr(s.out.rfind('\n', s.out.size() - 2) + 1));
  }
}
