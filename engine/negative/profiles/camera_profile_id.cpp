#include "negative/profiles/camera_profile_id.h"

#include <optional>

#include "foundation/text/ascii.h"

namespace {

/// Something must be left of the name.
bool CutSuffix(std::string_view& name, std::string_view suffix) {
  if (name.size() <= suffix.size() || !MatchesCString(name.substr(name.size() - suffix.size()), suffix)) return false;
  name.remove_suffix(suffix.size());
  return true;
}

/// Cuts a suffix that is followed by one digit, and gives the digit.
std::optional<int32_t> CutNumberedSuffix(std::string_view& name, std::string_view suffix) {
  if (name.empty() || !IsDigit(name.back())) return std::nullopt;
  const int32_t digit = name.back() - '0';
  std::string_view rest = name.substr(0, name.size() - 1);
  if (!CutSuffix(rest, suffix)) return std::nullopt;
  name = rest;
  return digit;
}

}  // namespace

CameraProfileName SplitCameraProfileName(const dng_string& name) {
  std::string_view base = name;

  // The built-in matrix profiles are named after the release that brought them, such as "Tvq 4.4".
  if (base.size() == 7 && base.starts_with("Tvq ")) {
    if (!IsDigit(base[4]) || base[5] != '.' || !IsDigit(base[6])) return {name};
    return {dng_string(base.substr(0, 3)), (base[4] - '0') * 10 + (base[6] - '0')};
  }

  int32_t version = 0;
  if (CutSuffix(base, " beta")) {
    version = -10;
  } else if (const auto beta = CutNumberedSuffix(base, " beta ")) {
    version = *beta - 10;
  }
  version += 100 * CutNumberedSuffix(base, " v").value_or(0);
  return {dng_string(base), version};
}
