#pragma once
// Deformable pictures: a grid of textured vertices joined into triangles
// (luxMeshAnimation), the script's mesh with counted texture handles (CMesh),
// the entity that shows one mesh (CAnimationMesh), and one vertex entity per
// vertex (CVertexEntity) so that scripts and effectors move, fade and recolour
// single vertices with the ordinary entity operations.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Orrery/Engine/AutoRegisterEntity.h"
#include "Orrery/Engine/RenderClipper.h"
#include "platform/core/LiveObject.h"
#include "platform/gpu/GfxTypes.h"
#include "platform/resources/ResourceManager.h"

// The vertex and index record the platform draws in one call, with the size the
// grid was built with.
struct luxMeshAnimation : luxIndexedMesh {
  float width = 0.0f, height = 0.0f;

  // The most vertices a mesh may have (16-bit indices).
  static constexpr int kMaxVertices = 65536;
  // The most indices: six per vertex, more than any grid of kMaxVertices needs.
  static constexpr int kMaxIndices = 6 * kMaxVertices;

  // Builds a columns x rows grid over (x, y, w, h); false (mesh unchanged) for
  // fewer than 2 columns or rows or more than kMaxVertices vertices.
  bool BuildGrid(float x, float y, float w, float h, int columns, int rows);
  // Sets the vertex count (new vertices all zero); false beyond kMaxVertices.
  bool ResizeVertices(int count);
  // Sets the index count (new indices all zero); false (unchanged) below 0 or beyond kMaxIndices.
  bool ResizeIndices(int count);
  void VerticesOffset(float dx, float dy);
  int CountVertices() const { return static_cast<int>(vertices.size()); }
  int CountIndices() const { return static_cast<int>(indices.size()); }
  // True when every index names an existing vertex.
  bool IndicesValid() const;
};

namespace Orrery {

class CMesh : public luxMeshAnimation, public CLiveObject {
 public:
  using TextureHandle = CResourceManager::TextureHandle;

  CMesh() = default;
  CMesh(const CMesh& other) = default;  // holds its own references

  // The texture (and mask) come from the resource manager and are held.
  void SetTexture(const std::string& name);
  void SetTexture(const TextureHandle& texture);
  void SetMask(const std::string& name);
  void DeleteMask();

 private:
  TextureHandle mTexture;
  TextureHandle mMask;
};

class CAnimationMesh;

// One vertex of an animation mesh as an entity. It stands for a vertex by its
// number, so resizing the mesh never leaves it pointing into freed memory.
class CVertexEntity : public SOLVFramework::CEntity {
 public:
  CVertexEntity(CAnimationMesh* mesh, int index);
  ~CVertexEntity() override = default;

  // Writes the screen position and opacity into the vertex (called by the mesh).
  void Update(float dt) override;
  void Render() override {}
  // Never drawn from the render list: only passes the call on to its children.
  void UpdateRenderState() override;

  // The vertex, or null when the entity is destroyed or the mesh has no such vertex.
  luxQuadVertex* Vertex() const;
  void SetColor(const std::string& text);
  std::string GetColor() const;
  void SetTexX(float v);
  void SetTexY(float v);
  void SetMaskX(float v);
  void SetMaskY(float v);
  float GetTexX() const;
  float GetTexY() const;
  float GetMaskX() const;
  float GetMaskY() const;
  float GetAlpha() const { return mAlpha; }

 private:
  CAnimationMesh* mMesh;
  int mIndex;
  float mAlpha = 1.0f;
};

class CAnimationMesh : public CAutoRegisterEntity, public CRenderClipper {
 public:
  CAnimationMesh();
  ~CAnimationMesh() override;

  void Update(float dt) override;
  void Render() override;

  CMesh* GetMesh() const { return mMesh.get(); }
  // Replaces the mesh with a copy of the given one (its own texture references);
  // the vertex entities are kept for the vertices that still exist.
  void SetMesh(const CMesh* mesh);
  CVertexEntity* GetVertex(int index) const;
  int CountVertexEntities() const { return static_cast<int>(mVertices.size()); }
  // Sets the vertex count (refused beyond the limit) and rebuilds the vertex entities.
  void Resize(int count);

 private:
  void RebuildVertexEntities();
  void ClearVertexEntities();

  std::unique_ptr<CMesh> mMesh;
  std::vector<CVertexEntity*> mVertices;  // owned; also children of this entity
  bool mWarnedIndices = false;
};

// The script factories.
CMesh* CreateMesh();
// Null (with a warning) for fewer than 2 columns or rows or too many vertices.
CMesh* CreateGridMesh(float x, float y, float w, float h, int columns, int rows);
CMesh* CreateMeshByTextureName(const std::string& texture, int columns, int rows);
// A new animation mesh in the entity list showing a copy of the mesh.
CAnimationMesh* CreateAnimationMesh(const std::string& name, const CMesh* mesh, float x, float y, float z, float angle,
                                    float sx, float sy);

}  // namespace Orrery
