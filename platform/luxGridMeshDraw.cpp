// Drawing side of the grid mesh.
#include "platform/luxGridMesh.h"

void luxGridMesh::AssignTexture(luxTexture* texture) { mQuad.tex = texture; }

void luxGridMesh::DrawAt(float x, float y) {
  if (!IsValid()) return;
  (void)x;
  (void)y;
}
