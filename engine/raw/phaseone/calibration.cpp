/*
 * Turns the calibration block of a raw file into corrections on the negative. Both block readers
 * first check that the file holds the block, take its byte order and list its directory, and give
 * up without touching the negative when a step fails. The sensor path then hands the entries to
 * one object, which decodes each known tag into opcodes of list 1, mostly through a 65536-entry
 * table that it refills for each curve. The colour path reads one kind of entry into a diagonal
 * matrix. The stitch opcodes of list 2 do not depend on the block: they come from the seams and
 * the body's group.
 */
#include "raw/phaseone/calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "foundation/core/errors.h"
#include "foundation/math/curves.h"
#include "foundation/math/matrix.h"
#include "foundation/streams/stream.h"
#include "negative/engine_negative.h"
#include "negative/opcodes/bad_pixels.h"
#include "negative/opcodes/gain_map.h"
#include "negative/opcodes/mapping_opcodes.h"
#include "negative/tiff/engine_shared.h"
#include "stages/stitch/tile_stitch.h"

namespace {

// One entry for each value of a 16-bit sample, so a table lookup needs no range check.
constexpr uint32_t kTableSize = 65536;
// Tag, size and data word, four bytes each.
constexpr uint64_t kEntrySize = 12;
constexpr uint64_t kDirectoryOffset = 8;  ///< Where the block's header gives the directory's offset.
// The count and four more bytes come before the first entry.
constexpr uint64_t kDirectoryHeader = 8;
constexpr uint32_t kFirstTag = 1024;
constexpr uint32_t kLastTag = 1073;
/// Where the offset curve's record says which half of the sensor it is for.
constexpr uint64_t kOffsetCurveSide = 112;

using Table = std::array<uint16_t, kTableSize>;

struct Entry {
  uint32_t fTag;
  uint32_t fSize;
  uint64_t fData;  ///< Position of the data in the block.
};

/// Whether the file holds the whole block, at least 12 bytes.
bool HasBlock(dng_stream& stream, const zv_block& block) {
  // The offset is tested first, so that the subtraction cannot wrap; adding offset and count
  // instead could overflow.
  return block.fCount >= 12 && block.fOffset <= stream.Length() && block.fCount <= stream.Length() - block.fOffset;
}

/// Takes the block's byte order from its mark, which a view of the block begins with; false when it has none.
bool TakeByteOrder(dng_stream& view) {
  const std::string mark = view.GetText(4);
  if (mark != "IIII" && mark != "MMMM") return false;
  view.SetBigEndian(mark == "MMMM");
  return true;
}

/// The directory's entries whose data lie inside the block. Empty when the directory itself does not.
std::vector<Entry> ReadDirectory(dng_stream& block) {
  const uint64_t size = block.Length();
  const uint64_t directory = block.SubStream(kDirectoryOffset, sizeof(uint32_t)).Get_uint32();
  // Both bounds: after the block's header, and with its count inside the block.
  if (directory < 12 || directory > size - 4) return {};
  const uint64_t stated = block.SubStream(directory, sizeof(uint32_t)).Get_uint32();
  // The number of whole entries that fit after the directory's header, which caps a stated count
  // that is too large. With 100 bytes and the directory at 40, (100 - 40 - 8) / 12 leaves room for
  // 4. The test before it keeps the unsigned subtraction from wrapping when the directory starts
  // in the last 8 bytes.
  const uint64_t room = size >= directory + kDirectoryHeader ? (size - directory - kDirectoryHeader) / kEntrySize : 0;
  std::vector<Entry> entries;
  for (uint64_t i = 0; i < std::min(stated, room); ++i) {
    const uint64_t at = directory + kDirectoryHeader + i * kEntrySize;
    dng_sub_stream fields = block.SubStream(at, kEntrySize);
    Entry entry{};
    entry.fTag = fields.Get_uint32();
    entry.fSize = fields.Get_uint32();
    const uint32_t data = fields.Get_uint32();
    // Data of at most four bytes sit in the entry's own third word, 8 bytes in; for larger data
    // that word is their offset in the block.
    entry.fData = entry.fSize <= 4 ? at + 8 : data;
    // The sum is taken in 64 bits and cannot wrap. A bad entry is dropped alone and the others are
    // kept.
    if (entry.fData + entry.fSize > size) continue;
    entries.push_back(entry);
  }
  return entries;
}

// Rounds to the nearest sample value and saturates at both ends. A NaN would come through the
// clamp as it is, so what a curve is computed from must be finite.
uint16_t Clamped(double value) { return static_cast<uint16_t>(std::clamp(std::round(value), 0.0, 65535.0)); }

bool AllFinite(std::span<const double> values) {
  return std::ranges::all_of(values, [](double v) { return std::isfinite(v); });
}

// Keeps references to the negative, the block and the values, which must outlive it. As the curves
// share one table, each fill must be followed by its AddTable calls before the next fill.
class Corrections {
 public:
  Corrections(zv_negative& negative, dng_stream& block, const zv_phase_one_values& values, const dng_rect& bounds,
              uint32_t phase)
      : fNegative(negative), fBlock(block), fValues(values), fBounds(bounds), fPhase(phase) {}

