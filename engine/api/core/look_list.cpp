/*
 * Keeps the strip of looks in step with the style manager and the user's looks folder, and applies
 * a look to a picture's settings. The built-in entries exist from construction on, but have no
 * style until Initialize binds them; the user's looks are appended after them, so an index below
 * kBuiltInLookCount is a built-in look. ApplyLook saves the current settings as a packet in memory
 * to learn whether a user's look was made from them.
 */
#include "api/core/look_list.h"

#include <algorithm>

#include "foundation/core/byte_order.h"
#include "foundation/host/engine_host.h"
#include "foundation/platform/folders.h"
#include "negative/engine_negative.h"
#include "settings/params.h"
#include "settings/styles/built_in_looks.h"
#include "settings/styles/style_file.h"
#include "settings/styles/style_manager.h"

namespace {

constexpr std::string_view kLookExtension = ".xmp";

class KvoStyleManager final : public zv_style_manager {
 public:
  // Keeps what follows the last '='. Without one, rfind gives npos, and npos + 1 wraps to 0, so
  // the whole key comes back.
  dng_string Localize(std::string_view key) const override { return dng_string(key.substr(key.rfind('=') + 1)); }
};

std::vector<zv_file> CustomLookFiles() {
  const zv_directory folder(zv_directory(ApplicationFolders().appData).Path().Str() + kUserLooksFolderName);
  std::vector<zv_file> files;
  for (const dng_string& name : folder.List().files) {
    if (name.EndsWith(kLookExtension)) files.emplace_back(folder.Path().Str() + name.Str());
  }
  return files;
}

/// Whether the look holds just what the settings would give if they were saved as one.
bool IsMadeOf(const zv_look_params& look, const zv_params& params, const zv_negative& negative) {
  // The look in the strip was read from a file, so the settings go through the same writing and
  // reading before the two are compared.
  const std::string packet = MakeCustomLookPacket(params, negative);
  return ReadStyleFromPacket(AsBytes(packet), {}, StyleFileKind::kLook).Look().fAdjust == look.fAdjust;
}

void TakeOutWhatLookHolds(zv_adjust_params& adjust, const zv_adjust_params& look) {
  for (const Setting id : kAllSettings) {
    // A setting that the look leaves out, or holds at its neutral value, keeps what the slider
    // has.
    if (look.IsSet(id) && look[id] != SettingNeutralValue(id)) adjust[id] = SettingNeutralValue(id);
  }
  adjust.fToneCurve2012.SetNull();
  adjust.SetWhiteBalanceMode(WhiteBalanceMode::kAsShot);
}

}  // namespace

std::string MakeCustomLookPacket(const zv_params& params, const zv_negative& negative) {
  // The list names a user's look after its file.
  return WriteLookPacket(MakeLookFromSettings(params, negative, "My look"));
}

KvoLookList::KvoLookList() {
  for (const BuiltInLookEntry& look : BuiltInLookList()) {
    fEntries.push_back({std::string(look.fDisplayName), look.fGroup});
  }
}

KvoLookList::~KvoLookList() = default;

KvoLookList::Entry* KvoLookList::Find(int32_t index) {
  return index >= 0 && size_t(index) < fEntries.size() ? &fEntries[index] : nullptr;
}

void KvoLookList::Initialize() {
  // The resize drops the user's looks, so that they are not listed twice; this copy still has
  // their strengths.
  const std::vector<Entry> before = fEntries;
  fEntries.resize(kBuiltInLookCount);
  BindBuiltInLooks();
  AppendCustomLooks();
  // The application initialises again for every new set of thumbnails, which must not lose the chosen strengths.
  for (Entry& entry : fEntries) {
    // The group counts too, because a user's file may bear the name of a built-in look.
    const auto old = std::ranges::find_if(
        before, [&](const Entry& e) { return e.fName == entry.fName && e.fGroup == entry.fGroup; });
    if (old != before.end()) entry.fPercent = old->fPercent;
  }
}

void KvoLookList::BindBuiltInLooks() {
  if (fStyleManager) {
    fStyleManager->Refresh();
  } else {
    zv_host host;
    auto manager = std::make_unique<KvoStyleManager>();
    manager->Initialize(host);
    // Stored only once it is initialised: if that throws, the next call starts afresh and does not
    // refresh a half-made manager.
    fStyleManager = std::move(manager);
  }

  const auto& styles = fStyleManager->Entries();
  for (int32_t index = 0; index < kBuiltInLookCount; ++index) {
    const auto match = std::ranges::find_if(styles, [&](const zv_style_list_entry& entry) {
      return entry.fStyle.IsLook() && entry.fStyle.Name() == BuiltInLookList()[index].fFileName;
    });
    // A look that is not found gets an empty style, so that it does not keep one from an earlier
    // binding.
    fEntries[index].fStyle =
        match != styles.end() ? fStyleManager->GetStyle(int32_t(match - styles.begin())) : zv_style();
  }
}

void KvoLookList::AppendCustomLooks() {
  for (const zv_file& file : CustomLookFiles()) {
    try {
      std::string name = file.Name().Str();
      // CustomLookFiles lets through only names with this ending, so the size cannot wrap:
      // "Warm.xmp" becomes "Warm".
      name.resize(name.size() - kLookExtension.size());
      zv_look_params look = ReadStyleFromFile(file, StyleFileKind::kLook).Look();
      look.fMetadata.fName = dng_local_string(dng_string(name));
      fEntries.push_back({.fName = name, .fGroup = kUserLookGroup, .fStyle = zv_style(std::move(look))});
    } catch (const dng_exception&) {
      // One damaged file must not hide the others.
    }
  }
}

void KvoLookList::ResetAmounts() {
  for (Entry& entry : fEntries) entry.fPercent = Entry().fPercent;
}

void KvoLookList::DeleteCustomLook(int32_t index) {
  // Takes out the entry alone. If the file is still in the folder, the next Initialize lists it
  // again.
  if (index >= kBuiltInLookCount && Find(index)) fEntries.erase(fEntries.begin() + index);
}

int32_t KvoLookList::CountCustomLooks() { return int32_t(CustomLookFiles().size()); }

int32_t KvoLookList::GetCurrentLookIndex(const zv_params& params, const zv_negative& negative) const {
  const zv_style current = params.CurrentProfileStyle(&negative);
  const auto match = std::ranges::find_if(fEntries, [&](const Entry& entry) {
    return entry.fStyle.IsLook() && entry.fStyle.Fingerprint() == current.Fingerprint() &&
           entry.fStyle.Name() == current.Name();
  });
  return match == fEntries.end() ? 0 : int32_t(match - fEntries.begin());
}

void ApplyLook(zv_params& params, const zv_negative& negative, const KvoLookList::Entry& look) {
  if (!look.fStyle.IsLook()) return params.ApplyPreset(zv_style::DefaultColor(), &negative);
  // A look lies on top of the sliders, so one that has just been made of them would count twice.
  if (look.fGroup == kUserLookGroup && IsMadeOf(look.fStyle.Look(), params, negative)) {
    TakeOutWhatLookHolds(params.fAdjust, look.fStyle.Look().fAdjust);
  }
  params.ApplyPreset(look.fStyle, &negative);
  // Set after the preset, since it is the strength of the look just applied: 50 percent gives 0.5.
  params.SetLookAmount(look.fPercent / 100.0);
}
