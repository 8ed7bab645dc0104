// The sample scene's quads, pictures, resources and texts, drawn as the lowest entity of
// the scene so that the scripts' entities appear on top of them.

#include <limits>

#include "framework/Engine.h"
#include "framework/Entity.h"
#include "framework/EntityManager.h"
#include "src/Base/SampleBackdrop.h"
#include "src/Base/SamplePictures.h"
#include "src/Base/SampleResources.h"
#include "src/Base/SampleScene.h"
#include "src/Base/SampleText.h"

namespace {

class CSampleBackdrop : public SOLVFramework::CEntity {
 public:
  void Render() override {
    SOLVFramework::CEngine* engine = SOLVFramework::GetEngine();
    LUX* lux = engine ? engine->GetLux() : nullptr;
    if (!lux) return;
    DrawSampleScene(lux);
    DrawSamplePictures(lux);
    DrawSampleResources(lux);
    DrawSampleTexts();
  }
};

}  // namespace

void CreateSampleBackdrop() {
  CEntityManager* list = CEntityManager::Get();
  if (!list) return;
  auto* backdrop = new CSampleBackdrop();
  backdrop->SetName("SampleBackdrop");
  backdrop->SetLayer(-std::numeric_limits<float>::max());
  list->AddEntity(backdrop);
}
