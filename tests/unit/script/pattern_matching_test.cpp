#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "script/PatternMatching.h"
#include "script/ScriptHost.h"
#include "support/GameLogCapture.h"
#include "support/StockLua.h"

namespace {

// Every way a script uses a pattern, on one subject: find (plain and not, from
// the start, the middle and the end), match, gmatch, and gsub with a text, a
// function, a table and a count. Each result (or error) as one line of text;
// errors are raised from pcall's own frame, so they carry no script position.
const char kPatternProbe[] = R"(
function PatternProbe(s, p)
  local out = {}
  local function add(ok, ...)
    local parts = {tostring(ok)}
    for i = 1, select('#', ...) do
      local v = select(i, ...)
      parts[#parts + 1] = type(v) .. ':' .. tostring(v)
    end
    out[#out + 1] = table.concat(parts, ',')
  end
  add(pcall(string.find, s, p))
  add(pcall(string.find, s, p, 2))
  add(pcall(string.find, s, p, -2))
  add(pcall(string.find, s, p, 1, true))
  add(pcall(string.match, s, p))
  add(pcall(string.match, s, p, 3))
  add(pcall(function()
    local r = {}
    for a, b in string.gmatch(s, p) do
      r[#r + 1] = tostring(a) .. '/' .. tostring(b)
      if #r > 40 then break end
    end
    return table.concat(r, ';')
  end))
  add(pcall(string.gsub, s, p, '<%0>'))
  add(pcall(string.gsub, s, p, '[%1%%]'))
  add(pcall(string.gsub, s, p, function(...)
    local a = {...}
    for i = 1, #a do a[i] = tostring(a[i]) end
    if a[1] == 'b' then return nil end
    return select('#', ...) .. '(' .. table.concat(a, '|') .. ')'
  end))
  add(pcall(string.gsub, s, p, {a = 'A', [''] = 'E', b = false}, 3))
  return table.concat(out, '\n')
end
)";

// The engine's results and a stock state's for the same subject and pattern.
class PatternComparison {
 public:
  PatternComparison() : host(CScriptHost::Instance()) {
    EXPECT_TRUE(host.DoString(kPatternProbe));
    EXPECT_EQ("", stock.Run(kPatternProbe));
  }
  ~PatternComparison() { host.DoString("PatternProbe = nil"); }

  std::string Engine(const std::string& s, const std::string& p) {
    return host.CallFunction<std::string>("PatternProbe", s, p);
  }
  std::string Stock(const std::string& s, const std::string& p) { return stock.Call("PatternProbe", s, p); }

  CScriptHost& host;
  testsupport::StockLua stock;
};

std::string Shown(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (c == '\0')
      shown += "\\0";
    else
      shown += c;
  }
  return shown;
}

}  // namespace

// The engine's string.find, match, gmatch and gsub give Lua 5.1's results and
// errors for every part of a pattern, every argument form and every kind of
// replacement.
TEST(PatternFunctions, GiveLuasOwnResultsAndErrors) {
  testsupport::GameLogCapture log;
  PatternComparison compare;
  const struct {
    std::string subject;
    std::string pattern;
  } cases[] = {
      // Single characters, classes and sets.
      {"hello world", "o"},
      {"hello world", "o w"},
      {"hello world", "l+"},
      {"hello world", ".-o"},
      {"hello world", "%a+"},
      {"Hello World 42", "%u%l*"},
      {"Hello World 42", "%d+"},
      {"Hello World 42", "%D+"},
      {"a\tb\nc d", "%s"},
      {"a\tb\nc d", "%S+"},
      {"x=1, y=22", "%w+=%w+"},
      {"x=1, y=22", "(%w+)=(%w+)"},
      {"a.b.c", "%."},
      {"a.b.c", "."},
      {"50% off", "%%"},
      {"ctrl\1\2x", "%c+"},
      {"punct!?,", "%p+"},
      {"0x1F", "%x+"},
      {"abc", "%z"},
      {"a]b", "[]]"},
      {"a]b^", "[^]]+"},
      {"a-b", "[a-]"},
      {"a-b", "[-b]+"},
      {"abc123", "[a-c]+"},
      {"abc123", "[^a-c]+"},
      {"abc_123", "[%a_]+"},
      {"a%b", "[%%]"},
      {"ab]", "[%]]"},
      {"aAbB", "[%u]"},
      {"", "a*"},
      {"", ""},
      {"abc", ""},
      {"aaa", "a-"},
      {"aaa", "a-$"},
      {"aaab", "a-b"},
      {"aaa", "a?a?a?a"},
      {"aaa", "b?a"},
      {"ab", "a+b+c*"},
      // Anchors.
      {"hello", "^h"},
      {"hello", "^e"},
      {"hello", "o$"},
      {"hello", "l$"},
      {"a$b", "a$b"},
      {"a^b", "a^b"},
      {"^ab", "^^a"},
      {"$", "$"},
      // Captures: positions, nesting, back references.
      {"hello", "()ll()"},
      {"hello", "(h)(e)(l)(l)(o)"},
      {"hello", "((l)(l))"},
      {"abcabc", "(abc)%1"},
      {"abab", "(a)(b)%1%2"},
      {"aXa aYb", "(%a)%u%1"},
      {"abc", "()%1"},
      {"key = value", "^(%w+)%s*=%s*(%w+)$"},
      {"[[x]]", "%[(=*)%[(.-)%]%1%]"},
      // Balanced and frontier items.
      {"f(a(b)c) d", "%b()"},
      {"f(a(b c) d", "%b()"},
      {"x[y]z", "%b[]"},
      {"THE (quick) fox", "%f[%a]%a+"},
      {"THE (quick) fox", "%f[%a]%u+%f[%A]"},
      {"hello", "%f[%l]"},
      {"", "%f[%z]"},
      // Zero bytes: in a subject they are characters; a pattern ends at its first.
      {std::string("a\0b", 3), "%z"},
      {std::string("a\0b", 3), "."},
      {"a", std::string("a\0b", 3)},
      {"ab", std::string("a\0b", 3)},
      // Errors, each Lua's own text.
      {"abc", "[a"},
      {"abc", "[^"},
      {"abc", "%"},
      {"abc", "a%"},
      {"abc", "[%"},
      {"abc", "%b"},
      {"abc", "%ba"},
      {"abc", "%f"},
      {"abc", "%fa"},
      {"abc", "(a"},
      {"abc", "a)"},
      {"abc", "%1"},
      {"abc", "(a%1)"},
      {"abc", "(a)%2"},
      {"abc", "%0"},
      {"abc", "(((((((((((((((((((((((((((((((((a)))))))))))))))))))))))))))))))))"},
      {"abc", "()()()()()()()()()()()()()()()()()()()()()()()()()()()()()()()()()"},
      // Replacement texts: "%" at their end, captures past the pattern's.
      {"abc", "b"},
      {"abc", "(b)(c)"},
      {"a b", "%w"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare.Stock(c.subject, c.pattern), compare.Engine(c.subject, c.pattern))
        << "subject \"" << Shown(c.subject) << "\" pattern \"" << Shown(c.pattern) << "\"";
  }
  // Subjects and patterns with zero bytes inside, numbers for strings, and
  // the other arguments' forms.
  const char* chunks[] = {
      "return ('a\\0b\\0c'):gsub('%z', '0')",
      "return ('a\\0b'):find('\\0', 1, true)",
      "return ('a\\0b'):find('b\\0')",
      "return ('x'):rep(3):gsub('x', '%')",
      "return ('abc'):gsub('b', '%9')",
      "return ('abc'):gsub('(b)', '%2')",
      "return ('abc'):gsub('(b)', '%1%0%1')",
      "return string.gsub(12345, 3, 0)",
      "return string.gsub('abc', 'b', 7)",
      "return string.find(12345, 34)",
      "return string.match(2^53, '%d+')",
      "return string.gsub('abc', '', '-')",
      "return string.gsub('abc', '', '-', 2)",
      "return string.gsub('abc', '%w', '-', -1)",
      "return string.gsub('abc', '%w', '-', 2.9)",
      "return string.gsub('abc', '%w', '-', 2^31)",
      "return string.gsub('abc', '%w', '-', 1e300)",
      "return string.gsub('abc', '^%w', '-')",
      "return string.gsub('abc', '%w', {a = 1, b = true})",
      "return string.gsub('abc', '%w', function(x) return {} end)",
      "return string.gsub('abc', '%w', function(x) return false end)",
      "return string.gsub('abc', '%w', function(x) return 1.5 end)",
      "return string.gsub('abc', '%w', true)",
      "return string.gsub('abc', '%w')",
      "return string.gsub('abc', '%w', 'x', 'y')",
      "return string.gsub('abc', {}, 'x')",
      "return string.gsub(nil, 'a', 'x')",
      "return string.find('abc', 'b', 10)",
      "return string.find('abc', '', 10)",
      "return string.find('abc', '', 4)",
      "return string.find('abc', 'c', -1)",
      "return string.find('abc', 'a', -10)",
      "return string.find('abc', 'a', 0)",
      "return string.find('abc', 'a', 2^53)",
      "return string.find('abc', 'a', -2^63)",
      "return string.find('abc', 'a', 0/0)",
      "return string.find('abc', 'b', 1, false)",
      "return string.find('a.c', '.', 1, 1)",
      "return string.find('abc', 'b', 'x')",
      "return string.find('abc')",
      "return string.match('abc', '(b)(c)', -2)",
      "return string.match('abc')",
      "return string.gmatch('abc')",
      "local r = '' for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do r = r .. k .. v end return r",
      "local r = {} for w in string.gmatch('^a^a', '^a') do r[#r + 1] = w end return table.concat(r, ',')",
      "local r = {} for p in string.gmatch('abc', '()') do r[#r + 1] = p end return table.concat(r, ',')",
      "local f = string.gmatch('ab', '.') return f(), f(), f(), f()",
      "local f = string.gmatch(123, 2) return f()",
      "return ('Hello'):find('l'), ('Hello'):match('(H)(e)'), ('Hello'):gsub('l', 'L')",
      "local find = string.find return find('abc', 'c$')",
      "return pcall(string.find, 'abc', '[a')",
      "return pcall(string.gsub, 'abc', '(', 'x')",
      "local t = setmetatable({}, {__index = function(t, k) return k:upper() end}) return ('abc'):gsub('%w', t)",
      "return ('abc'):gsub('%w', function(c) if c == 'b' then error('stop at ' .. c) end end)",
  };
  for (const char* chunk : chunks) {
    const std::string probe = std::string("function PatternChunk() local r = {pcall(function() ") + chunk +
                              " end)} for i = 1, #r do r[i] = type(r[i]) .. ':' .. tostring(r[i]) end "
                              "return table.concat(r, ',') end";
    ASSERT_TRUE(compare.host.DoString(probe));
    ASSERT_EQ("", compare.stock.Run(probe));
    const std::string stock = compare.stock.Call("PatternChunk");
    EXPECT_EQ(stock, compare.host.CallFunction<std::string>("PatternChunk")) << chunk;
    EXPECT_EQ(std::string::npos, stock.find("function:")) << chunk;  // no address to differ by
  }
  compare.host.DoString("PatternChunk = nil");
  EXPECT_EQ(0u, log.Count(">Error:<"));
}

// Patterns made at random from every kind of item, on subjects made of the
// characters they name: the engine's results are Lua 5.1's.
TEST(PatternFunctions, GeneratedPatternsGiveLuasOwnResults) {
  PatternComparison compare;
  const std::vector<std::string> items = {"a", "b", ".", "%a", "%d", "%s", "%w", "%A", "%p", "[ab]", "[^a]", "[a-c]",
                                          "[%a_]", "[]]", "[^]]", "%%", "%.", "%b()", "%f[%w]", "%f[%W]", "(", ")",
                                          "()", "%1", "%2", "$", "^", "-", "(a)", "(%w+)", "x", " ",
                                          // now and then a malformed one
                                          "[a", "%", "%b(", "%f", "%3"};
  const std::vector<std::string> quantifiers = {"", "", "", "*", "+", "-", "?"};
  const std::string letters = std::string("ab1 ()_.%x]A", 12) + std::string(1, '\0');
  std::mt19937 random(20240611);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  int differing = 0;
  for (int i = 0; i < 5000; ++i) {
    std::string pattern = pick(6) == 0 ? "^" : "";
    const std::size_t count = 1 + pick(7);
    for (std::size_t k = 0; k < count; ++k) {
      // A quantifier after any item: after a set or a class it repeats it,
      // elsewhere it is an ordinary character or an error.
      pattern += items[pick(items.size())] + quantifiers[pick(quantifiers.size())];
    }
    if (pick(8) == 0) pattern += "$";
    // Half the subjects are made of the pattern's own characters, which
    // match far more often.
    const std::string& from = pick(2) == 0 ? letters : pattern;
    std::string subject;
    const std::size_t length = pick(13);
    for (std::size_t k = 0; k < length; ++k) subject += from[pick(from.size())];
    const std::string stock = compare.Stock(subject, pattern);
    const std::string engine = compare.Engine(subject, pattern);
    EXPECT_EQ(stock, engine) << "subject \"" << Shown(subject) << "\" pattern \"" << Shown(pattern) << "\"";
    if (stock != engine && ++differing > 5) break;  // enough to show the fault
  }
}

// The matcher's depth is bounded while it matches: a pattern of any length on
// a short subject matches as in Lua 5.1 (items that match nothing nest no
// call), and a long chain of items matched one after another is "pattern too
// complex", in every pattern function and in a coroutine, never a crash (Lua
// 5.1's matcher overflowed the C stack: a segmentation fault).
TEST(PatternFunctions, DepthIsBoundedWhileMatching) {
  CScriptHost& host = CScriptHost::Instance();
  testsupport::GameLogCapture log;
  testsupport::StockLua stock;
  const int bound = script::kMaxMatchDepth;
  const struct {
    std::string chunk;
    const char* result;  // the start of the results, or of the error after its place
    bool asStock;        // a stock state gives the same (run there too)
  } cases[] = {
      {"return ('aaa'):find(string.rep('a?', 250))", "1 3", true},
      {"return ('aaa'):gsub(string.rep('a*', 201), '')", " 2", true},
      {"return ('aaa'):match(string.rep('a-', 150) .. '$')", "aaa", true},
      {"return ('aaa'):find(string.rep('%a?', 201))", "1 3", true},
      {"local n = 0 for w in ('aaa'):gmatch(string.rep('[a]*', 201)) do n = n + 1 end return n", "2", true},
      // 70 fields of three quantified items each (210), two of which match
      // in every field.
      {"local f = {} for i = 1, 70 do f[i] = ' v' .. i end local line = table.concat(f, ',') .. ','\n"
       "return line:find(string.rep('%s*[^,]*%s*,', 70))",
       "1 ", true},
      {"local f = {} for i = 1, 70 do f[i] = 'v' .. i end\n"
       "return select('#', table.concat(f, ','):match(string.rep('(%w+),?', 30)))",
       "30", true},
      // At the bound and past it, on a subject the items match one by one.
      {"return ('a'):rep(300):find(('a?'):rep(" + std::to_string(bound - 1) + "))", "1 199", true},
      {"return ('a'):rep(300):find(('a?'):rep(" + std::to_string(bound) + "))", "pattern too complex", false},
      {"return ('a'):rep(300):find(('a-'):rep(250) .. '$')", "pattern too complex", false},
      {"return string.find(string.rep('a', 300000), string.rep('a?', 300000))", "pattern too complex", false},
      {"return string.match(string.rep('a', 300000), '(a?)' .. string.rep('a?', 300000))", "pattern too complex",
       false},
      {"return string.gsub(string.rep('a', 1000), string.rep('a-', 300000) .. 'b', 'x')", "pattern too complex", false},
      {"for w in string.gmatch(string.rep('a', 1000), string.rep('[a]?', 300000)) do end", "pattern too complex",
       false},
      // string.gfind, the older name Lua 5.1 keeps for gmatch: the same function.
      {"for w in string.gfind(string.rep('a', 300000), string.rep('a?', 300000)) do end", "pattern too complex", false},
      {"return string.gfind == string.gmatch", "true", true},
      // Items that match nothing nest no call: any number of them.
      {"return select(2, string.gsub(string.rep('a', 1000), string.rep('a*', 300000), function() end))", "2", false},
      {"return coroutine.wrap(function() return ('a'):rep(1000):find(('a?'):rep(1000)) end)()", "pattern too complex",
       false},
      {"local co = coroutine.create(function() return ('a'):rep(1000):find(('a?'):rep(1000)) end)\n"
       "return select(2, coroutine.resume(co))",
       "pattern too complex", false},
      // A refused match leaves nothing behind: the next one works.
      {"pcall(string.find, ('a'):rep(1000), ('a?'):rep(1000)) return ('abc'):match('(b)(c)')", "b c", true},
  };
  const std::string tryChunk =
      "function DepthTry(chunk)\n"
      "  local r = {pcall(loadstring(chunk))}\n"
      "  if not r[1] then return 'error ' .. tostring(r[2]) end\n"
      "  for i = 2, #r do r[i] = tostring(r[i]) end\n"
      "  return table.concat(r, ' ', 2)\n"
      "end";
  ASSERT_TRUE(host.DoString(tryChunk));
  ASSERT_EQ("", stock.Run(tryChunk));
  for (const auto& c : cases) {
    std::string result = host.CallFunction<std::string>("DepthTry", c.chunk);
    if (c.asStock) {
      EXPECT_EQ(stock.Call("DepthTry", c.chunk), result) << c.chunk;
    }
    const std::size_t at = result.rfind("]:");
    if (at != std::string::npos) result = result.substr(result.find(": ", at) + 2);  // an error after its place
    EXPECT_EQ(c.result, result.substr(0, std::string(c.result).size())) << c.chunk << "\n" << result;
  }
  host.DoString("DepthTry = nil");
  EXPECT_EQ(0u, log.Count(">Error:<"));
}