  // Goes over the entries twice, because whether a curve applies depends on entries that may come
  // later in the directory. The opcodes end up in directory order.
  void Run(const std::vector<Entry>& entries) {
    for (const Entry& e : entries) {
      // A repeated tag overwrites the earlier position, so the last entry of each tag wins.
      if (e.fTag >= 1054 && e.fTag <= 1059) fLast[e.fTag] = e.fData;
    }
    ChooseResponseCurve();
    for (const Entry& e : entries) {
      if (e.fTag < kFirstTag || e.fTag > kLastTag) continue;
      // A mark in an entry sets the byte order of the entry's view alone.
      dng_sub_stream data = fBlock.SubStream(e.fData, e.fSize);
      Apply(data, e);
    }
  }

 private:
  // The bounds cut at the split column, the split row or both. With columns 0 to 100 and a split
  // at 40, the low part is 0 to 40 and the other 40 to 100. A split outside the bounds is moved to
  // their edge, which leaves one part empty.
  dng_rect Part(bool splitColumn, bool low, bool splitRow = false, bool top = true) const {
    dng_rect r = fBounds;
    const auto limit = [](int64_t value, int32_t lo, int32_t hi) {
      return static_cast<int32_t>(std::clamp<int64_t>(value, std::max(lo, 0), hi));
    };
    if (splitColumn) {
      const int32_t c = limit(fValues.fSplitColumn, r.l, r.r);
      (low ? r.r : r.l) = c;
    }
    if (splitRow) {
      const int32_t s = limit(fValues.fSplitRow, r.t, r.b);
      (top ? r.b : r.t) = s;
    }
    return r;
  }
  // Numbers the quadrants 0 top left, 1 top right, 2 bottom left and 3 bottom right; the records
  // of the four-output curves follow this order.
  dng_rect Quadrant(uint32_t q) const { return Part(true, (q & 1) == 0, true, q < 2); }

  // An empty part, as a split at the edge gives, adds no opcode.
  void AddTable(const dng_rect& area) {
    if (area.IsEmpty()) return;
    const dng_area_spec spec{.fArea = area};
    fNegative.OpcodeList1().Append(std::make_unique<dng_opcode_MapTable>(spec, fTable));
  }

  template <typename F>
  void FillTable(F&& f) {
    for (uint32_t i = 0; i < kTableSize; ++i) fTable[i] = Clamped(f(double(i)));
  }

