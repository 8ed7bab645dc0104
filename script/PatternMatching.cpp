#include "script/PatternMatching.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include "script/LibraryWrappers.h"

namespace script {
namespace {

// Lua's errors unwind these functions with a long jump: nothing here has a
// destructor to run.

constexpr char kEscape = '%';
// A pattern for string.find with none of these is searched for as plain text.
constexpr char kSpecials[] = "^$*+?.([%-";
// A capture's length while it is open, and that of a position capture "()".
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPositionCapture = -2;

// A pattern ends at its first zero byte, as in Lua 5.1 (Lua's strings always
// have one after their end); the subject is a byte range.
struct SMatchState {
  const char* subject;  // its first byte
  const char* end;      // one past its last byte
  lua_State* L;
  int level;      // captures opened, finished or not
  int depthLeft;  // nested calls of Match still allowed
  struct {
    const char* start;
    std::ptrdiff_t length;  // or kUnfinished, kPositionCapture
  } captures[LUA_MAXCAPTURES];
};

int Byte(char c) { return static_cast<unsigned char>(c); }

// Whether `c` is in the class of the letter `cl` ("%a", "%D", ...); any other
// character after "%" stands for itself.
bool MatchesClass(int c, int cl) {
  int in = 0;
  switch (std::tolower(cl)) {
    case 'a': in = std::isalpha(c); break;
    case 'c': in = std::iscntrl(c); break;
    case 'd': in = std::isdigit(c); break;
    case 'l': in = std::islower(c); break;
    case 'p': in = std::ispunct(c); break;
    case 's': in = std::isspace(c); break;
    case 'u': in = std::isupper(c); break;
    case 'w': in = std::isalnum(c); break;
    case 'x': in = std::isxdigit(c); break;
    case 'z': in = c == 0; break;
    default: return cl == c;
  }
  return std::islower(cl) ? in != 0 : in == 0;
}

// A set "[...]" from `p` (its "[") to `last` (its "]").
bool MatchesSet(int c, const char* p, const char* last) {
  bool found = true;
  if (p[1] == '^') {
    found = false;
    ++p;
  }
  while (++p < last) {
    if (*p == kEscape) {
      ++p;
      if (MatchesClass(c, Byte(*p))) return found;
    } else if (p[1] == '-' && p + 2 < last) {
      p += 2;
      if (Byte(p[-2]) <= c && c <= Byte(*p)) return found;
    } else if (Byte(*p) == c) {
      return found;
    }
  }
  return !found;
}

// Whether `c` is in the single-character class from `p` to `ep` (past it).
bool MatchesSingle(int c, const char* p, const char* ep) {
  switch (*p) {
    case '.': return true;
    case kEscape: return MatchesClass(c, Byte(p[1]));
    case '[': return MatchesSet(c, p, ep - 1);
    default: return Byte(*p) == c;
  }
}

// Past the single-character class at `p`. In a set, the first character
// (after a "^") is part of it even when it is "]".
const char* ClassEnd(SMatchState& ms, const char* p) {
  switch (*p++) {
    case kEscape:
      if (*p == '\0') luaL_error(ms.L, "malformed pattern (ends with '%%')");
      return p + 1;
    case '[':
      if (*p == '^') ++p;
      do {
        if (*p == '\0') luaL_error(ms.L, "malformed pattern (missing ']')");
        if (*(p++) == kEscape && *p != '\0') ++p;  // an escaped character, "%]" too
      } while (*p != ']');
      return p + 1;
    default: return p;
  }
}

// "%bxy" at `s`, `p` at its "x": past the balanced text, or null.
const char* MatchBalance(SMatchState& ms, const char* s, const char* p) {
  if (p[0] == '\0' || p[1] == '\0') luaL_error(ms.L, "unbalanced pattern");
  if (*s != *p) return nullptr;  // at the end, the zero byte after it
  const int open = *p;
  const int close = p[1];
  int depth = 1;
  while (++s < ms.end) {
    if (*s == close) {
      if (--depth == 0) return s + 1;
    } else if (*s == open) {
      ++depth;
    }
  }
  return nullptr;
}

int CheckedCaptureIndex(SMatchState& ms, int digit) {
  const int l = digit - '1';
  if (l < 0 || l >= ms.level || ms.captures[l].length == kUnfinished) return luaL_error(ms.L, "invalid capture index");
  return l;
}

// A back reference "%1".."%9" at `s`: past the same text again, or null.
const char* MatchBackReference(SMatchState& ms, const char* s, int digit) {
  const int l = CheckedCaptureIndex(ms, digit);
  // A position capture's length reads as a huge size: it matches nothing.
  const auto length = static_cast<std::size_t>(ms.captures[l].length);
  if (static_cast<std::size_t>(ms.end - s) >= length && std::memcmp(ms.captures[l].start, s, length) == 0)
    return s + length;
  return nullptr;
}

const char* Match(SMatchState& ms, const char* s, const char* p);

// `p` to `ep` matched from `s` on at least once: the most repetitions for
// which the rest of the pattern matches.
const char* MaxExpand(SMatchState& ms, const char* s, const char* p, const char* ep) {
  std::ptrdiff_t i = 0;
  while (s + i < ms.end && MatchesSingle(Byte(s[i]), p, ep)) ++i;
  for (; i >= 0; --i) {
    if (const char* result = Match(ms, s + i, ep + 1)) return result;
  }
  return nullptr;
}

// The fewest repetitions for which the rest of the pattern matches.
const char* MinExpand(SMatchState& ms, const char* s, const char* p, const char* ep) {
  for (;;) {
    if (const char* result = Match(ms, s, ep + 1)) return result;
    if (s < ms.end && MatchesSingle(Byte(*s), p, ep))
      ++s;
    else
      return nullptr;
  }
}

const char* StartCapture(SMatchState& ms, const char* s, const char* p, std::ptrdiff_t what) {
  const int level = ms.level;
  if (level >= LUA_MAXCAPTURES) luaL_error(ms.L, "too many captures");
  ms.captures[level].start = s;
  ms.captures[level].length = what;
  ms.level = level + 1;
  const char* result = Match(ms, s, p);
  if (result == nullptr) --ms.level;
  return result;
}

const char* EndCapture(SMatchState& ms, const char* s, const char* p) {
  int l = ms.level - 1;
  while (l >= 0 && ms.captures[l].length != kUnfinished) --l;
  if (l < 0) luaL_error(ms.L, "invalid pattern capture");
  ms.captures[l].length = s - ms.captures[l].start;
  const char* result = Match(ms, s, p);
  if (result == nullptr) ms.captures[l].length = kUnfinished;
  return result;
}

// Matches the pattern from `p` at `s`: past the text matched, or null. Only
// a capture, and an item that matched here and may have to give back, nest
// a call; everything else goes on in this one.
const char* MatchHere(SMatchState& ms, const char* s, const char* p) {
  for (;;) {
    switch (*p) {
      case '(':
        if (p[1] == ')') return StartCapture(ms, s, p + 2, kPositionCapture);
        return StartCapture(ms, s, p + 1, kUnfinished);
      case ')': return EndCapture(ms, s, p + 1);
      case '\0': return s;
      case '$':
        if (p[1] == '\0') return s == ms.end ? s : nullptr;
        break;  // elsewhere an ordinary character
      case kEscape:
        if (p[1] == 'b') {
          s = MatchBalance(ms, s, p + 2);
          if (s == nullptr) return nullptr;
          p += 4;
          continue;
        }
        if (p[1] == 'f') {
          p += 2;
          if (*p != '[') luaL_error(ms.L, "missing '[' after '%%f' in pattern");
          const char* ep = ClassEnd(ms, p);
          const char previous = s == ms.subject ? '\0' : s[-1];
          if (MatchesSet(Byte(previous), p, ep - 1) || !MatchesSet(Byte(*s), p, ep - 1)) return nullptr;
          p = ep;
          continue;
        }
        if (std::isdigit(Byte(p[1]))) {
          s = MatchBackReference(ms, s, Byte(p[1]));
          if (s == nullptr) return nullptr;
          p += 2;
          continue;
        }
        break;
      default: break;
    }
    // A single-character class, with a quantifier or none (a plain character
    // or an escape, the most common, without a call).
    const char* ep = p + 1;
    if (*p == '[' || (*p == kEscape && p[1] == '\0'))
      ep = ClassEnd(ms, p);
    else if (*p == kEscape)
      ep = p + 2;
    const bool here = s < ms.end && MatchesSingle(Byte(*s), p, ep);
    switch (*ep) {
      case '?':
        if (here) {
          if (const char* result = Match(ms, s + 1, ep + 1)) return result;
        }
        p = ep + 1;
        continue;
      case '*':
        if (here) return MaxExpand(ms, s, p, ep);
        p = ep + 1;  // no repetition: the rest at the same place
        continue;
      case '+': return here ? MaxExpand(ms, s + 1, p, ep) : nullptr;
      case '-':
        if (here) return MinExpand(ms, s, p, ep);
        p = ep + 1;
        continue;
      default:
        if (!here) return nullptr;
        ++s;
        p = ep;
        continue;
    }
  }
}

const char* Match(SMatchState& ms, const char* s, const char* p) {
  if (ms.depthLeft == 0) luaL_error(ms.L, "pattern too complex");
  --ms.depthLeft;
  const char* result = MatchHere(ms, s, p);
  ++ms.depthLeft;
  return result;
}

void StartMatching(SMatchState& ms, lua_State* L, const char* subject, std::size_t length) {
  ms.L = L;
  ms.subject = subject;
  ms.end = subject + length;
  ms.level = 0;
  ms.depthLeft = kMaxMatchDepth;
}

// Pushes capture `i` of a match from `s` to `e` (with no capture, capture 0
// is the whole match).
void PushCapture(SMatchState& ms, int i, const char* s, const char* e) {
  if (i >= ms.level) {
    if (i != 0) luaL_error(ms.L, "invalid capture index");
    lua_pushlstring(ms.L, s, e - s);
    return;
  }
  const std::ptrdiff_t length = ms.captures[i].length;
  if (length == kUnfinished) luaL_error(ms.L, "unfinished capture");
  if (length == kPositionCapture)
    lua_pushinteger(ms.L, ms.captures[i].start - ms.subject + 1);
  else
    lua_pushlstring(ms.L, ms.captures[i].start, length);
}

// Pushes the captures (the whole match when there is none and `s` is given).
int PushCaptures(SMatchState& ms, const char* s, const char* e) {
  const int count = ms.level == 0 && s != nullptr ? 1 : ms.level;
  luaL_checkstack(ms.L, count, "too many captures");
  for (int i = 0; i < count; ++i) PushCapture(ms, i, s, e);
  return count;
}

// A position from the end when negative, as Lua 5.1's string functions take it.
std::ptrdiff_t RelativePosition(std::ptrdiff_t position, std::size_t length) {
  if (position < 0) position += static_cast<std::ptrdiff_t>(length) + 1;
  return position >= 0 ? position : 0;
}

int FindOrMatch(lua_State* L, bool find) {
  std::size_t length = 0;
  const char* subject = luaL_checklstring(L, 1, &length);
  const char* pattern = luaL_checkstring(L, 2);
  std::ptrdiff_t init = RelativePosition(luaL_optinteger(L, 3, 1), length) - 1;
  if (init < 0)
    init = 0;
  else if (static_cast<std::size_t>(init) > length)
    init = static_cast<std::ptrdiff_t>(length);
  // A plain search recurses nowhere: Lua's own (its arguments read again).
  if (find && (lua_toboolean(L, 4) || std::strpbrk(pattern, kSpecials) == nullptr)) return CallLibraryOwn(L);
  SMatchState ms;
  StartMatching(ms, L, subject, length);
  const bool anchored = *pattern == '^';
  if (anchored) ++pattern;
  auto at = static_cast<std::size_t>(init);
  do {
    ms.level = 0;
    if (const char* e = Match(ms, subject + at, pattern)) {
      if (!find) return PushCaptures(ms, subject + at, e);
      lua_pushinteger(L, static_cast<lua_Integer>(at) + 1);
      lua_pushinteger(L, e - subject);
      return PushCaptures(ms, nullptr, nullptr) + 2;
    }
  } while (at++ < length && !anchored);
  lua_pushnil(L);
  return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int MatchFunction(lua_State* L) { return FindOrMatch(L, false); }

// The iterator string.gmatch gives: upvalues the subject, the pattern and
// where the next search starts. A pattern's "^" is an ordinary character here,
// as in Lua 5.1.
int GmatchStep(lua_State* L) {
  std::size_t length = 0;
  const char* subject = lua_tolstring(L, lua_upvalueindex(1), &length);
  const char* pattern = lua_tostring(L, lua_upvalueindex(2));
  SMatchState ms;
  StartMatching(ms, L, subject, length);
  for (auto at = static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(3))); at <= length; ++at) {
    ms.level = 0;
    if (const char* e = Match(ms, subject + at, pattern)) {
      lua_Integer next = e - subject;
      if (e == subject + at) ++next;  // an empty match: on at least one position
      lua_pushinteger(L, next);
      lua_replace(L, lua_upvalueindex(3));
      return PushCaptures(ms, subject + at, e);
    }
  }
  return 0;
}

int Gmatch(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  lua_settop(L, 2);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, &GmatchStep, 3);
  return 1;
}

