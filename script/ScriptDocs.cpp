/*
 * Keeps the description tables that binding files hand over, and parses their items into entries
 * only when asked. DescribeTable records each table's address once. DescribedEntries reads every
 * recorded table in order through ReadDescriptions, which parses each item with ReadItem, checks
 * its meaning and refuses any item whose key was already seen, so the first one wins.
 * FindDescription caches the parsed list and reads it again after more tables were recorded.
 */
#include "script/ScriptDocs.h"

#include <cctype>
#include <memory>

namespace script {

namespace {

// A recorded table: its address, its element count and the binding file named in error lines.
struct STable {
  const SDoc* docs;
  std::size_t count;
  const char* file;
};

std::vector<STable>& Tables() {
  static std::vector<STable> sTables;
  return sTables;
}

// Letters, digits and underscores, not starting with a digit: "_a1" passes, "2x" and "a-b" fail.
bool IsName(const std::string& s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Strips spaces only, not tabs; an all-space string becomes empty.
std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

// Reads "Owner:Name(a, b)", "Owner.name", "Name(a)", "Name" into `out`.
bool ReadItem(const std::string& item, SDocEntry& out, std::string& error) {
  std::string head = item;
  const std::size_t open = item.find('(');
  if (open != std::string::npos) {
    // The ')' must be the last character, so "F(a) " with a trailing space fails.
    if (item.back() != ')') {
      error = "the argument list is not closed";
      return false;
    }
    out.call = true;
    head = item.substr(0, open);
    // For "F(a, b)" (open 1, size 7) this takes 4 characters from index 2: "a, b".
    const std::string list = item.substr(open + 1, item.size() - open - 2);
    // A blank list is a call with no arguments; "F(a,)" fails because its last piece is empty.
    if (!Trim(list).empty()) {
      std::size_t from = 0;
      while (true) {
        const std::size_t comma = list.find(',', from);
        const std::string arg = Trim(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!IsName(arg)) {
          error = "\"" + arg + "\" is not an argument name";
          return false;
        }
        out.args.push_back(arg);
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
    }
  }
  // The colon is tested first, so "A:b.c" gives name "b.c", which then fails as a name.
  const std::size_t colon = head.find(':');
  const std::size_t dot = head.find('.');
  if (colon != std::string::npos) {
    if (!out.call) {
      error = "a method is written with its arguments: Class:Name(a, b)";
      return false;
    }
    out.owner = head.substr(0, colon);
    out.name = head.substr(colon + 1);
  } else if (dot != std::string::npos) {
    out.owner = head.substr(0, dot);
    out.name = head.substr(dot + 1);
    out.property = !out.call;
    out.classFunction = out.call;
  } else {
    out.name = head;
  }
  if ((colon != std::string::npos || dot != std::string::npos) && !IsName(out.owner)) {
    error = "\"" + out.owner + "\" is not a class name";
    return false;
  }
  if (!IsName(out.name)) {
    error = "\"" + out.name + "\" is not a name";
    return false;
  }
  return true;
}

// Duplicate identity: "CEntity:Log(text)" keys as "CEntity:Log/1", "Vector.x" as "Vector.x", and
// "Foo" as ":Foo".
std::string Key(const SDocEntry& e) {
  return e.owner + (e.property || e.classFunction ? "." : ":") + e.name +
         (e.call ? "/" + std::to_string(e.args.size()) : "");
}

}  // namespace

void DescribeTable(const SDoc* docs, std::size_t count, const char* file) {
  // Compared by address: a table handed over twice keeps its first count and file.
  for (const STable& t : Tables())
    if (t.docs == docs) return;
  Tables().push_back({docs, count, file});
}

std::vector<SDocEntry> ReadDescriptions(const SDoc* docs, std::size_t count, const char* file,
                                        std::vector<std::string>* errors, std::vector<SDocEntry> more) {
  // Earlier tables' entries come first, and their keys seed the duplicate check.
  std::vector<SDocEntry> out = std::move(more);
  std::vector<std::string> keys;
  for (const SDocEntry& e : out) keys.push_back(Key(e));
  for (std::size_t i = 0; i < count; ++i) {
    SDocEntry e;
    e.item = docs[i].item ? docs[i].item : "";
    e.meaning = docs[i].meaning ? docs[i].meaning : "";
    e.file = file ? file : "";
    std::string error;
    // ReadItem has set the error; the partly filled entry is dropped.
    if (!ReadItem(e.item, e, error)) {
    } else if (Trim(e.meaning).empty()) {
      error = "the meaning is empty";
    } else if (e.meaning.find('\n') != std::string::npos || e.meaning.find('|') != std::string::npos) {
      error = "the meaning must be one line without \"|\"";
    } else {
      const std::string key = Key(e);
      bool twice = false;
      for (const std::string& k : keys) twice = twice || k == key;
      if (twice) {
        error = "described twice";
      } else {
        keys.push_back(key);
        out.push_back(e);
        continue;
      }
    }
    // Each refused item gives one line naming its file and item; without `errors` it is silently
    // left out.
    if (errors) errors->push_back(e.file + ": \"" + e.item + "\": " + error);
  }
  return out;
}

std::vector<SDocEntry> DescribedEntries(std::vector<std::string>* errors) {
  std::vector<SDocEntry> out;
  // Tables are read in the order they were handed over, so a duplicate is reported against the
  // later table.
  for (const STable& t : Tables()) out = ReadDescriptions(t.docs, t.count, t.file, errors, std::move(out));
  return out;
}

const SDocEntry* FindDescription(const std::string& owner, const std::string& name, int arity, bool property) {
  // Read once, at the first question (an error report or the reference), never at start-up.
  static std::size_t sTablesRead = 0;
  static std::unique_ptr<std::vector<SDocEntry>> sEntries;
  // A rebuild frees the previous entries, so a returned pointer lasts only until the next table is
  // recorded and a lookup follows.
  if (!sEntries || sTablesRead != Tables().size()) {
    sEntries = std::make_unique<std::vector<SDocEntry>>(DescribedEntries());
    sTablesRead = Tables().size();
  }
  for (const SDocEntry& e : *sEntries) {
    if (e.owner != owner || e.name != name || e.property != property || e.classFunction) continue;
    // A property matches by name; arity -1 matches an item written without parentheses; otherwise
    // the argument count must equal arity, as "Vector(x, y)" does for arity 2.
    if (property || (arity < 0 && !e.call) || (e.call && static_cast<int>(e.args.size()) == arity)) return &e;
  }
  return nullptr;
}

}  // namespace script
