// Drawing side of the grid mesh: one quad per cell through the platform's
// batched quad drawing.
#include "platform/drawing/luxGridMesh.h"
#include "platform/files/luxResourceIO.h"

// A null texture leaves both sizes 0, which SetSourceRect then replaces with the source
// rectangle's size.
void luxGridMesh::AssignTexture(luxTexture* texture) {
  mQuad.tex = texture;
  mTexWidth = texture ? lux::res::Gfx().TextureWidth(texture) : 0;
  mTexHeight = texture ? lux::res::Gfx().TextureHeight(texture) : 0;
}

void luxGridMesh::DrawAt(float x, float y) {
  if (!IsValid()) return;
  lux::res::Graphics& gfx = lux::res::Gfx();
  for (int i = 0; i < mRows - 1; ++i) {
    for (int j = 0; j < mColumns - 1; ++j) {
      // Corners in the order SetQuadRect uses: top-left, top-right, bottom-right, bottom-left of
      // the cell.
      const luxQuadVertex* corners[4] = {&Node(j, i), &Node(j + 1, i), &Node(j + 1, i + 1), &Node(j, i + 1)};
      for (int k = 0; k < 4; ++k) {
        luxQuadVertex& v = mQuad.v[k];
        v = *corners[k];
        v.x += x;
        v.y += y;
        // The second texture coordinates are cleared on every vertex.
        v.tx2 = v.ty2 = 0.0f;
      }
      gfx.DrawQuad(mQuad);
    }
  }
}
