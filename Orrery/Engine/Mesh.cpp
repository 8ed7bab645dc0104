/*
 * Builds indexed meshes and puts them in the scene. A luxMeshAnimation holds vertices and 16-bit
 * triangle indices, with a grid builder and bounded resizing; CMesh adds texture and mask handles.
 * CAnimationMesh owns a copy of a mesh plus one hidden child CVertexEntity per vertex. Each frame,
 * Update lets every vertex entity write its screen position and opacity into its vertex, and
 * Render draws the mesh, leaving out triangles whose indices pass the vertices. Vertex entities
 * look up their vertex by index on each access, and vertices added later have no entity until
 * Resize rebuilds them.
 */
#include "Orrery/Engine/Mesh.h"

#include <cmath>

#include "Orrery/Core/Log/GameLog.h"
#include "Orrery/Engine/Animation.h"
#include "framework/Engine.h"
#include "platform/core/LUX_Impl.h"
#include "platform/files/TextConvert.h"

// ---------------------------------------------------------------------------
// luxMeshAnimation

bool luxMeshAnimation::BuildGrid(float x, float y, float w, float h, int columns, int rows) {
  // The product is taken in 64 bits so huge counts cannot wrap past the check. A refusal returns
  // before any field changes.
  if (columns < 2 || rows < 2 || static_cast<int64_t>(columns) * rows > kMaxVertices) return false;
  width = w;
  height = h;
  vertices.assign(static_cast<size_t>(columns) * rows, luxQuadVertex());
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // Row-major, with texture coordinates from 0 to 1: 3 columns by 2 rows give u = 0, 0.5, 1, v
      // = 0, 1 and six vertices.
      const float u = static_cast<float>(j) / static_cast<float>(columns - 1);
      const float v = static_cast<float>(i) / static_cast<float>(rows - 1);
      luxQuadVertex& p = vertices[static_cast<size_t>(i) * columns + j];
      p.x = x + w * u;
      p.y = y + h * v;
      p.z = 0.5f;
      p.col = 0xFFFFFFFFu;
      p.tx = p.tx2 = u;
      p.ty = p.ty2 = v;
    }
  }
  indices.clear();
  indices.reserve(static_cast<size_t>(columns - 1) * (rows - 1) * 6);
  for (int i = 0; i < rows - 1; ++i) {
    for (int j = 0; j < columns - 1; ++j) {
      const int a = columns * i + j;
      const int b = columns * (i + 1) + j;
      // Each cell makes two triangles from its top-left index a and bottom-left index b: (a, a+1,
      // b) and (a+1, b+1, b). The 3 by 2 grid gives 12 indices.
      for (int k : {a, a + 1, b, a + 1, b + 1, b}) indices.push_back(static_cast<uint16_t>(k));
    }
  }
  return true;
}

bool luxMeshAnimation::ResizeVertices(int count) {
  if (count < 0 || count > kMaxVertices) return false;
  // Existing vertices keep their values; added ones are default vertices.
  vertices.resize(static_cast<size_t>(count), luxQuadVertex());
  return true;
}

bool luxMeshAnimation::ResizeIndices(int count) {
  if (count < 0 || count > kMaxIndices) return false;
  indices.resize(static_cast<size_t>(count), 0);
  return true;
}

void luxMeshAnimation::VerticesOffset(float dx, float dy) {
  for (luxQuadVertex& v : vertices) {
    v.x += dx;
    v.y += dy;
  }
}

bool luxMeshAnimation::IndicesValid() const {
  const size_t n = vertices.size();
  for (uint16_t i : indices)
    if (i >= n) return false;
  return true;
}

