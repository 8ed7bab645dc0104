// Loading and unloading the objects of resource-script entries.
#include "platform/core/ScriptLocation.h"
#include "platform/drawing/luxAnimation.h"
#include "platform/drawing/luxGridMesh.h"
#include "platform/drawing/luxParticleSystem.h"
#include "platform/drawing/luxSprite.h"
#include "platform/files/TextConvert.h"
#include "platform/files/luxResourceIO.h"
#include "platform/os/LogRows.h"
#include "platform/resources/ResourceBackend.h"
#include "platform/resources/luxScriptResources.h"
#include "platform/text/luxFont.h"
#include "platform/text/luxStringTable.h"

namespace {

// Why the file of a declaration gave nothing: "its picture file "x.png" does
// not exist" or "... cannot be read (a row of its own says why)".
std::string FileProblem(const char* what, const std::string& file) {
  const std::string quoted = "its " + std::string(what) + " \"" + LogSafeText(file) + "\"";
  // An empty file name is reported as naming nothing: FileProblem("font file", "") gives "it names
  // no font file".
  if (file.empty()) return "it names no " + std::string(what);
  // The backend picks the wording. A file it can find that still gave nothing is blamed on
  // reading, and that read writes its own row with the cause. Otherwise the file is reported as
  // absent.
  return luxResourceBackend::Current().FileExists(file) ? quoted + " cannot be read (a row of its own says why)"
                                                        : quoted + " does not exist";
}

// A Warning row (both logs) about a declaration: "Texture texShell (data\Resource\main.res,
// line 12): <problem>; <consequence>", with the line of the script that asked
// for it, when one did.
void WarnAbout(const ResDesc& entry, const std::string& problem, const std::string& consequence) {
  const std::string row = entry.Describe() + ": " + problem + "; " + consequence + lux::ScriptLocationSuffix();
  lux::os::WriteLogRow(lux::os::ELogRowLevel::Warning, row.c_str());
}

// The texture that a sprite, animation or distortion names, with a row when
// the name is neither a declared Texture nor a picture file (a declared
// Texture whose file fails has its own row).
luxTexture* TextureOf(luxScriptResources& manager, const ResDesc& entry, const std::string& texture) {
  // Declared Textures and plain picture files are both tried here. A file name that loads gets an
  // entry of its own in the given group.
  luxTexture* tex = manager.FindOrLoadTexture(texture, entry.group);
  // An empty name means the declaration asked for no texture, and that is not reported.
  if (tex || texture.empty()) return tex;
  const ResDesc* declared = manager.FindResource(RES_TEXTURE, texture);
  // A script-declared Texture that failed has already written its own row in
  // RTexture::LoadOnDemand, so no second row is added here.
  if (declared && !declared->script.empty()) return nullptr;
  std::string problem = "its texture \"" + LogSafeText(texture) + "\" is no declared Texture and no picture file";
  const std::string other = manager.DescribeDeclarations(texture, {RES_TEXTURE});
  // Points at a name that exists but not as a Texture, so the row shows what it was declared as
  // instead.
  if (!other.empty()) problem += " (it is " + other + ")";
  WarnAbout(entry, problem, "it is drawn without a picture");
  // The caller still builds its object, with a null texture.
  return nullptr;
}

}  // namespace

// ---- Resource ----
bool RResource::LoadOnDemand(luxScriptResources&) {
  // Loaded once; later calls return the kept block until Unload.
  if (data) return true;
  // The file goes into a fresh block that replaces data only on success. A failed read therefore
  // leaves data null, and the next call tries the file again.
  auto block = std::make_unique<std::string>();
  if (!lux::res::LoadFile(filename, *block)) return false;
  data = std::move(block);
  return true;
}
// After this, the next LoadOnDemand reads the file again.
void RResource::Unload() { data.reset(); }

// ---- Sound entries ----
// The platform's sound part has no sound library in this engine: nothing loads.
bool RSoundEntry::LoadOnDemand(luxScriptResources&) { return false; }

