// The tokenizer of resource scripts ("data\Resource\main.res"): keywords,
// numbers, bare and quoted words, punctuation, ";" comments, line numbers.
#pragma once

#include <cstdint>
#include <string>

// Token kinds, which are also the parser's codes.
enum luxTokenKind {
  TTEND = 1,
  TTNUMBER = 2,
  TTSTRING = 3,
  TTBOOL = 4,
  TTEQUALS = 5,
  TTCOLON = 6,
  TTCOMMA = 7,
  TTOPENBLOCK = 8,
  TTCLOSEBLOCK = 9,
  TTINCLUDE = 11,
  // resource kinds
  TTRES_RESOURCE = 12,
  TTRES_TEXTURE,
  TTRES_SOUND,
  TTRES_MUSIC,
  TTRES_STREAM,
  TTRES_TARGET,
  TTRES_SPRITE,
  TTRES_ANIMATION,
  TTRES_FONT,
  TTRES_PARTICLE,
  TTRES_DISTORT,
  TTRES_STRTABLE = 23,
  // parameters
  TTPAR_FILENAME = 26,
  TTPAR_RESGROUP,
  TTPAR_MIPMAP,
  TTPAR_AMPLIFY,
  TTPAR_SIZE,
  TTPAR_ZBUFFER,
  TTPAR_TEXTURE,
  TTPAR_RECT,
  TTPAR_HOTSPOT,
  TTPAR_BLENDMODE,
  TTPAR_COLOR,
  TTPAR_ZORDER,
  TTPAR_FLIP,
  TTPAR_SCALE,
  TTPAR_PROPORTION,
  TTPAR_ROTATION,
  TTPAR_FRAMES,
  TTPAR_FPS,
  TTPAR_MODE,
  TTPAR_TRACKING,
  TTPAR_SPACING = 46,
  TTPAR_SPRITE = 47,
  TTPAR_MESH = 48,
  // blend values
  TTCON_COLORMUL = 51,
  TTCON_COLORADD,
  TTCON_ALPHABLND,
  TTCON_ALPHAADD,
  TTCON_ZWRITE,
  TTCON_NOZWRITE = 56,
  // animation-mode values
  TTCON_FORWARD = 57,
  TTCON_REVERSE,
  TTCON_PINGPONG,
  TTCON_NOPINGPONG,
  TTCON_LOOP,
  TTCON_NOLOOP = 62,
  // values no parameter takes
  TTCON_CIRCLE = 63,
  TTCON_RECT,
  TTCON_ALPHA = 65,
};

inline bool IsResourceKindToken(int t) { return t >= TTRES_RESOURCE && t <= TTRES_STRTABLE; }
inline bool IsParameterToken(int t) { return t >= TTPAR_FILENAME && t <= TTPAR_MESH; }

// The problem rows of one resource-script parse (a script and its includes).
// A hostile script can hold a problem in every line (290,000 includes of a
// script already parsed), so after kMaxRows rows the rest are only counted; the
// parse ends with one row giving their number.
struct luxParseProblems {
  static constexpr size_t kMaxRows = 100;
  size_t rows = 0;
  size_t unwritten = 0;
};

class luxScriptTokenizer {
 public:
  // text is the whole script; it may hold zero bytes, which end it.
  luxScriptTokenizer(const std::string& scriptName, const std::string& text);

  int NextToken();
  // The next NextToken reads the current token again.
  void PutBack();

  int TokenKind() const { return mKind; }
  const std::string& TokenText() const { return mToken; }
  int TokenInt() const;
  float TokenFloat() const;
  bool TokenBool() const;
  uint32_t TokenHex() const;

  const std::string& ScriptName() const { return mScriptName; }
  int Line() const { return mLine; }

  // Writes "<script>, line <n>: <before>'<token>'<after>" to the platform log
  // (the token "<EOF>" when it is empty), or only counts it in the parse's
  // problems once they have their rows.
  void PostError(const std::string& before, const std::string& after) const;
  // The parse this script belongs to (none: every problem is written).
  void CountProblemsIn(luxParseProblems* problems) { mProblems = problems; }

 private:
  std::string mScriptName;
  std::string mText;
  size_t mPos = 0;
  int mLine = 1;
  int mKind = 0;
  std::string mToken;
  // Where the current token began, for PutBack.
  size_t mTokenStart = 0;
  int mTokenLine = 1;
  luxParseProblems* mProblems = nullptr;
};
