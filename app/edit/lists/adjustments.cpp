/*
 * Fills the list of adjustments, shows the chosen one on one or two sliders, and turns slider
 * moves into edits. Refreshing and choosing both lead to `SetUpSliders`, which asks the engine for
 * ranges and values through the queue and fills the shared slider state when the answer arrives. A
 * move goes the other way: it is rounded, compared with the slider, converted to the engine's
 * units and handed to `ApplyEdit`. The selected item of the shared list decides which adjustment
 * is meant.
 */
#include "edit/lists/adjust_tool.h"
#include "edit/lists/thumb_loading.h"
#include "services/analytics.h"
#include "services/localized_strings.h"

namespace Kiravo {
namespace {

using namespace Velmora::FQManagerUtils;

constexpr KvoEditType kFirstAdjustment = KvoExposure;

/// An adjustment that has two sliders.
struct SliderPair {
  KvoEditType first;
  KvoEditType second;
  const char* firstLabel;
  const char* secondLabel;
};

// Looked up by the first type, the one that the list's item carries; the second type is reached
// only through its pair.
constexpr SliderPair kSliderPairs[] = {
    {KvoVignetteAmount, KvoVignetteMidPoint, "VignetteAmountText", "VignetteMidPointText"},
    {KvoSplitToneHighlightHue, KvoSplitToneHighlightSaturation, "SplitToneHue", "SplitToneSaturation"},
    {KvoSplitToneShadowHue, KvoSplitToneShadowSaturation, "SplitToneHue", "SplitToneSaturation"},
};

const SliderPair* FindPair(KvoEditType first) {
  const SliderPair* found = std::ranges::find(kSliderPairs, first, &SliderPair::first);
  return found != std::end(kSliderPairs) ? found : nullptr;
}

/// Units of the slider for each unit of the engine, so that these two also end at 100.
double DisplayFactor(KvoEditType id) { return id == KvoExposure ? 0.2 : id == KvoFade ? 1.429 : 1; }

struct SliderReading {
  double minimum = 0;
  double maximum = 100;
  double value = 0;
};

SliderReading ReadSlider(IImageEditService& engine, KvoEditType id) {
  // Only the amount is asked for, so the radial blur keeps the default range of 0 to 100.
  if (id == KvoRadialBlur) return {.value = std::round(engine.GetLocalCorrectionAmount())};
  // From engine to slider: an exposure of 250 shows as 50, and a fade of 70 gives 100.03 and shows
  // as 100. `Move` divides by the same factor, so the two must stay in step.
  const auto shown = [id](double value) { return std::round(value * DisplayFactor(id)); };
  return {shown(engine.GetAdjustmentMin(id)), shown(engine.GetAdjustmentMax(id)), shown(engine.GetAdjustmentValue(id))};
}

void ShowSlider(SliderState& slider, const QString& label, const SliderReading& reading) {
  slider.SetLabel(label);
  // The limits go in before the value, so whoever watches the value finds its new range already in
  // place.
  slider.SetMinimum(reading.minimum);
  slider.SetMaximum(reading.maximum);
  slider.SetValue(reading.value);
}

/// The radial blur and the full blur exclude each other.
void SwitchToBlurKind(IImageEditService& engine, KvoEditType id) {
  if (id != KvoRadialBlur && id != KvoBlur) return;
  engine.SetFullBlurActive(id == KvoBlur);
  engine.SetLocalCorrectionActive(id == KvoRadialBlur);
}

void ApplyCorrectionChange(IImageEditService& engine, KvoEditType id, double value) {
  // Repeated with each value, so the edit itself carries the kind of blur and does not rely on an
  // earlier choice.
  SwitchToBlurKind(engine, id);
  if (id == KvoRadialBlur) {
    engine.SetLocalCorrectionParam(id, value, /*reportAlways=*/false, {}, KvoLocalCorrectionCircularGradient);
  } else {
    engine.SetAdjustmentValue(id, value, /*reportAlways=*/true);
  }
}

void TrackCorrectionSelected(const ThumbListItemData& adjustment) {
  const bool isBlur = adjustment.ItemType() == KvoRadialBlur || adjustment.ItemType() == KvoBlur;
  TrackAction(kEditCategory, "Correction: " + adjustment.engineName + (isBlur ? " Blur" : ""));
}

}  // namespace

void AdjustTool::Open() {
  fContext.OpenEditPanel(EditTool::Adjust, *this);
  // Must follow the opening of the panel, because it returns at once unless this is the open tool.
  Refresh();
}

void AdjustTool::Close() {
  fState.SetAdjustSlidersShown(false);
  fRadialBlur.ShowControl(false);
}

void AdjustTool::Refresh() {
  if (!IsOpen()) return;
  LoadThumbList(fContext, *fState.Adjustments(), [this] {
    ThumbList& adjustments = *fState.Adjustments();
    const auto first = std::ranges::find(adjustments.Items(), int(kFirstAdjustment), &ThumbListItemData::ItemType);
    // Exposure is only the fallback: an existing selection is kept. If the list has neither,
    // `SetUpSliders` finds no item and leaves the sliders alone.
    if (!adjustments.SelectedItem() && first != adjustments.Items().end()) (*first)->SetIsItemSelected(true);
    if (const ThumbListItemData* selected = adjustments.SelectedItem()) TrackCorrectionSelected(*selected);
    SetUpSliders();
  });
}

void AdjustTool::Choose(const ThumbListItemData& chosen) {
  // Comes before the checks, so that even a tap on the item already selected leaves the original
  // view.
  fContext.LeaveOriginalView();
  if (chosen.IsItemSelected() || !fContext.HasPicture()) return;
  const int index = chosen.ItemIndex();
  fState.Adjustments()->Select(index);
  const ThumbListItemData& item = *fState.Adjustments()->Item(index);
  const auto id = KvoEditType(item.ItemType());
  TrackCorrectionSelected(item);
  // Keeps the moves of the new adjustment out of the undo step of the one before.
  fContext.History()->EndUndoStep();
  SetUpSliders();
  // Just choosing one of the two blurs changes the picture, so they need a render now; the others
  // wait for a slider to move.
  if (id != KvoRadialBlur && id != KvoBlur) return;
  fContext.Queue().Post([id](IImageEditService& engine) { SwitchToBlurKind(engine, id); });
  fContext.RenderFitToScreen(true);
}

void AdjustTool::SetUpSliders() {
  const ThumbListItemData* item = fState.Adjustments()->SelectedItem();
  if (!item || !IsOpen()) return;
  const auto id = KvoEditType(item->ItemType());
  const SliderPair* pair = FindPair(id);
  fRadialBlur.ShowControl(id == KvoRadialBlur);

  const auto read = [id, pair](IImageEditService& engine) {
    return std::pair(ReadSlider(engine, id), pair ? ReadSlider(engine, pair->second) : SliderReading());
  };
  // The name is copied into the callback, as the answer comes later and should not depend on the
  // item still being there.
  fContext.Queue().Ask(read, [this, id, pair, name = item->ItemName()](const auto& readings) {
    ShowSlider(*fState.FirstSlider(), pair ? GetResourceString(pair->firstLabel) : name, readings.first);
    if (pair) ShowSlider(*fState.SecondSlider(), GetResourceString(pair->secondLabel), readings.second);
    fState.FirstSlider()->SetShowsHues(id == KvoSplitToneHighlightHue || id == KvoSplitToneShadowHue);
    fState.SetAdjustmentsSecondSliderEnabled(pair != nullptr);
    fState.SetVignetteEnabled(id == KvoVignetteAmount);
    // Asked again, because the tool may have been closed between the question and the answer; the
    // sliders then stay hidden.
    fState.SetAdjustSlidersShown(IsOpen());
  });
}

// Rounding makes small drags within one unit equal: 40.8 and 41.2 are both 41, and the second
// makes no edit.
void AdjustTool::MoveFirstSlider(double value) { Move(AdjustmentSlider::kFirst, std::round(value)); }

void AdjustTool::MoveSecondSlider(double value) {
  Move(AdjustmentSlider::kSecond, std::round(value));
  if (fState.VignetteEnabled()) fRadialBlur.UpdateVignetteMidPointCircle(value);
}

void AdjustTool::Move(AdjustmentSlider which, double value) {
  const ThumbListItemData* item = fState.Adjustments()->SelectedItem();
  if (!item) return;
  const bool isSecond = which == AdjustmentSlider::kSecond;
  const SliderPair* pair = FindPair(KvoEditType(item->ItemType()));
  SliderState& slider = isSecond ? *fState.SecondSlider() : *fState.FirstSlider();
  // Also ends the echo when a control reports back a value that `SetUpSliders` has just shown.
  // Past this line, a second slider is sure to have a pair.
  if (value == slider.Value() || (isSecond && !pair)) return;

  slider.SetValue(value);
  const KvoEditType id = isSecond ? pair->second : KvoEditType(item->ItemType());
  // From slider to engine: 50 becomes 250 for exposure, and 34.99, rounded to 35, for fade.
  const double engineValue = std::round(value / DisplayFactor(id));
  fContext.ApplyEdit([id, engineValue](IImageEditService& engine) { ApplyCorrectionChange(engine, id, engineValue); },
                     id);
}

}  // namespace Kiravo
