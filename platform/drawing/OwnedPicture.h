#pragma once
// A picture an object owns: deleted with the object, or when another picture
// takes its place. Every object that owns a picture holds it in one of these,
// and taking a picture here is the one place where a picture learns its owner
// (luxSprite::GetOwner): a script's "DeleteAnimation" refuses a picture that
// has an owner, and a game object made over one ("CreateObject") or given one
// ("ReplaceAnimation") does not take it, so a picture is never deleted twice
// nor drawn after another deleted it. A picture a holder refuses (another
// object's) stays with its owner. Before, the animation entity a screen's
// "CreateAnimation" makes kept its picture with a bare pointer and a flag:
// "DeleteAnimation" of its picture freed what the entity then drew, and the
// entity deleted it a second time at its end. The test tools.picture_owners
// fails when engine code keeps a picture another way.

#include <type_traits>

#include "platform/core/LiveObject.h"
#include "platform/drawing/luxSprite.h"

namespace Orrery {

template <class T>
class TOwnedPicture {
  static_assert(std::is_base_of<luxSprite, T>::value, "a picture: a sprite or a kind of sprite");

 public:
  explicit TOwnedPicture(const CLiveObject* owner) : mOwner(owner) {}
  ~TOwnedPicture() { reset(); }
  TOwnedPicture(const TOwnedPicture&) = delete;
  TOwnedPicture& operator=(const TOwnedPicture&) = delete;

  T* get() const { return mPicture; }
  T* operator->() const { return mPicture; }
  T& operator*() const { return *mPicture; }
  explicit operator bool() const { return mPicture != nullptr; }

  // Takes the picture (null: none) and deletes the one held before. A picture
  // another object owns is not taken: false, and the one held stays.
  bool reset(T* picture = nullptr) {
    if (picture == mPicture) return true;
    if (picture && picture->GetOwner()) return false;
    T* old = mPicture;
    mPicture = picture;
    if (picture) static_cast<luxSprite*>(picture)->mOwner = mOwner;
    delete old;
    return true;
  }

 private:
  const CLiveObject* mOwner;
  T* mPicture = nullptr;
};

}  // namespace Orrery
