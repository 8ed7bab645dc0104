/*
 * Tests the resource-script tokenizer and parser. Tokens runs luxScriptTokenizer to its end and
 * returns each token's kind and text, which lets lexical rules be compared case by case. The
 * parser tests feed text or files to luxScriptResources, then check the fields of the entries it
 * declares and the exact rows LogCapture receives. They cover defaults, inheritance, duplicates
 * across includes, the limit on logged rows, include nesting depth, and escaping of broken bytes
 * in rows.
 */
#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "platform/resources/luxScriptResources.h"
#include "platform/resources/luxScriptTokenizer.h"

namespace {

std::vector<std::pair<int, std::string>> Tokens(const std::string& text) {
  luxScriptTokenizer tok("t.res", text);
  std::vector<std::pair<int, std::string>> out;
  // TTEND ends the loop, so the end token itself is not collected.
  for (int k = tok.NextToken(); k != TTEND; k = tok.NextToken()) out.emplace_back(k, tok.TokenText());
  return out;
}

using TokenList = std::vector<std::pair<int, std::string>>;

TEST(ScriptTokenizer, ReadsTokensByTheLexicalRules) {
  struct Case {
    const char* text;
    TokenList tokens;
  } cases[] = {
      {"Sprite s1 { rect = 0, 0, 32.5, -4 }",
       {{TTRES_SPRITE, "Sprite"},
        {TTSTRING, "s1"},
        {TTOPENBLOCK, "{"},
        {TTPAR_RECT, "rect"},
        {TTEQUALS, "="},
        {TTNUMBER, "0"},
        {TTCOMMA, ","},
        {TTNUMBER, "0"},
        {TTCOMMA, ","},
        {TTNUMBER, "32.5"},
        {TTCOMMA, ","},
        {TTNUMBER, "-4"},
        {TTCLOSEBLOCK, "}"}}},
      // Keywords are a prefix test: falsehood is "false" then "hood".
      {"falsehood", {{TTBOOL, "false"}, {TTSTRING, "hood"}}},
      // Colours are read whole, whatever mix of digits and letters.
      {"80FFFFFF FF0A0000 8F0A0000", {{TTSTRING, "80FFFFFF"}, {TTSTRING, "FF0A0000"}, {TTSTRING, "8F0A0000"}}},
      {"\"a b;c, d\" x", {{TTSTRING, "a b;c, d"}, {TTSTRING, "x"}}},
      {"\"unterminated\nnext", {{TTSTRING, "unterminated"}, {TTSTRING, "next"}}},
      {"ALPHABLEND ALPHAADD ALPHA",
       {{TTCON_ALPHABLND, "ALPHABLEND"}, {TTCON_ALPHAADD, "ALPHAADD"}, {TTCON_ALPHA, "ALPHA"}}},
      {"sprite Sprite", {{TTPAR_SPRITE, "sprite"}, {TTRES_SPRITE, "Sprite"}}},
      {"a ; comment , = {\n b", {{TTSTRING, "a"}, {TTSTRING, "b"}}},
      {"; comment without a line break", {}},
      {"data\\Tex\\a.png:x", {{TTSTRING, "data\\Tex\\a.png"}, {TTCOLON, ":"}, {TTSTRING, "x"}}},
  };
  // Each text is tokenised on its own and compared with its whole expected list.
  for (const auto& c : cases) EXPECT_EQ(c.tokens, Tokens(c.text)) << c.text;
}

TEST(ScriptTokenizer, LongTokensAreKeptWhole) {
  std::string word(5000, 'x');
  // A quoted and an unquoted token of 5000 characters each must come back whole.
  auto tokens = Tokens("\"" + word + "\" " + word);
  ASSERT_EQ(2u, tokens.size());
  EXPECT_EQ(word, tokens[0].second);
  EXPECT_EQ(word, tokens[1].second);
}

TEST(ScriptTokenizer, PutBackReturnsToTheTokenStartAndLine) {
  luxScriptTokenizer tok("t.res", "\n\"quoted word\"\nnext");
  tok.NextToken();
  EXPECT_EQ(2, tok.Line());
  tok.PutBack();
  // After PutBack, the same token is read again with its text intact.
  EXPECT_EQ(TTSTRING, tok.NextToken());
  EXPECT_EQ("quoted word", tok.TokenText());
  EXPECT_EQ(TTSTRING, tok.NextToken());
  EXPECT_EQ("next", tok.TokenText());
  // Reading "next" moves the line count to 3.
  EXPECT_EQ(3, tok.Line());
}

TEST(ScriptTokenizer, ValueReadings) {
  luxScriptTokenizer tok("t.res", "42 2.5 True f 80ffFFff FF");
  tok.NextToken();
  // The same token stream is read with each typed accessor in turn.
  EXPECT_EQ(42, tok.TokenInt());
  tok.NextToken();
  EXPECT_FLOAT_EQ(2.5f, tok.TokenFloat());
  tok.NextToken();
  // Booleans are read regardless of case, and a lone "f" reads as false.
  EXPECT_TRUE(tok.TokenBool());
  tok.NextToken();
  EXPECT_FALSE(tok.TokenBool());
  tok.NextToken();
  // Hex digits are read regardless of case.
  EXPECT_EQ(0x80FFFFFFu, tok.TokenHex());
  tok.NextToken();
  EXPECT_EQ(0xFFu, tok.TokenHex());
}

RSprite* Sprite(luxScriptResources& m, const std::string& name) {
  // Returns null when no sprite of that name is declared.
  return static_cast<RSprite*>(m.FindResource(RES_SPRITE, name));
}

TEST(ScriptParser, DeclaresEntriesWithParametersAndDefaults) {
  LogCapture log;
  luxScriptResources m;
  m.ParseText("main.res",
              "Texture tex { filename = \"data\\a.png\" mipmap = true resgroup = 1 }\n"
              "Sprite s { texture = tex rect = 1, 2, 30, 40 hotspot = 5, 6 color = 80FF0000\n"
              "           blendmode = COLORADD, NOZWRITE zorder = 0.25 flip = true, false }\n"
              "Animation a { frames = 8 fps = 24 mode = REVERSE, NOLOOP, PINGPONG }\n"
              "Target t { }\n"
              "Target t2 { size = 128, 64 zbuffer = true }\n"
              "Distortion d { mesh = 4, 3 rect = 0, 0, 64, 32 }\n"
              "Particle p { filename = fire.psi sprite = \"s\" }\n"
              "Music m { filename = x.ogg amplify = 70 }\n"
              "StringTable st { filename = strings.txt }");
  // Every parameter in the text is supported, so nothing is logged.
  EXPECT_EQ("", log.All());
  auto* tex = static_cast<RTexture*>(m.FindResource(RES_TEXTURE, "tex"));
  ASSERT_TRUE(tex);
  EXPECT_EQ("data\\a.png", tex->filename);
  EXPECT_TRUE(tex->mipmap);
  EXPECT_EQ(1, tex->group);
  RSprite* s = Sprite(m, "s");
  ASSERT_TRUE(s);
  EXPECT_EQ("tex", s->texture);
  EXPECT_FLOAT_EQ(30, s->w);
  EXPECT_FLOAT_EQ(40, s->h);
  EXPECT_FLOAT_EQ(6, s->hotY);
  EXPECT_EQ(0x80FF0000u, s->color);
  // The two blendmode flags named are combined into one value.
  EXPECT_EQ(2 | 1, s->blendMode);
  EXPECT_FLOAT_EQ(0.25f, s->z);
  EXPECT_TRUE(s->flipX);
  EXPECT_FALSE(s->flipY);
  auto* a = static_cast<RAnimation*>(m.FindResource(RES_ANIMATION, "a"));
  ASSERT_TRUE(a);
  EXPECT_EQ(8, a->frames);
  EXPECT_FLOAT_EQ(24, a->fps);
  EXPECT_EQ(1 | 2, a->mode);
  auto* t = static_cast<RTarget*>(m.FindResource(RES_TARGET, "t"));
  // A Target with no parameters defaults to 256 by 256 without a z-buffer.
  EXPECT_EQ(256, t->width);
  EXPECT_EQ(256, t->height);
  EXPECT_FALSE(t->zbuffer);
  auto* t2 = static_cast<RTarget*>(m.FindResource(RES_TARGET, "t2"));
  EXPECT_EQ(128, t2->width);
  EXPECT_EQ(64, t2->height);
  EXPECT_TRUE(t2->zbuffer);
  auto* d = static_cast<RDistort*>(m.FindResource(RES_DISTORT, "d"));
  EXPECT_EQ(4, d->columns);
  EXPECT_EQ(3, d->rows);
  auto* p = static_cast<RParticle*>(m.FindResource(RES_PARTICLE, "p"));
  EXPECT_EQ("fire.psi", p->filename);
  EXPECT_EQ("s", p->sprite);
  auto* mus = static_cast<RSoundEntry*>(m.FindResource(RES_MUSIC, "m"));
  EXPECT_EQ(70, mus->amplify);
  EXPECT_TRUE(m.FindResource(RES_STRTABLE, "st"));
}

// Each case gets its own capture and manager, and only checks that its expected row is among those
// logged.
TEST(ScriptParser, ReportsErrorsWithScriptNameAndLine) {
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {
      {"Sprite base1 { }\nSprite s2 : nosuch { }", "e.res, line 2: Base resource 'nosuch' is not defined."},
      {"Texture t1 filename = a.png", "e.res, line 1: Illegal resource syntax, 'filename' found; '{' expected."},
      {"Texture t1 { filename = a.png\nTexture t2 { }", "e.res, line 2: '}' missed, 'Texture' encountered."},
      {"Texture t1 { filename = a.png", "e.res, line 1: '}' missed, '<EOF>' encountered."},
      {"Sprite s { frames = 3 }", "e.res, line 1: Unsupported resource parameter 'frames'."},
      {"\n\nbogus", "e.res, line 3: Unrecognized resource specificator 'bogus'."},
      {"Texture t { }\nTexture t { }", "e.res, line 2: Resource 't' of the same type already has been defined."},
      {"Sprite s { blendmode = COLORADD, LOOP }", "e.res, line 1: Unsupported value 'LOOP'."},
      {"Sprite s { color = 8F0A0000 bogus = 1, 2 zorder = 3 }",
       "e.res, line 1: Unsupported resource parameter 'bogus'."},
      // A keyword is read by its first letters: "rectt" is "rect" and a stray "t",
      // and the row names the value where reading went wrong (the reference's example).
      {"Sprite s { rectt = 0, 0, 1, 1 }", "e.res, line 1: Unsupported resource parameter '1'."},
  };
  for (const auto& c : cases) {
    LogCapture log;
    luxScriptResources m;
    m.ParseText("e.res", c.text);
    EXPECT_TRUE(log.Contains(c.line)) << c.text << "\n got: " << log.All();
  }
}

TEST(ScriptParser, UnsupportedParameterIsReportedOnceAndParsingGoesOn) {
  LogCapture log;
  luxScriptResources m;
  // Parsing skips "frames" with its values and the quoted string, resumes at zorder, and then
  // declares the next Texture.
  m.ParseText("e.res", "Sprite s { frames = 3, 4 \"x y\" zorder = 0.75 }\nTexture t { }");
  EXPECT_EQ(1u, log.lines.size()) << log.All();
  EXPECT_FLOAT_EQ(0.75f, Sprite(m, "s")->z);
  EXPECT_TRUE(m.FindResource(RES_TEXTURE, "t"));
}

TEST(ScriptParser, ColoursAreReadWholeWhereverTheirLettersStand) {
  struct {
    const char* color;
    uint32_t value;
  } cases[] = {
      {"80FFFFFF", 0x80FFFFFFu}, {"FF0A0000", 0xFF0A0000u}, {"8F0A0000", 0x8F0A0000u}, {"ff00a0b1", 0xFF00A0B1u}};
  for (const auto& c : cases) {
    LogCapture log;
    luxScriptResources m;
    // The zorder after the colour proves the colour token took nothing beyond itself.
    m.ParseText("c.res", std::string("Sprite s { color = ") + c.color + " zorder = 0.75 }");
    EXPECT_EQ("", log.All()) << c.color;
    ASSERT_TRUE(Sprite(m, "s")) << c.color;
    EXPECT_EQ(c.value, Sprite(m, "s")->color) << c.color;
    EXPECT_FLOAT_EQ(0.75f, Sprite(m, "s")->z) << c.color;
  }
}

TEST(ScriptParser, InheritsFromABaseOfTheSameKind) {
  LogCapture log;
  luxScriptResources m;
  m.ParseText("e.res",
              "Sprite base1 { texture = tx rect = 1, 2, 3, 4 color = 11223344 resgroup = 2 }\n"
              "Sprite s1 : base1 { rect = 0, 0, 32, 32 }\n"
              "Sprite s2 : nosuch { }\n"
              "Animation an { frames = 6 fps = 10 mode = PINGPONG }\n"
              "Animation a2 : an { }\n"
              "Animation a3 : base1 { }\n");
  RSprite* s1 = Sprite(m, "s1");
  ASSERT_TRUE(s1);
  // s1 inherits texture, color and group from base1, while its own rect replaces the base's rect.
  EXPECT_EQ("tx", s1->texture);
  EXPECT_EQ(0x11223344u, s1->color);
  EXPECT_EQ(2, s1->group);
  EXPECT_FLOAT_EQ(32, s1->w);
  EXPECT_FLOAT_EQ(0, s1->x);
  RSprite* s2 = Sprite(m, "s2");
  ASSERT_TRUE(s2);
  // A missing base leaves the sprite with defaults: a color of 0xFFFFFFFF and no texture.
  EXPECT_EQ(0xFFFFFFFFu, s2->color);
  EXPECT_EQ("", s2->texture);
  auto* a2 = static_cast<RAnimation*>(m.FindResource(RES_ANIMATION, "a2"));
  ASSERT_TRUE(a2);
  EXPECT_EQ(6, a2->frames);
  EXPECT_FLOAT_EQ(10, a2->fps);
  EXPECT_EQ(4 | 2, a2->mode);
  // A sprite is not an animation's base.
  EXPECT_TRUE(log.Contains("e.res, line 6: Base resource 'base1' is not defined.")) << log.All();
  auto* a3 = static_cast<RAnimation*>(m.FindResource(RES_ANIMATION, "a3"));
  ASSERT_TRUE(a3);
  // The Animation with a Sprite base is still declared, with the default of one frame.
  EXPECT_EQ(1, a3->frames);
}

TEST(ScriptParser, DuplicatesKeepTheFirstAcrossIncludes) {
  TempDir dir;
  std::string inc = dir.Write("inc.res", "Texture t { filename = second.png }\nTexture u { filename = u.png }");
  std::string main = dir.Write("main.res",
                               "Texture t { filename = first.png }\n"
                               "Include \"" +
                                   inc +
                                   "\"\n"
                                   "Include \"" +
                                   inc +
                                   "\"\n"
                                   "Include \"" +
                                   dir.path.string() + "/missing.res\"");
  LogCapture log;
  luxScriptResources m(main);
  EXPECT_EQ("first.png", static_cast<RTexture*>(m.FindResource(RES_TEXTURE, "t"))->filename);
  EXPECT_EQ("u.png", static_cast<RTexture*>(m.FindResource(RES_TEXTURE, "u"))->filename);
  // The first definition of t wins, and the one in the include is logged at that file's first
  // line.
  EXPECT_TRUE(log.Contains(inc + ", line 1: Resource 't' of the same type already has been defined.")) << log.All();
  // The second Include of the same file is refused.
  EXPECT_TRUE(log.Contains(main + ", line 3: Script '" + inc + "' already has been parsed.")) << log.All();
  EXPECT_TRUE(log.Contains(main + ", line 4: Script '" + dir.path.string() + "/missing.res' not found.")) << log.All();
  // The script entries are gone once parsing is over.
  EXPECT_TRUE(m.Entries(RES_SCRIPT).empty());
}

TEST(ScriptParser, MissingTopLevelScriptIsLogged) {
  LogCapture log;
  // The named file does not exist.
  luxScriptResources m("/nonexistent/dir/main.res");
  EXPECT_TRUE(log.Contains("Script '/nonexistent/dir/main.res' not found.")) << log.All();
  EXPECT_FALSE(m.IsScriptFound());
  luxScriptResources empty;
  // A manager built with no script reports no script until ParseText is called, even with empty
  // text.
  EXPECT_FALSE(empty.IsScriptFound());
  empty.ParseText("given.res", "");
  EXPECT_TRUE(empty.IsScriptFound());
}

TEST(ScriptParser, AScriptWithAProblemOnEveryLineWritesAHundredRowsAndTheirNumber) {
  // Each line's row differs (its line number), so only a bound keeps the log
  // small: the first rows, then one row with the number of the others, for the
  // script and its includes together. The next parse has its own rows.
  TempDir dir;
  // inc includes main back and then has one bad line. Main includes inc 5001 times.
  std::string inc = dir.Write("inc.res", "Include \"" + dir.path.string() + "/main.res\"\nbogus\n");
  std::string text = "Include \"" + inc + "\"\n";
  for (int i = 0; i < 5000; ++i) text += "Include \"" + inc + "\"\n";
  std::string main = dir.Write("main.res", text);
  LogCapture log;
  luxScriptResources m(main);
  EXPECT_TRUE(m.IsScriptFound());
  ASSERT_EQ(luxParseProblems::kMaxRows + 1, log.lines.size()) << log.All();
  // The first include of inc gives two rows: main is already parsed, and "bogus" is unrecognised.
  // Each of main's 5000 later Include lines gives one more, 5002 rows in all, so 5002 - 100 = 4902
  // go unwritten.
  EXPECT_EQ(inc + ", line 1: Script '" + main + "' already has been parsed.", log.lines[0]);
  // From index 2 on, row k belongs to main's line k.
  EXPECT_EQ(main + ", line 99: Script '" + inc + "' already has been parsed.", log.lines[99]);
  EXPECT_EQ(main +
                ": 4902 more problems in this resource script and its includes are not written (the first 100 "
                "are above).",
            log.lines.back());
  log.lines.clear();
  // A new script starts a new count, and its single problem gives one row.
  m.ReplaceScript(dir.Write("other.res", "bogus\n"));
  EXPECT_EQ(1u, log.lines.size()) << log.All();
}

TEST(ScriptParser, FinalLineWithoutLineBreakAndCommentAtTheEnd) {
  for (const char* text : {"Texture t { filename = a.png }", "Texture t { filename = a.png } ; done",
                           "Texture t { filename = a.png }\n; last"}) {
    LogCapture log;
    luxScriptResources m;
    m.ParseText("e.res", text);
    EXPECT_TRUE(m.FindResource(RES_TEXTURE, "t")) << text;
    EXPECT_EQ("", log.All()) << text;
  }
}

TEST(ScriptParser, MissingValuesDoNotSwallowTheNextDeclaration) {
  LogCapture log;
  luxScriptResources m;
  // The rect has only two values, so y gets 2. An empty filename does not consume the Texture
  // declaration that follows it.
  m.ParseText("e.res", "Sprite s { rect = 1, 2 }\nTexture t { filename = }\nTexture u { }");
  EXPECT_FLOAT_EQ(2, Sprite(m, "s")->y);
  EXPECT_TRUE(m.FindResource(RES_TEXTURE, "t"));
  EXPECT_TRUE(m.FindResource(RES_TEXTURE, "u"));
}

}  // namespace