  // Sets 0 to 3 prefer their own tag, 1056 to 1059; sets 0 and 1 fall back on 1055. Set 1 without
  // a 1057 entry thus uses 1055, while set 2 without 1058 gets no response curve.
  void ChooseResponseCurve() {
    const uint32_t k = fValues.fCalibrationSet;
    if (k <= 3 && fLast.contains(1056 + k)) {
      fResponseTag = 1056 + k;
    } else if (k <= 1 && fLast.contains(1055)) {
      fResponseTag = 1055;
    }
  }

  void Apply(dng_stream& data, const Entry& e) {
    switch (e.fTag) {
      case 1024: return Defects(data, e);
      case 1035: return FlatField(data, e, true);
      case 1040: return FlatField(data, e, false);
      case 1049: return TwoOutputBalance(data, e);
      case 1050: return Polynomial(data, e);
      case 1051: return OffsetCurve(data, e);
      case 1054:
        // The data position tells the last of several such entries from the earlier ones, so that
        // the correction is not applied twice.
        if (fLast[1054] == e.fData) FourOutputQuadratic(data, e);
        return;
      case 1055:
      case 1056:
      case 1057:
      case 1058:
      case 1059:
        if (fResponseTag == e.fTag && fLast[e.fTag] == e.fData) ResponseCurves(data, e);
        return;
      case 1073: return GainCurves(data, e);
      default: return;
    }
  }

  void Defects(dng_stream& data, const Entry& e) {
    std::vector<dng_point> points;
    std::vector<dng_rect> rects;
    // Records of 8 bytes; a remainder shorter than that is ignored.
    for (uint32_t i = 0; i < e.fSize / 8; ++i) {
      const int32_t column = data.Get_uint16();
      const int32_t row = data.Get_uint16();
      const uint16_t kind = data.Get_uint16();
      data.Get_uint16();
      if (kind == 129) points.emplace_back(row, column);
      // These kinds mark a whole column, so the record's row plays no part.
      if (kind == 131 || kind == 137) rects.emplace_back(0, column, fBounds.H(), column + 1);
    }
    if (points.empty() && rects.empty()) return;
    fNegative.OpcodeList1().Append(
        std::make_unique<dng_opcode_FixBadPixelsList>(dng_bad_pixel_list(std::move(points), std::move(rects)), fPhase));
  }