// ---- Texture ----
bool RTexture::LoadOnDemand(luxScriptResources& manager) {
  if (texture) return true;
  // The set is keyed by file name, so a file that failed once is neither read nor reported again.
  // Every later load of it, declared or on demand, returns false at once.
  if (manager.mFailedTextureFiles.count(filename)) return false;  // logged when it failed
  // Only unmipmapped textures under platform graphics go through the shared resource manager.
  // Mipmapped ones, and every texture without platform graphics, are loaded privately and freed by
  // this entry.
  if (!mipmap && lux::res::UsingPlatformGraphics()) {
    // Shared with everyone who asks the resource manager for the file; loaded
    // here (with this loader's reports) when nobody has it yet.
    Orrery::CResourceManager* shared_textures = Orrery::CResourceManager::Instance();
    shared = shared_textures->FindTexture(filename);
    if (shared.IsEmpty()) {
      // Loaded without mipmaps to match the branch condition, then handed to the manager under the
      // file name, so later FindTexture calls for that file find it.
      if (luxTexture* loaded = lux::res::Gfx().LoadTexture(filename, false))
        shared = shared_textures->AdoptTexture(filename, loaded);
    }
    // The reference held in shared keeps the texture for this entry; Unload releases that
    // reference rather than freeing the texture.
    texture = shared.Get();
  } else {
    texture = lux::res::Gfx().LoadTexture(filename, mipmap);
  }
  if (!texture) {
    // Recorded before the row, so the next call for this file stops at the check above.
    manager.mFailedTextureFiles.insert(filename);
    // A name loaded on demand as a file is reported by whoever asked for it.
    if (!script.empty())
      WarnAbout(*this, FileProblem("picture file", filename), "what is drawn with it has no picture");
  }
  return texture != nullptr;
}
void RTexture::Unload() {
  // The shared case is tested first: a texture reached through shared goes back to the resource
  // manager and not to FreeTexture, which handles only privately loaded ones.
  if (!shared.IsEmpty())
    shared.Release();  // the resource manager frees it with its last reference
  else if (texture)
    lux::res::Gfx().FreeTexture(texture);
  texture = nullptr;
}

// ---- Target ----
bool RTarget::LoadOnDemand(luxScriptResources&) {
  if (target) return true;
  // Built from the declaration's size and z-buffer flag. A null result makes FindTarget return
  // null, and the next call tries again.
  target = lux::res::Gfx().CreateTarget(width, height, zbuffer);
  return target != nullptr;
}
void RTarget::Unload() {
  // The target is freed on unload and created anew on the next load.
  if (target) lux::res::Gfx().FreeTarget(target);
  target = nullptr;
}

// ---- Sprite ----
namespace {
// The settings that sprites and animations share.
void ApplySpriteParameters(const RSprite& e, luxSprite& s) {
  s.SetVertexColor(e.color, -1);
  s.SetVertexZ(e.z);
  s.SetBlendMode(e.blendMode);
  s.SetHotSpot(e.hotX, e.hotY);
  s.SetFlip(e.flipX, e.flipY, false);
}
}  // namespace

// The qualified call runs this class's own Unload, so the sprite is deleted together with its
// entry.
RSprite::~RSprite() { RSprite::Unload(); }
bool RSprite::LoadOnDemand(luxScriptResources& manager) {
  if (sprite) return true;
  // A missing texture leaves the sprite untextured.
  luxTexture* tex = TextureOf(manager, *this, texture);
  // Built even when tex is null, so LoadOnDemand returns true for every sprite declaration.
  sprite = new luxSprite(tex, x, y, w, h);
  ApplySpriteParameters(*this, *sprite);
  return true;
}
void RSprite::Unload() {
  delete sprite;
  sprite = nullptr;
}

// ---- Animation ----
RAnimation::~RAnimation() { RAnimation::Unload(); }
bool RAnimation::LoadOnDemand(luxScriptResources& manager) {
  if (animation) return true;
  luxTexture* tex = TextureOf(manager, *this, texture);
  // The animation is passed to ApplySpriteParameters as a luxSprite, so it takes the same color,
  // z, blend, hot spot and flip settings as a sprite. Only the play mode below is its own.
  animation = new luxAnimation(tex, frames, fps, x, y, w, h);
  ApplySpriteParameters(*this, *animation);
  animation->SetMode(mode);
  return true;
}
void RAnimation::Unload() {
  delete animation;
  animation = nullptr;
}

