/*
 * Stores a range mask as a structure inside a correction, and the statistics of its map as triples
 * of numbers in text. Models are split by kind on writing: points become lines of one list, areas
 * become items of an array, and both end their position with their place in the common list, from
 * which reading restores the order. A mask whose structure or type is missing is returned early
 * with defaults, but once there is a type, damaged fields raise an error. The map statistics are
 * more lenient: one bad triple and there are none.
 */
#include "settings/xmp/range_mask_xmp.h"

#include <algorithm>

#include "foundation/core/scalar.h"
#include "foundation/text/numbers.h"
#include "settings/xmp/params_reader.h"
#include "settings/xmp/params_writer.h"

namespace {

using Info = zv_range_mask_map_info;

// Shared by reading and writing, so the names cannot drift apart. Reading needs every entry, so a
// packet written before an entry was added here would no longer give any statistics.
constexpr std::pair<const char*, Info::Triple Info::*> kInfoFields[] = {
    {"RGBMin", &Info::fRGBMin}, {"RGBMax", &Info::fRGBMax}, {"LabMin", &Info::fLabMin}, {"LabMax", &Info::fLabMax}};

/// Those from `required` on are -1 when the text ends before them.
template <size_t kCount>
std::optional<std::array<float, kCount>> ScanFloats(std::string_view text, size_t required = kCount) {
  std::array<double, kCount> reals;
  // ScanReals leaves the numbers it does not reach untouched, so this fill is what marks them.
  // With six numbers of which five are required, "50 10 -5 0.25 0.75" succeeds and the sixth stays
  // -1.
  reals.fill(-1);
  if (ScanReals(text, reals) < required) return std::nullopt;
  std::array<float, kCount> floats;
  // Narrowing cannot overflow, since ScanReals stops at anything beyond kLargestReal.
  std::ranges::transform(reals, floats.begin(), [](double real) { return static_cast<float>(real); });
  return floats;
}

/// Points and areas are stored apart, each with its place among all the models.
struct PlacedModel {
  zv_range_mask_model fModel;
  float fPlace;  ///< Negative when it is not stored.
};

PlacedModel ReadPointModel(std::string_view line) {
  // The line has the colour before the position, while Point takes the position first. The place
  // may be missing, hence five of six.
  const auto [lightness, a, b, x, y, place] = Required(ScanFloats<6>(line, 5), "Could not read point model params");
  return {zv_range_mask_model::Point(x, y, lightness, a, b), place};
}

PlacedModel ReadAreaModel(const zv_params_reader& reader) {
  const dng_string position = Required(reader.GetString("AreaPosition"), "Could not read area model position string");
  const auto [x, y, place] = Required(ScanFloats<3>(position, 2), "Could not read area model position");
  zv_range_mask_model model = {.fKind = zv_range_mask_model::Kind::kArea, .fX = x, .fY = y};

  const dng_string_list lines = reader.GetStringList("AreaComponents");
  // The count must match exactly: more lines would run past the components of the model, and fewer
  // would leave some unset.
  RequireFormat(lines.Count() == model.fComponents.size(), "Could not read area model component list");
  for (uint32_t i = 0; i < lines.Count(); ++i) {
    const auto [lightness, a, b, radius] =
        Required(ScanFloats<4>(lines[i]), "Could not read area model component params");
    model.fComponents[i] = {lightness, a, b, radius};
  }
  return {model, place};
}

std::vector<zv_range_mask_model> ReadModels(const zv_params_reader& reader) {
  const dng_string_list points = reader.GetStringList("PointModels");
  const uint32_t areaCount = reader.CountItems("AreaModels");
  // Checked before anything is parsed, so areas that turn out to be empty below still count
  // towards the limit.
  RequireFormat(points.Count() + areaCount <= zv_range_mask::kMaxModels, "Too many range mask models");

  std::vector<PlacedModel> placed;
  for (const dng_string& line : points) placed.push_back(ReadPointModel(line));
  for (uint32_t index = 1; index <= areaCount; ++index) {
    const zv_params_reader area = reader.Item("AreaModels", index);
    // An area whose component list is there but empty is passed over. One without the list is not:
    // it goes to ReadAreaModel, which rejects it.
    const bool isEmpty = area.Exists("AreaComponents") && area.CountItems("AreaComponents") == 0;
    if (!isEmpty) placed.push_back(ReadAreaModel(area));
  }
  // A single model without a place makes the order unknown, and then all stay as read, points
  // before areas. Otherwise points with places 0 and 2 and an area with place 1 are read as 0, 2,
  // 1 and sorted to 0, 1, 2. Equal places keep the order in which they were read.
  if (std::ranges::all_of(placed, [](const PlacedModel& model) { return model.fPlace >= 0; })) {
    std::ranges::stable_sort(placed, {}, &PlacedModel::fPlace);
  }

  std::vector<zv_range_mask_model> models;
  models.reserve(placed.size());
  for (const PlacedModel& each : placed) models.push_back(each.fModel);
  return models;
}

void WriteModels(const std::vector<zv_range_mask_model>& models, zv_structured_writer& writer) {
  const auto isPoint = [&](size_t place) { return models[place].fKind == zv_range_mask_model::Kind::kPoint; };
  const auto position = [&](size_t place) {
    // The place comes last because ScanFloats treats the end of the text as the optional part. A
    // model at place 2 gives, for example, "0.250000 0.750000 2".
    return JoinReals({models[place].fX, models[place].fY}) + " " + FormatInteger(static_cast<int64_t>(place));
  };

  dng_string_list points;
  for (size_t place = 0; place < models.size(); ++place) {
    const zv_range_mask_component& color = models[place].fComponents.front();
    if (isPoint(place)) points.Append(JoinReals({color.fL, color.fA, color.fB}) + " " + position(place));
  }
  writer.SetStringList("PointModels", points, /*unordered=*/false);

  // Opened after the points are written, since from here on fields belong to the array. The scope
  // needs a name to last until the end of the function.
  const zv_structured_scope areas = writer.BeginArray("AreaModels");
  // `place` counts all models from 0, `index` only the areas from 1. For area, point, area, the
  // places written are 0 and 2, and the items are 1 and 2.
  for (uint32_t place = 0, index = 0; place < models.size(); ++place) {
    if (isPoint(place)) continue;
    dng_string_list components;
    for (const auto& [lightness, a, b, radius] : models[place].fComponents) {
      components.Append(JoinReals({lightness, a, b, radius}));
    }
    // Ends with each turn of the loop, which brings the path back to the array before the next
    // item is appended.
    const zv_structured_scope item = writer.BeginArrayItem(++index);
    writer.SetString("AreaPosition", position(place));
    writer.SetStringList("AreaComponents", components, /*unordered=*/false);
  }
}

}  // namespace