  // Reads a grid of gains over part of the sensor. With `redBlue` each node holds two gains, for
  // two of the four sites of the mosaic's 2 x 2 cell; without it, one gain serves all the sites.
  void FlatField(dng_stream& data, const Entry& e, bool redBlue) {
    constexpr uint64_t kHeaderSize = 16;
    if (e.fSize < kHeaderSize) return;
    const int32_t left = data.Get_uint16();
    const int32_t top = data.Get_uint16();
    const int32_t width = data.Get_uint16();
    const int32_t height = data.Get_uint16();
    const int32_t columnSpacing = data.Get_uint16();
    const int32_t rowSpacing = data.Get_uint16();
    data.Skip(4);
    // Also keeps the divisions below from dividing by zero.
    if (columnSpacing <= 1 || rowSpacing <= 1) return;
    // Rounds up: a width of 100 with nodes 30 apart gives 4 columns, at 0, 30, 60 and 90.
    const int32_t columns = (width + columnSpacing - 1) / columnSpacing;
    const int32_t rows = (height + rowSpacing - 1) / rowSpacing;
    if (columns < 2 || rows < 2) return;
    // The grid's values must all be in the entry.
    const uint64_t needed = kHeaderSize + uint64_t(rows) * columns * 2 * (redBlue ? 2 : 1);
    if (needed > e.fSize) return;
    // Ends one spacing short so that the area never passes the last node: in the same example it
    // stops at 70, and a width of 120 would stop at 90, on the node itself.
    const dng_rect area(top, left, top + height - rowSpacing, left + width - columnSpacing);
    if (area.IsEmpty() || (area & fBounds) != area) return;
    // The gain map takes its spacing and origin as fractions of the image; the added half puts a
    // node at the centre of its pixel.
    const dng_point_real64 spacing(double(rowSpacing) / fBounds.H(), double(columnSpacing) / fBounds.W());
    const dng_point_real64 origin((top + 0.5) / fBounds.H(), (left + 0.5) / fBounds.W());
    dng_gain_map first(dng_point(rows, columns), spacing, origin, 1);
    dng_gain_map second(dng_point(rows, columns), spacing, origin, 1);
    for (int32_t r = 0; r < rows; ++r) {
      for (int32_t c = 0; c < columns; ++c) {
        // A stored 32768 is a gain of 1. The two gains of a node are interleaved, so they must be
        // read in this order.
        first.Entry(r, c, 0) = data.Get_uint16() / 32768.0f;
        if (redBlue) second.Entry(r, c, 0) = data.Get_uint16() / 32768.0f;
      }
    }
    if (!redBlue) {
      fNegative.OpcodeList1().Append(std::make_unique<dng_opcode_GainMap>(dng_area_spec{.fArea = area}, first));
      return;
    }
    const uint32_t rowBit = (fPhase >> 1) & 1;
    const uint32_t columnBit = fPhase & 1;
    // Moves the area's first row and column on to the wanted parity and then takes every second
    // one. An area from row 3 with parity 0 starts at row 4.
    const auto sites = [&](uint32_t rowParity, uint32_t columnParity) {
      dng_rect sub = area;
      if (uint32_t(sub.t & 1) != rowParity) ++sub.t;
      if (uint32_t(sub.l & 1) != columnParity) ++sub.l;
      return dng_area_spec{.fArea = sub, .fRowPitch = 2, .fColPitch = 2};
    };
    auto& list = fNegative.OpcodeList1();
    // For phase 0 the first map goes to even rows and odd columns, the second to odd rows and even
    // columns. The other two sites of each cell keep their values.
    list.Append(std::make_unique<dng_opcode_GainMap>(sites(rowBit, columnBit ^ 1), first));
    list.Append(std::make_unique<dng_opcode_GainMap>(sites(rowBit ^ 1, columnBit), second));
  }

  /// The entry's own byte-order mark, for the rest of it.
  static void TakeMark(dng_stream& data) { data.SetBigEndian(data.Get_uint16() != 0x4949); }

  template <size_t N>
  static std::array<double, N> Reals(dng_stream& data) {
    std::array<double, N> values{};
    for (double& v : values) v = data.Get_real32();
    return values;
  }

  void TwoOutputBalance(dng_stream& data, const Entry& e) {
    // Two 16-bit words and eight reals: 4 + 32 bytes.
    if (e.fSize < 36) return;
    TakeMark(data);
    if (data.Get_uint16() != 1) return;
    const auto c = Reals<8>(data);
    const bool first = fValues.fCalibrationSet == 1;
    const double u = first ? c[0] : c[1];
    double v = first ? c[2] : c[3];
    const double t = first ? c[4] : c[5];
    // Shifts the linear term by the sensor's distance from a reference temperature. The result is
    // tested below, which covers the temperature and both of these reals too.
    v += (fValues.fSensorTemperature - c[7]) * c[6];
    if (!AllFinite(std::array{u, v, t})) return;
    // The sign picks the half to change, so that the linear term raises values in either case.
    // With the other terms 0, v = 0.2 takes 1000 to 1200 in the right half; v = -0.2 takes 1000 to
    // 1250, which is 1000 / 0.8, in the left half.
    if (v >= 0) {
      FillTable([&](double i) { return t * i * i + (v + 1) * i + u; });
      AddTable(Part(true, false));
    } else {
      FillTable([&](double i) {
        const double m = t * i * i + v * i + u;
        // The floor keeps the divisor above zero, as at i = 0 with no constant term.
        return i - m * i / std::max(m + i, 0.001);
      });
      AddTable(Part(true, true));
    }
  }

