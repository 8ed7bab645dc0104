// Parsing of resource scripts into the manager's entry lists, and the
// manager's bookkeeping. Loading the entries' objects is in
// luxScriptResourcesLoad.cpp.
#include "platform/resources/luxScriptResources.h"

#include <algorithm>

#include "platform/files/TextConvert.h"

#include "platform/files/luxResourceIO.h"
#include "platform/resources/luxScriptTokenizer.h"

namespace {

// Maps a kind keyword token to its kind by offset, so the tokens from TTRES_RESOURCE on must
// follow the enum's order from RES_RESOURCE on: TTRES_RESOURCE + 2 gives RES_RESOURCE + 2, which
// is RES_TEXTURE. Callers pass only tokens for which IsResourceKindToken holds.
luxResourceKind KindOfToken(int token) { return static_cast<luxResourceKind>(token - TTRES_RESOURCE + RES_RESOURCE); }

}  // namespace

// The copies carry parameters only: the loaded object stays with its entry.
std::unique_ptr<ResDesc> RScript::CloneParameters() const {
  // Script and line are not copied here or in any clone below; ParseDeclaration sets name, script
  // and line on the copy after cloning, so only the other fields, group included, come from the
  // base.
  auto c = std::make_unique<RScript>();
  c->name = name;
  c->group = group;
  return c;
}

std::unique_ptr<ResDesc> RResource::CloneParameters() const {
  auto c = std::make_unique<RResource>();
  c->name = name;
  c->group = group;
  c->filename = filename;
  return c;
}

std::unique_ptr<ResDesc> RTexture::CloneParameters() const {
  auto c = std::make_unique<RTexture>();
  c->name = name;
  c->group = group;
  c->filename = filename;
  c->mipmap = mipmap;
  return c;
}

std::unique_ptr<ResDesc> RSoundEntry::CloneParameters() const {
  // The kind is passed through, so a copy of a Music entry stays Music and keeps its amplify.
  auto c = std::make_unique<RSoundEntry>(kind);
  c->name = name;
  c->group = group;
  c->filename = filename;
  c->amplify = amplify;
  return c;
}

std::unique_ptr<ResDesc> RTarget::CloneParameters() const {
  auto c = std::make_unique<RTarget>();
  c->name = name;
  c->group = group;
  c->width = width;
  c->height = height;
  c->zbuffer = zbuffer;
  return c;
}

namespace {
// Takes RSprite references so RAnimation can pass itself as its sprite part; the loaded sprite
// pointer is not copied.
void CopySpriteParameters(const RSprite& from, RSprite& to) {
  to.name = from.name;
  to.group = from.group;
  to.texture = from.texture;
  to.x = from.x;
  to.y = from.y;
  to.w = from.w;
  to.h = from.h;
  to.hotX = from.hotX;
  to.hotY = from.hotY;
  to.blendMode = from.blendMode;
  to.color = from.color;
  to.z = from.z;
  to.flipX = from.flipX;
  to.flipY = from.flipY;
}
}  // namespace

std::unique_ptr<ResDesc> RSprite::CloneParameters() const {
  auto c = std::make_unique<RSprite>();
  CopySpriteParameters(*this, *c);
  return c;
}

std::unique_ptr<ResDesc> RAnimation::CloneParameters() const {
  auto c = std::make_unique<RAnimation>();
  CopySpriteParameters(*this, *c);
  c->frames = frames;
  c->fps = fps;
  c->mode = mode;
  return c;
}

std::unique_ptr<ResDesc> RFont::CloneParameters() const {
  auto c = std::make_unique<RFont>();
  c->name = name;
  c->group = group;
  c->filename = filename;
  c->mipmap = mipmap;
  c->blendMode = blendMode;
  c->color = color;
  c->z = z;
  c->scale = scale;
  c->proportion = proportion;
  c->rotation = rotation;
  c->tracking = tracking;
  c->spacing = spacing;
  return c;
}

std::unique_ptr<ResDesc> RParticle::CloneParameters() const {
  auto c = std::make_unique<RParticle>();
  c->name = name;
  c->group = group;
  c->filename = filename;
  c->sprite = sprite;
  return c;
}