// gsub's replacement text (argument 3) for a match from `s` to `e`: "%0" the
// whole match, "%1".."%9" a capture, "%" and any other character that
// character (a "%" at the end adds a zero byte, as Lua 5.1 reads on to the
// text's terminator).
void AddReplacementText(SMatchState& ms, luaL_Buffer* b, const char* s, const char* e) {
  std::size_t length = 0;
  const char* text = lua_tolstring(ms.L, 3, &length);
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] != kEscape) {
      luaL_addchar(b, text[i]);
      continue;
    }
    ++i;
    if (!std::isdigit(Byte(text[i]))) {
      luaL_addchar(b, text[i]);
    } else if (text[i] == '0') {
      luaL_addlstring(b, s, e - s);
    } else {
      PushCapture(ms, text[i] - '1', s, e);
      luaL_addvalue(b);
    }
  }
}

// What replaces a match from `s` to `e`: the text, the function's result or
// the table's value for the first capture; nil or false keep the match.
void AddReplacement(SMatchState& ms, luaL_Buffer* b, const char* s, const char* e) {
  lua_State* L = ms.L;
  switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING: AddReplacementText(ms, b, s, e); return;
    case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      const int count = PushCaptures(ms, s, e);
      lua_call(L, count, 1);
      break;
    }
    case LUA_TTABLE:
      PushCapture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
    default: break;
  }
  if (!lua_toboolean(L, -1)) {
    lua_pop(L, 1);
    lua_pushlstring(L, s, e - s);
  } else if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  }
  luaL_addvalue(b);
}

