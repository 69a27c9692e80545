/*
 * Gathers the tone curves stored in preset files and translates between curves and preset numbers.
 * ReadKeys puts a file's curve into the index as text, and ListChanged parses those texts into the
 * named list that callers receive as a copy. Numbers below kBuiltInPresetCount stand for built-in
 * curves; from there on they count positions in that list, so such a number holds only while the
 * list stays the same.
 */
#include "settings/lists/curve_list.h"

#include <algorithm>

#include "foundation/core/errors.h"
#include "foundation/platform/folder_index.h"
#include "foundation/text/ascii.h"
#include "foundation/text/numbers.h"
#include "foundation/threads/mutex.h"
#include "settings/lists/data_folders.h"
#include "settings/looks/look_params.h"
#include "settings/styles/style_file.h"

namespace {

// In the index a curve is one text: for each channel its tag, then its points as "input:output;".
constexpr std::string_view kChannelTags[] = {"", "RedCurve", "GreenCurve", "BlueCurve"};

dng_string FormatCurve(const zv_tone_curve& curve) {
  constexpr int kDigits = 10;
  std::string text;
  for (uint32_t channel = 0; channel < zv_tone_curve::kChannelCount; ++channel) {
    text += kChannelTags[channel];
    for (const auto& [input, output] : curve.fChannels[channel].Points()) {
      text += FormatInteger(input, kDigits) + ":" + FormatInteger(output, kDigits) + ";";
    }
  }
  return dng_string(text);
}

// Stops at the first thing that is not a point, which is also how a channel ends where the next
// tag begins: "0:0;255:255;RedCurve" gives two points, because no number can be read at the "R".
// Text without any point leaves the channel cleared.
zv_tone_curve_channel ParseChannel(std::string_view text) {
  zv_tone_curve_channel channel;
  channel.Clear();
  do {
    const auto input = ScanNumber<int32_t>(text);
    if (!input || !SkipPrefix(text, ":")) break;
    const auto output = ScanNumber<int32_t>(text);
    if (!output) break;
    channel.Add(*input, *output);
  } while (SkipPrefix(text, ";"));
  return channel;
}

zv_tone_curve ParseCurve(std::string_view text) {
  zv_tone_curve curve;
  for (uint32_t channel = 0; channel < zv_tone_curve::kChannelCount; ++channel) {
    const size_t tag = text.find(kChannelTags[channel]);
    // The first tag is empty and so is found at position 0. A missing colour tag gives a curve
    // built from the master channel alone, dropping colour channels already parsed.
    if (tag == text.npos) return {{curve.fChannels[zv_tone_curve::kMaster]}};
    curve.fChannels[channel] = ParseChannel(text.substr(tag + kChannelTags[channel].size()));
  }
  return curve;
}

class zv_parsed_curve_list final : public zv_file_system_db_cache<zv_tone_curve> {
 public:
  zv_parsed_curve_list() : zv_file_system_db_cache({.extension = ".XMP"}) {
    AddStandardSearchFolders(*this, EngineData::kCurves, /*shared=*/true);
    // Refreshing has to wait for this body: while the base is being constructed, the overrides
    // below cannot be reached.
    Refresh(/*reload=*/true);
  }

  std::vector<zv_named_curve> Curves(bool refresh) {
    // Held over both the refresh and the copy, since a refresh can rebuild fCurves.
    const dng_lock_mutex lock(fMutex);
    if (refresh) Refresh(/*reload=*/false);
    return fCurves;
  }

 private:
  void ReadKeys(const zv_file& file, Keys& keys) override {
    // An unreadable file gets no "curve" key, and ListChanged then passes over it.
    ErrorCodeOf([&] {
      const zv_style style = ReadStyleFromFile(file);
      const zv_adjust_params& adjust = style.Preset().fAdjust;
      const zv_tone_curve& curve = adjust.fToneCurve2012.IsValid() ? adjust.fToneCurve2012 : adjust.fToneCurve;
      if (curve.IsValid()) keys["curve"] = FormatCurve(curve);
    });
  }

  /// The index holds all there is to know.
  std::unique_ptr<zv_tone_curve> LoadItem(const zv_file&) override { return nullptr; }

  void ListChanged() override {
    fCurves.clear();
    for (const auto& [name, index] : NameList()) {
      const Keys& keys = Entries()[index].keys;
      if (!keys.contains("curve")) continue;
      const zv_tone_curve curve = ParseCurve(keys.at("curve"));
      // A built-in curve already has a number of its own. Of equal curves, the first in name order
      // gives its name to the entry.
      const bool isNew = curve.BuiltInIndex() == zv_tone_curve::kBuiltInPresetCount &&
                         std::ranges::count(fCurves, curve, &zv_named_curve::fCurve) == 0;
      if (curve.IsValid() && isNew) fCurves.push_back({name, curve});
    }
  }

  dng_mutex fMutex{"gParsedCurveMutex", 0x2000003d};
  std::vector<zv_named_curve> fCurves;
};

}  // namespace

std::vector<zv_named_curve> GetParsedCurveList(bool refresh) {
  return SharedFolderList<zv_parsed_curve_list>()->Curves(refresh);
}

void zv_tone_curve::SetPresetCurve(uint32_t index) {
  if (index < kBuiltInPresetCount) {
    *this = BuiltIn(Preset{index});
    return;
  }
  const std::vector<zv_named_curve> curves = GetParsedCurveList();
  // Cannot wrap, as smaller indexes have returned above. kBuiltInPresetCount + 2 picks curves[2];
  // an index past the end gives a default curve.
  const uint32_t entry = index - kBuiltInPresetCount;
  *this = entry < curves.size() ? curves[entry].fCurve : zv_tone_curve();
}

uint32_t zv_tone_curve::PresetIndex(bool searchList) const {
  if (const Preset builtIn = BuiltInIndex(); builtIn != kBuiltInPresetCount || !searchList) return builtIn;
  const std::vector<zv_named_curve> curves = GetParsedCurveList();
  const auto found = std::ranges::find(curves, *this, &zv_named_curve::fCurve);
  // An unlisted curve gives one more than the last listed number. Without searchList,
  // kBuiltInPresetCount means just "not built in".
  return kBuiltInPresetCount + static_cast<uint32_t>(found - curves.begin());
}

dng_string zv_tone_curve::PresetName() const {
  if (const Preset builtIn = BuiltInIndex(); builtIn != kBuiltInPresetCount) return BuiltInName(builtIn);
  const std::vector<zv_named_curve> curves = GetParsedCurveList();
  const auto found = std::ranges::find(curves, *this, &zv_named_curve::fCurve);
  return found != curves.end() ? found->fName : "Custom";
}