// ---- Font ----
RFont::~RFont() { RFont::Unload(); }
bool RFont::LoadOnDemand(luxScriptResources&) {
  if (font) return true;
  font = new luxFont(filename, mipmap);
  // An empty font only gets a warning. The object is still kept and configured and the call
  // returns true, so FindFont returns it.
  if (font->GlyphCount() == 0) WarnAbout(*this, FileProblem("font file", filename), "texts in it are not drawn");
  font->SetColor(color);
  font->SetZ(z);
  font->SetGlyphBlend(blendMode);
  font->scale = scale;
  font->proportion = proportion;
  font->tracking = tracking;
  font->lineSpacing = spacing;
  font->rotation = rotation;
  return true;
}
void RFont::Unload() {
  delete font;
  font = nullptr;
}

// ---- Particle ----
RParticle::~RParticle() { RParticle::Unload(); }
bool RParticle::LoadOnDemand(luxScriptResources& manager) {
  if (system) return true;
  // info stays default-constructed when the file is missing or too short, and the system is still
  // built from it.
  luxParticleSystemInfo info;
  std::string data;
  if (!lux::res::LoadFile(filename, data)) {
    WarnAbout(*this, FileProblem("particle file", filename), "it emits nothing");
  } else if (!info.ReadFrom(reinterpret_cast<const unsigned char*>(data.data()), data.size())) {
    WarnAbout(*this, "its particle file \"" + LogSafeText(filename) + "\" is shorter than 128 bytes",
              "it emits nothing");
  }
  // FindSprite loads the named Sprite on demand, so loading a particle entry may first load a
  // sprite and its texture.
  info.sprite = manager.FindSprite(sprite);
  if (!info.sprite) {
    std::string problem = "its sprite \"" + LogSafeText(sprite) + "\" is no declared Sprite";
    const std::string other = manager.DescribeDeclarations(sprite, {RES_SPRITE});
    if (!other.empty()) problem += " (it is " + other + ")";
    WarnAbout(*this, problem, "its particles are not drawn");
  }
  // Built whatever the warnings above said, so this LoadOnDemand returns true every time.
  system = new luxParticleSystem(info);
  return true;
}
void RParticle::Unload() {
  delete system;
  system = nullptr;
}

// ---- Distortion ----
RDistort::~RDistort() { RDistort::Unload(); }
bool RDistort::LoadOnDemand(luxScriptResources& manager) {
  if (mesh) return true;
  mesh = new luxGridMesh(columns, rows);
  // An invalid grid is dropped and false is returned, so FindDistortionMesh gives null and the
  // next call builds the grid again.
  if (!mesh->IsValid()) {
    delete mesh;
    mesh = nullptr;
    return false;
  }
  // TextureOf may give null, with its own row when one is due; the mesh is still given that value.
  mesh->AssignTexture(TextureOf(manager, *this, texture));
  mesh->SetSourceRect(x, y, w, h);
  mesh->SetBlendMode(blendMode);
  mesh->ResetNodes(color, z);
  return true;
}
void RDistort::Unload() {
  delete mesh;
  mesh = nullptr;
}

// ---- StringTable ----
RStringTable::~RStringTable() { RStringTable::Unload(); }
bool RStringTable::LoadOnDemand(luxScriptResources&) {
  // Returns true every time; the table is whatever the luxStringTable constructor makes of the
  // file.
  if (!table) table = new luxStringTable(filename);
  return true;
}
void RStringTable::Unload() {
  delete table;
  table = nullptr;
}

// ---- Manager getters ----
luxTexture* luxScriptResources::FindOrLoadTexture(const std::string& name, int group) {
  // An empty name gives null with no lookup, so no entry is made for it.
  if (name.empty()) return nullptr;
  // The static_cast relies on FindResource returning only RTexture entries for RES_TEXTURE. Each
  // getter below relies on the same match between its kind code and its entry class.
  if (auto* e = static_cast<RTexture*>(FindResource(RES_TEXTURE, name))) {
    return e->LoadOnDemand(*this) ? e->texture : nullptr;
  }
  // A name that is not declared is taken as a file name. The new entry is added only after it
  // loads, so a failing file leaves no entry, though its name stays in mFailedTextureFiles.
  auto e = std::make_unique<RTexture>();
  e->name = name;
  e->filename = name;
  e->group = group;
  if (!e->LoadOnDemand(*this)) return nullptr;
  // Read before the move, because e is null afterwards.
  luxTexture* tex = e->texture;
  AddEntry(std::move(e));
  return tex;
}

