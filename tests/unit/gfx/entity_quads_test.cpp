// The entity list draws a sprite entity that stood still from the quad it kept.
// Every change of what such an entity draws (its values, its parents', its
// sprite, its flags, its place in the list) must show in the very next frame:
// each case lets a small scene stand until its quads are kept, changes one
// thing, and compares the next frame with the same scene drawn entity by entity
// through Render (which keeps nothing).

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orrery/Engine/SpriteExEntity.h"
#include "framework/EntityManager.h"
#include "platform/core/LUX_GfxState.h"
#include "platform/core/LUX_Impl.h"
#include "platform/drawing/luxSprite.h"
#include "support/RecordingGpuBackend.h"
#include "support/RecordingPlatform.h"

namespace {

using Orrery::CSpriteExEntity;
using SOLVFramework::CEntity;

using lux::test::gDevice;

// What a frame drew: per draw call its texture and vertices.
struct Drawn {
  std::vector<lux::gpu::GpuTexture> textures;
  std::vector<luxQuadVertex> vertices;
  bool operator==(const Drawn& o) const {
    if (textures != o.textures || vertices.size() != o.vertices.size()) return false;
    for (size_t i = 0; i < vertices.size(); ++i) {
      const luxQuadVertex &a = vertices[i], &b = o.vertices[i];
      if (a.x != b.x || a.y != b.y || a.z != b.z || a.col != b.col || a.tx != b.tx || a.ty != b.ty || a.tx2 != b.tx2 ||
          a.ty2 != b.ty2)
        return false;
    }
    return true;
  }
};

// A root sprite, a parent with a sprite child, and a second parent.
struct Scene {
  CSpriteExEntity* root = nullptr;
  CSpriteExEntity* parent = nullptr;
  CSpriteExEntity* child = nullptr;
  CSpriteExEntity* other = nullptr;
  HTEXTURE textures[2] = {nullptr, nullptr};
};

struct Case {
  using Step = std::function<void(Scene&)>;
  Case(const char* name, Step change, Step setUp = {}) : name(name), change(change), setUp(setUp) {}
  const char* name;
  Step change;
  Step setUp;  // before the scene stands still
};

void GiveSprite(CSpriteExEntity* e, luxSprite* sprite, bool owned) {
  static_cast<SOLVFramework::CSpriteEntity*>(e)->SetSprite(sprite, owned);
}

class EntityQuads : public ::testing::Test {
 protected:
  void SetUp() override {
    lux = lux::test::MakeRecordingPlatform(&lux::test::MakeRecordingBackend, 160, 120);
    ASSERT_TRUE(lux->System_Initiate()) << lux->System_GetErrorText();
  }
  void TearDown() override {
    list.reset();
    if (lux) lux->ReleaseRef();
    luxGfxState::sBackendFactory = nullptr;
    gDevice = nullptr;
  }

  CSpriteExEntity* Add(HTEXTURE texture, float x, float y) {
    auto* e = new CSpriteExEntity();
    GiveSprite(e, new luxSprite(texture, 0, 0, 4, 4), true);
    e->SetXY(x, y);
    list->AddEntity(e);
    return e;
  }

  Scene MakeScene() {
    list = std::make_unique<CEntityManager>();
    Scene s;
    s.textures[0] = lux->Gfx_CreateTexture(8, 8);
    s.textures[1] = lux->Gfx_CreateTexture(16, 16);
    s.root = Add(s.textures[0], 10, 10);
    s.parent = Add(s.textures[0], 50, 50);
    s.child = Add(s.textures[0], 5, 0);
    s.child->AttachTo(s.parent);
    s.other = Add(s.textures[0], 100, 20);
    list->Update(0);
    return s;
  }

  // One frame: the list's own walk, or every entity drawn by its Render.
  Drawn Frame(bool byRender) {
    list->Update(0);
    gDevice->ResetCounts();
    EXPECT_TRUE(lux->Gfx_BeginScene(nullptr));
    if (byRender) {
      for (CEntity* e : list->GetRenderList())
        if (e->IsAlive()) e->Render();
    } else {
      list->Render();
    }
    lux->Gfx_PresentScene();
    Drawn d;
    for (const auto& call : gDevice->draws) {
      d.textures.push_back(call.tex0);
      d.vertices.insert(d.vertices.end(), call.vertices.begin(), call.vertices.end());
    }
    return d;
  }