namespace Orrery {

namespace {

void Refuse(const std::string& what) { CGameLog::Instance().Warning("(CreateMesh) " + what); }

}  // namespace

// ---------------------------------------------------------------------------
// CMesh

void CMesh::SetTexture(const TextureHandle& texture) {
  mTexture = texture;
  tex = mTexture.Get();
}

void CMesh::SetTexture(const std::string& name) { SetTexture(CResourceManager::Instance()->GetTexture(name)); }

void CMesh::SetMask(const std::string& name) {
  mMask = CResourceManager::Instance()->GetTexture(name);
  tex2 = mMask.Get();
}

void CMesh::DeleteMask() {
  // The raw pointer is cleared before the handle lets go of the texture.
  tex2 = nullptr;
  mMask.Release();
}

CMesh* CreateMesh() { return new CMesh(); }

CMesh* CreateGridMesh(float x, float y, float w, float h, int columns, int rows) {
  // The unique_ptr deletes the mesh when the grid is refused.
  auto mesh = std::make_unique<CMesh>();
  if (!mesh->BuildGrid(x, y, w, h, columns, rows)) {
    Refuse("A grid needs at least 2 columns and 2 rows and at most 65536 vertices; " + std::to_string(columns) + " x " +
           std::to_string(rows) + " refused.");
    return nullptr;
  }
  return mesh.release();
}

CMesh* CreateMeshByTextureName(const std::string& texture, int columns, int rows) {
  CResourceManager::TextureHandle handle = CResourceManager::Instance()->GetTexture(texture);
  float w = 0, h = 0;
  GetPictureSize(handle.Get(), w, h);
  // Centred on the origin: a 200 by 100 texture gives a grid starting at (-100, -50). The texture
  // is set only when the grid was built.
  CMesh* mesh = CreateGridMesh(-w / 2, -h / 2, w, h, columns, rows);
  if (mesh) mesh->SetTexture(handle);
  return mesh;
}

// ---------------------------------------------------------------------------
// CVertexEntity

CVertexEntity::CVertexEntity(CAnimationMesh* mesh, int index) : mMesh(mesh), mIndex(index) {
  SetVisible(false);
  if (luxQuadVertex* v = Vertex()) {
    SetXY(v->x, v->y);
    // The alpha comes from the colour's top byte, so 0x80 gives about 0.5; later opacity is scaled
    // by it.
    mAlpha = static_cast<float>(v->col >> 24) / 255.0f;
  }
}

void CVertexEntity::UpdateRenderState() {
  // Only the children are refreshed.
  for (CEntity* child : GetChildren()) child->UpdateRenderState();
}

luxQuadVertex* CVertexEntity::Vertex() const {
  if (IsDestroyed() || !mMesh) return nullptr;
  CMesh* mesh = mMesh->GetMesh();
  // Null once destroyed, without a mesh, or when the mesh has shrunk below the index, so every
  // accessor falls back to a default.
  if (!mesh || mIndex < 0 || mIndex >= mesh->CountVertices()) return nullptr;
  return &mesh->vertices[static_cast<size_t>(mIndex)];
}

void CVertexEntity::Update(float) {
  luxQuadVertex* v = Vertex();
  if (!v) return;
  v->x = GetScrX();
  v->y = GetScrY();
  float o = GetScrOpacity() * mAlpha;
  // Clamped to 0..1, with NaN becoming 0, before it fills the alpha byte; the RGB bits stay. A
  // screen opacity of 0.5 with mAlpha 1 gives 127 after truncation.
  if (!(o > 0.0f)) o = 0.0f;
  if (o > 1.0f) o = 1.0f;
  v->col = (v->col & 0x00FFFFFFu) | (static_cast<uint32_t>(255.0f * o) << 24);
}

void CVertexEntity::SetColor(const std::string& text) {
  const uint32_t color = ParseColorString(text);
  mAlpha = static_cast<float>(color >> 24) / 255.0f;
  if (luxQuadVertex* v = Vertex()) v->col = color;
}

std::string CVertexEntity::GetColor() const {
  const luxQuadVertex* v = Vertex();
  return FormatHex32(v ? v->col : 0u);
}

void CVertexEntity::SetTexX(float value) {
  if (luxQuadVertex* v = Vertex()) v->tx = value;
}
void CVertexEntity::SetTexY(float value) {
  if (luxQuadVertex* v = Vertex()) v->ty = value;
}
void CVertexEntity::SetMaskX(float value) {
  if (luxQuadVertex* v = Vertex()) v->tx2 = value;
}
void CVertexEntity::SetMaskY(float value) {
  if (luxQuadVertex* v = Vertex()) v->ty2 = value;
}
float CVertexEntity::GetTexX() const {
  const luxQuadVertex* v = Vertex();
  return v ? v->tx : 0.0f;
}
float CVertexEntity::GetTexY() const {
  const luxQuadVertex* v = Vertex();
  return v ? v->ty : 0.0f;
}
float CVertexEntity::GetMaskX() const {
  const luxQuadVertex* v = Vertex();
  return v ? v->tx2 : 0.0f;
}
float CVertexEntity::GetMaskY() const {
  const luxQuadVertex* v = Vertex();
  return v ? v->ty2 : 0.0f;
}

// ---------------------------------------------------------------------------
// CAnimationMesh

CAnimationMesh::CAnimationMesh() = default;

CAnimationMesh::~CAnimationMesh() {
  // Vertex entities go first because they reach their vertices through this entity's mesh.
  ClearVertexEntities();
  mMesh.reset();
}

void CAnimationMesh::ClearVertexEntities() {
  for (CVertexEntity* v : mVertices) {
    v->Destroy();
    delete v;
  }
  mVertices.clear();
}

void CAnimationMesh::RebuildVertexEntities() {
  ClearVertexEntities();
  const int n = mMesh ? mMesh->CountVertices() : 0;
  mVertices.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // One hidden child per vertex, its index fixed at creation.
    auto* v = new CVertexEntity(this, i);
    v->AttachTo(this);
    v->SetOwnerObject(this);
    mVertices.push_back(v);
  }
}

