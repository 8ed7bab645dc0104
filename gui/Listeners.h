#pragma once
// The listener interfaces of buttons and list boxes (screens implement both),
// and the reference a control keeps to its listener: a listener that has gone
// away is never called.

#include <memory>
#include <string>

namespace SOLVFramework {

// Gives each listener a token that its destruction marks dead.
class CListenerLife {
 public:
  CListenerLife() : mAlive(std::make_shared<bool>(true)) {}
  CListenerLife(const CListenerLife&) : mAlive(std::make_shared<bool>(true)) {}
  CListenerLife& operator=(const CListenerLife&) { return *this; }
  virtual ~CListenerLife() { *mAlive = false; }
  const std::shared_ptr<bool>& ListenerToken() const { return mAlive; }

 private:
  std::shared_ptr<bool> mAlive;
};

class CButtonListener : public CListenerLife {
 public:
  virtual void ButtonPress(const std::string& name) {}
  virtual void ButtonDepress(const std::string& name) {}
  virtual void ButtonMouseEnter(const std::string& name) {}
  virtual void ButtonMouseLeave(const std::string& name) {}
};

class CListboxListener : public CListenerLife {
 public:
  virtual void ListboxClicked(const std::string& listboxName, const std::string& text) {}
};

// A non-owning reference to a listener; Get() is null once the listener is gone.
template <class L>
class ListenerRef {
 public:
  ListenerRef() = default;
  explicit ListenerRef(L* listener) { Reset(listener); }
  void Reset(L* listener) {
    mListener = listener;
    mToken = listener ? listener->ListenerToken() : nullptr;
  }
  L* Get() const { return (mListener && mToken && *mToken) ? mListener : nullptr; }

 private:
  L* mListener = nullptr;
  std::shared_ptr<bool> mToken;
};

}  // namespace SOLVFramework
