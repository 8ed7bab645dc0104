/*
 * Turns a resource script into tokens one at a time. NextToken skips blanks, line breaks (counting
 * them) and ";" comments, then reads a number, quoted word, keyword or bare word into the current
 * token and its kind. The Token* accessors convert that current token, so they must follow the
 * NextToken that read it. PutBack rewinds only to where the last token began, since each NextToken
 * overwrites the saved start. PostError writes a problem row with the script, line and token, and
 * once the shared luxParseProblems is full it only counts further problems.
 */
#include "platform/resources/luxScriptTokenizer.h"

#include <cstdlib>
#include <cstring>

#include "platform/files/TextConvert.h"
#include "platform/files/luxResourceIO.h"

namespace {

// Pairs the exact, case-sensitive text of a keyword with the token kind it yields.
struct Keyword {
  const char* text;
  int kind;
};

// Tried in this order; the first keyword that the text at the read position
// begins with is taken (so "ALPHABLEND" and "ALPHAADD" come before "ALPHA").
const Keyword kKeywords[] = {
    {"true", TTBOOL},
    {"false", TTBOOL},
    {"=", TTEQUALS},
    {":", TTCOLON},
    {",", TTCOMMA},
    {"{", TTOPENBLOCK},
    {"}", TTCLOSEBLOCK},
    {"Include", TTINCLUDE},
    {"Resource", TTRES_RESOURCE},
    {"Texture", TTRES_TEXTURE},
    {"Sound", TTRES_SOUND},
    {"Music", TTRES_MUSIC},
    {"Stream", TTRES_STREAM},
    {"Target", TTRES_TARGET},
    {"Sprite", TTRES_SPRITE},
    {"Animation", TTRES_ANIMATION},
    {"Font", TTRES_FONT},
    {"Particle", TTRES_PARTICLE},
    {"Distortion", TTRES_DISTORT},
    {"StringTable", TTRES_STRTABLE},
    {"filename", TTPAR_FILENAME},
    {"resgroup", TTPAR_RESGROUP},
    {"mipmap", TTPAR_MIPMAP},
    {"amplify", TTPAR_AMPLIFY},
    {"size", TTPAR_SIZE},
    {"zbuffer", TTPAR_ZBUFFER},
    {"texture", TTPAR_TEXTURE},
    {"rect", TTPAR_RECT},
    {"hotspot", TTPAR_HOTSPOT},
    {"blendmode", TTPAR_BLENDMODE},
    {"color", TTPAR_COLOR},
    {"zorder", TTPAR_ZORDER},
    {"flip", TTPAR_FLIP},
    {"scale", TTPAR_SCALE},
    {"proportion", TTPAR_PROPORTION},
    {"rotation", TTPAR_ROTATION},
    {"frames", TTPAR_FRAMES},
    {"fps", TTPAR_FPS},
    {"mode", TTPAR_MODE},
    {"tracking", TTPAR_TRACKING},
    {"spacing", TTPAR_SPACING},
    {"sprite", TTPAR_SPRITE},
    {"mesh", TTPAR_MESH},
    {"COLORMUL", TTCON_COLORMUL},
    {"COLORADD", TTCON_COLORADD},
    {"ALPHABLEND", TTCON_ALPHABLND},
    {"ALPHAADD", TTCON_ALPHAADD},
    {"ZWRITE", TTCON_ZWRITE},
    {"NOZWRITE", TTCON_NOZWRITE},
    {"FORWARD", TTCON_FORWARD},
    {"REVERSE", TTCON_REVERSE},
    {"PINGPONG", TTCON_PINGPONG},
    {"NOPINGPONG", TTCON_NOPINGPONG},
    {"LOOP", TTCON_LOOP},
    {"NOLOOP", TTCON_NOLOOP},
    {"CIRCLE", TTCON_CIRCLE},
    {"RECT", TTCON_RECT},
    {"ALPHA", TTCON_ALPHA},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexLetter(char c) { return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Characters that end a bare word. ";" and '"' are not among them, so inside a bare word they stay
// part of it.
bool EndsBareWord(char c) {
  return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '=' || c == '{' || c == '}' ||
         c == ':';
}

}  // namespace

luxScriptTokenizer::luxScriptTokenizer(const std::string& scriptName, const std::string& text)
    : mScriptName(scriptName), mText(text) {
  // A zero byte ends the script; keep one at the end so reads can stop on it.
  size_t zero = mText.find('\0');
  if (zero != std::string::npos) mText.resize(zero);
  mText.push_back('\0');
}

int luxScriptTokenizer::NextToken() {
  const char* t = mText.c_str();
  for (;;) {
    char c = t[mPos];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++mPos;
    } else if (c == '\n') {
      ++mPos;
      ++mLine;
    } else if (c == ';') {
      while (t[mPos] != '\0' && t[mPos] != '\n') ++mPos;
    } else {
      break;
    }
  }
  // Saved after the blanks, so PutBack returns to the token itself with the line count it had
  // there.
  mTokenStart = mPos;
  mTokenLine = mLine;
  mToken.clear();

  char c = t[mPos];
  // Past the end NextToken keeps returning TTEND, since mPos stays on the terminating zero.
  if (c == '\0') {
    mKind = TTEND;
    return mKind;
  }

  // A digit, '.' or '-' starts a number, and the run takes any mix of them. "1.2.3" is one
  // TTNUMBER token, which TokenInt reads as 1 and TokenFloat as 1.2.
  if (IsDigit(c) || c == '.' || c == '-') {
    size_t start = mPos;
    while (IsDigit(t[mPos]) || t[mPos] == '.' || t[mPos] == '-') ++mPos;
    mKind = TTNUMBER;
    // A hex letter right after the run turns the token into a TTSTRING, so "12e5" is one string
    // token. A colour beginning with a letter skips this branch and is read as a bare word, which
    // is also a TTSTRING.
    if (IsHexLetter(t[mPos])) {
      // A hexadecimal value such as a colour: read every hexadecimal digit
      // that follows, so 8F0A0000 is one word.
      while (IsDigit(t[mPos]) || IsHexLetter(t[mPos])) ++mPos;
      mKind = TTSTRING;
    }
    mToken.assign(t + start, mPos - start);
    return mKind;
  }

  if (c == '"') {
    size_t start = ++mPos;
    while (t[mPos] != '\0' && t[mPos] != '"' && t[mPos] != '\r' && t[mPos] != '\n') ++mPos;
    mToken.assign(t + start, mPos - start);
    // The closing quote is passed over; a line break is left for the blank
    // skipping so the line count stays right.
    if (t[mPos] == '"') ++mPos;
    mKind = TTSTRING;
    return mKind;
  }

  // Matched by prefix and by case, with no check of what follows: "Textures" yields TTRES_TEXTURE
  // and then a bare word "s".
  for (const Keyword& k : kKeywords) {
    size_t len = std::strlen(k.text);
    if (mText.compare(mPos, len, k.text) == 0) {
      mToken = k.text;
      mPos += len;
      mKind = k.kind;
      return mKind;
    }
  }

  // Anything else runs to a blank, a punctuation mark or the end, as a bare TTSTRING.
  size_t start = mPos;
  while (!EndsBareWord(t[mPos])) ++mPos;
  mToken.assign(t + start, mPos - start);
  mKind = TTSTRING;
  return mKind;
}

void luxScriptTokenizer::PutBack() {
  mPos = mTokenStart;
  mLine = mTokenLine;
}

int luxScriptTokenizer::TokenInt() const { return std::atoi(mToken.c_str()); }

float luxScriptTokenizer::TokenFloat() const { return static_cast<float>(std::strtod(mToken.c_str(), nullptr)); }

// Only the first character counts: "true", "T" and "tomato" are all true, while anything else,
// including an empty token, is false.
bool luxScriptTokenizer::TokenBool() const { return !mToken.empty() && (mToken[0] == 't' || mToken[0] == 'T'); }

// Each character shifts in four bits, so from a longer token only the last eight digits remain.
// Letters past f count as 15, as does any other character: "8F" gives 0x8F and "zz" gives 0xFF.
uint32_t luxScriptTokenizer::TokenHex() const {
  uint32_t value = 0;
  for (char ch : mToken) {
    unsigned digit;
    if (ch >= '0' && ch <= '9') {
      digit = static_cast<unsigned>(ch - '0');
    } else if (ch >= 'a' && ch <= 'z') {
      digit = static_cast<unsigned>(ch - 'a' + 10);
    } else if (ch >= 'A' && ch <= 'Z') {
      digit = static_cast<unsigned>(ch - 'A' + 10);
    } else {
      digit = 15;
    }
    if (digit > 15) digit = 15;
    value = (value << 4) | digit;
  }
  return value;
}

void luxScriptTokenizer::PostError(const std::string& before, const std::string& after) const {
  if (mProblems) {
    // Once kMaxRows rows are written, later problems only raise unwritten. The tally is shared by
    // every tokenizer given the same luxParseProblems.
    if (mProblems->rows >= luxParseProblems::kMaxRows) {
      ++mProblems->unwritten;
      return;
    }
    ++mProblems->rows;
  }
  // The script's name and token come from the files: a broken script can make
  // a token of any bytes and any length.
  lux::res::WriteLog(LogSafeText(mScriptName) + ", line " + std::to_string(mLine) + ": " + before + "'" +
                     (mToken.empty() ? std::string("<EOF>") : LogSafeText(mToken, 80)) + "'" + after);
}
