// Meshes, animation meshes and vertex entities through the script surface.
#include <gtest/gtest.h>

#include "Orrery/Engine/Mesh.h"
#include "VisualTestSupport.h"
#include "script/ScriptLuabind.h"
#include "support/GameLogCapture.h"
#include "support/PictureFiles.h"
#include "support/TempDir.h"

using Orrery::CAnimationMesh;

namespace {

class Meshes : public visualtest::ScriptTest {
 protected:
  void TearDown() override {
    Run("m, am, v = nil, nil, nil");
    ScriptTest::TearDown();
  }
};

TEST_F(Meshes, GridLayout) {
  ASSERT_TRUE(Run("m = CreateMesh(0, 0, 100, 50, 3, 2)"));
  EXPECT_EQ(6, Number("m:CountVertices()"));
  EXPECT_EQ(12, Number("m:CountIndices()"));
  std::string indices;
  for (int i = 0; i < 12; ++i) indices += String("m:GetIndex(" + std::to_string(i) + ")") + " ";
  EXPECT_EQ("0 1 3 1 4 3 1 2 4 2 5 4 ", indices);
  EXPECT_EQ(100, Number("m:GetWidth()"));
  auto* mesh = luabind::object_cast<Orrery::CMesh*>(luabind::globals(host.GetState())["m"]);
  const float xs[6] = {0, 50, 100, 0, 50, 100}, ys[6] = {0, 0, 0, 50, 50, 50};
  const float us[6] = {0, 0.5f, 1, 0, 0.5f, 1}, vs[6] = {0, 0, 0, 1, 1, 1};
  for (int i = 0; i < 6; ++i) {
    const luxQuadVertex& v = mesh->vertices[static_cast<size_t>(i)];
    EXPECT_EQ(xs[i], v.x) << i;
    EXPECT_EQ(ys[i], v.y) << i;
    EXPECT_EQ(us[i], v.tx) << i;
    EXPECT_EQ(vs[i], v.ty) << i;
    EXPECT_EQ(us[i], v.tx2) << i;
    EXPECT_EQ(0xFFFFFFFFu, v.col);
    EXPECT_EQ(0.5f, v.z);
  }
  // Out-of-range positions read 0 and store nothing; SetVertexColor does nothing.
  ASSERT_TRUE(Run("m:SetIndex(99, 1); m:SetVertexColor(0, 0)"));
  EXPECT_EQ(0, Number("m:GetIndex(99)"));
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(Meshes, RefusedGridsAndSizes) {
  EXPECT_EQ("nil", String("CreateMesh(0, 0, 10, 10, 1, 5)"));
  EXPECT_EQ("nil", String("CreateMesh(0, 0, 10, 10, 5, 1)"));
  EXPECT_EQ("nil", String("CreateMesh(0, 0, 10, 10, 300, 300)"));
  ASSERT_TRUE(Run("m = CreateMesh(); m:ResizeVertices(70000)"));
  EXPECT_EQ(0, Number("m:CountVertices()"));
  ASSERT_TRUE(Run("m:ResizeVertices(3)"));
  EXPECT_EQ(3, Number("m:CountVertices()"));
  // Indices have a bound too (six per vertex at most): a count beyond it, or
  // below 0, is refused with a row and leaves the mesh as it was (1e9 took 2 GB
  // and seconds before).
  testsupport::GameLogCapture log;
  ASSERT_TRUE(Run("m:ResizeIndices(6)"));
  for (const char* count : {"1e9", "393217", "-1"}) {
    ASSERT_TRUE(Run(std::string("m:ResizeIndices(") + count + ")"));
    EXPECT_EQ(6, Number("m:CountIndices()")) << count;
    const std::string n = count[0] == '1' && count[1] == 'e' ? "1000000000" : count;
    EXPECT_EQ(1u, log.Count("(ResizeIndices) A mesh has at most 393216 indices; " + n + " refused.")) << count;
  }
  ASSERT_TRUE(Run("m:ResizeIndices(393216)"));
  EXPECT_EQ(393216, Number("m:CountIndices()"));
  EXPECT_EQ(0u, NewErrors());
}

TEST_F(Meshes, CentredOnATexture) {
  testsupport::TempDir dir("mesh");
  const std::string file = dir.path().string() + "/t.png";
  ASSERT_TRUE(testsupport::WriteFile(file, testsupport::EncodePng(testsupport::TestPicture(256, 128, 0xFFFFFFFFu))));
  host.SetGlobal("T", file);
  ASSERT_TRUE(Run("m = CreateMeshByTextureName(T, 2, 2)"));
  auto* mesh = luabind::object_cast<Orrery::CMesh*>(luabind::globals(host.GetState())["m"]);
  EXPECT_EQ(-128, mesh->vertices[0].x);
  EXPECT_EQ(-64, mesh->vertices[0].y);
  EXPECT_EQ(128, mesh->vertices[3].x);
  EXPECT_EQ(64, mesh->vertices[3].y);
  EXPECT_NE(nullptr, mesh->tex);
  EXPECT_NE(0, Number("m:GetTexture()"));
}

TEST_F(Meshes, VertexEntitiesMoveAndFadeTheirVertex) {
  ASSERT_TRUE(Run(R"(
    m = CreateMesh(0, 0, 100, 50, 3, 2)
    am = CreateAnimationMesh("ripple", m, 400, 300, 0, 0, 1, 1)
    v = am:GetVertex(0)
  )"));
  auto* am = luabind::object_cast<CAnimationMesh*>(luabind::globals(host.GetState())["am"]);
  ASSERT_EQ(6, am->CountVertexEntities());
  EXPECT_EQ("nil", String("am:GetVertex(6)"));
  ASSERT_TRUE(Run("v:SetX(v:GetX() + 10); v:SetOpacity(0.5); am:SetOpacity(0.5)"));
  list.Update(0.1f);  // taken in
  list.Update(0.1f);
  const luxQuadVertex& v0 = am->GetMesh()->vertices[0];
  EXPECT_EQ(410, v0.x);
  EXPECT_EQ(300, v0.y);
  EXPECT_EQ(0x3F, v0.col >> 24);  // a quarter of 255, truncated
  EXPECT_EQ(450, am->GetMesh()->vertices[1].x);
  EXPECT_EQ("0x3FFFFFFF", String("v:GetColor()"));
  ASSERT_TRUE(Run("v:SetColor('0x80102030'); v:SetTexX(0.25)"));
  EXPECT_EQ(0.25, Number("v:GetTexX()"));
  // Resize(0): no vertices and no vertex entities; the old ones are dead for scripts.
  ASSERT_TRUE(Run("am:Resize(0)"));
  EXPECT_EQ(0, am->CountVertexEntities());
  EXPECT_FALSE(Run("v:GetTexX()"));
  am->Render();  // indices past the vertices: nothing drawn, a warning
  // The script's mesh and the entity's are separate: the script's may go.
  ASSERT_TRUE(Run("m = nil; collectgarbage()"));
  EXPECT_EQ(12, am->GetMesh()->CountIndices());
  ASSERT_TRUE(Run("am:Resize(6)"));
  list.Update(0.1f);
  am->Render();
  EXPECT_EQ(1u, NewErrors());
}

}  // namespace
