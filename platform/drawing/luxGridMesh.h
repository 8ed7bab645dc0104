// A distortion grid mesh: a rectangle of a texture drawn as columns x rows
// nodes, each with its own displacement, colour and depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/luxTypes.h"

class luxGridMesh {
 public:
  // Both counts must be at least 2; other counts give an empty mesh (logged)
  // that draws nothing and ignores every setter.
  luxGridMesh(int columns, int rows);

  bool IsValid() const { return !mNodes.empty(); }

  // The texture's surface size is taken for the texture coordinates of the
  // next SetSourceRect.
  void AssignTexture(luxTexture* texture);
  luxTexture* GetTexture() const { return mQuad.tex; }
  void SetBlendMode(int mode) { mQuad.blend = mode; }
  int GetBlendMode() const { return mQuad.blend; }

  // Overrides the texture's surface size (texels); 0 x 0 means "the source
  // rectangle's size", as for a mesh without a texture.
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
  void DrawAt(float x, float y);

  int GetColumns() const { return mColumns; }
  int GetRows() const { return mRows; }
  float GetCellWidth() const { return mCellW; }
  float GetCellHeight() const { return mCellH; }
  const luxQuadVertex& Node(int col, int row) const { return mNodes[static_cast<size_t>(row) * mColumns + col]; }

 private:
  bool Inside(int col, int row) const { return col >= 0 && row >= 0 && col < mColumns && row < mRows; }
  luxQuadVertex& At(int col, int row) { return mNodes[static_cast<size_t>(row) * mColumns + col]; }

  std::vector<luxQuadVertex> mNodes;
  int mRows = 0, mColumns = 0;
  float mCellW = 0, mCellH = 0;
  float mSrcX = 0, mSrcY = 0, mSrcW = 0, mSrcH = 0;
  int mTexWidth = 0, mTexHeight = 0;
  luxQuadRecord mQuad;  // reused for every cell
};
