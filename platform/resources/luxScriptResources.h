// The resource-script manager: the entries that resource scripts declare (one
// list per kind) and the objects they load on demand or by group.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/LUX.h"
#include "platform/gpu/GfxTypes.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/luxScriptTokenizer.h"

class luxScriptTokenizer;
class luxScriptResources;
class luxSprite;
class luxAnimation;
class luxFont;
class luxParticleSystem;
class luxGridMesh;
class luxStringTable;

// The kinds, in the order of the manager's lists.
enum luxResourceKind {
  RES_SCRIPT = 0,
  RES_RESOURCE,
  RES_TEXTURE,
  RES_EFFECT,
  RES_MUSIC,
  RES_STREAM,
  RES_TARGET,
  RES_SPRITE,
  RES_ANIMATION,
  RES_FONT,
  RES_PARTICLE,
  RES_DISTORT,
  RES_STRTABLE,
  RES_KIND_COUNT
};

// Base of every entry: its name, group and whether its object is loaded.
class ResDesc {
 public:
  explicit ResDesc(luxResourceKind kind) : kind(kind) {}
  virtual ~ResDesc() = default;

  // Loads the object when it is not loaded yet; true when it is loaded now.
  virtual bool LoadOnDemand(luxScriptResources& manager) = 0;
  // Frees the loaded object, if any.
  virtual void Unload() = 0;
  virtual bool IsLoaded() const = 0;
  // A copy of the entry's parameters, without the loaded object.
  virtual std::unique_ptr<ResDesc> CloneParameters() const = 0;

  // "Texture texShell (data\Resource\main.res, line 12)": the kind, the name
  // and where it is declared (no place for entries made on demand from a file
  // name).
  std::string Describe() const;

  const luxResourceKind kind;
  std::string name;
  int group = 0;
  // Where the declaration is: the resource script and the line of its name;
  // empty and 0 for the entries made on demand from a file name.
  std::string script;
  int line = 0;
};

// The keyword of a kind in the resource script ("Texture", "Sprite", ...).
const char* luxResourceKindName(luxResourceKind kind);

// "Include": a script that has been parsed. Loads nothing.
class RScript : public ResDesc {
 public:
  RScript() : ResDesc(RES_SCRIPT) {}
  bool LoadOnDemand(luxScriptResources&) override { return false; }
  void Unload() override {}
  bool IsLoaded() const override { return false; }
  std::unique_ptr<ResDesc> CloneParameters() const override;
};

// "Resource": a raw file read whole.
class RResource : public ResDesc {
 public:
  RResource() : ResDesc(RES_RESOURCE) {}
  bool LoadOnDemand(luxScriptResources& manager) override;
  void Unload() override;
  bool IsLoaded() const override { return data != nullptr; }
  std::unique_ptr<ResDesc> CloneParameters() const override;

  std::string filename;
  std::unique_ptr<std::string> data;
};

// "Texture".
class RTexture : public ResDesc {
 public:
  RTexture() : ResDesc(RES_TEXTURE) {}
  ~RTexture() override { Unload(); }
  bool LoadOnDemand(luxScriptResources& manager) override;
  void Unload() override;
  bool IsLoaded() const override { return texture != nullptr; }
  std::unique_ptr<ResDesc> CloneParameters() const override;

  std::string filename;
  bool mipmap = false;
  luxTexture* texture = nullptr;
  // With the platform's graphics, a texture without mipmaps is the resource
  // manager's texture of that file (one counted texture, whoever asks for it by
  // name); this handle holds it while it is loaded here.
  Orrery::CResourceManager::TextureHandle shared;
};

// "Sound", "Music", "Stream": entries of the platform's own sound part, which
// this engine keeps switched off (sound goes through the audio manager). They
// are declared and looked up but never yield a handle: their load gives 0.
class RSoundEntry : public ResDesc {
 public:
  explicit RSoundEntry(luxResourceKind kind) : ResDesc(kind) {}
  bool LoadOnDemand(luxScriptResources& manager) override;
  void Unload() override {}
  bool IsLoaded() const override { return false; }
  std::unique_ptr<ResDesc> CloneParameters() const override;