  void Polynomial(dng_stream& data, const Entry& e) {
    if (e.fSize < 16) return;
    const auto c = Reals<4>(data);
    if (fValues.fCalibrationSet != 0 || !AllFinite(c)) return;
    // The record gives the linear term as its difference from 1, so four zeros leave the samples
    // unchanged.
    const std::array<double, 4> coefficients = {c[0], c[1] + 1, c[2], c[3]};
    fNegative.OpcodeList1().Append(
        std::make_unique<dng_opcode_MapPolynomial>(dng_area_spec{.fArea = fBounds}, coefficients));
  }

  void OffsetCurve(dng_stream& data, const Entry& e) {
    if (e.fSize < 116) return;
    std::array<std::array<int64_t, 5>, 4> groups{};
    for (auto& group : groups) {
      for (int64_t& v : group) v = data.Get_int32();
    }
    const uint32_t side = data.SubStream(kOffsetCurveSide, sizeof(uint32_t)).Get_uint32();
    const bool setA = fValues.fCalibrationSet != 0;
    // Groups 0 and 1 hold the offsets of the two sets, groups 2 and 3 the sample values they
    // belong to.
    const auto& d = groups[setA ? 0 : 1];
    const auto& x = groups[setA ? 2 : 3];
    // Strictly rising positions above zero keep each division below from dividing by zero.
    if (!(0 < x[0] && x[0] < x[1] && x[1] < x[2] && x[2] < x[3] && x[3] < x[4] && x[4] <= 65535)) return;
    for (int64_t i = 0; i < kTableSize; ++i) {
      // From the last position on, the last offset holds.
      int64_t y = i + d[4];
      if (i < x[0]) {
        // The offset grows from 0 at black: with x[0] = 1000 and d[0] = 50, a sample of 500
        // becomes 525.
        y = i + i * d[0] / x[0];
      } else {
        for (size_t k = 0; k < 4; ++k) {
          if (i >= x[k] && i < x[k + 1]) y = i + d[k] + (d[k + 1] - d[k]) * (i - x[k]) / (x[k + 1] - x[k]);
        }
      }
      fTable[i] = static_cast<uint16_t>(std::clamp<int64_t>(y, 0, 65535));
    }
    // Side 1 is the right half; any other value means the left.
    AddTable(Part(true, side != 1));
  }

  void FourOutputQuadratic(dng_stream& data, const Entry& e) {
    if (e.fSize < 84) return;
    TakeMark(data);
    if (data.Get_uint16() != 1) return;
    const auto f = Reals<20>(data);
    if (!AllFinite(f)) return;
    const bool first = fValues.fCalibrationSet != 0;
    // For each quadrant, where its linear and quadratic terms start among the reals. Each term is
    // stored twice in a row, first for a nonzero calibration set and then for set 0.
    const std::array<std::array<size_t, 2>, 4> terms = {{{2, 4}, {8, 10}, {12, 14}, {16, 18}}};
    for (uint32_t q = 0; q < 4; ++q) {
      const size_t pick = first ? 0 : 1;
      const double linear = f[terms[q][0] + pick] + (fValues.fSensorTemperature - f[7]) * f[6];
      const double quadratic = f[terms[q][1] + pick];
      // The reals are known to be finite, so this catches a sensor temperature that is not, before
      // the first quadrant has added its table.
      if (!std::isfinite(linear)) return;
      FillTable([&](double i) { return i + linear * i + quadratic * i * i; });
      AddTable(Quadrant(q));
    }
  }

