// Turns stage 1 into stage 2. Everything that depends on the sample alone is put into a table, and the black pattern is
// unrolled to whole rows, so that a pixel costs one look-up and at most two subtractions. A large picture whose black
// repeats every two rows and columns, as a mosaic's often does, has a table of results for each of the four sites.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ranges>
#include <span>
#include <type_traits>

#include "foundation/host/area_task.h"
#include "foundation/host/host.h"
#include "foundation/image/image.h"
#include "negative/negative.h"
#include "negative/sensor/linearization_info.h"

namespace {

constexpr double kWhite16 = UINT16_MAX;

/// Where black goes in stage 2.
struct OutputBlack {
  uint16_t fLevel;
  bool fClip;  ///< Nothing may fall below it.
};

/// The black of a pixel as one term that varies along the row and one that does not. Rows repeat.
template <class T>
struct BlackTerms {
  std::vector<std::vector<T>> fAlongRow;
  std::vector<T> fOfRow;
};

double DeltaAt(std::span<const double> deltas, uint32_t index) { return index < deltas.size() ? deltas[index] : 0; }

bool VariesAlongRow(const dng_linearization_info& info) {
  return !info.fBlackDeltaH.empty() || info.fBlackLevelRepeatCols > 1;
}

bool IsBlackConstant(const dng_linearization_info& info) {
  return !VariesAlongRow(info) && info.fBlackDeltaV.empty() && info.fBlackLevelRepeatRows == 1;
}

template <class T>
BlackTerms<T> MakeBlackTerms(const dng_linearization_info& info, uint32_t plane, auto convert) {
  const uint32_t rows = info.fBlackLevelRepeatRows;
  const uint32_t cols = info.fBlackLevelRepeatCols;
  const bool alongRow = VariesAlongRow(info);

  BlackTerms<T> terms;
  terms.fAlongRow.assign(alongRow ? rows : 1, std::vector<T>(info.fActiveArea.W()));
  for (uint32_t row = 0; alongRow && row < rows; ++row) {
    for (uint32_t col = 0; col < info.fActiveArea.W(); ++col) {
      terms.fAlongRow[row][col] = convert(info.fBlackLevel[row][col % cols][plane] + DeltaAt(info.fBlackDeltaH, col));
    }
  }
  terms.fOfRow.resize(info.fBlackDeltaV.empty() ? rows : info.fActiveArea.H());
  for (uint32_t row = 0; row < terms.fOfRow.size(); ++row) {
    const double level = alongRow ? 0 : info.fBlackLevel[row % rows][0][plane];
    terms.fOfRow[row] = convert(level + DeltaAt(info.fBlackDeltaV, row));
  }
  return terms;
}

/// `convert` of the linear value of every possible sample.
template <class Src, class T>
std::vector<T> Tabulate(const dng_linearization_info& info, auto convert) {
  const std::span<const uint16_t> curve = info.fLinearizationTable;
  std::vector<T> table(size_t{std::numeric_limits<Src>::max()} + 1);
  for (uint32_t i = 0; i < table.size(); ++i) {
    table[i] = convert(curve.empty() ? i : curve[std::min<size_t>(i, curve.size() - 1)]);
  }
  return table;
}

class dng_linearize_plane {
 public:
  virtual ~dng_linearize_plane() = default;
  /// The buffers cover the same pixels; `dst` is in stage-2 coordinates.
  virtual void Process(const dng_pixel_buffer& src, dng_pixel_buffer& dst) const = 0;
};

template <class Src, class Dst>
class PlaneLinearizer final : public dng_linearize_plane {
 public:
  PlaneLinearizer(const dng_linearization_info& info, uint32_t plane, OutputBlack output) : fPlane(plane) {
    Require(info.fBlackLevelRepeatRows != 0 && info.fBlackLevelRepeatCols != 0, "Empty black pattern");
    const double span = info.fWhiteLevel[plane] - info.MaxBlackLevel(plane);
    RequireFormat(span > 0, "The white level is not above the black level");
    const double scale = 1 / span;
    fScale = static_cast<float>(scale);

    if constexpr (kTabulated) {
      if (IsBlackConstant(info)) {
        MakeResultTable(info, scale, output);
        return;
      }
    }
    if constexpr (kFixedPoint) {
      MakeFixedPointTables(info, scale, output.fLevel);
      MakeSiteTables(info);
    } else {
      const auto scaled = [scale](double level) { return static_cast<float>(level * scale); };
      fBlack = MakeBlackTerms<float>(info, plane, scaled);
      if constexpr (kTabulated) fScaled = Tabulate<Src, float>(info, scaled);
    }
  }