TEST(ScriptParser, IncludeNestingIsBoundedAndTheRefusedChainNamed) {
  // Each script declares one texture and includes the next, 200 deep.
  TempDir dir;
  const int depth = 200;
  auto name = [&](int i) { return dir.path.string() + "/c" + std::to_string(i) + ".res"; };
  for (int i = 0; i < depth; ++i)
    dir.Write("c" + std::to_string(i) + ".res",
              "Texture t" + std::to_string(i) + " { }\nInclude \"" + name(i + 1) + "\"\n");
  LogCapture log;
  luxScriptResources m(name(0));
  // 64 scripts are parsed; the 65th is refused with one row, the rest never read.
  EXPECT_TRUE(m.FindResource(RES_TEXTURE, "t63"));
  EXPECT_FALSE(m.FindResource(RES_TEXTURE, "t64"));
  ASSERT_EQ(1u, log.lines.size()) << log.All();
  const std::string& row = log.lines[0];
  EXPECT_EQ(0u,
            row.find(name(63) + ", line 2: Script '" + name(64) + "' not included: includes nest more than 64 deep (" +
                     name(0) + " -> " + name(1) + " -> " + name(2) + " -> ... (57 more) -> " + name(60) + " -> "))
      << row;
  EXPECT_NE(std::string::npos, row.find(name(63) + " -> " + name(64) + ")."));
  // Shortening the chain keeps the row bounded no matter how deep the includes go.
  EXPECT_LT(row.size(), 2000u);
  EXPECT_TRUE(m.Entries(RES_SCRIPT).empty());
}

TEST(ScriptParser, BrokenScriptBytesAreLoggedEscapedAndCut) {
  LogCapture log;
  luxScriptResources m;
  std::string garbage = "\x01\x1b[31m\xff\xfe" + std::string(3000, 'z');
  // The script name itself contains a control byte.
  m.ParseText("e\x07.res", garbage + "\nTexture t { }");
  ASSERT_FALSE(log.lines.empty());
  const std::string& row = log.lines[0];
  // The control byte in the name is written escaped.
  EXPECT_EQ(0u, row.find("e\\x07.res, line 1: Unrecognized resource specificator '")) << row;
  EXPECT_LT(row.size(), 200u) << row;
  // No byte of the row falls below 0x20, so raw control bytes never reach the log.
  for (char c : row) EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << row;
  EXPECT_NE(std::string::npos, row.find("...'.")) << row;
  // Parsing continues after the bad line and declares the Texture on the next line.
  EXPECT_TRUE(m.FindResource(RES_TEXTURE, "t"));
}
