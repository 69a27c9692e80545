/*
 * Stores and reports options by tag through two constant tables, one of on/off fields and one of
 * numbers, each entry pairing a tag with a pointer to its member. Set and Get search the flags
 * first, then the numbers, and treat the few tags without a field last. A new option with a field
 * therefore needs just a table entry, unless its values need a new check.
 */
#include "color/core/options.h"

#include <algorithm>

#include "color/core/result.h"

namespace {

using enum HuxOptionTag;

struct Flag {
  HuxOptionTag tag;
  bool HuxOptions::* field;
};

constexpr Flag kFlags[] = {
    {kBlackPointCompensation, &HuxOptions::fBlackPointCompensation},
    {kNeutralMaximumBlack, &HuxOptions::fNeutralMaximumBlack},
    {kPreserveBlack, &HuxOptions::fPreserveBlack},
    {kPreservePureInks, &HuxOptions::fPreservePureInks},
    {kGrayToBlack, &HuxOptions::fGrayToBlack},
    {kOverRange, &HuxOptions::fOverRange},
    {kPreferFloatTags, &HuxOptions::fPreferFloatTags},
    {kSceneRendering, &HuxOptions::fSceneRendering},
    {kRunLength, &HuxOptions::fRunLength},
    {kDither, &HuxOptions::fDither},
    {kRestartDither, &HuxOptions::fRestartDither},
    {kMultiProcessing, &HuxOptions::fMultiProcessing},
    {kImplicitProfiles, &HuxOptions::fImplicitProfiles},
};

template <uint32_t kA>
bool IsTwoLetters(uint32_t value) {
  constexpr uint32_t kLetters = 26;
  // The subtraction is unsigned, so a character below kA wraps to a huge number and fails the same
  // comparison. For "en", 0x656E, the differences from 'a' are 4 and 13. Higher bits are not
  // looked at here; the entry's mask clears them.
  return (value >> 8 & 0xFF) - kA < kLetters && (value & 0xFF) - kA < kLetters;
}

bool IsLevel(uint32_t value) { return value == 0 || value == HuxOptions::kHighLevel; }
bool IsVersion(uint32_t value) { return value >= 2 && value <= UINT8_MAX; }
bool IsAnything(uint32_t) { return true; }

struct Number {
  HuxOptionTag tag;
  uint32_t HuxOptions::* field;
  bool (*accepts)(uint32_t) = IsAnything;
  uint32_t mask = UINT32_MAX;
};

constexpr Number kNumbers[] = {
    {kLanguage, &HuxOptions::fLanguage, IsTwoLetters<'a'>, UINT16_MAX},
    {kCountry, &HuxOptions::fCountry, IsTwoLetters<'A'>, UINT16_MAX},
    {kOptimizationLevel, &HuxOptions::fOptimizationLevel, IsLevel},
    {kProfileLevel, &HuxOptions::fProfileLevel, IsLevel},
    {kTransformLevel, &HuxOptions::fTransformLevel, IsLevel},
    {kMinVersion, &HuxOptions::fMinVersion, IsVersion},
    {kMaxVersion, &HuxOptions::fMaxVersion, IsVersion},
    {kIdleBudget, &HuxOptions::fIdleBudget},
    {kMaxThreads, &HuxOptions::fMaxThreads},
    {kThreads, &HuxOptions::fThreads},
};

template <class Entry, size_t kCount>
const Entry* Find(const Entry (&entries)[kCount], HuxOptionTag tag) {
  const Entry* entry = std::ranges::find(entries, tag, &Entry::tag);
  return entry == std::end(entries) ? nullptr : entry;
}

}  // namespace

bool HuxOptions::Set(HuxOption option) {
  if (const Flag* flag = Find(kFlags, option.fTag)) {
    this->*flag->field = option.fValue != 0;
    return true;
  }
  if (const Number* number = Find(kNumbers, option.fTag)) {
    // Checked before the store, so a refused value leaves the field as it was.
    HuxRequire(number->accepts(option.fValue), HuxResult::kBadParameter);
    this->*number->field = option.fValue & number->mask;
    return true;
  }
  // These two report success though nothing is stored; for other tags without a table entry the
  // answer is false.
  return option.fTag == kAccuracyLevel || option.fTag == kExternalCMM;
}

std::optional<uint32_t> HuxOptions::Get(HuxOptionTag tag) const {
  // kMultiProcessing can be set but not read: skipped here and absent from the numbers, it ends at
  // the requirement below and raises.
  if (const Flag* flag = Find(kFlags, tag); flag && tag != kMultiProcessing) return this->*flag->field;
  if (const Number* number = Find(kNumbers, tag)) return this->*number->field;
  HuxRequire(tag == kExternalCMM, HuxResult::kUnknownOption);
  return std::nullopt;
}