std::unique_ptr<ResDesc> RDistort::CloneParameters() const {
  auto c = std::make_unique<RDistort>();
  c->name = name;
  c->group = group;
  c->texture = texture;
  c->x = x;
  c->y = y;
  c->w = w;
  c->h = h;
  c->blendMode = blendMode;
  c->color = color;
  c->z = z;
  c->columns = columns;
  c->rows = rows;
  return c;
}

std::unique_ptr<ResDesc> RStringTable::CloneParameters() const {
  auto c = std::make_unique<RStringTable>();
  c->name = name;
  c->group = group;
  c->filename = filename;
  return c;
}

// ---------------------------------------------------------------------------
// Parsing

class luxResourceParser {
 public:
  // Keeps references only: the manager and this script's tokenizer must outlive the parser. An
  // include gets a tokenizer and parser of its own in ParseScript.
  luxResourceParser(luxScriptResources& manager, luxScriptTokenizer& tok) : mManager(manager), mTok(tok) {}

  void ParseItems();

 private:
  void Skip();
  bool NextParameter(bool ignore);
  // Reads the separator before a value and the value token; false (nothing
  // read) when the token that should be a value ends the declaration.
  bool NextValue();
  // Each reader is given the field's current value as fallback, so a missing value leaves the
  // default, or the base entry's value, in place.
  int ReadInt(int fallback) { return NextValue() ? mTok.TokenInt() : fallback; }
  float ReadFloat(float fallback) { return NextValue() ? mTok.TokenFloat() : fallback; }
  bool ReadBool(bool fallback) { return NextValue() ? mTok.TokenBool() : fallback; }
  uint32_t ReadHex(uint32_t fallback) { return NextValue() ? mTok.TokenHex() : fallback; }
  std::string ReadWord(const std::string& fallback) { return NextValue() ? mTok.TokenText() : fallback; }
  int ParseBlendMode(int value);
  int ParseAnimationMode(int value);

  void ParseDeclaration(luxResourceKind kind, const std::string& name, int line, const ResDesc* base);
  void ParseParameters(ResDesc& entry);
  bool ParseCommon(ResDesc& entry, int token);

  luxScriptResources& mManager;
  luxScriptTokenizer& mTok;
};

namespace {
// A closing brace is not in this test: callers check TTCLOSEBLOCK on their own, because it ends a
// declaration's block rather than starting the next item.
bool EndsDeclaration(int t) { return t == TTEND || t == TTINCLUDE || IsResourceKindToken(t); }
}  // namespace

// Tests the current token first, then reads on until a token that starts the next item or ends the
// text. That token is put back so the NextToken at the end of ParseItems reads it again.
void luxResourceParser::Skip() {
  for (;;) {
    int t = mTok.TokenKind();
    if (EndsDeclaration(t)) {
      mTok.PutBack();
      return;
    }
    mTok.NextToken();
  }
}

// With ignore false, reads the next token: '}' gives false (the block is done), a token that
// starts another item is put back and reported as a missing '}' (false), and anything else is left
// current as the parameter and gives true. With ignore true, the current unsupported parameter is
// reread, reported once, and the following tokens are dropped up to the next parameter token, '}'
// or item start, which is put back for the caller's next call.
bool luxResourceParser::NextParameter(bool ignore) {
  if (ignore) mTok.PutBack();
  bool complain = ignore;
  for (;;) {
    int t = mTok.NextToken();
    if (t == TTCLOSEBLOCK) {
      if (ignore) {
        mTok.PutBack();
        return true;
      }
      return false;
    }
    if (EndsDeclaration(t)) {
      mTok.PutBack();
      if (ignore) return true;
      mTok.PostError("'}' missed, ", " encountered.");
      return false;
    }
    if (complain) {
      complain = false;
      mTok.PostError("Unsupported resource parameter ", ".");
      for (;;) {
        t = mTok.NextToken();
        if (IsParameterToken(t) || t == TTCLOSEBLOCK || EndsDeclaration(t)) break;
      }
      mTok.PutBack();
      continue;
    }
    if (ignore) mTok.PutBack();
    return true;
  }
}

// Example: "rect = 1, 2 }" reads "=" and 1 for x, then "," and 2 for y. For w the first token read
// is '}', which is put back, so w and h keep their values and the block still ends on that brace.
bool luxResourceParser::NextValue() {
  // One separator token ("=" or ","), not tested, then the value.
  for (int i = 0; i < 2; ++i) {
    int t = mTok.NextToken();
    if (t == TTCLOSEBLOCK || EndsDeclaration(t)) {
      // A value is missing: leave the token for the declaration to end on.
      mTok.PutBack();
      return false;
    }
  }
  return true;
}

