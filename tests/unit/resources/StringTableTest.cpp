/*
 * Checks how string tables are read from text and how the shared text table serves them.
 * `luxStringTable` parses a bracketed header followed by `name = "text"` entries. `CCSVData`
 * splits semicolon-separated rows into cells. The `TextTable` singleton loads either of these
 * forms by file name, fills in defaults for keys the file lacks, and keeps a corruption mark that
 * later loads do not clear.
 */
#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "platform/text/TextTable.h"
#include "platform/text/luxStringTable.h"

namespace {

std::string Get(const luxStringTable& t, const std::string& name) {
  const char* s = t.GetString(name);
  return s ? s : "<none>";
}

TEST(StringTable, ReadsEntriesEscapesAndContinuations) {
  LogCapture log;
  // The input starts with a UTF-8 byte order mark and a CRLF header line, and neither may produce
  // a log row.
  luxStringTable t("s.txt",
                   "\xEF\xBB\xBF[LUXSTRINGTABLE]\r\n"
                   "; a comment line\n"
                   "hello = \"Hello\"\n"
                   "multi=\"first part   \n        second part\"\n"
                   "esc = \"a\\nb \\\"q\\\" back\\\\slash\"\n"
                   "semi = \"x;y\"\n"
                   "dup = \"one\"\n"
                   "dup = \"two\"\n"
                   "utf = \"\xC3\xA9t\xC3\xA9\"");
  EXPECT_EQ("", log.All());
  EXPECT_EQ("Hello", Get(t, "hello"));
  // A text broken over two lines loses the trailing spaces and the next line's indentation,
  // leaving one space: "first part   " plus "        second part" gives "first part second part".
  EXPECT_EQ("first part second part", Get(t, "multi"));
  EXPECT_EQ("a\nb \"q\" back\\slash", Get(t, "esc"));
  EXPECT_EQ("x;y", Get(t, "semi"));
  // When a name appears twice, the later entry replaces the earlier one.
  EXPECT_EQ("two", Get(t, "dup"));
  EXPECT_EQ("\xC3\xA9t\xC3\xA9", Get(t, "utf"));
  EXPECT_EQ("<none>", Get(t, "missing"));
}

TEST(StringTable, LongNamesAreCutAndLongTextsKept) {
  std::string name(70, 'n');
  std::string text(20000, 't');
  luxStringTable t("s.txt", "[LUXSTRINGTABLE]\n" + name + " = \"" + text + "\"");
  // The 70-character name is stored as its first 63 characters, while all 20000 characters of the
  // text are kept. Looking up the full name finds nothing.
  EXPECT_EQ(text, Get(t, name.substr(0, 63)));
  EXPECT_EQ("<none>", Get(t, name));
}

TEST(StringTable, FormatErrorsKeepEarlierEntries) {
  struct Case {
    const char* text;
    size_t entries;
  } cases[] = {
      {"[LUXSTRINGTABLE]\na = \"1\"\nb \"2\"\nc = \"3\"", 1},
      {"[LUXSTRINGTABLE]\na = \"1\"\nb = 2\nc = \"3\"", 1},
      {"[LUXSTRINGTABLE", 0},
      {"LUXSTRINGTABLE]\na = \"1\"", 0},
  };
  for (const auto& c : cases) {
    LogCapture log;
    luxStringTable t("bad.txt", c.text);
    EXPECT_EQ(c.entries, t.Size()) << c.text;
    EXPECT_TRUE(log.Contains("String table bad.txt has incorrect format.")) << c.text;
  }
}

TEST(StringTable, EndOfTextCases) {
  // A text cut short by the end of the file, a backslash at the very end, a
  // name at the end: nothing read past the end, nothing logged.
  for (const char* text : {"[LUXSTRINGTABLE]\na = \"open", "[LUXSTRINGTABLE]\na = \"x\\", "[LUXSTRINGTABLE]\nname",
                           "[LUXSTRINGTABLE]", "[LUXSTRINGTABLE]\n"}) {
    LogCapture log;
    luxStringTable t("s.txt", text);
    EXPECT_EQ("", log.All()) << text;
  }
  // A text left open at the end of the file keeps what was read up to that point.
  luxStringTable t("s.txt", "[LUXSTRINGTABLE]\na = \"open");
  EXPECT_EQ("open", Get(t, "a"));
}

TEST(StringTable, UnreadableFileGivesAnEmptyTable) {
  // A file that cannot be read gives an empty table rather than a failure.
  luxStringTable t("/nonexistent/strings.txt");
  EXPECT_EQ(0u, t.Size());
}

std::vector<std::vector<std::string>> Csv(const std::string& text) {
  CCSVData csv;
  csv.LoadFromText(text);
  return csv.Rows();
}

TEST(CSVData, SplitsCellsByTheQuotingRules) {
  using Rows = std::vector<std::vector<std::string>>;
  struct Case {
    const char* text;
    Rows rows;
  } cases[] = {
      {"a;\"b;c\";d\n", {{"a", "b;c", "d"}}},
      {"\"say \"\"hi\"\"\";x\n", {{"say \"hi\"", "x"}}},
      {"ab\"cd;e\n", {{"ab\"cd", "e"}}},
      {";\n", {{"", ""}}},
      {"\n", {{""}}},
      {"a\n\nb\n", {{"a"}, {""}, {"b"}}},
      {"x\\ny;\"q\\nr\"\n", {{"x\ny", "q\nr"}}},
      {"a;b\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"\"quoted\"tail;z\n", {{"quotedtail", "z"}}},
      // The last line is read even without its line feed.
      {"a;b\nlast;line", {{"a", "b"}, {"last", "line"}}},
      {"", {}},
  };
  // A quoted cell keeps its semicolons, and a doubled quote inside it yields one quote. A quote in
  // the middle of an unquoted cell is kept as is. The sequence \n becomes a line feed both inside
  // and outside quotes. CRLF line ends are stripped. Text after a closing quote is appended to the
  // cell.
  for (const auto& c : cases) EXPECT_EQ(c.rows, Csv(c.text)) << c.text;
}

TEST(CSVData, LoadAndGetCell) {
  TempDir dir;
  CCSVData csv;
  ASSERT_TRUE(csv.Load(dir.Write("t.csv", "k;v\nk2;v2")));
  EXPECT_EQ("v2", csv.GetCell(1, 1));
  EXPECT_EQ("", csv.GetCell(1, 2));
  // An index beyond the last row or the last cell gives an empty string.
  EXPECT_EQ("", csv.GetCell(5, 0));
  EXPECT_FALSE(csv.Load(dir.path.string() + "/missing.csv"));
  // A failed `Load` also drops the rows kept from the earlier load.
  EXPECT_TRUE(csv.Rows().empty());
}

class TextTableTest : public ::testing::Test {
 protected:
  // The table is a process-wide singleton, so it is reset on both sides of each test to keep
  // strings and the corruption mark from leaking between tests.
  void SetUp() override { TextTable::Instance().Reset(); }
  void TearDown() override { TextTable::Instance().Reset(); }
  TempDir dir;
  TextTable& table = TextTable::Instance();
};

TEST_F(TextTableTest, EmptyBeforeTheFirstLoad) {
  EXPECT_FALSE(table.HasString("WARNING"));
  EXPECT_EQ("$ NO STRING $WARNING", table.GetString("WARNING"));
}

TEST_F(TextTableTest, StringTableFormWithDefaultsOnlyWhenMissing) {
  table.Load(dir.Write("strings.txt",
                       "[LUXSTRINGTABLE]\nWARNING = \"Achtung!\"\nTITLE = \"Tidesong\"\nEND_OF_STRINGS = \"\"\n"));
  EXPECT_EQ("Achtung!", table.GetString("WARNING"));
  // Defaults fill in only keys the file lacks: `WARNING` keeps the file's "Achtung!", while
  // `ERRORS` falls back to "Error!".
  EXPECT_EQ("Error!", table.GetString("ERRORS"));
  EXPECT_EQ(
      "Your screen resolution is not supported for windowed game mode.\n"
      "Game will be automatically switched to full screen.",
      table.GetString("FORCING_FULLSCREEN"));
  EXPECT_EQ("Tidesong", table.GetString("TITLE"));
  EXPECT_TRUE(table.HasString("TITLE"));
  EXPECT_EQ("$ NO STRING $nokey", table.GetString("nokey"));
  EXPECT_FALSE(table.IsCorrupted());
  table.SetString("TITLE", "Other");
  EXPECT_EQ("Other", table.GetString("TITLE"));
}

TEST_F(TextTableTest, CorruptionMarksTheLastValidEntry) {
  LogCapture log;
  table.Load(dir.Write("strings.txt", "[LUXSTRINGTABLE]\ngreeting = \"Hello\"\nbroken \"x\"\n"));
  EXPECT_TRUE(table.IsCorrupted());
  // The mark records the last entry read before the error, in the form name=text.
  EXPECT_EQ("greeting=Hello", table.LastValid());
  EXPECT_EQ("Hello", table.GetString("greeting"));
  EXPECT_EQ("Warning!", table.GetString("WARNING"));
  // A later good load does not clear the mark.
  table.Load(dir.Write("ok.txt", "[LUXSTRINGTABLE]\nEND_OF_STRINGS = \"\"\n"));
  EXPECT_TRUE(table.IsCorrupted());
  EXPECT_EQ("greeting=Hello", table.LastValid());
  // The new load replaces the strings, even though the mark stays.
  EXPECT_FALSE(table.HasString("greeting"));
}

TEST_F(TextTableTest, UnreadableFileHoldsOnlyTheDefaults) {
  // Right after `Reset`, `WasRead` is true. A missing file clears it, sets the mark and leaves
  // only the defaults.
  EXPECT_TRUE(table.WasRead());
  table.Load(dir.path.string() + "/missing.txt");
  EXPECT_FALSE(table.WasRead());  // the script's SetStringTable names the file in a row
  EXPECT_TRUE(table.IsCorrupted());
  EXPECT_EQ("", table.LastValid());
  EXPECT_EQ("Warning!", table.GetString("WARNING"));
  table.Load(dir.path.string() + "/missing.csv");
  EXPECT_FALSE(table.WasRead());
  table.Load(dir.Write("strings.txt", "[LUXSTRINGTABLE]\nEND_OF_STRINGS = \"\"\n"));
  EXPECT_TRUE(table.WasRead());
}

TEST_F(TextTableTest, CsvFormInAnyCase) {
  // The upper-case .CSV extension still selects the CSV form. Rows starting with '#' or with an
  // empty key are skipped, and cells past the second are ignored. A key alone gives an empty
  // string. Rows after `END_OF_STRINGS` are still read.
  table.Load(dir.Write("Texts.CSV",
                       "#comment;ignored\n"
                       ";no key\n"
                       "TITLE;Tidesong;extra\n"
                       "ONLYKEY\n"
                       "TITLE;Tidesong 2\n"
                       "QUOTED;\"a;b\"\n"
                       "END_OF_STRINGS;\n"
                       "LAST;no line feed"));
  EXPECT_EQ("Tidesong 2", table.GetString("TITLE"));
  EXPECT_TRUE(table.HasString("ONLYKEY"));
  EXPECT_EQ("", table.GetString("ONLYKEY"));
  EXPECT_EQ("a;b", table.GetString("QUOTED"));
  EXPECT_EQ("no line feed", table.GetString("LAST"));
  EXPECT_FALSE(table.HasString("#comment"));
  EXPECT_FALSE(table.HasString(""));
  EXPECT_EQ("Error!", table.GetString("ERRORS"));
  EXPECT_FALSE(table.IsCorrupted());
  // After a CSV load, `stringTable` stays null.
  EXPECT_EQ(nullptr, table.stringTable);
}

}  // namespace
