/*
 * Answers what the CR2 reader asks about a Canon body by its camera code, and gives the white
 * level for an ISO speed. The questions by code all go through FindCanonCR2, and a body without
 * CR2 data gives null, an empty optional or kNone. White levels take another path: a CR2WhiteTable
 * value picks one of the tables built here, which is then searched for the exact speed. There a
 * missing speed is an error, not an empty answer.
 */
#include "raw/canon/cr2_models.h"

#include <algorithm>
#include <array>

#include "foundation/core/errors.h"

namespace {

// Speeds must be listed one by one, because the lookup takes no nearest value: 16000 is absent
// here, so kT4 and kT4s have no white for it.
constexpr uint32_t kISO4[] = {50,   100,  125,  160,  200,  250,  320,  400,  500,   625,   640,   800,   1000,  1250,
                              1600, 2000, 2500, 3200, 4000, 5000, 6400, 8000, 10000, 12800, 25600, 51200, 102400};
constexpr uint32_t kISO5[] = {50,    100,   125,   160,   200,   250,   320,   400,   500,    625,   640,
                              800,   1000,  1250,  1600,  2000,  2500,  3200,  4000,  5000,   6400,  8000,
                              10000, 12800, 16000, 20000, 25600, 32000, 40000, 51200, 102400, 204800};
// The speeds of kISO5 without 204800.
constexpr uint32_t kISO13[] = {50,    100,   125,   160,   200,   250,   320,   400,   500,   625,  640,
                               800,   1000,  1250,  1600,  2000,  2500,  3200,  4000,  5000,  6400, 8000,
                               10000, 12800, 16000, 20000, 25600, 32000, 40000, 51200, 102400};
// Serves three tables, kT19, kT19s and kT27s, so a speed added here needs its white checked in
// each of them.
constexpr uint32_t kISO19[] = {100,  125,  160,  200,  250,  320,  400,  500,  625,  640,  800,
                               1000, 1250, 1600, 2000, 2500, 3200, 4000, 5000, 6400, 12800};
constexpr uint32_t kISO20[] = {100,  125,  160,  200,  250,  320,  400,  500,  625,   640,   800,   1000,  1250,
                               1600, 2000, 2500, 3200, 4000, 5000, 6400, 8000, 10000, 12800, 16000, 25600, 51200};

/// Exceptions from lists of speeds that share a white.
template <size_t N>
constexpr std::array<CanonISOWhite, N> Table(
    const uint32_t (&isos)[N], uint32_t white,
    std::initializer_list<std::pair<uint32_t, std::initializer_list<uint32_t>>> groups) {
  std::array<CanonISOWhite, N> levels{};
  for (size_t i = 0; i < N; ++i) {
    // Every speed starts from the shared white and the groups then overwrite it. In kT4, ISO 200
    // stays at 15100 while ISO 160 ends at 13100.
    levels[i] = {isos[i], white};
    for (const auto& [groupWhite, groupISOs] : groups) {
      // The search goes on after a match, so a speed named in two groups would take the later
      // one's white. A group's speed that is missing from the list is dropped without notice.
      if (std::ranges::find(groupISOs, isos[i]) != groupISOs.end()) levels[i].fWhite = groupWhite;
    }
  }
  return levels;
}

const auto kT4 = Table(kISO4, 15100, {{13100, {160, 320, 625, 640, 1250, 2500, 5000}}, {16200, {51200, 102400}}});
const auto kT4s = Table(kISO4, 12000, {{11100, {50}}, {10600, {160, 320, 625, 640, 1250, 2500, 5000}}});
const auto kT5 = Table(kISO5, 15100, {{13500, {10000, 20000, 40000}}, {16200, {102400, 204800}}});
// Exceptions go both ways from the shared 13000: down to 10700 at ISO 10000, up to 14000 at ISO
// 204800.
const auto kT5s = Table(kISO5, 13000,
                        {{12000, {50, 25600, 32000}},
                         {10700, {10000, 20000, 40000}},
                         {13200, {51200}},
                         {13800, {102400}},
                         {14000, {204800}}});
const auto kT13 =
    Table(kISO13, 15000,
          {{13100, {160}}, {13000, {320, 625, 640, 1250, 2500, 5000, 10000, 20000}}, {16000, {51200, 102400}}});
const auto kT13s = Table(kISO13, 13000,
                         {{12000, {50}},
                          {11800, {160, 320, 625, 640, 1250, 2500, 5000, 10000}},
                          {13500, {25600, 32000, 40000, 51200, 102400}}});
const auto kT19 = Table(kISO19, 15400, {{13600, {100, 125}}, {12600, {160, 320, 625, 640, 1250, 2500}}});
const auto kT19s = Table(kISO19, 11400, {{9850, {100, 125}}, {9000, {160, 320, 625, 640, 1250, 2500}}});
const auto kT27s = Table(kISO19, 13200, {{12000, {100, 125}}, {10900, {160, 320, 625, 640, 1250, 2500}}});
const auto kT20 = Table(kISO20, 15100,
                        {{13400, {100, 125}},
                         {12400, {160, 320, 625, 640, 1250, 2500, 5000}},
                         {15300, {10000, 12800, 16000, 25600}},
                         {16000, {51200}}});
// Here 12800 is the shared white, not a speed. ISO 10000 to 16000 keep it, though kT20 sets those
// speeds apart.
const auto kT20s =
    Table(kISO20, 12800,
          {{11700, {100, 125}}, {10400, {160, 320, 625, 640, 1250, 2500, 5000}}, {13200, {25600}}, {13600, {51200}}});

}  // namespace