// Applies each "= mode" or ", mode" to the starting value and stops at the first token that is no
// separator, putting it back. Bit 0 is set by COLORADD and cleared by COLORMUL, bit 1 by ALPHABLND
// and ALPHAADD, bit 2 by ZWRITE and NOZWRITE. From the default 2, "= COLORADD, ZWRITE" gives 3,
// then 7.
int luxResourceParser::ParseBlendMode(int value) {
  for (;;) {
    int t = mTok.NextToken();
    if (t != TTEQUALS && t != TTCOMMA) {
      mTok.PutBack();
      return value;
    }
    t = mTok.NextToken();
    switch (t) {
      case TTCON_COLORMUL: value &= ~1; break;
      case TTCON_COLORADD: value |= 1; break;
      case TTCON_ALPHABLND: value |= 2; break;
      case TTCON_ALPHAADD: value &= ~2; break;
      case TTCON_ZWRITE: value |= 4; break;
      case TTCON_NOZWRITE: value &= ~4; break;
      // An unknown value is reported and the loop goes on with the next separator. A '}' or an
      // item start in the value's place is put back instead, so the declaration can end on it.
      default:
        mTok.PostError("Unsupported value ", ".");
        if (t == TTCLOSEBLOCK || EndsDeclaration(t)) {
          mTok.PutBack();
          return value;
        }
        break;
    }
  }
}

// Same scheme as ParseBlendMode: bit 0 is reverse, bit 1 ping-pong, bit 2 loop. From the default
// 4, "= REVERSE, NOLOOP" gives 5, then 1.
int luxResourceParser::ParseAnimationMode(int value) {
  for (;;) {
    int t = mTok.NextToken();
    if (t != TTEQUALS && t != TTCOMMA) {
      mTok.PutBack();
      return value;
    }
    t = mTok.NextToken();
    switch (t) {
      case TTCON_FORWARD: value &= ~1; break;
      case TTCON_REVERSE: value |= 1; break;
      case TTCON_PINGPONG: value |= 2; break;
      case TTCON_NOPINGPONG: value &= ~2; break;
      case TTCON_LOOP: value |= 4; break;
      case TTCON_NOLOOP: value &= ~4; break;
      default:
        mTok.PostError("Unsupported value ", ".");
        if (t == TTCLOSEBLOCK || EndsDeclaration(t)) {
          mTok.PutBack();
          return value;
        }
        break;
    }
  }
}

// The group is the only parameter every kind accepts; true means the token was handled here.
bool luxResourceParser::ParseCommon(ResDesc& entry, int token) {
  if (token == TTPAR_RESGROUP) {
    entry.group = ReadInt(entry.group);
    return true;
  }
  return false;
}