void CAnimationMesh::SetMesh(const CMesh* mesh) {
  if (!mesh || mesh == mMesh.get()) return;
  // The copy leaves the vertex entities as they are; CreateAnimationMesh follows it with Resize to
  // rebuild them. The warning flag resets so the new mesh can warn once.
  mMesh = std::make_unique<CMesh>(*mesh);
  mWarnedIndices = false;
}

CVertexEntity* CAnimationMesh::GetVertex(int index) const {
  if (index < 0 || index >= static_cast<int>(mVertices.size())) return nullptr;
  return mVertices[static_cast<size_t>(index)];
}

void CAnimationMesh::Resize(int count) {
  if (!mMesh) mMesh = std::make_unique<CMesh>();
  // A refused count keeps the old vertices and their entities.
  if (!mMesh->ResizeVertices(count)) {
    CGameLog::Instance().Warning("(Resize) A mesh has at most 65536 vertices; " + std::to_string(count) + " refused.");
    return;
  }
  RebuildVertexEntities();
}

void CAnimationMesh::Update(float dt) {
  // Vertices take their entities' screen positions before Render draws them.
  for (CVertexEntity* v : mVertices) v->Update(dt);
  ClipToVisibleRect(GetScrX(), GetScrY(), GetScrScaleX(), GetScrScaleY());
}

void CAnimationMesh::Render() {
  if (!mMesh || mMesh->indices.empty()) return;
  LUX* lux = SOLVFramework::GetPlatform();
  if (!lux) return;
  const luxIndexedMesh* drawn = mMesh.get();
  luxIndexedMesh filtered;
  if (!mMesh->IndicesValid()) {
    // Scripts set indices freely: triangles that name missing vertices are left out.
    if (!mWarnedIndices) {
      CGameLog::Instance().Warning("(CAnimationMesh) Mesh " + GetName() +
                                   " has indices past its vertices; those triangles are not drawn.");
      mWarnedIndices = true;
    }
    filtered = *mMesh;
    filtered.indices.clear();
    const size_t n = mMesh->vertices.size();
    const auto& all = mMesh->indices;
    // Indices are taken in threes. A triangle with any index past the vertices is dropped, as is a
    // trailing group of fewer than three. With 4 vertices, {0, 1, 2, 1, 5, 3} keeps only 0, 1, 2.
    for (size_t t = 0; t + 2 < all.size(); t += 3)
      if (all[t] < n && all[t + 1] < n && all[t + 2] < n)
        filtered.indices.insert(filtered.indices.end(), all.begin() + t, all.begin() + t + 3);
    if (filtered.indices.empty()) return;
    drawn = &filtered;
  }
  BeginClipping();
  lux->Gfx_DrawIndexedMesh(*drawn);
  EndClipping();
}

CAnimationMesh* CreateAnimationMesh(const std::string& name, const CMesh* mesh, float x, float y, float z, float angle,
                                    float sx, float sy) {
  auto* e = new CAnimationMesh();
  e->SetMesh(mesh);
  PlaceEntity(e, name, x, y, z, angle, sx, sy);
  // Resizing to the mesh's own count keeps its vertices and builds their entities.
  if (e->GetMesh()) e->Resize(e->GetMesh()->CountVertices());
  return e;
}

}  // namespace Orrery