const std::string* luxScriptResources::FindOrLoadFile(const std::string& name, int group) {
  // Unlike textures, an empty name is not refused here: it is looked up and then tried as a file.
  if (auto* e = static_cast<RResource*>(FindResource(RES_RESOURCE, name))) {
    return e->LoadOnDemand(*this) ? e->data.get() : nullptr;
  }
  auto e = std::make_unique<RResource>();
  e->name = name;
  e->filename = name;
  e->group = group;
  if (!e->LoadOnDemand(*this)) return nullptr;
  const std::string* data = e->data.get();
  AddEntry(std::move(e));
  return data;
}

uint32_t luxScriptResources::FindOrLoadSound(luxResourceKind kind, const std::string& name, int group) {
  // RSoundEntry::LoadOnDemand returns false, so this returns 0 for declared and undeclared names
  // alike and adds no entry.
  if (auto* e = static_cast<RSoundEntry*>(FindResource(kind, name))) return e->LoadOnDemand(*this) ? e->handle : 0;
  auto e = std::make_unique<RSoundEntry>(kind);
  e->name = name;
  e->filename = name;
  e->group = group;
  if (!e->LoadOnDemand(*this)) return 0;  // no entry for a name that loads nothing
  const uint32_t handle = e->handle;
  AddEntry(std::move(e));
  return handle;
}

// Each of the three wrappers passes its own kind, so an effect, a music and a stream of the same
// name are separate entries.
HEFFECT luxScriptResources::FindOrLoadEffect(const std::string& name, int group) {
  return FindOrLoadSound(RES_EFFECT, name, group);
}
HMUSIC luxScriptResources::FindOrLoadMusic(const std::string& name, int group) {
  return FindOrLoadSound(RES_MUSIC, name, group);
}
HSTREAM luxScriptResources::FindOrLoadStream(const std::string& name, int group) {
  return FindOrLoadSound(RES_STREAM, name, group);
}

luxStringTable* luxScriptResources::FindOrLoadStringTable(const std::string& name, int group) {
  if (auto* e = static_cast<RStringTable*>(FindResource(RES_STRTABLE, name))) {
    // The result of LoadOnDemand is ignored; the entry's table pointer is returned as it stands.
    e->LoadOnDemand(*this);
    return e->table;
  }
  auto e = std::make_unique<RStringTable>();
  e->name = name;
  e->filename = name;
  e->group = group;
  // The entry is added whether or not the file gave a usable table.
  e->LoadOnDemand(*this);
  luxStringTable* table = e->table;
  AddEntry(std::move(e));
  return table;
}

// The getters from here on create no entries. A name not declared in that kind gives null, and so
// does a failed load.
luxRenderTarget* luxScriptResources::FindTarget(const std::string& name) {
  auto* e = static_cast<RTarget*>(FindResource(RES_TARGET, name));
  return e && e->LoadOnDemand(*this) ? e->target : nullptr;
}

luxSprite* luxScriptResources::FindSprite(const std::string& name) {
  auto* e = static_cast<RSprite*>(FindResource(RES_SPRITE, name));
  return e && e->LoadOnDemand(*this) ? e->sprite : nullptr;
}

luxAnimation* luxScriptResources::FindAnimation(const std::string& name) {
  auto* e = static_cast<RAnimation*>(FindResource(RES_ANIMATION, name));
  return e && e->LoadOnDemand(*this) ? e->animation : nullptr;
}

luxFont* luxScriptResources::FindFont(const std::string& name) {
  auto* e = static_cast<RFont*>(FindResource(RES_FONT, name));
  return e && e->LoadOnDemand(*this) ? e->font : nullptr;
}

luxParticleSystem* luxScriptResources::FindParticleSystem(const std::string& name) {
  auto* e = static_cast<RParticle*>(FindResource(RES_PARTICLE, name));
  return e && e->LoadOnDemand(*this) ? e->system : nullptr;
}

luxGridMesh* luxScriptResources::FindDistortionMesh(const std::string& name) {
  auto* e = static_cast<RDistort*>(FindResource(RES_DISTORT, name));
  return e && e->LoadOnDemand(*this) ? e->mesh : nullptr;
}