  void ResponseCurves(dng_stream& data, const Entry& e) {
    if (e.fSize < 260) return;
    std::array<std::array<double, 16>, 4> g{};
    for (auto& group : g) {
      for (double& v : group) v = data.Get_uint32();
    }
    double scale = fValues.fResponseScale;
    if (e.fTag == 1055 && fValues.fCalibrationSet == 1) scale *= 2;
    std::array<double, 16> target{};
    for (size_t j = 0; j < 16; ++j) {
      // The highest of the four outputs at each step is the level that the others are raised to.
      target[j] = scale * std::max({g[0][j], g[1][j], g[2][j], g[3][j]});
      // Leaves before a table has been added, so the quadrants are corrected together or not at
      // all.
      if (target[j] == 0) return;
    }
    std::array<std::array<double, 16>, 4> level{};
    for (uint32_t q = 0; q < 4; ++q) {
      for (size_t j = 0; j < 16; ++j) {
        level[q][j] = std::min(scale * g[q][j], 65535.0);
        // A level of 0 would divide by it.
        if (!(level[q][j] > 0)) return;
      }
    }
    for (uint32_t q = 0; q < 4; ++q) {
      const auto& y = level[q];
      std::array<double, 16> ratio{};
      for (size_t j = 0; j < 16; ++j) ratio[j] = target[j] / y[j];
      FillTable([&](double i) {
        if (i < y[0]) return i * ratio[0];
        if (i >= y[15]) return i * ratio[15];
        for (size_t j = 1; j < 16; ++j) {
          // Interpolates the ratio, not the level: between levels 1000 and 2000 with ratios 1.1
          // and 1.2, a sample of 1500 becomes 1500 * 1.15 = 1725. Steps that do not rise are
          // passed over, as their width would divide by zero or less.
          if (y[j] > y[j - 1] && i >= y[j - 1] && i < y[j]) {
            return i * (ratio[j - 1] + (i - y[j - 1]) / (y[j] - y[j - 1]) * (ratio[j] - ratio[j - 1]));
          }
        }
        return i * ratio[15];
      });
      AddTable(Quadrant(q));
    }
  }

  void GainCurves(dng_stream& data, const Entry& e) {
    if (e.fSize < 144) return;
    std::array<std::array<int64_t, 7>, 5> records{};
    for (auto& record : records) {
      for (int64_t& v : record) v = data.Get_int32();
    }
    if (data.Get_uint32() != 1) return;
    // The first record holds the sample values that all four quadrants share; the next four hold
    // each quadrant's gains, where 10000 is a gain of 1.
    const auto& x = records[0];
    for (size_t k = 1; k < 7; ++k) {
      if (x[k] <= x[k - 1]) return;
    }
    for (uint32_t q = 0; q < 4; ++q) {
      const auto& gains = records[q + 1];
      // A quadrant with unit gains throughout needs no table.
      if (std::ranges::all_of(gains, [](int64_t g) { return g == 10000; })) continue;
      std::vector<std::pair<double, double>> knots;
      // The added end knots repeat the nearest gain, so that the knots span the whole table and
      // the gain stays flat outside the recorded values.
      if (x[0] > 0) knots.emplace_back(0, gains[0]);
      for (size_t k = 0; k < 7; ++k) knots.emplace_back(x[k], gains[k]);
      if (x[6] < 65536) knots.emplace_back(65536, gains[6]);
      FillTable([&](double i) {
        double gain = knots.front().first >= i ? knots.front().second : knots.back().second;
        for (size_t k = 1; k < knots.size(); ++k) {
          const auto& [x0, g0] = knots[k - 1];
          const auto& [x1, g1] = knots[k];
          if (i >= x0 && i <= x1) {
            // Between gains 10000 at 1000 and 12000 at 2000, a sample of 1500 gets 11000 and
            // becomes 1650.
            gain = g0 + (g1 - g0) * (i - x0) / (x1 - x0);
            break;
          }
        }
        return i * gain / 10000;
      });
      AddTable(Quadrant(q));
    }
  }

  zv_negative& fNegative;
  dng_stream& fBlock;
  const zv_phase_one_values& fValues;
  dng_rect fBounds;
  uint32_t fPhase;
  // Data position of the last entry of each tag from 1054 to 1059.
  std::map<uint32_t, uint64_t> fLast;
  // 0 matches no response tag, so no such curve is applied until one is chosen.
  uint32_t fResponseTag = 0;
  Table fTable{};
};

}  // namespace