// NextParameter leaves the parameter token current. Each case reads that parameter's values, or
// leaves known false so the parameter is reported and skipped.
void luxResourceParser::ParseParameters(ResDesc& entry) {
  while (NextParameter(false)) {
    int t = mTok.TokenKind();
    if (ParseCommon(entry, t)) continue;
    bool known = false;
    switch (entry.kind) {
      case RES_RESOURCE:
      case RES_EFFECT:
      case RES_STREAM:
      case RES_STRTABLE:
      case RES_MUSIC: {
        std::string* filename = nullptr;
        // These five kinds share a case but not a type, so the filename field is found by
        // dynamic_cast. When no cast matches, filename stays null and "filename" counts as
        // unsupported.
        if (auto* e = dynamic_cast<RResource*>(&entry)) filename = &e->filename;
        if (auto* e = dynamic_cast<RSoundEntry*>(&entry)) filename = &e->filename;
        if (auto* e = dynamic_cast<RStringTable*>(&entry)) filename = &e->filename;
        if (t == TTPAR_FILENAME && filename) {
          *filename = ReadWord(*filename);
          known = true;
        } else if (t == TTPAR_AMPLIFY && entry.kind == RES_MUSIC) {
          auto& m = static_cast<RSoundEntry&>(entry);
          m.amplify = ReadInt(m.amplify);
          known = true;
        }
        break;
      }
      case RES_TEXTURE: {
        auto& e = static_cast<RTexture&>(entry);
        if (t == TTPAR_FILENAME) {
          e.filename = ReadWord(e.filename);
          known = true;
        } else if (t == TTPAR_MIPMAP) {
          e.mipmap = ReadBool(e.mipmap);
          known = true;
        }
        break;
      }
      case RES_TARGET: {
        auto& e = static_cast<RTarget&>(entry);
        // Two values in a row, as in "size = 512, 256"; a missing height keeps the current one.
        if (t == TTPAR_SIZE) {
          e.width = ReadInt(e.width);
          e.height = ReadInt(e.height);
          known = true;
        } else if (t == TTPAR_ZBUFFER) {
          e.zbuffer = ReadBool(e.zbuffer);
          known = true;
        }
        break;
      }
      case RES_SPRITE:
      case RES_ANIMATION: {
        auto& e = static_cast<RSprite&>(entry);
        // Every sprite parameter below is known; only the default branch clears the flag again.
        known = true;
        switch (t) {
          case TTPAR_TEXTURE: e.texture = ReadWord(e.texture); break;
          case TTPAR_RECT:
            e.x = ReadFloat(e.x);
            e.y = ReadFloat(e.y);
            e.w = ReadFloat(e.w);
            e.h = ReadFloat(e.h);
            break;
          case TTPAR_HOTSPOT:
            e.hotX = ReadFloat(e.hotX);
            e.hotY = ReadFloat(e.hotY);
            break;
          case TTPAR_BLENDMODE: e.blendMode = ParseBlendMode(e.blendMode); break;
          case TTPAR_COLOR: e.color = ReadHex(e.color); break;
          case TTPAR_ZORDER: e.z = ReadFloat(e.z); break;
          case TTPAR_FLIP:
            e.flipX = ReadBool(e.flipX);
            e.flipY = ReadBool(e.flipY);
            break;
          // The default branch is also reached for a Sprite given an animation-only parameter,
          // which then stays unknown and is reported.
          default: {
            // "frames", "fps" and "mode" belong to animations only.
            known = false;
            if (entry.kind == RES_ANIMATION) {
              auto& a = static_cast<RAnimation&>(entry);
              known = true;
              if (t == TTPAR_FRAMES) {
                a.frames = ReadInt(a.frames);
              } else if (t == TTPAR_FPS) {
                a.fps = ReadFloat(a.fps);
              } else if (t == TTPAR_MODE) {
                a.mode = ParseAnimationMode(a.mode);
              } else {
                known = false;
              }
            }
            break;
          }
        }
        break;
      }
      case RES_FONT: {
        auto& e = static_cast<RFont&>(entry);
        known = true;
        switch (t) {
          case TTPAR_FILENAME: e.filename = ReadWord(e.filename); break;
          case TTPAR_MIPMAP: e.mipmap = ReadBool(e.mipmap); break;
          case TTPAR_BLENDMODE: e.blendMode = ParseBlendMode(e.blendMode); break;
          case TTPAR_COLOR: e.color = ReadHex(e.color); break;
          case TTPAR_ZORDER: e.z = ReadFloat(e.z); break;
          case TTPAR_SCALE: e.scale = ReadFloat(e.scale); break;
          case TTPAR_PROPORTION: e.proportion = ReadFloat(e.proportion); break;
          case TTPAR_ROTATION: e.rotation = ReadFloat(e.rotation); break;
          case TTPAR_TRACKING: e.tracking = ReadFloat(e.tracking); break;
          case TTPAR_SPACING: e.spacing = ReadFloat(e.spacing); break;
          default: known = false; break;
        }
        break;
      }
      case RES_PARTICLE: {
        auto& e = static_cast<RParticle&>(entry);
        if (t == TTPAR_FILENAME) {
          e.filename = ReadWord(e.filename);
          known = true;
        } else if (t == TTPAR_SPRITE) {
          e.sprite = ReadWord(e.sprite);
          known = true;
        }
        break;
      }
      case RES_DISTORT: {
        auto& e = static_cast<RDistort&>(entry);
        known = true;
        switch (t) {
          case TTPAR_TEXTURE: e.texture = ReadWord(e.texture); break;
          case TTPAR_RECT:
            e.x = ReadFloat(e.x);
            e.y = ReadFloat(e.y);
            e.w = ReadFloat(e.w);
            e.h = ReadFloat(e.h);
            break;
          case TTPAR_BLENDMODE: e.blendMode = ParseBlendMode(e.blendMode); break;
          case TTPAR_COLOR: e.color = ReadHex(e.color); break;
          case TTPAR_ZORDER: e.z = ReadFloat(e.z); break;
          case TTPAR_MESH:
            e.columns = ReadInt(e.columns);
            e.rows = ReadInt(e.rows);
            break;
          default: known = false; break;
        }
        break;
      }
      default: break;
    }
    // The return value is not needed: the call only reports the parameter and moves the tokenizer
    // to the next one.
    if (!known) NextParameter(true);
  }
}