  void Process(const dng_pixel_buffer& src, dng_pixel_buffer& dst) const override {
    const dng_rect& area = dst.Area();
    for (int32_t row = area.t; row < area.b; ++row) {
      const Src* in = src.Pixel<Src>(src.Area().t + row - area.t, src.Area().l, fPlane);
      Dst* out = dst.Pixel<Dst>(row, area.l, fPlane);
      if (src.ColStep() == 1 && dst.ColStep() == 1) {
        ProcessRow(in, kAdjacent, out, kAdjacent, {row, area.l}, area.W());
      } else {
        ProcessRow(in, ptrdiff_t{src.ColStep()}, out, ptrdiff_t{dst.ColStep()}, {row, area.l}, area.W());
      }
    }
  }

 private:
  static constexpr bool kTabulated = sizeof(Src) <= 2;
  static constexpr bool kFixedPoint = kTabulated && std::is_integral_v<Dst>;
  static constexpr int32_t kFractionBits = 8;
  static constexpr std::integral_constant<ptrdiff_t, 1> kAdjacent{};
  using Sum = std::conditional_t<kFixedPoint, int32_t, float>;

  void MakeResultTable(const dng_linearization_info& info, double scale, OutputBlack output) {
    const double black = info.fBlackLevel[0][0][fPlane];
    fResult = Tabulate<Src, Dst>(info, [&](double level) {
      const double linear = output.fClip ? Clamp01((level - black) * scale) : (level - black) * scale;
      if constexpr (kFixedPoint) {
        return RoundTo<uint16_t>((kWhite16 - output.fLevel) * linear + output.fLevel);
      } else {
        return static_cast<float>(linear);
      }
    });
  }

  /// The limits keep the sum of the three terms within 32 bits, and a limited sample above white.
  void MakeFixedPointTables(const dng_linearization_info& info, double scale, double outputBlack) {
    constexpr double kOne = 1 << kFractionBits;
    constexpr double kMaxBlack = 1 << 28;
    constexpr double kMaxSample = 1 << 30;
    const double range = kWhite16 - outputBlack;
    fBlack = MakeBlackTerms<int32_t>(info, fPlane, [&](double level) {
      const double black = level * scale * range * kOne;
      RequireFormat(std::abs(black) <= kMaxBlack, "The black level leaves no room for a picture");
      return RoundTo<int32_t>(black);
    });
    fScaled = Tabulate<Src, int32_t>(info, [&](double level) {
      return RoundTo<int32_t>(std::min((range * level * scale + outputBlack) * kOne, kMaxSample));
    });
  }

  /// Worth it where the picture has many more pixels than the tables have entries, since they are made on one thread.
  void MakeSiteTables(const dng_linearization_info& info) {
    constexpr uint64_t kPixelsForEachEntry = 32;
    const auto repeats = [](std::span<const Sum> terms) {
      return std::ranges::all_of(std::views::iota(size_t{2}, terms.size()),
                                 [&](size_t i) { return terms[i] == terms[i % 2]; });
    };
    if (fBlack.fOfRow.size() > 2 || fBlack.fAlongRow.size() > 2 ||
        info.fActiveArea.PixelCount() < kPixelsForEachEntry * 4 * fScaled.size() ||
        !std::ranges::all_of(fBlack.fAlongRow, repeats)) {
      return;
    }
    for (uint32_t row = 0; row < 2; ++row) {
      const Sum ofRow = fBlack.fOfRow[row % fBlack.fOfRow.size()];
      const std::vector<Sum>& alongRow = fBlack.fAlongRow[row % fBlack.fAlongRow.size()];
      for (uint32_t col = 0; col < 2; ++col) {
        const Sum along = alongRow[std::min<size_t>(col, alongRow.size() - 1)];
        std::vector<Dst>& table = fSiteResult[row][col];
        table.resize(fScaled.size());
        for (size_t sample = 0; sample < table.size(); ++sample)
          table[sample] = Finish(fScaled[sample] - ofRow - along);
      }
    }
  }