  LUX_Impl* lux = nullptr;
  std::unique_ptr<CEntityManager> list;
};

TEST_F(EntityQuads, AChangeOfAStandingEntityShowsInTheNextFrame) {
  luxSprite* shared = nullptr;  // a sprite the entity does not own
  const std::vector<Case> cases = {
      {"position", [](Scene& s) { s.root->SetXY(12, 13); }},
      {"opacity", [](Scene& s) { s.root->SetOpacity(0.5f); }},
      {"draw colour", [](Scene& s) { s.root->SetColor(0xFF00FF00u); }},
      {"angle", [](Scene& s) { s.root->SetAngle(0.5f); }},
      {"scale", [](Scene& s) { s.root->SetScale(2); }},
      {"screen position", [](Scene& s) { s.child->SetScrXY(70, 80); }},
      {"parent's position", [](Scene& s) { s.parent->SetXY(60, 40); }},
      {"parent's opacity", [](Scene& s) { s.parent->SetOpacity(0.25f); }},
      {"parent's angle", [](Scene& s) { s.parent->SetAngle(1.0f); }},
      {"parent's scale", [](Scene& s) { s.parent->SetScaleX(3); }},
      {"new parent", [](Scene& s) { s.child->AttachTo(s.other); }},
      {"detached", [](Scene& s) { s.child->Detach(); }},
      {"hot spot", [](Scene& s) { s.root->GetSprite()->SetHotSpot(1, 3); }},
      {"texture rectangle", [](Scene& s) { s.root->SetTextureRect(luxRect(2, 2, 4, 4)); }},
      {"flip", [](Scene& s) { s.root->GetSprite()->SetFlip(true, false); }},
      {"texture", [](Scene& s) { s.root->GetSprite()->AssignTexture(s.textures[1]); }},
      {"vertex depth", [](Scene& s) { s.root->GetSprite()->SetVertexZ(0.25f); }},
      {"blend mode", [](Scene& s) { s.root->GetSprite()->SetBlendMode(LUX_BLEND_COLORADD | LUX_BLEND_ALPHABLEND); }},
      {"mask", [](Scene& s) { s.root->GetSprite()->SetMaskTexture(s.textures[1], 0, 0, 16, 16); }},
      {"sprite replaced", [](Scene& s) { GiveSprite(s.root, new luxSprite(s.textures[1], 0, 0, 8, 8), true); }},
      {"sprite removed", [](Scene& s) { GiveSprite(s.root, nullptr, false); }},
      {"sprite assigned over", [](Scene& s) { *s.root->GetSprite() = luxSprite(s.textures[1], 1, 1, 2, 2); }},
      {"hidden", [](Scene& s) { s.root->Hide(); }},
      {"invisible", [](Scene& s) { s.root->SetVisible(false); }},
      {"parent hidden", [](Scene& s) { s.parent->Hide(); }},
      {"shown again", [](Scene& s) { s.root->Show(); }, [](Scene& s) { s.root->Hide(); }},
      {"parent shown again", [](Scene& s) { s.parent->Show(); }, [](Scene& s) { s.parent->Hide(); }},
      {"destroyed", [](Scene& s) { s.root->Destroy(); }},
      {"parent destroyed", [](Scene& s) { s.parent->Destroy(); }},
      {"depth", [](Scene& s) { s.other->SetZ(-1); }},
      {"layer", [](Scene& s) { s.root->SetLayer(5); }},
      // A move places a kept quad again; anything else in the same frame rebuilds it.
      {"moved after a texture rectangle change",
       [](Scene& s) {
         s.root->SetTextureRect(luxRect(2, 2, 4, 4));
         s.root->SetXY(30, 31);
       }},
      {"texture rectangle changed after a move",
       [](Scene& s) {
         s.root->SetXY(30, 31);
         s.root->SetTextureRect(luxRect(2, 2, 4, 4));
       }},
      {"moved and turned",
       [](Scene& s) {
         s.root->SetXY(30, 31);
         s.root->SetAngle(0.3f);
       }},
      {"turned parent moved", [](Scene& s) { s.parent->SetXY(61, 42); },
       [](Scene& s) {
         s.parent->SetAngle(0.7f);
         s.parent->SetScaleX(1.5f);
         s.child->SetAngle(0.2f);
       }},
      {"child moved by its screen position", [](Scene& s) { s.child->SetScrX(77.5f); },
       [](Scene& s) { s.parent->SetAngle(-0.4f); }},
      {"moved twice",
       [](Scene& s) {
         s.root->SetXY(30, 31);
         s.root->SetXY(33, 34);
       }},
      {"moved, then attached",
       [](Scene& s) {
         s.root->SetXY(30, 31);
         s.root->AttachTo(s.parent);
       }},
      {"moved, then detached",
       [](Scene& s) {
         s.child->SetXY(8, 9);
         s.child->Detach();
       }},
      {"new parent moved", [](Scene& s) { s.other->SetXY(90, 30); }, [](Scene& s) { s.child->AttachTo(s.other); }},
      {"moved while hidden",
       [](Scene& s) {
         s.root->SetXY(30, 31);
         s.root->Show();
       },
       [](Scene& s) { s.root->Hide(); }},
      {"parent deleted by its owner, not the list", [](Scene& s) { delete s.other->GetParent(); },
       [](Scene& s) {
         auto* owned = new CSpriteExEntity();  // a script's own, say
         owned->SetXY(33, 44);
         owned->SetAngle(0.5f);
         s.other->AttachTo(owned);
       }},
      {"a sprite it does not own", [&shared](Scene&) { shared->SetHotSpot(2, 2); },
       [&shared](Scene& s) {
         shared = new luxSprite(s.textures[0], 0, 0, 4, 4);
         GiveSprite(s.other, shared, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s = MakeScene();
    if (c.setUp) c.setUp(s);
    Drawn standing;
    for (int i = 0; i < 3; ++i) standing = Frame(false);  // by the third frame the quads are kept
    EXPECT_TRUE(standing == Frame(true));
    c.change(s);
    const Drawn drawn = Frame(false);
    EXPECT_FALSE(drawn == standing) << "the case changes nothing drawn";
    EXPECT_TRUE(drawn == Frame(true));
    EXPECT_TRUE(drawn == Frame(false));  // and again once it stands still
    list.reset();
    delete shared;
    shared = nullptr;
  }
}

// Entities moved every frame, with other changes in between: each frame is what
// drawing every entity by its Render gives.
TEST_F(EntityQuads, EntitiesMovedEveryFrameAreDrawnWhereTheyAre) {
  Scene s = MakeScene();
  s.parent->SetAngle(0.6f);
  s.parent->SetScale(1.25f);
  using Step = std::function<void(Scene&)>;
  const std::vector<Step> between = {
      {},
      {},
      {},
      [](Scene& s) { s.root->SetTextureRect(luxRect(1, 1, 3, 3)); },
      [](Scene& s) { s.child->SetOpacity(0.5f); },
      [](Scene& s) { s.root->Hide(); },
      [](Scene& s) { s.root->Show(); },
      [](Scene& s) { s.parent->SetAngle(1.1f); },
      [](Scene& s) { s.child->Detach(); },
      {},
      {},
      [](Scene& s) { GiveSprite(s.root, nullptr, false); },  // drawing nothing while it moves
      {},
      {},
      [](Scene& s) { GiveSprite(s.root, new luxSprite(s.textures[1], 0, 0, 6, 6), true); },
      {},
      {},
  };
  for (size_t frame = 0; frame < between.size(); ++frame) {
    SCOPED_TRACE(frame);
    const float t = static_cast<float>(frame);
    s.root->SetXY(10 + 3.5f * t, 10 + 1.25f * t);
    s.parent->SetXY(50 - 2.25f * t, 50 + t);
    if (frame % 2) s.child->SetXY(5 + t, -t);
    if (between[frame]) between[frame](s);
    const Drawn drawn = Frame(false);
    EXPECT_TRUE(drawn == Frame(true));
  }
}

// An entity that hides another in its Render (drawn first, by its depth).
struct Hider : CEntity {
  CEntity* target = nullptr;
  void Render() override {
    if (target) target->Hide();
    target = nullptr;
  }
};

// An entity hidden during the walk is not drawn from its kept quad; an entity
// that joins the list is drawn.
TEST_F(EntityQuads, ChangesOfTheListDuringAndBetweenWalks) {
  Scene s = MakeScene();
  auto* hider = new Hider;
  hider->SetZ(-5);
  list->AddEntity(hider);
  for (int i = 0; i < 3; ++i) Frame(false);
  const Drawn before = Frame(false);
  hider->target = s.root;
  const Drawn drawn = Frame(false);
  EXPECT_EQ(before.vertices.size() - 4, drawn.vertices.size());
  EXPECT_TRUE(drawn == Frame(true));
  Add(s.textures[1], 1, 1);
  EXPECT_TRUE(Frame(false) == Frame(true));
  EXPECT_TRUE(Frame(false) == Frame(true));
}

}  // namespace