// A base entry has been found under the same kind, so its clone has the right type and brings its
// parameters and group; without one, a fresh entry with the type's defaults is made.
void luxResourceParser::ParseDeclaration(luxResourceKind kind, const std::string& name, int line, const ResDesc* base) {
  std::unique_ptr<ResDesc> entry;
  if (base) {
    entry = base->CloneParameters();
  } else {
    switch (kind) {
      case RES_RESOURCE: entry = std::make_unique<RResource>(); break;
      case RES_TEXTURE: entry = std::make_unique<RTexture>(); break;
      case RES_EFFECT:
      case RES_MUSIC:
      case RES_STREAM: entry = std::make_unique<RSoundEntry>(kind); break;
      case RES_TARGET: entry = std::make_unique<RTarget>(); break;
      case RES_SPRITE: entry = std::make_unique<RSprite>(); break;
      case RES_ANIMATION: entry = std::make_unique<RAnimation>(); break;
      case RES_FONT: entry = std::make_unique<RFont>(); break;
      case RES_PARTICLE: entry = std::make_unique<RParticle>(); break;
      case RES_DISTORT: entry = std::make_unique<RDistort>(); break;
      case RES_STRTABLE: entry = std::make_unique<RStringTable>(); break;
      default: return;
    }
  }
  // Set after cloning, so a derived entry never keeps its base's name or place. The line is the
  // one of the name token, read before the block.
  entry->name = name;
  entry->script = mTok.ScriptName();
  entry->line = line;
  ParseParameters(*entry);
  // Its name was checked free before the block was parsed, and parameters add no entries, so this
  // add succeeds.
  mManager.AddEntry(std::move(entry));
}

// Each branch ends with the item's last token consumed, or with the next item's first token put
// back, so the NextToken at the bottom always reads a fresh item.
void luxResourceParser::ParseItems() {
  int t = mTok.NextToken();
  while (t != TTEND) {
    if (t == TTINCLUDE) {
      mTok.NextToken();
      // This tokenizer is passed as the includer, so a missing or repeated include is reported at
      // this line. The included entries join the same manager, so declarations after the include
      // can use them as bases.
      mManager.ParseScript(&mTok, mTok.TokenText(), nullptr);
    } else if (IsResourceKindToken(t)) {
      luxResourceKind kind = KindOfToken(t);
      mTok.NextToken();
      // The index is per kind: a Sprite and a Texture may share a name, but a second Sprite of
      // that name is reported and its declaration skipped.
      if (mManager.FindResource(kind, mTok.TokenText())) {
        mTok.PostError("Resource ", " of the same type already has been defined.");
        Skip();
      } else {
        std::string name = mTok.TokenText();
        const int line = mTok.Line();
        const ResDesc* base = nullptr;
        t = mTok.NextToken();
        // "Sprite b : a {" derives b from a. An unknown base is reported, but the declaration is
        // still parsed, from the kind's defaults.
        if (t == TTCOLON) {
          mTok.NextToken();
          base = mManager.FindResource(kind, mTok.TokenText());
          if (!base) mTok.PostError("Base resource ", " is not defined.");
          t = mTok.NextToken();
        }
        if (t == TTOPENBLOCK) {
          ParseDeclaration(kind, name, line, base);
        } else {
          mTok.PostError("Illegal resource syntax, ", " found; '{' expected.");
          Skip();
        }
      }
    } else {
      mTok.PostError("Unrecognized resource specificator ", ".");
      Skip();
    }
    t = mTok.NextToken();
  }
}

// ---------------------------------------------------------------------------
// The manager

luxScriptResources::luxScriptResources(const std::string& scriptName) {
  // Script entries exist only to catch a script parsed twice during one parse; once they are
  // dropped, a later ParseText of the same name is parsed again.
  if (!scriptName.empty()) {
    ParseScript(nullptr, scriptName, nullptr);
    DropScriptEntries();
  }
}

