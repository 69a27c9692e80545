/*
 * Converts local corrections and retouch spots between their structures and nested lists of stored
 * items. Reading walks the items by index and builds each one from defaults plus whatever keys are
 * there; writing mirrors it and leaves out what reading would restore by itself. The masks and
 * range masks inside an item are handed on to their own readers and writers. Most of the care goes
 * into spots from older settings, whose feather may be absent or not to be believed.
 */
#include "settings/xmp/corrections_xmp.h"

#include "foundation/core/scalar.h"
#include "settings/masks/mask.h"
#include "settings/text/structured_writer.h"
#include "settings/xmp/mask_xmp.h"
#include "settings/xmp/params_reader.h"
#include "settings/xmp/range_mask_xmp.h"

namespace {

std::optional<double> ReadLocalValue(const zv_params_reader& reader, LocalValue slot) {
  const char* key = LocalValueName(slot);
  // The hue is the one value that is read without limits here. Saturation and blur run from 0 to
  // 1, and the rest from -1 to 1.
  if (slot == LocalValue::kToningHue) return reader.Get_real64(key);
  const bool isUnsigned = slot == LocalValue::kToningSaturation || slot == LocalValue::kBlur;
  const std::optional<double> value = reader.GetRealInRange(key, isUnsigned ? 0 : -1, 1);
  // Brightness alone has a second key, which is tried only when the first gives nothing.
  return value || slot != LocalValue::kBrightness ? value : reader.GetRealInRange("LocalToningLuminance", -1, 1);
}

zv_local_correction ReadCorrection(const zv_params_reader& reader) {
  zv_local_correction correction;
  AssignIfPresent(correction.fAmount, reader.GetRealInRange("CorrectionAmount", 0, 2));
  AssignIfPresent(correction.fActive, reader.GetBoolean("CorrectionActive"));
  AssignIfPresent(correction.fID, reader.GetString("CorrectionID"));
  for (const LocalValue slot : kStoredLocalValues) {
    // A slot with no stored value is not set at all, which WriteLocalCorrections respects by
    // skipping it.
    if (const auto value = ReadLocalValue(reader, slot)) correction.SetValue(slot, static_cast<float>(*value));
  }
  correction.fMasks = ReadMaskList(reader, "CorrectionMasks");
  // Read from the correction itself and not from a list inside it, so its keys stand beside those
  // above.
  correction.fRangeMask = ReadRangeMask(reader);
  return correction;
}

/// A missing key gives the default; a text that is not one of the names is damage.
template <class Enum>
Enum ReadNamed(const zv_params_reader& reader, const char* key, std::optional<Enum> (*fromName)(std::string_view),
               Enum absent) {
  const std::optional<dng_string> name = reader.GetString(key);
  return name ? Required(fromName(*name), key) : absent;
}

/// For spots that were stored before they had a feather of their own.
double FeatherFromMasks(const zv_retouch_area& area, const zv_mask_list& masks) {
  // The first ellipse or brush stroke decides, and masks of other kinds are passed over.
  for (const zv_mask_ref& mask : masks) {
    if (mask.As<zv_mask_ellipse>()) return area.fSpotType == SpotType::kClone ? zv_retouch_area::kCloneFeather : 0;
    if (const auto* stroke = mask.As<zv_mask_paint>()) {
      const double softness = 1 - Clamp01(stroke->fCenterWeight);
      // Two straight pieces that meet at 0.75: a centre weight of 1 gives 0.35, 0.5 gives 0.35 +
      // 0.8 * 0.5 = 0.75, and 0 gives 0.75 + 0.5 * 0.5 = 1. A change to one piece must keep them
      // joined.
      return Clamp01(softness <= 0.5 ? 0.35 + 0.8 * softness : 0.75 + 0.5 * (softness - 0.5));
    }
  }
  return 0;
}

/// Of the masks as stored, without the blank circle that a spot without masks keeps.
double ReadFeather(const zv_params_reader& reader, const zv_retouch_area& area, const zv_mask_list& masks,
                   std::optional<uint32_t> writerVersion) {
  const std::optional<double> feather = reader.GetRealInRange("Feather", 0, 1);
  // For this pair of type and method a missing feather gets the fixed one at once, without a look
  // at the masks.
  if (area.fSpotType == SpotType::kClone && area.fMethod == HealMethod::kPoisson) {
    // This one version stored two values that it did not render with.
    constexpr uint32_t kVersion8_2 = 0x08020000;
    // The text "8.2" parses to that code. An unknown writer never equals it, so its 0 and 0.9 are
    // taken at their word.
    if (!feather || (writerVersion == kVersion8_2 && (feather == 0 || feather == 0.9))) {
      return zv_retouch_area::kCloneFeather;
    }
  }
  return feather ? *feather : FeatherFromMasks(area, masks);
}

zv_retouch_area ReadArea(const zv_params_reader& reader, std::optional<uint32_t> writerVersion) {
  zv_retouch_area area({}, 0, ReadNamed(reader, "SpotType", SpotTypeFromName, SpotType::kHeal),
                       ReadNamed(reader, "Method", HealMethodFromName, HealMethod::kPoisson));
  // Every stored source is held to the picture and the stored step, also one that waits for its spot's search.
  area.fSource = {reader.Get_real64("OffsetY").value_or(0), reader.Get_real64("SourceX").value_or(0)};
  // Only for the call to Normalize that follows. The true state is read after it and would
  // otherwise decide how the source is treated.
  area.fSourceState = SpotSourceState::kSetExplicitly;
  area.Normalize();
  area.fSourceState = ReadNamed(reader, "SourceState", SpotSourceStateFromName, SpotSourceState::kSetExplicitly);

  area.fHealVersion = reader.Get_uint32("HealVersion").value_or(0);
  AssignIfPresent(area.fOpacity, reader.GetRealInRange("Opacity", 0, 1));
  AssignIfPresent(area.fSeed, reader.Get_int32("Seed"));

  // Only the key must be there; the list may be empty. If it is absent the error ends the reading
  // of all the areas, and ReadRetouch then falls back on the lines.
  RequireFormat(reader.Exists("Masks"), "Could not push masks array");
  zv_mask_list masks = ReadMaskList(reader, "Masks");
  // Has to come before the masks are moved into the area, as the feather may be worked out from
  // them.
  area.fFeather = ReadFeather(reader, area, masks, writerVersion);
  // An empty list leaves the area the mask it was built with.
  if (!masks.empty()) area.fMasks = std::move(masks);
  // Once more, for the masks, feather and other fields that were filled in since the first call.
  area.Normalize();
  return area;
}

}  // namespace

