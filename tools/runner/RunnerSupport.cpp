/*
 * Parses the runner's input and expectation files and checks the expectations against what a game
 * run left behind: Log.html, app.log, BMP screenshots and the run facts in SCheckContext. Both
 * parsers go through ForEachLine, which reads the whole file, splits each line into words and
 * records where each word starts, so a trailing text argument keeps its inner blanks.
 * CheckExpectations reads both logs once and walks the expectations in file order. "log-row" and
 * "applog" each keep a cursor, so each match must come after the previous one. The counting kinds
 * unfold the logs' "repeated N more times" rows lazily, at most once per log.
 */
#include "tools/runner/RunnerSupport.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "Orrery/Core/Log/GameLog.h"

namespace lumaris::runner {
namespace {

// If the file cannot be opened, the stream reads nothing and the result is empty, so a missing log
// is checked as an empty one; `ok` tells only whether the file opened.
std::string ReadAll(const std::string& path, bool* ok = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (ok) *ok = static_cast<bool>(in);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Dropping a trailing '\r' makes CRLF files parse like LF ones, and a text argument never ends in
// blanks.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// The words of a line and, for each word index, where the rest of the line starts.
void SplitWords(const std::string& line, std::vector<std::string>& words, std::vector<std::size_t>& starts) {
  // Example: "  5 key 65" gives the words 5, key and 65 with starts 2, 4 and 8. Callers take
  // line.substr(starts[i]) to keep the rest of the line verbatim. Both vectors are only appended
  // to, so callers pass fresh ones.
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::size_t b = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    words.push_back(line.substr(b, i - b));
    starts.push_back(b);
  }
}

// Reads the "<what> file" at `path` and hands each line that is neither blank
// nor a '#' comment to `onLine(line, number, words, starts)`; stops at the
// first line it returns false for (it has set `error`).
template <typename OnLine>
bool ForEachLine(const std::string& path, const char* what, std::string& error, OnLine onLine) {
  bool ok = false;
  std::istringstream in(ReadAll(path, &ok));
  if (!ok) {
    error = std::string("cannot read the ") + what + " file " + path;
    return false;
  }
  std::string line;
  int number = 0;
  // `number` counts every line, blank and comment ones included, so error messages give the file's
  // own line numbers.
  while (std::getline(in, line)) {
    ++number;
    line = TrimRight(line);
    std::vector<std::string> w;
    std::vector<std::size_t> starts;
    SplitWords(line, w, starts);
    // SplitWords never yields an empty word, so w[0][0] exists. Only a first word beginning with
    // '#' makes a comment; a '#' later in the line stays part of the text.
    if (w.empty() || w[0][0] == '#') continue;
    if (!onLine(line, number, w, starts)) return false;
  }
  return true;
}

// Names are case-sensitive; an unknown name leaves `level` unchanged and returns false.
bool ParseLevel(const std::string& name, ELogLevel& level) {
  if (name == "Info")
    level = ELogLevel::Info;
  else if (name == "Debug")
    level = ELogLevel::Debug;
  else if (name == "Warning")
    level = ELogLevel::Warning;
  else if (name == "Error")
    level = ELogLevel::Error;
  else
    return false;
  return true;
}

// The exact text of a row's body in Log.html.
std::string RowText(ELogLevel level, const std::string& text) {
  // Searching for the label, then the escaped text, then the closing cell tags means the expected
  // text must be the logged text in full, not a prefix of it.
  return CGameLog::LevelLabel(level) + CGameLog::Escape(text) + "\t</FONT></TD>";
}

// A row of a log as the game wrote it and how often it came: 1, plus the
// repeats that the count rows after it folded into "Last row repeated N more
// times" (or "Last K rows repeated N more times" for a round of K rows, with
// " so far" while a run was cut short). Counting only the written rows took a
// row that came a hundred times in a row for one that came once.
struct SLogRow {
  // For Log.html this includes the closing "</TR>" (see HtmlLogRows); for app.log, the indented
  // continuation lines are joined by '\n'.
  std::string text;  // Log.html: the row's markup from <TR> to </TR>; app.log: the line and its continuations
  // 1 for the row itself; Unfold adds the repeats.
  uint64_t times = 1;
};

// "Last row repeated 1,234 more times[ so far]" at `at` of `text`: the rows and
// the repeats it counts; false for any other text. `end` is where the count
// must end (the rest of the row).
bool ReadCount(const std::string& text, std::size_t at, const std::string& end, std::size_t& rows, uint64_t& repeats) {
  // `take` advances the cursor only when the word matches, so a failed optional word leaves `at`
  // where it was.
  auto take = [&](const char* word) {
    const std::size_t n = std::char_traits<char>::length(word);
    if (text.compare(at, n, word) != 0) return false;
    at += n;
    return true;
  };
  auto number = [&](uint64_t& value) {
    const std::size_t from = at;
    value = 0;
    // Commas are skipped as digit separators: "1,204" reads as 1204.
    while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == ',')) {
      if (text[at] != ',') value = value * 10 + static_cast<uint64_t>(text[at] - '0');
      ++at;
    }
    return at > from;
  };
  if (!take("Last ")) return false;
  rows = 1;
  // Without "row" directly after "Last ", the text must be "K rows" with K of at least 1. Example:
  // "Last 3 rows repeated 1,204 more times so far" gives rows 3 and repeats 1204.
  if (!take("row")) {
    uint64_t k = 0;
    if (!number(k) || !take(" rows") || k == 0) return false;
    rows = static_cast<std::size_t>(k);
  }
  if (!take(" repeated ") || !number(repeats) || !take(" more time")) return false;
  // The "s" is optional, so both "1 more time" and "2 more times" are accepted, with or without "
  // so far".
  take("s");
  take(" so far");
  // Whatever follows must be exactly `end` and nothing after it, so a row with extra text after
  // the count is treated as an ordinary row.
  return take(end.c_str()) && at == text.size();
}