  std::string filename;
  int amplify = 50;     // music only
  uint32_t handle = 0;  // the sound part's effect, music or stream: never loaded here
};

// "Target": a render target of the declared size.
class RTarget : public ResDesc {
 public:
  RTarget() : ResDesc(RES_TARGET) {}
  ~RTarget() override { Unload(); }
  bool LoadOnDemand(luxScriptResources& manager) override;
  void Unload() override;
  bool IsLoaded() const override { return target != nullptr; }
  std::unique_ptr<ResDesc> CloneParameters() const override;

  int width = 256;
  int height = 256;
  bool zbuffer = false;
  luxRenderTarget* target = nullptr;
};

// "Sprite"; the parameters are shared with "Animation".
class RSprite : public ResDesc {
 public:
  RSprite() : ResDesc(RES_SPRITE) {}
  ~RSprite() override;
  bool LoadOnDemand(luxScriptResources& manager) override;
  void Unload() override;
  bool IsLoaded() const override { return sprite != nullptr; }
  std::unique_ptr<ResDesc> CloneParameters() const override;

  std::string texture;
  float x = 0, y = 0, w = 0, h = 0;
  float hotX = 0, hotY = 0;
  int blendMode = 2;
  uint32_t color = 0xFFFFFFFFu;
  float z = 0.5f;
  bool flipX = false, flipY = false;
  luxSprite* sprite = nullptr;

 protected:
  explicit RSprite(luxResourceKind kind) : ResDesc(kind) {}
};

// "Animation".
class RAnimation : public RSprite {
 public:
  RAnimation() : RSprite(RES_ANIMATION) {}
  ~RAnimation() override;
  bool LoadOnDemand(luxScriptResources& manager) override;
  void Unload() override;
  bool IsLoaded() const override { return animation != nullptr; }
  std::unique_ptr<ResDesc> CloneParameters() const override;

  int frames = 1;
  float fps = 12.0f;
  int mode = 4;
  luxAnimation* animation = nullptr;
};

// "Font".
class RFont : public ResDesc {
 public:
  RFont() : ResDesc(RES_FONT) {}
  ~RFont() override;
  bool LoadOnDemand(luxScriptResources& manager) override;
  void Unload() override;
  bool IsLoaded() const override { return font != nullptr; }
  std::unique_ptr<ResDesc> CloneParameters() const override;

  std::string filename;
  bool mipmap = false;
  int blendMode = 2;
  uint32_t color = 0xFFFFFFFFu;
  float z = 0.5f;
  float scale = 1.0f, proportion = 1.0f, rotation = 0.0f, tracking = 0.0f, spacing = 1.0f;
  luxFont* font = nullptr;
};

// "Particle".
class RParticle : public ResDesc {
 public:
  RParticle() : ResDesc(RES_PARTICLE) {}
  ~RParticle() override;
  bool LoadOnDemand(luxScriptResources& manager) override;
  void Unload() override;
  bool IsLoaded() const override { return system != nullptr; }
  std::unique_ptr<ResDesc> CloneParameters() const override;

  std::string filename;
  std::string sprite;
  luxParticleSystem* system = nullptr;
};

// "Distortion": a grid mesh.
class RDistort : public ResDesc {
 public:
  RDistort() : ResDesc(RES_DISTORT) {}
  ~RDistort() override;
  bool LoadOnDemand(luxScriptResources& manager) override;
  void Unload() override;
  bool IsLoaded() const override { return mesh != nullptr; }
  std::unique_ptr<ResDesc> CloneParameters() const override;

  std::string texture;
  float x = 0, y = 0, w = 0, h = 0;
  int blendMode = 2;
  uint32_t color = 0xFFFFFFFFu;
  float z = 0.5f;
  int columns = 2, rows = 2;
  luxGridMesh* mesh = nullptr;
};

// "StringTable".
class RStringTable : public ResDesc {
 public:
  RStringTable() : ResDesc(RES_STRTABLE) {}
  ~RStringTable() override;
  bool LoadOnDemand(luxScriptResources& manager) override;
  void Unload() override;
  bool IsLoaded() const override { return table != nullptr; }
  std::unique_ptr<ResDesc> CloneParameters() const override;