  static Dst Finish(Sum value) {
    if constexpr (kFixedPoint) {
      return static_cast<Dst>(Clamp((value + (1 << (kFractionBits - 1))) >> kFractionBits, 0, UINT16_MAX));
    } else if constexpr (std::is_floating_point_v<Src>) {
      return value;
    } else if constexpr (std::is_floating_point_v<Dst>) {
      return Clamp01(value);
    } else {
      return static_cast<Dst>(Clamp01(value) * UINT16_MAX + 0.5f);
    }
  }

  /// `in` and `out` may be the same samples: each is read before it is written, and nothing else is touched.
  void ProcessRow(const Src* in, auto inStep, Dst* out, auto outStep, dng_point start, ptrdiff_t count) const {
    if constexpr (kTabulated) {
      if (const Dst* result = fResult.data(); !fResult.empty()) {
        for (ptrdiff_t i = 0; i < count; ++i) out[i * outStep] = result[in[i * inStep]];
        return;
      }
    }
    if constexpr (kFixedPoint) {
      if (!fSiteResult[0][0].empty()) {
        const auto& sites = fSiteResult[start.v % 2];
        const Dst* const first = sites[start.h % 2].data();
        const Dst* const second = sites[(start.h + 1) % 2].data();
        ptrdiff_t i = 0;
        for (; i + 1 < count; i += 2) {
          out[i * outStep] = first[in[i * inStep]];
          out[(i + 1) * outStep] = second[in[(i + 1) * inStep]];
        }
        if (i < count) out[i * outStep] = first[in[i * inStep]];
        return;
      }
    }
    const Sum ofRow = fBlack.fOfRow[start.v % fBlack.fOfRow.size()];
    const Sum* alongRow = &fBlack.fAlongRow[start.v % fBlack.fAlongRow.size()][start.h];
    const auto scaled = [&](Src sample) -> Sum {
      if constexpr (kTabulated) {
        return fScaled[sample];
      } else {
        return fScale * static_cast<float>(sample);
      }
    };
    for (ptrdiff_t i = 0; i < count; ++i) out[i * outStep] = Finish(scaled(in[i * inStep]) - ofRow - alongRow[i]);
  }

  uint32_t fPlane;
  float fScale;
  std::vector<Dst> fResult;  ///< By sample, where black is the same everywhere; the members below are then unused.
  std::vector<Sum> fScaled;  ///< By sample, before black is taken off.
  /// By row and column of the site in its two by two, then by sample; empty where the black repeats otherwise.
  std::array<std::array<std::vector<Dst>, 2>, 2> fSiteResult;
  BlackTerms<Sum> fBlack;
};

template <class Dst>
std::unique_ptr<dng_linearize_plane> MakePlane(PixelType srcType, const auto&... arguments) {
  switch (srcType) {
    case PixelType::kUint8: return std::make_unique<PlaneLinearizer<uint8_t, Dst>>(arguments...);
    case PixelType::kUint16: return std::make_unique<PlaneLinearizer<uint16_t, Dst>>(arguments...);
    case PixelType::kUint32: return std::make_unique<PlaneLinearizer<uint32_t, Dst>>(arguments...);
    default:
      if constexpr (std::is_floating_point_v<Dst>) {
        if (srcType == PixelType::kFloat) return std::make_unique<PlaneLinearizer<float, Dst>>(arguments...);
      }
      ThrowProgramError("These samples cannot be linearised");
  }
}

/// From the active area of one image into another, or within one image that holds just the active area.
class dng_linearize_image final : public dng_area_task {
 public:
  dng_linearize_image(const dng_linearization_info& info, OutputBlack output, const dng_image& src, dng_image& dst)
      : dng_area_task("dng_linearization_image"),
        fSrc(src),
        fDst(dst),
        fOrigin(&src == &dst ? dng_point() : info.fActiveArea.TL()) {
    fMaxTileSize = {1024, 1024};
    const bool toFloat = dst.GetPixelType() == PixelType::kFloat;
    Require(toFloat || dst.GetPixelType() == PixelType::kUint16, "Stage 2 cannot hold such samples");
    for (uint32_t plane = 0; plane < src.Planes(); ++plane) {
      fPlanes.push_back(toFloat ? MakePlane<float>(src.GetPixelType(), info, plane, output)
                                : MakePlane<uint16_t>(src.GetPixelType(), info, plane, output));
    }
  }