// Adds the repeats of each count row to the rows it counts, and drops the
// count rows themselves.
std::vector<SLogRow> Unfold(std::vector<SLogRow> rows,
                            const std::function<bool(const std::string&, std::size_t&, uint64_t&)>& isCount) {
  std::vector<SLogRow> out;
  for (SLogRow& row : rows) {
    std::size_t k = 0;
    uint64_t repeats = 0;
    // A count of K rows adds its repeats to the last K rows already kept. Earlier count rows were
    // never kept, so a round counts only real rows. If K exceeds the rows kept so far, the count
    // row is kept as an ordinary row. Example: A, B, "Last 2 rows repeated 3 more times" gives A
    // and B times 4 each.
    if (isCount(row.text, k, repeats) && k <= out.size()) {
      for (std::size_t i = out.size() - k; i < out.size(); ++i) out[i].times += repeats;
      continue;
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::vector<SLogRow> HtmlLogRows(const std::string& log) {
  std::vector<SLogRow> rows;
  // The next search starts one past this "<TR>". A row is cut from its "<TR>" through its "</TR>"
  // (+5 covers the tag); a row with no closing tag runs to the end of the log.
  for (std::size_t p = log.find("<TR>"); p != std::string::npos; p = log.find("<TR>", p + 1)) {
    const std::size_t end = log.find("</TR>", p);
    rows.push_back({log.substr(p, end == std::string::npos ? std::string::npos : end + 5 - p)});
  }
  // A count row's text must end exactly with this, up to and including "</TR>", for ReadCount to
  // accept it.
  const std::string rowEnd = "\t</FONT></TD>\n</TR>";
  return Unfold(std::move(rows), [&](const std::string& row, std::size_t& k, uint64_t& repeats) {
    // The count is read right after a level label, so a count row logged at any of the four levels
    // is recognised.
    for (ELogLevel level : {ELogLevel::Info, ELogLevel::Debug, ELogLevel::Warning, ELogLevel::Error}) {
      const std::string label = CGameLog::LevelLabel(level);
      const std::size_t at = row.find(label);
      if (at != std::string::npos && ReadCount(row, at + label.size(), rowEnd, k, repeats)) return true;
    }
    return false;
  });
}

std::vector<SLogRow> AppLogRows(const std::string& log) {
  // A row of several lines goes on in lines indented by four blanks.
  std::vector<SLogRow> rows;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    // A line indented by four blanks joins the row before it; at the very start it has no row to
    // join and becomes a row of its own.
    if (!rows.empty() && line.compare(0, 4, "    ") == 0)
      rows.back().text += "\n" + line;
    else
      rows.push_back({line});
  }
  return Unfold(std::move(rows), [](const std::string& row, std::size_t& k, uint64_t& repeats) {
    // In app.log the count is the whole line, from its first character to its end.
    return ReadCount(row, 0, "", k, repeats);
  });
}

// How often `text` came in the rows: each time it is in a row, times the row came.
long CountInRows(const std::vector<SLogRow>& rows, const std::string& text) {
  // Matches are counted without overlap, and each adds the row's `times`. Example: a row with
  // times 4 holding the text twice adds 8.
  long n = 0;
  for (const SLogRow& row : rows)
    for (std::size_t p = row.text.find(text); p != std::string::npos; p = row.text.find(text, p + text.size()))
      n += static_cast<long>(row.times);
  return n;
}

}  // namespace

bool ParseInputFile(const std::string& path, std::map<uint64_t, std::vector<SInputEvent>>& out, std::string& error) {
  return ForEachLine(
      path, "input", error,
      [&](const std::string& line, int number, const std::vector<std::string>& w,
          const std::vector<std::size_t>& starts) {
        auto bad = [&](const std::string& why) {
          error = path + ":" + std::to_string(number) + ": " + why;
          return false;
        };
        // Events go into a map keyed by frame, so they come out in frame order whatever the file's
        // order; events of one frame keep the file's order.
        if (w.size() < 2) return bad("expected: FRAME EVENT ...");
        SInputEvent e;
        const uint64_t frame = std::strtoull(w[0].c_str(), nullptr, 10);
        const std::string& k = w[1];
        // A missing optional word gives the default, so the button is 1 unless a fifth word names
        // another.
        auto num = [&](std::size_t i, float def) { return i < w.size() ? std::strtof(w[i].c_str(), nullptr) : def; };
        if (k == "move" || k == "click" || k == "down" || k == "up") {
          if (w.size() < 4) return bad(k + " takes X Y [BUTTON]");
          e.kind = k == "move"    ? SInputEvent::Move
                   : k == "click" ? SInputEvent::Click
                   : k == "down"  ? SInputEvent::Down
                                  : SInputEvent::Up;
          e.x = num(2, 0);
          e.y = num(3, 0);
          e.button = static_cast<int>(num(4, 1));
        } else if (k == "key" || k == "keydown" || k == "keyup") {
          if (w.size() < 3) return bad(k + " takes VK [MODS]");
          e.kind = k == "key" ? SInputEvent::Key : k == "keydown" ? SInputEvent::KeyDown : SInputEvent::KeyUp;
          // Base 0 lets the key be written as 65, 0x41 or 0101, all the same key.
          e.key = static_cast<int>(std::strtol(w[2].c_str(), nullptr, 0));
          e.modifiers = w.size() > 3 ? static_cast<unsigned>(std::strtoul(w[3].c_str(), nullptr, 0)) : 0;
        } else if (k == "wheel") {
          if (w.size() < 3) return bad("wheel takes N");
          e.kind = SInputEvent::Wheel;
          e.wheel = static_cast<int>(std::strtol(w[2].c_str(), nullptr, 10));
        } else if (k == "close") {
          e.kind = SInputEvent::Close;
        } else if (k == "focus-lost" || k == "focus-gained") {
          e.kind = k == "focus-lost" ? SInputEvent::FocusLost : SInputEvent::FocusGained;
        } else if (k == "lua") {
          if (w.size() < 3) return bad("lua takes a chunk");
          e.kind = SInputEvent::Lua;
          // The chunk runs from the third word's start to the line's end, with its inner blanks
          // kept.
          e.text = line.substr(starts[2]);
        } else if (k == "text") {
          if (w.size() < 3) return bad("text takes the text typed");
          e.kind = SInputEvent::Text;
          e.text = line.substr(starts[2]);
        } else {
          return bad("unknown event " + k);
        }
        out[frame].push_back(e);
        return true;
      });
}

// Each expectation kind fixes how many words follow the kind before the free text. Example:
// "log-row-count 3 Warning low fuel" gives args {"3", "Warning"} and rest "low fuel".
bool ParseExpectFile(const std::string& path, std::vector<SExpectation>& out, std::string& error) {
  return ForEachLine(path, "expectation", error,
                     [&](const std::string& line, int number, const std::vector<std::string>& w,
                         const std::vector<std::size_t>& starts) {
                       SExpectation e;
                       e.kind = w[0];
                       e.line = number;
                       // Fixed words after the kind; the rest of the line is the text argument.
                       std::size_t fixed = 0;
                       bool needsText = true;
                       // A pixel line has no text: every word after the kind is an argument
                       // (screenshot, X, Y, colour and an optional tolerance).
                       if (e.kind == "pixel") {
                         fixed = w.size() - 1;
                         needsText = false;
                       } else if (e.kind == "log-row" || e.kind == "no-log-row" || e.kind == "applog-count")
                         fixed = 1;
                       else if (e.kind == "log-row-count")
                         fixed = 2;
                       else if (e.kind == "error-rows" || e.kind == "frames" || e.kind == "render-stamp" ||
                                e.kind == "exit-code" || e.kind == "log-size-below" || e.kind == "applog-size-below") {
                         fixed = 1;
                         needsText = false;
                       } else if (e.kind != "log-contains" && e.kind != "no-log-contains" && e.kind != "applog" &&
                                  e.kind != "no-applog" && e.kind != "file" && e.kind != "save-folder" &&
                                  e.kind != "applog-contains") {
                         error = path + ":" + std::to_string(number) + ": unknown expectation " + e.kind;
                         return false;
                       }
                       // Example: "log-row" needs 3 words (kind, level and at least one word of
                       // text), while "pixel" needs 5, whatever its word count.
                       const std::size_t minWords = e.kind == "pixel" ? 5 : 1 + fixed + (needsText ? 1 : 0);
                       if (w.size() < minWords) {
                         error = path + ":" + std::to_string(number) + ": too few arguments for " + e.kind;
                         return false;
                       }
                       for (std::size_t i = 1; i <= fixed; ++i) e.args.push_back(w[i]);
                       // The text starts at the first word after the fixed ones, so inner blanks
                       // survive: "log-contains a  b" gives "a  b".
                       if (needsText) e.rest = line.substr(starts[fixed + 1]);
                       out.push_back(e);
                       return true;
                     });
}

// Reads the little-endian BMP header fields at their standard offsets: the pixel data offset at
// 10, width at 18, height at 22, bits per pixel at 28 and compression at 30.
bool ReadBmp(const std::string& path, SPicture& out) {
  bool ok = false;
  std::string d = ReadAll(path, &ok);
  if (!ok || d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
  auto u32 = [&](std::size_t o) {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[o]) | static_cast<uint8_t>(d[o + 1]) << 8 |
                                 static_cast<uint8_t>(d[o + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(d[o + 3])) << 24);
  };
  auto u16 = [&](std::size_t o) {
    return static_cast<uint16_t>(static_cast<uint8_t>(d[o]) | static_cast<uint8_t>(d[o + 1]) << 8);
  };
  const uint32_t offset = u32(10);
  const int32_t w = static_cast<int32_t>(u32(18));
  int32_t h = static_cast<int32_t>(u32(22));
  const int bpp = u16(28);
  const uint32_t compression = u32(30);
  if (w <= 0 || h == 0 || (bpp != 24 && bpp != 32) || (compression != 0 && compression != 3)) return false;
  // A positive height means the rows are stored bottom-up; a negative height means top-down.
  const bool bottomUp = h > 0;
  if (h < 0) h = -h;
  // Rows are padded to a multiple of 4 bytes. Example: width 5 at 24 bpp is 15 bytes, padded to
  // 16.
  const std::size_t stride = ((static_cast<std::size_t>(w) * (bpp / 8)) + 3) & ~static_cast<std::size_t>(3);
  if (offset + stride * static_cast<std::size_t>(h) > d.size()) return false;
  out.width = w;
  out.height = h;
  out.rgb.assign(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    const std::size_t row = offset + stride * static_cast<std::size_t>(bottomUp ? h - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      const std::size_t p = row + static_cast<std::size_t>(x) * (bpp / 8);
      const uint32_t b = static_cast<uint8_t>(d[p]), g = static_cast<uint8_t>(d[p + 1]),
                     r = static_cast<uint8_t>(d[p + 2]);
      // Packed as 0xRRGGBB, the same form a pixel expectation's hex colour takes.
      out.rgb[static_cast<std::size_t>(y) * w + x] = r << 16 | g << 8 | b;
    }
  }
  return true;
}

// ctx.saveFolder is joined to file names as it is, so it must end with a path separator.
std::vector<std::string> CheckExpectations(const std::vector<SExpectation>& expectations, const SCheckContext& ctx) {
  std::vector<std::string> failures;
  const std::string log = ReadAll(ctx.saveFolder + "Log.html");
  const std::string appLog = ReadAll(ctx.saveFolder + "app.log");
  // Cursors for the ordered kinds: the end of the last matched Log.html row and of the last
  // matched app.log line.
  std::size_t logPos = 0, appPos = 0;
  std::map<std::string, SPicture> pictures;
  std::vector<SLogRow> htmlRowList, appRowList;
  bool htmlRowsRead = false, appRowsRead = false;
  // Unfolding happens on first use only, so runs without counting expectations skip it.
  auto htmlRows = [&]() -> const std::vector<SLogRow>& {
    if (!htmlRowsRead) htmlRowList = HtmlLogRows(log);
    htmlRowsRead = true;
    return htmlRowList;
  };
  auto appRows = [&]() -> const std::vector<SLogRow>& {
    if (!appRowsRead) appRowList = AppLogRows(appLog);
    appRowsRead = true;
    return appRowList;
  };
  for (const SExpectation& e : expectations) {
    const std::string where = "line " + std::to_string(e.line) + " (" + e.kind + "): ";
    if (e.kind == "pixel") {
      const std::string& shot = e.args[0];
      // Only a screenshot that reads successfully is cached; a failed read is retried and reported
      // on every pixel line naming it.
      if (!pictures.count(shot)) {
        SPicture pic;
        if (!ReadBmp(shot, pic)) {
          failures.push_back(where + "cannot read the screenshot " + shot);
          continue;
        }
        pictures[shot] = pic;
      }
      const SPicture& pic = pictures[shot];
      const int x = std::atoi(e.args[1].c_str()), y = std::atoi(e.args[2].c_str());
      // Each channel must lie within `tol` of the wanted colour. Example: got 0x102030, want
      // 0x142434 and tol 4 differ by 4 per channel, so the pixel matches.
      const uint32_t want = static_cast<uint32_t>(std::strtoul(e.args[3].c_str(), nullptr, 16));
      const int tol = e.args.size() > 4 ? std::atoi(e.args[4].c_str()) : 4;
      if (x < 0 || y < 0 || x >= pic.width || y >= pic.height) {
        failures.push_back(where + "(" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                           std::to_string(pic.width) + "x" + std::to_string(pic.height) + " screenshot");
        continue;
      }
      const uint32_t got = pic.rgb[static_cast<std::size_t>(y) * pic.width + x];
      bool close = true;
      for (int shift : {16, 8, 0})
        close = close &&
                std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) <= tol;
      if (!close) {
        char text[96];
        std::snprintf(text, sizeof(text), "pixel (%d, %d) is 0x%06X, expected 0x%06X +-%d", x, y, got, want, tol);
        failures.push_back(where + text);
      }
    } else if (e.kind == "log-row" || e.kind == "no-log-row") {
      ELogLevel level;
      if (!ParseLevel(e.args[0], level)) {
        failures.push_back(where + "unknown level " + e.args[0]);
        continue;
      }
      const std::string row = RowText(level, e.rest);
      if (e.kind == "log-row") {
        // The search starts after the previous match, so log-row lines must follow the log's
        // order. A row found only earlier in the log is reported as out of order.
        std::size_t p = log.find(row, logPos);
        if (p == std::string::npos) {
          failures.push_back(where + (log.find(row) != std::string::npos ? "row out of order: " : "no row: ") +
                             e.args[0] + " " + e.rest);
        } else {
          logPos = p + row.size();
        }
      } else if (log.find(row) != std::string::npos) {
        failures.push_back(where + "unexpected row: " + e.args[0] + " " + e.rest);
      }
    } else if (e.kind == "log-row-count" || e.kind == "applog-count") {
      const bool html = e.kind == "log-row-count";
      // app.log counts never read the level; Info only gives the variable a value.
      ELogLevel level = ELogLevel::Info;
      if (html && !ParseLevel(e.args[1], level)) {
        failures.push_back(where + "unknown level " + e.args[1]);
        continue;
      }
      // A row the log folded into a count of its repeats counts as often as it came.
      const long n = html ? CountInRows(htmlRows(), RowText(level, e.rest)) : CountInRows(appRows(), e.rest);
      if (n != std::atol(e.args[0].c_str()))
        failures.push_back(where + (html ? "Log.html has " : "app.log has ") + std::to_string(n) + " times, expected " +
                           e.args[0] + ": " + e.rest);
    } else if (e.kind == "error-rows") {
      const std::string label = CGameLog::LevelLabel(ELogLevel::Error);
      long n = 0;
      // This counts Error labels in the raw log, so repeats folded into a count row are not added,
      // unlike in log-row-count.
      for (std::size_t p = log.find(label); p != std::string::npos; p = log.find(label, p + 1)) ++n;
      if (n != std::atol(e.args[0].c_str()))
        failures.push_back(where + std::to_string(n) + " Error rows, expected " + e.args[0]);
    } else if (e.kind == "log-size-below" || e.kind == "applog-size-below") {
      const bool html = e.kind == "log-size-below";
      const std::size_t size = (html ? log : appLog).size();
      // The size must be strictly below the limit.
      if (size >= std::strtoull(e.args[0].c_str(), nullptr, 10))
        failures.push_back(where + (html ? "Log.html" : "app.log") + " has " + std::to_string(size) +
                           " bytes, expected fewer than " + e.args[0]);
    } else if (e.kind == "log-contains") {
      if (log.find(e.rest) == std::string::npos) failures.push_back(where + "Log.html lacks: " + e.rest);
    } else if (e.kind == "no-log-contains") {
      if (log.find(e.rest) != std::string::npos) failures.push_back(where + "Log.html contains: " + e.rest);
    } else if (e.kind == "applog") {
      const std::string want = e.rest + "\n";
      std::size_t p = appLog.find(want, appPos);
      while (p != std::string::npos && p > 0 && appLog[p - 1] != '\n') p = appLog.find(want, p + 1);
      if (p == std::string::npos) {
        failures.push_back(where + "app.log lacks the line (in this order): " + e.rest);
      } else {
        appPos = p + want.size();
      }
    } else if (e.kind == "no-applog") {
      const std::string line = e.rest + "\n";
      // The same whole-line rule as "applog", but over the whole log and ignoring the cursor.
      for (std::size_t p = appLog.find(line); p != std::string::npos; p = appLog.find(line, p + 1)) {
        if (p == 0 || appLog[p - 1] == '\n') {
          failures.push_back(where + "app.log has the line: " + e.rest);
          break;
        }
      }
    } else if (e.kind == "file") {
      std::error_code ec;
      // The error_code overload does not throw, so a filesystem error counts as the file being
      // absent.
      if (!std::filesystem::is_regular_file(ctx.saveFolder + e.rest, ec))
        failures.push_back(where + "the save folder " + ctx.saveFolder + " lacks " + e.rest);
    } else if (e.kind == "applog-contains") {
      if (appLog.find(e.rest) == std::string::npos) failures.push_back(where + "app.log lacks: " + e.rest);
    } else if (e.kind == "save-folder") {
      const std::string& f = ctx.saveFolder;
      // A plain suffix test on the folder text, so "s/" also matches a folder ending in "saves/".
      if (f.size() < e.rest.size() || f.compare(f.size() - e.rest.size(), e.rest.size(), e.rest) != 0)
        failures.push_back(where + "the save folder is " + f + ", expected it to end with " + e.rest);
    } else if (e.kind == "frames") {
      // Compares the frames the run executed with the expected count.
      if (ctx.framesRun != std::strtoull(e.args[0].c_str(), nullptr, 10))
        failures.push_back(where + std::to_string(ctx.framesRun) + " frames ran, expected " + e.args[0]);
    } else if (e.kind == "exit-code") {
      if (ctx.gameExitCode != std::strtol(e.args[0].c_str(), nullptr, 10))
        failures.push_back(where + "the game's exit code is " + std::to_string(ctx.gameExitCode) + ", expected " +
                           e.args[0]);
    } else if (e.kind == "render-stamp") {
      // Compares the stamp seen at the last present with the expected value.
      if (ctx.renderStamp != std::strtol(e.args[0].c_str(), nullptr, 10))
        failures.push_back(where + "the render context's frame stamp was " + std::to_string(ctx.renderStamp) +
                           " at the last present, expected " + e.args[0]);
      // Fails the render-stamp expectation even when the stamp matches.
      if (ctx.renderContextOutlivedApp)
        failures.push_back(where + "the render context was still published after the application had gone");
    }
  }
  return failures;
}

}  // namespace lumaris::runner