// The pointer leads into the body's own row, so the caller must not free it.
const CanonCR2* FindCanonCR2(uint32_t code) {
  const zv_canon_body* body = FindCanonBody(code);
  return body && body->fCR2 ? &*body->fCR2 : nullptr;
}

// A row marked fOnlyAsVariant gives no geometry here, yet its layout, blacks and other data are
// still found by the functions below.
const CR2Geometry* FindCR2Geometry(uint32_t code) {
  const CanonCR2* cr2 = FindCanonCR2(code);
  return cr2 && !cr2->fOnlyAsVariant ? &cr2->fGeometry : nullptr;
}

std::optional<CanonSize> ReinterpretedCR2Frame(uint32_t code, CanonSize stored) {
  const CanonCR2* cr2 = FindCanonCR2(code);
  if (!cr2) return std::nullopt;
  for (const CR2Reframe& reframe : cr2->fReframes) {
    // A width of 0 marks an unused slot; without that test a stored size of 0 by 0 would match it.
    if (reframe.fStored.fWidth != 0 && reframe.fStored == stored) return reframe.fRead;
  }
  return std::nullopt;
}

const CR2Layout* FindCR2Layout(uint32_t code) {
  const CanonCR2* cr2 = FindCanonCR2(code);
  return cr2 ? &cr2->fLayout : nullptr;
}

const CR2SmallRaw* FindCR2SmallRaw(uint32_t code, bool medium) {
  const CanonCR2* cr2 = FindCanonCR2(code);
  if (!cr2) return nullptr;
  const auto& row = medium ? cr2->fMediumRaw : cr2->fSmallRaw;
  // Null means either that the body has no CR2 data or that it lacks this one of the two reduced
  // sizes.
  return row ? &*row : nullptr;
}

std::optional<CanonDaylight> CR2ReferenceDaylight(uint32_t code) {
  const CanonCR2* cr2 = FindCanonCR2(code);
  return cr2 ? cr2->fDaylight : std::nullopt;
}

std::span<const CanonISOWhite> CR2WhiteLevels(CR2WhiteTable table) {
  switch (table) {
    case CR2WhiteTable::kT4: return kT4;
    case CR2WhiteTable::kT4s: return kT4s;
    case CR2WhiteTable::kT5: return kT5;
    case CR2WhiteTable::kT5s: return kT5s;
    case CR2WhiteTable::kT13: return kT13;
    case CR2WhiteTable::kT13s: return kT13s;
    case CR2WhiteTable::kT19: return kT19;
    case CR2WhiteTable::kT19s: return kT19s;
    case CR2WhiteTable::kT20: return kT20;
    case CR2WhiteTable::kT20s: return kT20s;
    case CR2WhiteTable::kT27s: return kT27s;
  }
  // Reached only by a value outside the cases above; the empty span then makes CR2WhiteAt fail for
  // every speed.
  return {};
}

uint32_t CR2WhiteAt(CR2WhiteTable table, uint32_t iso) {
  const auto levels = CR2WhiteLevels(table);
  const auto found = std::ranges::find(levels, iso, &CanonISOWhite::fISO);
  // This check must leave the function when nothing was found, since the next line reads through
  // the iterator. With kT19, ISO 160 gives 12600, but ISO 50 is not in its list and is refused.
  RequireFormat(found != levels.end(), "No white level for the ISO speed");
  return found->fWhite;
}

CR2Black FindCR2Black(uint32_t code) {
  const CanonCR2* cr2 = FindCanonCR2(code);
  return cr2 ? cr2->fBlack : CR2Black::kNone;
}