zv_range_mask ReadRangeMask(const zv_params_reader& correction) {
  zv_range_mask mask;
  if (!correction.Exists("CorrectionRangeMask")) return mask;
  const zv_params_reader reader = correction.Struct("CorrectionRangeMask");

  // Set before the type is looked at, so a mask that is returned early for want of a type still
  // has the right version. No version counts as 1.
  if (reader.Get_int32("Version").value_or(1) <= 1) mask.fVersion = RangeMaskVersion::kImageStatistics;
  const std::optional<int32_t> type = reader.Get_int32("Type");
  if (!type) return mask;
  // A number outside the known types is moved to the nearer end instead of raising an error.
  mask.fType = std::clamp(RangeMaskType{*type}, RangeMaskType::kNone, RangeMaskType::kReserved);

  // A fraction that is merely out of range is clamped, so 1.5 becomes 1, but one that is missing
  // or not a usable number raises an error. All four are required, whatever the type.
  const auto fraction = [&](const char* key, const char* complaint) {
    return static_cast<float>(Clamp01(Required(reader.Get_real64(key), complaint)));
  };
  mask.fColorAmount = fraction("ColorAmount", "Could not read range mask color amount");
  const float minimum = fraction("LumMin", "Could not read range mask luminance minimum");
  const float maximum = fraction("LumMax", "Could not read range mask luminance maximum");
  mask.fLumFeather = fraction("LumFeather", "Could not read range mask luminance feather");
  // The limits are taken together or not at all: 0.6 and 0.4 are in the wrong order, so both
  // defaults stay.
  if (maximum > minimum) {
    mask.fLumMin = minimum;
    mask.fLumMax = maximum;
  }
  mask.fModels = ReadModels(reader);
  return mask;
}

void WriteRangeMask(const zv_range_mask& mask, zv_structured_writer& correction) {
  // The scope must be held in a variable. A temporary would end with this statement, and the
  // fields below would land in the correction itself.
  const zv_structured_scope scope = correction.BeginStruct("CorrectionRangeMask");
  correction.SetInteger("Version", static_cast<int32_t>(mask.fVersion));
  correction.SetInteger("Type", static_cast<int32_t>(mask.fType));
  correction.SetReal("ColorAmount", mask.fColorAmount);
  correction.SetReal("LumMin", mask.fLumMin);
  correction.SetReal("LumMax", mask.fLumMax);
  correction.SetReal("LumFeather", mask.fLumFeather);
  WriteModels(mask.fModels, correction);
}

std::optional<zv_range_mask_map_info> ReadRangeMaskMapInfo(const zv_params_reader& reader) {
  const zv_params_reader fields = reader.Struct("RangeMaskMapInfo");
  Info info;
  for (const auto& [key, member] : kInfoFields) {
    const auto triple = ScanFloats<3>(fields.GetString(key).value_or(dng_string()));
    if (!triple) return std::nullopt;
    info.*member = *triple;
  }
  return info.IsValid() ? std::optional(info) : std::nullopt;
}

void WriteRangeMaskMapInfo(const zv_range_mask_map_info& info, zv_structured_writer& writer) {
  // Returns before a scope is opened, so nothing of the structure is written.
  if (!info.IsValid()) return;
  const zv_structured_scope scope = writer.BeginStruct("RangeMaskMapInfo");
  for (const auto& [key, member] : kInfoFields) {
    const auto [first, second, third] = info.*member;
    writer.SetString(key, JoinReals({first, second, third}));
  }
}
