// The pictures of the categories of the looks and adjustments lists: the illustrator's scenes, edited by the engine
// as a look of the category or a few of its sliders would edit them, and reduced to the size of a header's picture.

#include <functional>
#include <stdexcept>
#include <vector>

#include "illustrator/scenes.h"
#include "list_pictures.h"

namespace list_pictures {
namespace {

using driver::Client;
using driver::Editor;
using namespace Velmora::FQManagerUtils;

/// Large enough for the engine's grain and vignette to look as on a photograph, once reduced.
constexpr int kSourceSide = 600;
constexpr int kJpegQuality = 92;

enum class Scene { kDay, kSunset, kNight, kCat, kForest };

/// A square of the scene.
QImage Drawn(Scene scene) {
  using namespace illustrator;
  switch (scene) {
    case Scene::kDay: return Landscape(kDay, {kSourceSide, kSourceSide});
    case Scene::kSunset: return Landscape(kSunset, {kSourceSide, kSourceSide});
    case Scene::kNight: return Landscape(kNight, {kSourceSide, kSourceSide});
    case Scene::kCat: {
      // The face fills the middle of the wide picture, and looks at the viewer with eyes of its own colour.
      const QImage cat = Cat(CatEyes::kBothRepaired);
      const int side = cat.height();
      return cat.copy((cat.width() - side) / 2, 0, side, side).scaled(kSourceSide, kSourceSide);
    }
    case Scene::kForest: {
      // The shore's trees and their reflection, from nearby: where the detail sliders show.
      const QImage wide = Landscape(kDay, {4 * kSourceSide, 2 * kSourceSide});
      return wide.copy(kSourceSide / 2, kSourceSide, kSourceSide, kSourceSide);
    }
  }
  throw std::logic_error("unknown scene");
}

struct LookCategory {
  const char* file;
  Scene scene;
  const char* look;  ///< The engine's name of the look that shows the category best.
};
/// In the engine's order of the groups.
constexpr LookCategory kLookCategories[] = {
    {"Basic.png", Scene::kDay, "Summer"},       {"Charm.jpg", Scene::kSunset, "Charm7"},
    {"B&W.png", Scene::kDay, "HiContrastBW"},   {"Portrait.png", Scene::kCat, "VignetteGlow"},
    {"Nature.png", Scene::kForest, "Colorful"}, {"PopColor.png", Scene::kSunset, "Orange1"},
    {"DuoTone.png", Scene::kDay, "Magenta2"},
};

struct Slider {
  KvoAdjustments id;
  double value;
};
struct AdjustmentCategory {
  const char* file;
  Scene scene;
  std::vector<Slider> sliders;
  /// Blurs all but the middle, as the radial blur does, by this amount.
  double radialBlur = 0;
};

/// In the engine's order of the groups.
const std::vector<AdjustmentCategory>& AdjustmentCategories() {
  static const std::vector<AdjustmentCategory> categories = {
      {"Lights.png", Scene::kNight, {{KvoExposure, 250}, {KvoShadows, 100}, {KvoHighlights, -40}}},
      {"Color.png", Scene::kDay, {{KvoSaturation, 60}, {KvoVibrance, 60}, {KvoTemperature, 40}}},
      {"Effects.png", Scene::kSunset, {{KvoVignetteAmount, -70}, {KvoClarity, 60}, {KvoGrain, 40}}},
      {"Details.png", Scene::kForest, {{KvoSharpen, 100}, {KvoClarity, 80}}},
      {"SplitTone.jpg",
       Scene::kDay,
       {{KvoSaturation, -70},
        {KvoSplitToneShadowHue, 220},
        {KvoSplitToneShadowSaturation, 100},
        {KvoSplitToneHighlightHue, 40},
        {KvoSplitToneHighlightSaturation, 100}}},
      {"Blur.jpg", Scene::kDay, {}, 100},
  };
  return categories;
}

/// The scene as the engine edits it, reduced to a header's picture.
void WriteEdited(Client& engine, const QString& path, const std::function<void()>& edit) {
  edit();
  const QImage edited = Reduced(Opaque(engine.Render()), kCategorySide);
  Written(edited, path, path.endsWith(".jpg") ? kJpegQuality : -1);
}

void OpenScene(Client& engine, Scene scene, const QDir& scratch) {
  Open(engine, Written(Drawn(scene), scratch.filePath("scene.png")));
}

void CheckGroups(Client& engine, KVOPREVIEWTYPE list, int32_t count) {
  if (engine(&Editor::GetGroupCount, list) != count) throw std::runtime_error("unknown groups");
}

void DrawLooks(Client& engine, const QDir& folder, const QDir& scratch) {
  CheckGroups(engine, LOOKS, int32_t(std::size(kLookCategories)));
  for (int32_t group = 0; const LookCategory& each : kLookCategories) {
    OpenScene(engine, each.scene, scratch);
    engine(&Editor::InitializeLooks);
    const int32_t look = FindItem(engine, LOOKS, each.look);
    if (engine(&Editor::GetItemParamId, look, LOOKS) != group++) {
      throw std::runtime_error(std::string(each.look) + " is not in the group of " + each.file);
    }
    WriteEdited(engine, folder.filePath(each.file), [&] { engine(&Editor::ApplyLook, look); });
  }
}

void DrawAdjustments(Client& engine, const QDir& folder, const QDir& scratch) {
  CheckGroups(engine, ADJUST, int32_t(AdjustmentCategories().size()));
  for (const AdjustmentCategory& each : AdjustmentCategories()) {
    OpenScene(engine, each.scene, scratch);
    WriteEdited(engine, folder.filePath(each.file), [&] {
      for (const Slider& slider : each.sliders) engine(&Editor::SetAdjustmentValue, slider.id, slider.value, true);
      if (each.radialBlur > 0) {
        constexpr int32_t kFeather = 70;
        engine(&Editor::SetCircularGradient, 0.5, 0.55, 0.3, 0.3, false, kFeather, "");
        engine(&Editor::SetLocalCorrectionParam, int32_t{KvoRadialBlur}, each.radialBlur, true, "",
               KvoLocalCorrectionCircularGradient);
        engine(&Editor::SetLocalCorrectionActive, true);
      }
    });
  }
}

}  // namespace

void DrawCategories(Client& engine, const QDir& folder, const QDir& scratch) {
  if (!folder.mkpath("LooksThumbs") || !folder.mkpath("AdjustmentsThumbs")) {
    throw std::runtime_error("no room for the pictures of the categories");
  }
  DrawLooks(engine, QDir(folder.filePath("LooksThumbs")), scratch);
  DrawAdjustments(engine, QDir(folder.filePath("AdjustmentsThumbs")), scratch);
}

}  // namespace list_pictures
