// A distortion grid mesh: a rectangle of a texture drawn as columns x rows
// nodes, each with its own displacement, colour and depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct luxGridNode {
  float x = 0, y = 0;    // position relative to the drawing position
  float z = 0.5f;
  uint32_t color = 0xFFFFFFFFu;
  float tx = 0, ty = 0;  // texture coordinates
};

class luxGridMesh {
 public:
  // Both counts must be at least 2; other counts give an empty mesh (logged)
  // that draws nothing and ignores every setter.
  luxGridMesh(int columns, int rows);

  bool IsValid() const { return !mNodes.empty(); }

  void AssignTexture(uintptr_t texture) { mTexture = texture; }
  uintptr_t GetTexture() const { return mTexture; }
  void SetBlendMode(int mode) { mBlendMode = mode; }
  int GetBlendMode() const { return mBlendMode; }

  // The texture's surface size (texels); 0 x 0 means "the rectangle's size".
  // Set by the owner before SetSourceRect when a texture is assigned.
  void SetTextureSize(int width, int height) {
    mTexWidth = width;
    mTexHeight = height;
  }
  void SetSourceRect(float x, float y, float w, float h);
  void ResetNodes(uint32_t color, float z);

  void SetNodeZ(int col, int row, float z);
  void SetNodeColor(int col, int row, uint32_t color);
  float GetNodeZ(int col, int row) const;
  uint32_t GetNodeColor(int col, int row) const;
  // reference: 0 the node's grid position, 1 the top-left corner, 2 the
  // mesh's centre.
  void SetNodeDisplacement(int col, int row, float dx, float dy, int reference);
  void GetNodeDisplacement(int col, int row, float* dx, float* dy, int reference) const;

  // Draws with the top-left node at (x, y): one quad per cell.
  void DrawAt(float x, float y) const;

  int GetColumns() const { return mColumns; }
  int GetRows() const { return mRows; }
  float GetCellWidth() const { return mCellW; }
  float GetCellHeight() const { return mCellH; }
  const luxGridNode& Node(int col, int row) const { return mNodes[static_cast<size_t>(row) * mColumns + col]; }

 private:
  bool Inside(int col, int row) const {
    return col >= 0 && row >= 0 && col < mColumns && row < mRows;
  }
  luxGridNode& At(int col, int row) { return mNodes[static_cast<size_t>(row) * mColumns + col]; }

  std::vector<luxGridNode> mNodes;
  int mRows = 0, mColumns = 0;
  float mCellW = 0, mCellH = 0;
  float mSrcX = 0, mSrcY = 0, mSrcW = 0, mSrcH = 0;
  int mTexWidth = 0, mTexHeight = 0;
  uintptr_t mTexture = 0;
  int mBlendMode = 6;
};