zv_local_correction_list ReadLocalCorrections(const zv_params_reader& reader, std::string_view key) {
  zv_local_correction_list list;
  // Items are numbered from 1 in the stored array.
  for (uint32_t index = 1, count = reader.CountItems(key); index <= count; ++index) {
    const zv_params_reader item = reader.Item(key, index);
    // Items of another or no stated kind are skipped and not treated as damage.
    if (item.GetString("What") == "Correction") list.fCorrections.push_back(ReadCorrection(item));
  }
  return list;
}

void WriteLocalCorrections(const zv_local_correction_list& list, zv_structured_writer& writer) {
  for (uint32_t index = 0; const zv_local_correction& correction : list.fCorrections) {
    // Kept until the end of the loop body, so that everything below goes into this item.
    const zv_structured_scope item = writer.BeginArrayItem(++index);
    // Without this mark ReadLocalCorrections would pass over the item.
    writer.SetString("What", "Correction");
    writer.SetReal("CorrectionAmount", correction.fAmount);
    writer.SetBoolean("CorrectionActive", correction.fActive);
    for (const LocalValue slot : kStoredLocalValues) {
      if (correction.IsSet(slot)) writer.SetReal(LocalValueName(slot), correction.Value(slot));
    }
    WriteMaskList(correction.fMasks, writer, "CorrectionMasks");
    // A range mask is not written for a correction without masks.
    if (!correction.fMasks.empty()) WriteRangeMask(correction.fRangeMask, writer);
  }
}

zv_retouch_params ReadRetouchAreas(const zv_params_reader& reader, std::string_view key,
                                   std::optional<uint32_t> writerVersion) {
  zv_retouch_params retouch;
  for (uint32_t index = 1, count = reader.CountItems(key); index <= count; ++index) {
    // An area whose mask covers nothing stays, so that saving again keeps what the file held.
    retouch.AddArea(ReadArea(reader.Item(key, index), writerVersion));
  }
  return retouch;
}

void WriteRetouchAreas(const zv_retouch_params& retouch, zv_structured_writer& writer) {
  for (uint32_t index = 0; const zv_retouch_area& area : retouch.Areas()) {
    // A spot with no masks, or with a blank one in front, is not written. The index grows only for
    // those that are, so the stored items are numbered without gaps.
    if (area.fMasks.empty() || !area.fMasks.front()) continue;
    const zv_structured_scope item = writer.BeginArrayItem(++index);
    writer.SetString("SpotType", SpotTypeName(area.fSpotType));
    writer.SetString("SourceState", SpotSourceStateName(area.fSourceState));
    writer.SetString("Method", HealMethodName(area.fMethod));
    // Zero is what reading assumes for a missing key. Larger numbers than a signed integer can
    // hold are stored as 2147483647.
    if (area.fHealVersion != 0) writer.SetInteger("HealVersion", SaturateTo<int32_t>(area.fHealVersion));
    // The horizontal part goes to SourceX and the vertical one to OffsetY. ReadArea fills the
    // point with the vertical part first, so the two must be changed together.
    writer.SetReal("SourceX", area.fSource.h);
    writer.SetReal("OffsetY", area.fSource.v);
    writer.SetReal("Opacity", area.fOpacity);
    writer.SetReal("Feather", area.fFeather);
    writer.SetInteger("Seed", area.fSeed);
    WriteMaskList(area.fMasks, writer, "Masks");
  }
}