luxScriptResources::~luxScriptResources() { FreeAll(); }

// Clearing the flag first means an empty name leaves IsScriptFound false.
void luxScriptResources::ReplaceScript(const std::string& scriptName) {
  FreeAll();
  mScriptFound = false;
  if (!scriptName.empty()) {
    ParseScript(nullptr, scriptName, nullptr);
    DropScriptEntries();
  }
}

// Adds to the entries already held: nothing is freed first, and names already declared are
// reported as duplicates.
void luxScriptResources::ParseText(const std::string& scriptName, const std::string& text) {
  ParseScript(nullptr, scriptName, &text);
  DropScriptEntries();
}

void luxScriptResources::DropScriptEntries() {
  mLists[RES_SCRIPT].clear();
  mIndex[RES_SCRIPT].clear();
}

void luxScriptResources::ParseScript(luxScriptTokenizer* includer, const std::string& scriptName,
                                     const std::string* text) {
  // A script already met in this parse, through a second include of it or a cycle back to it, is
  // refused. Only an include reports it; a top-level call returns silently.
  if (FindResource(RES_SCRIPT, scriptName)) {
    if (includer) includer->PostError("Script ", " already has been parsed.");
    return;
  }
  // The chain holds the scripts under way, so with a depth of 64 a 65th nested script is refused.
  if (mIncludeChain.size() >= kMaxIncludeDepth) {
    // Each level of nesting is a level of the parser's own stack: a chain of
    // includes thousands deep would exhaust it.
    const std::string why = " not included: includes nest more than " + std::to_string(kMaxIncludeDepth) + " deep (" +
                            IncludeChainText(scriptName) + ").";
    if (includer)
      includer->PostError("Script ", why);
    else
      lux::res::WriteLog("Script '" + LogSafeText(scriptName) + "'" + why);
    return;
  }
  std::string loaded;
  if (!text) {
    // The loaded text lives in this frame, as does the tokenizer reading it, so it lasts for the
    // whole parse.
    if (!lux::res::LoadFile(scriptName, loaded)) {
      if (includer) {
        includer->PostError("Script ", " not found.");
      } else {
        lux::res::WriteLog("Script '" + LogSafeText(scriptName) + "' not found.");
      }
      return;
    }
    text = &loaded;
  }
  // Only the top-level script sets the flag: a missing include does not clear it or set it.
  if (!includer) mScriptFound = true;
  // The script is recorded before its items are parsed, so an include of itself or of an outer
  // script is caught by the check above.
  auto entry = std::make_unique<RScript>();
  entry->name = scriptName;
  AddEntry(std::move(entry));

  // Reset only for a top-level parse: includes share the count, so the closing log line counts the
  // problems of the script and all its includes together.
  if (!includer) mProblems = luxParseProblems();
  luxScriptTokenizer tok(scriptName, *text);
  tok.CountProblemsIn(&mProblems);
  luxResourceParser parser(*this, tok);
  // Pushed and popped around the parse, so the chain's length is the current nesting depth.
  mIncludeChain.push_back(scriptName);
  parser.ParseItems();
  mIncludeChain.pop_back();
  if (!includer && mProblems.unwritten > 0)
    lux::res::WriteLog(LogSafeText(scriptName) + ": " + std::to_string(mProblems.unwritten) +
                       " more problems in this resource script and its includes are not written (the first " +
                       std::to_string(luxParseProblems::kMaxRows) + " are above).");
}

// Example with 10 names: names 0, 1 and 2 are written, then "... (3 more) -> ", then i jumps to 6
// and names 6 to 9 follow. With 7 names or fewer all are written. The refused name always comes
// last.
std::string luxScriptResources::IncludeChainText(const std::string& refused) const {
  // The first and the last few names; the chain itself may be thousands long.
  const size_t head = 3, tail = 4;
  std::string text;
  const size_t n = mIncludeChain.size();
  for (size_t i = 0; i < n; ++i) {
    if (i == head && n > head + tail) {
      text += "... (" + std::to_string(n - head - tail) + " more) -> ";
      i = n - tail;
    }
    text += LogSafeText(mIncludeChain[i], 80) + " -> ";
  }
  return text + LogSafeText(refused, 80);
}