  std::string filename;
  luxStringTable* table = nullptr;
};

class luxScriptResources {
 public:
  // Parses the script (when a name is given); nothing is loaded yet.
  explicit luxScriptResources(const std::string& scriptName = std::string());
  ~luxScriptResources();
  luxScriptResources(const luxScriptResources&) = delete;
  luxScriptResources& operator=(const luxScriptResources&) = delete;

  void ReplaceScript(const std::string& scriptName);
  // Whether the script named at construction or by ReplaceScript was found
  // (a missing one is a line of the platform's log; the manager stays empty).
  bool IsScriptFound() const { return mScriptFound; }
  // Parses script text held in memory, as if it were the named script.
  void ParseText(const std::string& scriptName, const std::string& text);
  // Frees everything and forgets the entries.
  void FreeAll();
  // Loads the entries of the group, kind by kind in the order of the kinds and
  // newest first within a kind, up to the first that does not load: that one
  // is logged (by name), the rest are left to load when first asked for, and
  // the result is false. True when all of them loaded.
  bool PrecacheGroup(int group = 1);
  // Frees every loaded object; the entries stay and load again on demand.
  // Texture files that failed to load are tried again after this.
  void PurgeAll();

  ResDesc* FindResource(luxResourceKind kind, const std::string& name) const;
  // What the declarations of that name are, for a row about a name given
  // where another kind (or a file) was wanted: "a Font declared in
  // data\Resource\main.res, line 7" (several joined by " and "); the kinds in
  // `skip` are left out. Empty when nothing else is declared under the name.
  std::string DescribeDeclarations(const std::string& name, std::initializer_list<luxResourceKind> skip = {}) const;

  luxTexture* FindOrLoadTexture(const std::string& name, int group = 0);
  const std::string* FindOrLoadFile(const std::string& name, int group = 0);
  // The sound part's handles of a Sound, Music or Stream entry, the name loaded
  // as a file when none is declared (an entry of that name is made when the
  // load succeeds). The sound part is switched off in this engine: they give 0
  // and make no entry.
  HEFFECT FindOrLoadEffect(const std::string& name, int group = 0);
  HMUSIC FindOrLoadMusic(const std::string& name, int group = 0);
  HSTREAM FindOrLoadStream(const std::string& name, int group = 0);
  luxStringTable* FindOrLoadStringTable(const std::string& name, int group = 0);
  luxRenderTarget* FindTarget(const std::string& name);
  luxSprite* FindSprite(const std::string& name);
  luxAnimation* FindAnimation(const std::string& name);
  luxFont* FindFont(const std::string& name);
  luxParticleSystem* FindParticleSystem(const std::string& name);
  luxGridMesh* FindDistortionMesh(const std::string& name);

  // The entries of one kind, oldest first (declaration order).
  const std::vector<std::unique_ptr<ResDesc>>& Entries(luxResourceKind kind) const { return mLists[kind]; }
  // Adds an entry; false (the entry is dropped) when one of that kind and name
  // exists.
  bool AddEntry(std::unique_ptr<ResDesc> entry);

 private:
  friend class luxResourceParser;
  friend class RTexture;
  void ParseScript(luxScriptTokenizer* includer, const std::string& scriptName, const std::string* text);
  uint32_t FindOrLoadSound(luxResourceKind kind, const std::string& name, int group);
  void DropScriptEntries();
  // The chain of scripts being parsed, outermost first: an include is refused
  // (with a log row naming the chain) when it would nest deeper than this.
  static const size_t kMaxIncludeDepth = 64;
  std::string IncludeChainText(const std::string& refused) const;
  std::vector<std::string> mIncludeChain;
  bool mScriptFound = false;
  luxParseProblems mProblems;  // of the parse under way
  // The texture files that did not load: decoding a broken picture can take
  // long, so it is not tried again for every sprite that names it, only after
  // the next PurgeAll.
  std::unordered_set<std::string> mFailedTextureFiles;

  std::vector<std::unique_ptr<ResDesc>> mLists[RES_KIND_COUNT];
  std::unordered_map<std::string, ResDesc*> mIndex[RES_KIND_COUNT];
};
