// One key written into a settings text by its line: only that line changes or
// one line is added, and the file's reader then finds the value written under
// that key, however odd the rest of the file is.

#include "settings/ini_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "settings/ini_file.h"
#include "temp_folder.h"

namespace kivra {
namespace {

using testing::TempFolder;
using testing::write_file;

// One table row: the text before the write; the section, key and value passed to with_key_line;
// and the exact text it must return.
struct Case {
  const char* what;
  std::string text;
  const char* section;
  const char* key;
  std::string value;
  std::string expected;
  const char* read_back;  // what the reader finds under the key afterwards
};

// Each case is compared byte for byte and then reloaded through IniFile from disk. A case passes
// only when the writer and the reader agree on which line holds the key.
TEST(KeyLine, ChangesOnlyTheKeysLineOrAddsOneAndTheReaderFindsTheValue) {
  const Case cases[] = {
      {"the line of the key, spelled and spaced as the user wrote it; the rest as it was",
       "[general]\n  W_Width = 30 \nfoo = bar\n", "general", "w_width", "40",
       "[general]\nW_Width=40\nfoo = bar\n", "40"},
      {"lines the reader skips, duplicate unknown keys",
       "[general]\njust words\n=v\nfoo=1\nfoo=2\nw_width=30\nmore words\n", "general", "w_width", "40",
       "[general]\njust words\n=v\nfoo=1\nfoo=2\nw_width=40\nmore words\n", "40"},
      {"a known key given twice: the line whose value is read, the last",
       "[general]\nw_width=30\nw_width=31\n[pd]\nw_width=32\n", "general", "w_width", "40",
       "[general]\nw_width=30\nw_width=40\n[pd]\nw_width=32\n", "40"},
      {"two sections of one name are one section: the key in the first, the last line of the key",
       "[General]\nw_width=30\n[pd]\nDC=5\n[general]\nn_cycles=9\n", "general", "w_width", "40",
       "[General]\nw_width=40\n[pd]\nDC=5\n[general]\nn_cycles=9\n", "40"},
      {"a missing key goes at the end of the section's last part, before comments and blank lines",
       "[General]\nw_width=30\n[pd]\nDC=5\n[general]\nn_cycles=9\njust words\n\n; the game\n[ca]\n", "general",
       "delay", "300",
       "[General]\nw_width=30\n[pd]\nDC=5\n[general]\nn_cycles=9\njust words\ndelay=300\n\n; the game\n[ca]\n",
       "300"},
      {"after a section's header when it has no line yet", "[pd]\n\n[ca]\nv_vr=2\n", "pd", "DC", "5",
       "[pd]\nDC=5\n\n[ca]\nv_vr=2\n", "5"},
      {"CRLF: the replaced line keeps its line end", "[general]\r\nw_width=30\r\nfoo = bar\r\n", "general",
       "w_width", "40", "[general]\r\nw_width=40\r\nfoo = bar\r\n", "40"},
      {"CRLF: a new line ends as the file's lines do", "[general]\r\nw_width=30\r\n\r\n[pd]\r\n", "general",
       "delay", "300", "[general]\r\nw_width=30\r\ndelay=300\r\n\r\n[pd]\r\n", "300"},
      {"CRLF: a new section too", "[general]\r\nw_width=30\r\n", "pd", "DC", "5",
       "[general]\r\nw_width=30\r\n\r\n[pd]\r\nDC=5\r\n", "5"},
      {"a lone CR ends lines too", "[general]\rw_width=30\r", "general", "delay", "300",
       "[general]\rw_width=30\rdelay=300\r", "300"},
      {"without a final line end the replaced line stays without one", "[general]\nw_width=30", "general",
       "w_width", "40", "[general]\nw_width=40", "40"},
      {"without a final line end a new last line has none", "[general]\nw_width=30", "general", "delay",
       "300", "[general]\nw_width=30\ndelay=300", "300"},
      {"without a final line end a new section has none", "[general]\nw_width=30", "pd", "DC", "5",
       "[general]\nw_width=30\n\n[pd]\nDC=5", "5"},
      {"an empty text", "", "Init", "first_time", "0", "[Init]\nfirst_time=0\n", "0"},
      {"the key in another section is not this one", "[pd]\nw_width=30\n", "general", "w_width", "40",
       "[pd]\nw_width=30\n\n[general]\nw_width=40\n", "40"},
      {"a header never closed starts a section no name matches", "[general\nw_width=30\n", "general",
       "w_width", "40", "[general\nw_width=30\n\n[general]\nw_width=40\n", "40"},
      {"a dangling \"[\" at the end would take a new header for its name: it is closed first",
       "[general]\nw_width=30\n[\n", "pd", "DC", "5", "[general]\nw_width=30\n[\n]\n\n[pd]\nDC=5\n", "5"},
      {"a UTF-8 mark before the first line", "\xEF\xBB\xBFw_width=1\n[general]\nw_width=30\n", "general",
       "w_width", "40", "\xEF\xBB\xBFw_width=1\n[general]\nw_width=40\n", "40"},
      {"a header that the reader closes on the next line", "[\n  general ]\nw_width=30\n", "general",
       "w_width", "40", "[\n  general ]\nw_width=40\n", "40"},
      {"a value is one line: nothing after a line break becomes a line of its own", "[general]\nmutation=0.02\n",
       "general", "mutation", "0.05\n[pd]\nDC=100", "[general]\nmutation=0.05\n", "0.05"},
  };
  // One folder serves every case. Each case overwrites the same kivraopt.ini before reading it.
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string written = with_key_line(c.text, c.section, c.key, c.value);
    EXPECT_EQ(written, c.expected);
    write_file(folder / "kivraopt.ini", written);
    IniFile reader;
    ASSERT_TRUE(reader.load(folder / "kivraopt.ini"));
    // value_or turns a key the reader cannot find into "<missing>", so that case fails with a
    // readable value.
    EXPECT_EQ(reader.value(c.section, c.key).value_or("<missing>"), c.read_back);
  }
}

// Texts made of the pieces that trip readers: headers of either case, open
// and dangling brackets, keys without values, blanks, comments and all three
// line ends, with or without a final one.
std::string odd_text(std::mt19937& random) {
  // Pieces are joined with nothing between them, so brackets, equals signs, comment marks and line
  // ends combine into headers, keys and values in any order.
  static const char* const pieces[] = {"[general]", "[General]", "[pd]", "[", "]", "[ general ]", "w_width",
                                       "W_WIDTH",   "delay",     "DC",   "x", "=",  "=7",          " ",
                                       "\t",        "\n",        "\r\n", "\r", ";", "#",  "5"};
  // About one text in eight begins with the UTF-8 byte order mark.
  std::string text = random() % 8 == 0 ? "\xEF\xBB\xBF" : "";
  // From 0 to 39 pieces, so the empty text is among the inputs.
  const int count = static_cast<int>(random() % 40);
  for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
  return text;
}

// A property test over 2000 random texts, each given five writes in turn. The reader must find
// every written value, keys that no write touches must read as they did before, and repeating the
// writes must change nothing.
TEST(KeyLine, OnAnyTextTheReaderFindsEveryValueWrittenAndNothingElseChanges) {
  struct Write {
    const char* section;
    const char* key;
    const char* value;
  } const writes[] = {{"Init", "first_time", "0"}, {"general", "w_width", "40"}, {"general", "delay", "300"},
                      {"pd", "DC", "7"},           {"pd", "x", "y"}};
  // Keys that no write touches: the reader must find them as before.
  const Write untouched[] = {{"general", "x", ""}, {"", "w_width", ""}, {"general", "DC", ""}, {"ca", "x", ""}};
  TempFolder folder;
  // Every read goes through the file on disk, so the real IniFile::load parses each text.
  const auto read = [&](const std::string& text, IniFile& file) {
    write_file(folder / "kivraopt.ini", text);
    file.load(folder / "kivraopt.ini");
  };
  // A fixed seed makes the 2000 texts the same on every run, so a failing text can be reproduced.
  std::mt19937 random(14);
  for (int round = 0; round < 2000; ++round) {
    const std::string text = odd_text(random);
    // PrintToString shows control characters such as \r escaped in the failure trace.
    SCOPED_TRACE(::testing::PrintToString(text));
    IniFile old_file;
    read(text, old_file);
    std::string saved = text;
    // The writes are chained: each works on the text the previous one returned. A later write must
    // therefore keep the lines that earlier writes added or changed.
    for (const Write& w : writes) saved = with_key_line(saved, w.section, w.key, w.value);

    IniFile file;
    read(saved, file);
    // This includes pd/x, whose key also appears among the noise pieces, so the write must win
    // over any stray x line in that section.
    for (const Write& w : writes) EXPECT_EQ(file.value(w.section, w.key), std::string(w.value)) << w.section << "/" << w.key;
    // The untouched pairs include an empty section and keys that share a name with written keys in
    // other sections, so a write landing in the wrong place shows up here.
    for (const Write& u : untouched)
      EXPECT_EQ(file.value(u.section, u.key), old_file.value(u.section, u.key)) << u.section << "/" << u.key;
    // The same writes once more find every line they wrote: nothing changes.
    std::string again = saved;
    // Each line written in the first pass must be found again and left as it is, so the text stays
    // identical.
    for (const Write& w : writes) again = with_key_line(again, w.section, w.key, w.value);
    EXPECT_EQ(again, saved);
    // Stops at the first failing text so that one fault does not repeat across 2000 traces.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace kivra