// The index holds a raw pointer to the object the list owns; moving unique_ptrs when the vector
// grows does not move the objects, so the pointer stays valid. A duplicate is destroyed on return.
bool luxScriptResources::AddEntry(std::unique_ptr<ResDesc> entry) {
  auto& index = mIndex[entry->kind];
  if (index.count(entry->name)) return false;
  index[entry->name] = entry.get();
  mLists[entry->kind].push_back(std::move(entry));
  return true;
}

// Uses find, so looking up a name never adds it to the index; the kind must be below
// RES_KIND_COUNT.
ResDesc* luxScriptResources::FindResource(luxResourceKind kind, const std::string& name) const {
  auto it = mIndex[kind].find(name);
  return it == mIndex[kind].end() ? nullptr : it->second;
}

const char* luxResourceKindName(luxResourceKind kind) {
  // Indexed by kind, so the names must follow the enum's order; the script kind shows as
  // "Include".
  static const char* const kNames[RES_KIND_COUNT] = {"Include",  "Resource",   "Texture",    "Sound",     "Music",
                                                     "Stream",   "Target",     "Sprite",     "Animation", "Font",
                                                     "Particle", "Distortion", "StringTable"};
  return kind >= 0 && kind < RES_KIND_COUNT ? kNames[kind] : "?";
}

// Entries made on demand from a file have no script, so only the kind and name are written.
std::string ResDesc::Describe() const {
  std::string text = std::string(luxResourceKindName(kind)) + " " + LogSafeText(name);
  if (!script.empty()) text += " (" + LogSafeText(script) + ", line " + std::to_string(line) + ")";
  return text;
}

std::string luxScriptResources::DescribeDeclarations(const std::string& name,
                                                     std::initializer_list<luxResourceKind> skip) const {
  std::string text;
  // Starts after the script kind, so parsed scripts never appear. Entries with no script, made on
  // demand, are skipped as well.
  for (int k = RES_RESOURCE; k < RES_KIND_COUNT; ++k) {
    const auto kind = static_cast<luxResourceKind>(k);
    if (std::find(skip.begin(), skip.end(), kind) != skip.end()) continue;
    const ResDesc* e = FindResource(kind, name);
    if (!e || e->script.empty()) continue;  // made on demand from a file: not a declaration
    if (!text.empty()) text += " and ";
    text += std::string(kind == RES_ANIMATION ? "an " : "a ") + luxResourceKindName(kind) + " declared in " +
            LogSafeText(e->script) + ", line " + std::to_string(e->line);
  }
  return text;
}

// Every object is unloaded before any entry is destroyed, kind by kind in enum order and newest
// first within a kind; only then are the lists and indexes cleared. Forgetting failed texture
// files lets them be tried again.
void luxScriptResources::FreeAll() {
  for (int k = 0; k < RES_KIND_COUNT; ++k) {
    // Newest first, as the lists are kept.
    auto& list = mLists[k];
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)->Unload();
  }
  for (int k = 0; k < RES_KIND_COUNT; ++k) {
    mLists[k].clear();
    mIndex[k].clear();
  }
  mFailedTextureFiles.clear();
}

// Same unloading as FreeAll, but lists and indexes stay, so each entry loads again when asked for.
void luxScriptResources::PurgeAll() {
  for (int k = 0; k < RES_KIND_COUNT; ++k) {
    auto& list = mLists[k];
    for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)->Unload();
  }
  mFailedTextureFiles.clear();
}

// The pointers are copied per kind, newest first, before loading. Entries added while loading are
// not in the copy, and the copied pointers stay valid because the lists own unique_ptrs. The first
// entry of the group that fails to load stops the whole run.
bool luxScriptResources::PrecacheGroup(int group) {
  for (int k = 0; k < RES_KIND_COUNT; ++k) {
    // Copy the list: loading a sprite may add texture entries.
    std::vector<ResDesc*> entries;
    for (auto it = mLists[k].rbegin(); it != mLists[k].rend(); ++it) entries.push_back(it->get());
    for (ResDesc* e : entries) {
      if (e->group != group) continue;
      if (!e->LoadOnDemand(*this)) {
        lux::res::WriteLog("Resource '" + LogSafeText(e->name) + "' of group " + std::to_string(group) +
                           " was not loaded; the group's later entries load when first used.");
        return false;
      }
    }
  }
  return true;
}
