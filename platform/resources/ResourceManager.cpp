#include "platform/resources/ResourceManager.h"

#include <cstring>
#include <iterator>

#include "platform/files/FilePath.h"
#include "platform/resources/ResourceBackend.h"
#include "platform/text/luxFont.h"

namespace Orrery {

namespace {
luxResourceBackend& Backend() { return luxResourceBackend::Current(); }
}  // namespace

CResourceManager* CResourceManager::Instance() {
  // Never destroyed: the platform frees every texture when it shuts down.
  static CResourceManager* manager = new CResourceManager();
  return manager;
}

CResourceManager::CResourceManager() { BuildSystemFont(); }

CResourceManager::~CResourceManager() { ReleaseAll(); }

void CResourceManager::BuildSystemFont() {
  size_t size = 0;
  const unsigned char* png = luxFont::SystemFontPicture(&size);
  luxTexture* sheet = Backend().LoadTexture(reinterpret_cast<const char*>(png), uint32_t(size), false);
  auto* font = new luxFont(sheet);
  auto* holder = new FontHolder(font);
  holder->AddRef();  // kept for ever: "SystemFont" is never released
  std::lock_guard<std::mutex> g(fontLock);
  fonts["SystemFont"] = holder;
}

CResourceManager::TextureHandle CResourceManager::GetTexture(const std::string& name, bool keep) {
  std::lock_guard<std::mutex> g(lock);
  const std::string key = NormalizeFilePath(name);
  TextureHolder*& holder = textures[key];
  if (!holder) {
    // One file is one texture, whether it is asked for with its extension
    // or without: the file's own name is a second key of the texture.
    // Found by the name as the caller wrote it (the platform's file names do
    // not depend on case), so that the loader's rows show it as written.
    const std::string found = Backend().TextureFileOf(name);
    const std::string file = NormalizeFilePath(found);
    auto loaded = file.empty() || file == key ? textures.end() : textures.find(file);
    if (loaded != textures.end() && loaded->second && loaded->second->value) {
      holder = loaded->second;
    } else {
      // The file is loaded as found: the name is not searched for twice.
      // (The name as the caller wrote it goes along for the row about a
      // missing picture.)
      holder = new TextureHolder(Backend().LoadTextureFileOf(key, found, name));
      if (holder->value && !file.empty() && file != key) {
        TextureHolder*& byFile = textures[file];  // references stay valid in the map
        if (!byFile) byFile = holder;
      }
    }
  }
  if (keep) AddKeep(holder);
  return TextureHandle(this, holder, &CResourceManager::OnTextureReleased);
}

CResourceManager::TextureHandle CResourceManager::FindTexture(const std::string& name) {
  std::lock_guard<std::mutex> g(lock);
  auto it = textures.find(NormalizeFilePath(name));
  if (it == textures.end() || !it->second || !it->second->value) return TextureHandle();
  return TextureHandle(this, it->second, &CResourceManager::OnTextureReleased);
}

CResourceManager::TextureHandle CResourceManager::AdoptTexture(const std::string& name, luxTexture* texture) {
  if (!texture) return TextureHandle();
  std::lock_guard<std::mutex> g(lock);
  return TextureHandle(this, TakeTexture(NormalizeFilePath(name), texture), &CResourceManager::OnTextureReleased);
}

CResourceManager::TextureHolder* CResourceManager::TakeTexture(const std::string& key, luxTexture* texture) {
  TextureHolder*& holder = textures[key];
  if (!holder) {
    holder = new TextureHolder(texture);
  } else if (!holder->value) {
    holder->value = texture;  // a failed load of the name: the file loads now
  } else if (holder->value != texture && texture) {
    Backend().FreeTexture(texture);
  }
  return holder;
}

CResourceManager::TextureHolder* CResourceManager::AddKeep(TextureHolder* holder) {
  holder->AddRef();
  ++kept[holder];
  return holder;
}

void CResourceManager::KeepPreparedTexture(const std::string& name, const PreparedTexture& prepared, bool decoded) {
  std::lock_guard<std::mutex> g(lock);
  const std::string key = NormalizeFilePath(name);
  TextureHolder*& holder = textures[key];
  if (!holder) holder = new TextureHolder(decoded ? Backend().UploadPreparedTexture(prepared) : nullptr);
  AddKeep(holder);
}

void CResourceManager::KeepLoadedTexture(const std::string& name, luxTexture* texture) {
  std::lock_guard<std::mutex> g(lock);
  AddKeep(TakeTexture(NormalizeFilePath(name), texture));
}

CResourceManager::TextureHandle CResourceManager::CreateTexture(int width, int height) {
  std::lock_guard<std::mutex> g(lock);
  auto* holder = new TextureHolder(Backend().CreateTexture(width, height));
  blanks.insert(holder);
  return TextureHandle(this, holder, &CResourceManager::OnTextureReleased);
}

CResourceManager::TextureHandle CResourceManager::FindTextureHandle(const luxTexture* texture) {
  if (!texture) return TextureHandle();
  std::lock_guard<std::mutex> g(lock);
  // A holder whose count is 0 is on its way out (released on another thread).
  auto usable = [texture](const TextureHolder* h) { return h && h->value == texture && h->GetRefCount() > 0; };
  for (const auto& entry : textures)
    if (usable(entry.second)) return TextureHandle(this, entry.second, &CResourceManager::OnTextureReleased);
  for (TextureHolder* h : blanks)
    if (usable(h)) return TextureHandle(this, h, &CResourceManager::OnTextureReleased);
  return TextureHandle();
}

int CResourceManager::ReleaseTexture(const std::string& name) {
  std::lock_guard<std::mutex> g(lock);
  auto it = textures.find(NormalizeFilePath(name));
  if (it == textures.end() || !it->second) return 0;
  // Only a kept reference is dropped: the references of handles are theirs,
  // and dropping one would free the holder under a handle that still uses it.
  auto keep = kept.find(it->second);
  if (keep == kept.end() || keep->second <= 0) return it->second->GetRefCount();
  if (--keep->second == 0) kept.erase(keep);
  const int left = it->second->DecRef();
  if (left <= 0) {
    RemoveTexture(it->second);
    return 0;
  }
  return left;
}

void CResourceManager::OnTextureReleased(TextureHolder* holder) {
  std::lock_guard<std::mutex> g(lock);
  // The count reached 0 outside the lock: another thread may have found the
  // holder since (and raised the count again), or already removed it. Only a
  // holder that is still ours and still unreferenced is removed. The holder
  // is not touched before it is known to be alive.
  bool known = blanks.count(holder) != 0;
  if (!known) {
    for (const auto& entry : textures)
      if (entry.second == holder) {
        known = true;
        break;
      }
  }
  if (!known) return;
  if (holder->GetRefCount() > 0) return;
  RemoveTexture(holder);
}

void CResourceManager::RemoveTexture(TextureHolder* holder) {
  // Every name of it (a file may be named with and without its extension).
  for (auto it = textures.begin(); it != textures.end();)
    it = it->second == holder ? textures.erase(it) : std::next(it);
  blanks.erase(holder);
  kept.erase(holder);
  if (holder->value) Backend().FreeTexture(holder->value);
  delete holder;
}

int CResourceManager::GetTextureRefCount(const std::string& name) {
  std::lock_guard<std::mutex> g(lock);
  auto it = textures.find(NormalizeFilePath(name));
  return it == textures.end() || !it->second ? -1 : it->second->GetRefCount();
}

CResourceManager::FontHandle CResourceManager::GetFont(const std::string& name, bool keep) {
  std::lock_guard<std::mutex> g(fontLock);
  auto it = fonts.find(name);
  if (it != fonts.end() && it->second) {
    if (keep) it->second->AddRef();
    return FontHandle(this, it->second, &CResourceManager::OnFontReleased);
  }
  if (!Backend().FileExists(name)) return FontHandle();
  auto* holder = new FontHolder(new luxFont(name, false));
  fonts[name] = holder;
  if (keep) holder->AddRef();
  return FontHandle(this, holder, &CResourceManager::OnFontReleased);
}

void CResourceManager::OnFontReleased(FontHolder*) {
  // Fonts stay loaded after their last handle goes.
}

void CResourceManager::ReloadAllTextures() {
  std::lock_guard<std::mutex> g(lock);
  std::unordered_set<TextureHolder*> done;  // a texture with two names is reloaded once
  for (const auto& entry : textures) {
    TextureHolder* holder = entry.second;
    if (!holder || !holder->value || !done.insert(holder).second) continue;
    luxTexture* kept = holder->value;
    luxTexture* fresh = Backend().LoadTextureFile(entry.first);
    if (!fresh) {
      Backend().WriteLog("Texture " + entry.first + " could not be reloaded; the old pixels stay.");
      continue;
    }
    const int size = Backend().TextureByteSize(kept);
    if (Backend().TextureWidth(fresh) != Backend().TextureWidth(kept) ||
        Backend().TextureHeight(fresh) != Backend().TextureHeight(kept) || Backend().TextureByteSize(fresh) != size) {
      Backend().WriteLog("Texture " + entry.first + " changed its size; it is not reloaded.");
      Backend().FreeTexture(fresh);
      continue;
    }
    uint32_t* to = Backend().LockTexture(kept, false);
    uint32_t* from = to ? Backend().LockTexture(fresh, true) : nullptr;
    if (to && from && size > 0) std::memcpy(to, from, size_t(size));
    if (from) Backend().UnlockTexture(fresh);
    if (to) Backend().UnlockTexture(kept);
    if (!to || !from) Backend().WriteLog("Texture " + entry.first + " could not be locked; it is not reloaded.");
    Backend().FreeTexture(fresh);
  }
}

void CResourceManager::ReleaseAll() {
  {
    std::lock_guard<std::mutex> g(lock);
    std::unordered_set<TextureHolder*> holders;  // a texture may have two names
    for (auto& entry : textures)
      if (entry.second) holders.insert(entry.second);
    for (TextureHolder* holder : holders) {
      if (holder->value) Backend().FreeTexture(holder->value);
      delete holder;
    }
    textures.clear();
    kept.clear();
  }
  std::lock_guard<std::mutex> g(fontLock);
  for (auto& entry : fonts) {
    if (!entry.second) continue;
    delete entry.second->value;
    delete entry.second;
  }
  fonts.clear();
}

int CResourceManager::GetTotalTextureSize() {
  std::lock_guard<std::mutex> g(lock);
  int total = 0;
  std::unordered_set<TextureHolder*> counted;  // a texture with two names counts once
  for (const auto& entry : textures)
    if (entry.second && entry.second->value && counted.insert(entry.second).second)
      total += Backend().TextureByteSize(entry.second->value);
  return total;
}

}  // namespace Orrery