// The byte order must be taken before the directory is read, since the directory's numbers depend
// on it.
void ReadPhaseOneSensorCalibration(zv_negative& negative, dng_stream& stream, const zv_phase_one_values& values,
                                   const dng_rect& bounds, uint32_t phase) {
  if (!HasBlock(stream, values.fCalibration)) return;
  // A view of its own, so that no read leaves the block.
  dng_sub_stream block = stream.SubStream(values.fCalibration.fOffset, values.fCalibration.fCount);
  if (!TakeByteOrder(block)) return;
  const std::vector<Entry> entries = ReadDirectory(block);
  Corrections(negative, block, values, bounds, phase).Run(entries);
}

void ReadPhaseOneColorCalibration(zv_negative& negative, dng_stream& stream, const zv_phase_one_values& values,
                                  uint32_t code) {
  if (!HasBlock(stream, values.fCalibration)) return;
  dng_sub_stream block = stream.SubStream(values.fCalibration.fOffset, values.fCalibration.fCount);
  if (!TakeByteOrder(block)) return;
  const zv_phase_one_body* body = FindPhaseOneBody(code);
  const bool scaled = body && body->fScaledColourCalibration;
  for (const Entry& e : ReadDirectory(block)) {
    if (e.fTag != 1052 || e.fSize != 8) continue;
    dng_sub_stream data = block.SubStream(e.fData, e.fSize);
    const double a = data.Get_real32();
    const double b = data.Get_real32();
    double g = 1;
    double h = 1;
    // Other bodies keep both factors at 1, which passes the tests below and gives an identity
    // matrix.
    if (scaled) {
      g = 1.123 / a;
      h = 0.979 / b;
      // Written as a negated comparison so that a NaN fails too. With the upper limit below, `a`
      // must lie between about 0.898 and 1.404.
      if (!(g >= 0.8)) continue;
    }
    if (!(g <= 1.25 && h >= 0.8 && h <= 1.25)) continue;
    dng_matrix m(3, 3);
    m[0][0] = g;
    m[1][1] = 1;
    m[2][2] = h;
    negative.SetCameraCalibration(m);
  }
}

void AddPhaseOneStitchOpcodes(zv_negative& negative, PhaseOneGroup group, const std::vector<int32_t>& rowSeams,
                              const std::vector<int32_t>& columnSeams) {
  if (group != PhaseOneGroup::kA && group != PhaseOneGroup::kB) return;
  const auto append = [&](std::unique_ptr<StitchModelParams> params) {
    // Where no opcode is made for the seams, the list is left as it was, its always-apply setting
    // included.
    if (auto opcode = MakeAdaptiveTileStitchOpcode(params)) {
      negative.OpcodeList2().Append(std::move(opcode));
      negative.OpcodeList2().SetAlwaysApply();
    }
  };
  auto linear = std::make_unique<StitchModelParams>();
  linear->fRowBoundaries = rowSeams;
  linear->fColBoundaries = columnSeams;
  linear->fMinLevel = 0;
  // The linear stitch covers the dark levels only, for kB a range sixteen times narrower than for
  // kA.
  linear->fMaxLevel = group == PhaseOneGroup::kA ? 0.125 : 1.0 / 128;
  linear->SetSeamThreshold(2);
  linear->SetModelThreshold(1);
  append(std::move(linear));

  // The second stitch works on log-encoded levels, so its limits go through the same encoding. It
  // is appended after the linear one and shares its seams.
  auto log = std::make_unique<StitchModelParams>();
  log->fLogEncode = true;
  log->fSpatialModels = true;
  log->fRowBoundaries = rowSeams;
  log->fColBoundaries = columnSeams;
  log->fMinLevel = LogEncode100(0);
  log->fMaxLevel = LogEncode100(0.95);
  log->fSeamThreshold = std::make_unique<zv_contrast_noise_threshold>(1.05, 2);
  log->fModelThreshold = std::make_unique<zv_contrast_noise_threshold>(1.05, 0);
  append(std::move(log));
}