int Gsub(lua_State* L) {
  std::size_t length = 0;
  const char* subject = luaL_checklstring(L, 1, &length);
  const char* pattern = luaL_checkstring(L, 2);
  const int replacement = lua_type(L, 3);
  const int most = luaL_optint(L, 4, static_cast<lua_Integer>(length) + 1);
  luaL_argcheck(L,
                replacement == LUA_TNUMBER || replacement == LUA_TSTRING || replacement == LUA_TFUNCTION ||
                    replacement == LUA_TTABLE,
                3, "string/function/table expected");
  const bool anchored = *pattern == '^';
  if (anchored) ++pattern;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  SMatchState ms;
  StartMatching(ms, L, subject, length);
  std::size_t at = 0;
  int count = 0;
  while (count < most) {
    ms.level = 0;
    const char* e = Match(ms, subject + at, pattern);
    if (e != nullptr) {
      ++count;
      AddReplacement(ms, &b, subject + at, e);
    }
    if (e != nullptr && e > subject + at)  // a match that is not empty: past it
      at = static_cast<std::size_t>(e - subject);
    else if (at < length)
      luaL_addchar(&b, subject[at++]);
    else
      break;
    if (anchored) break;
  }
  luaL_addlstring(&b, subject + at, length - at);
  luaL_pushresult(&b);
  lua_pushinteger(L, count);
  return 2;
}

}  // namespace

void InstallPatternFunctions(lua_State* L, int string) {
  WrapLibraryFunction(L, string, "find", &Find);
  WrapLibraryFunction(L, string, "match", &MatchFunction);
  WrapLibraryFunction(L, string, "gsub", &Gsub);
  // string.gfind, Lua 5.0's name that Lua 5.1 keeps, is the library's gmatch
  // itself: the engine's gmatch under both names, as in Lua.
  lua_getfield(L, string, "gfind");
  lua_getfield(L, string, "gmatch");
  const bool sameFunction = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  WrapLibraryFunction(L, string, "gmatch", &Gmatch);
  if (sameFunction) {
    lua_getfield(L, string, "gmatch");
    lua_setfield(L, string, "gfind");
  }
}

}  // namespace script