  dng_rect RepeatingTile1() const override { return fSrc.RepeatingTile(); }
  dng_rect RepeatingTile2() const override { return fDst.RepeatingTile() + fOrigin; }

  void Process(uint32_t, const dng_rect& tile, dng_abort_sniffer*) override {
    if (&fSrc == &fDst) {
      dng_dirty_tile_buffer pixels(fDst, tile);
      for (const auto& plane : fPlanes) plane->Process(pixels, pixels);
      return;
    }
    const dng_const_tile_buffer src(fSrc, tile);
    dng_dirty_tile_buffer dst(fDst, tile - fOrigin);
    for (const auto& plane : fPlanes) plane->Process(src, dst);
  }

 private:
  const dng_image& fSrc;
  dng_image& fDst;
  dng_point fOrigin;
  std::vector<std::unique_ptr<dng_linearize_plane>> fPlanes;
};

/// As much room below black as the sensor had, within limits.
uint16_t ChooseStage3BlackLevel(const dng_linearization_info& info, uint32_t planes, bool isMosaic) {
  constexpr double kMaxFraction = 0.2;
  constexpr uint16_t kMinMosaicLevel = 1028;
  double fraction = 0;
  for (uint32_t plane = 0; plane < planes; ++plane) {
    const double black = info.MaxBlackLevel(plane);
    const double white = info.fWhiteLevel[plane];
    if (black > 0 && black < white) fraction = std::max(fraction, black / white);
  }
  const auto level = RoundTo<uint16_t>(std::min(fraction, kMaxFraction) * kWhite16);
  return isMosaic ? std::max(level, kMinMosaicLevel) : level;
}

}  // namespace

void dng_linearization_info::Linearize(dng_host& host, dng_negative& negative, const dng_image& stage1,
                                       dng_image& stage2) {
  // An opcode may have trimmed stage 1 since the file was validated.
  RequireFormat(stage1.Bounds().Contains(fActiveArea), "The active area lies outside the image");
  Require(stage1.Planes() <= std::min(stage2.Planes(), kMaxSamplesPerPixel));
  Require(stage2.Bounds().Contains(dng_rect(fActiveArea.Size())));
  Perform(host, negative, stage1, stage2, fActiveArea);
}

void dng_linearization_info::LinearizeInPlace(dng_host& host, dng_negative& negative, dng_image& image) {
  Require(image.Bounds() == dng_rect(fActiveArea.Size()), "The image is not the active area");
  Require(image.GetPixelType() == PixelType::kUint16 && image.Planes() <= kMaxSamplesPerPixel);
  Perform(host, negative, image, image, image.Bounds());
}

void dng_linearization_info::Perform(dng_host& host, dng_negative& negative, const dng_image& stage1, dng_image& stage2,
                                     const dng_rect& area) {
  const bool keepsNoiseBelowBlack = negative.MosaicCapability(host);
  if (keepsNoiseBelowBlack && negative.IsSceneReferred() && stage2.GetPixelType() == PixelType::kUint16) {
    negative.SetStage3BlackLevel(ChooseStage3BlackLevel(*this, stage1.Planes(), negative.GetMosaicInfo() != nullptr));
  }
  dng_linearize_image task(*this, {negative.Stage3BlackLevel(), !keepsNoiseBelowBlack}, stage1, stage2);
  host.PerformAreaTask(task, area);
}
