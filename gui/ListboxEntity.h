#pragma once
// The framework's second family of clickable entities: a rectangle that tracks
// hover and presses among its own kind only (gGUIEntityList), and the list box
// built on it: a column of text items with one selected item that tells its
// listener when it is clicked. Scripts use the extended list box, which draws the
// items with a font and colour of its choice and marks the selected one.

#include <memory>
#include <string>
#include <vector>

#include "framework/Entity.h"
#include "gui/Listeners.h"
#include "platform/core/luxTypes.h"
#include "platform/drawing/OwnedPicture.h"

class luxSprite;

namespace SOLVFramework {

class CGUIEntity;
extern std::vector<CGUIEntity*> gGUIEntityList;

class CGUIEntity : public CEntity {
 public:
  CGUIEntity();
  ~CGUIEntity() override;

  void Update(float dt) override { UpdateMouse(); }
  void OnPositionChanged() override;

  virtual void OnMouseOver(bool over) {}
  virtual void OnLeftButton(bool down) {}
  virtual void OnRightButton(bool down) {}
  // Left and top edges inside, right and bottom outside.
  virtual bool TestPoint(float x, float y);

  void UpdateMouse();
  // A width x height rectangle centred on the screen position.
  void SetRectSize(float width, float height);
  const luxRect& GetRect() const { return mRect; }
  bool IsMouseOverEntity() const { return mMouseOver; }

 protected:
  luxRect mRect;
  bool mMouseOver = false;
  bool mLeftPressed = false;
  bool mRightPressed = false;
};

class CListboxEntity : public CGUIEntity {
 public:
  CListboxEntity(const std::string& name, CListboxListener* listener);
  ~CListboxEntity() override;

  void OnLeftButton(bool down) override;
  virtual void SetFont(const std::string& name) { mFontName = name; }

  void RemoveAllItems();
  void AddItem(const std::string& text, int id);
  void SetSelectedPos(int index);
  int GetSelectedPos() const { return mSelected; }
  std::string GetSelectedName() const;
  float GetLineHeight() const { return mLineHeight; }
  void SetLineHeight(float h) { mLineHeight = h; }
  size_t GetItemCount() const { return mItems.size(); }
  // The rows the rectangle shows at the list box's scale.
  int VisibleRows() const;

 protected:
  struct SItem {
    int id;
    std::string text;
  };
  ListenerRef<CListboxListener> mListener;
  std::vector<SItem> mItems;
  float mLineHeight = 35.0f;
  int mSelected = -1;
  uint32_t mSelectionColor = 0x64646464u;
  std::string mFontName = "Main";
};

}  // namespace SOLVFramework

namespace Orrery {

class CListboxEntityEx : public SOLVFramework::CListboxEntity {
 public:
  CListboxEntityEx(const std::string& name, SOLVFramework::CListboxListener* listener);
  ~CListboxEntityEx() override;

  void Render() override;
  void SetFont(const std::string& name) override;

  void SetSelectSprite(const luxSprite* sprite);
  void SetSelectFont(const std::string& name) { mSelectFontName = name; }
  void SetDisplaySelectionUnderText(bool on) { mSelectionUnderText = on; }
  void SetColor(uint32_t colour) { mTextColor = colour; }
  void SetTextOffsetY(float y) { mTextOffsetY = y; }

 private:
  Orrery::TOwnedPicture<luxSprite> mSelectSprite{this};  // its own copy
  std::string mSelectFontName;
  bool mSelectionUnderText = false;
  uint32_t mTextColor = 0xFFFFFFFFu;
  float mTextOffsetY = 0.0f;
};

CListboxEntityEx* CreateListBoxEntityEx(const std::string& name, SOLVFramework::CListboxListener* listener);

}  // namespace Orrery
