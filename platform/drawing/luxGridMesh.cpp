/*
 * Builds and edits the node grid of a distortion mesh. The constructor allocates columns x rows
 * vertices. SetSourceRect then lays them on an even grid and gives each its texture coordinate.
 * The node setters move, colour or change the depth of single nodes. Every node setter checks the
 * index, so a refused, empty mesh or an outside index changes nothing.
 */
#include "platform/drawing/luxGridMesh.h"

#include <string>

#include "platform/files/luxResourceIO.h"

luxGridMesh::luxGridMesh(int columns, int rows) {
  mQuad.blend = LUX_BLEND_ALPHABLEND | LUX_BLEND_ZWRITE;
  // Cell sizes divide by (count - 1): a mesh needs two nodes each way. A
  // million nodes is far beyond any picture's need and keeps garbage counts
  // from allocating without bound.
  if (columns < 2 || rows < 2 || static_cast<long long>(columns) * rows > 1000000) {
    // The counts are compared with their product taken in long long, so 100000 x 100000 is refused
    // rather than wrapped in int.
    lux::res::WriteLog("Distortion mesh of " + std::to_string(columns) + " x " + std::to_string(rows) +
                       " nodes refused: at least 2 columns and 2 rows are needed.");
    return;
  }
  mColumns = columns;
  mRows = rows;
  luxQuadVertex node;
  node.z = 0.5f;
  node.col = 0xFFFFFFFFu;
  mNodes.assign(static_cast<size_t>(columns) * rows, node);
}

void luxGridMesh::SetSourceRect(float x, float y, float w, float h) {
  mSrcX = x;
  mSrcY = y;
  mSrcW = w;
  mSrcH = h;
  // The rectangle is stored even on an empty mesh; the cell sizes and nodes are left untouched.
  if (!IsValid()) return;
  // With no texture size, the source size stands in: x 0, w 64 and 5 columns give cells of 16 and
  // tx of 0, 0.25, 0.5, 0.75, 1.
  float tw = mTexWidth > 0 ? static_cast<float>(mTexWidth) : w;
  float th = mTexHeight > 0 ? static_cast<float>(mTexHeight) : h;
  mCellW = w / static_cast<float>(mColumns - 1);
  mCellH = h / static_cast<float>(mRows - 1);
  for (int i = 0; i < mRows; ++i) {
    for (int j = 0; j < mColumns; ++j) {
      luxQuadVertex& n = At(j, i);
      n.tx = tw != 0.0f ? (x + j * mCellW) / tw : 0.0f;
      n.ty = th != 0.0f ? (y + i * mCellH) / th : 0.0f;
      n.x = j * mCellW;
      n.y = i * mCellH;
    }
  }
}

void luxGridMesh::ResetNodes(uint32_t color, float z) {
  for (int i = 0; i < mRows; ++i) {
    for (int j = 0; j < mColumns; ++j) {
      luxQuadVertex& n = At(j, i);
      n.x = j * mCellW;
      n.y = i * mCellH;
      n.col = color;
      n.z = z;
    }
  }
}

void luxGridMesh::SetNodeZ(int col, int row, float z) {
  if (Inside(col, row)) At(col, row).z = z;
}

void luxGridMesh::SetNodeColor(int col, int row, uint32_t color) {
  if (Inside(col, row)) At(col, row).col = color;
}

float luxGridMesh::GetNodeZ(int col, int row) const { return Inside(col, row) ? Node(col, row).z : 0.0f; }

uint32_t luxGridMesh::GetNodeColor(int col, int row) const { return Inside(col, row) ? Node(col, row).col : 0u; }

void luxGridMesh::SetNodeDisplacement(int col, int row, float dx, float dy, int reference) {
  if (!Inside(col, row)) return;
  luxQuadVertex& n = At(col, row);
  // Any reference other than 0 and 2 sets the position from the top-left. On a 3 x 3 mesh of
  // 10-pixel cells, reference 2 with dx 5 puts the node at x 15.
  if (reference == 0) {
    n.x = col * mCellW + dx;
    n.y = row * mCellH + dy;
  } else if (reference == 2) {
    n.x = (mColumns - 1) * mCellW * 0.5f + dx;
    n.y = (mRows - 1) * mCellH * 0.5f + dy;
  } else {
    n.x = dx;
    n.y = dy;
  }
}

void luxGridMesh::GetNodeDisplacement(int col, int row, float* dx, float* dy, int reference) const {
  if (!Inside(col, row) || !dx || !dy) return;
  const luxQuadVertex& n = Node(col, row);
  switch (reference) {
    case 0:
      *dx = n.x - col * mCellW;
      *dy = n.y - row * mCellH;
      break;
    case 1:
      *dx = n.x;
      *dy = n.y;
      break;
    case 2:
      *dx = n.x - (mColumns - 1) * mCellW * 0.5f;
      *dy = n.y - (mRows - 1) * mCellH * 0.5f;
      break;
    default: break;
  }
}
