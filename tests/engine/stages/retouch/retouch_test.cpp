#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

#include "foundation/geometry/ellipse.h"
#include "foundation/host/abort_sniffer.h"
#include "foundation/host/engine_host.h"
#include "foundation/image/simple_image.h"
#include "render/context/level_geometry.h"
#include "render/context/render_context.h"
#include "render/pipe/image_stages.h"
#include "render/pipe/pipe.h"
#include "render/stages/range.h"
#include "settings/masks/mask.h"
#include "stages/retouch/changed_areas.h"
#include "stages/retouch/retouch_stage.h"
#include "stages/retouch/search/interior.h"
#include "stages/retouch/search/signature.h"
#include "stages/retouch/search/source_search.h"
#include "stages/retouch/spot_cache.h"
#include "stages/retouch/spot_masks.h"
#include "support/files.h"
#include "support/renders.h"

namespace {

using test::Pixels;
using Ground = float (*)(int32_t row, int32_t col);

constexpr dng_point kSize(301, 400);
constexpr double kSpotRadius = 12;

float FlatGray(int32_t, int32_t) { return 0.18f; }
float Gradient(int32_t row, int32_t col) { return 0.1f + 0.0005f * float(row) + 0.0007f * float(col); }

double Distance(int32_t row, int32_t col, dng_point center) {
  return std::hypot(row + 0.5 - center.v, col + 0.5 - center.h);
}

std::unique_ptr<zv_negative> MakePicture(Ground ground, std::vector<dng_point> dots = {},
                                         const test::TestNegativeOptions& options = {}) {
  const auto color = [&](int32_t row, int32_t col) {
    const bool dark = std::ranges::any_of(dots, [&](dng_point dot) { return Distance(row, col, dot) < 7; });
    const float value = dark ? 0.01f : ground(row, col);
    return std::array{value, 0.9f * value, 0.8f * value};
  };
  return test::MakeTestNegative(kSize, color, options);
}

dng_point_real64 Fraction(dng_point pixel) { return {double(pixel.v) / kSize.v, double(pixel.h) / kSize.h}; }

zv_retouch_area SpotAt(dng_point center, SpotType type = SpotType::kHeal, HealMethod method = HealMethod::kGaussian) {
  return {Fraction(center), kSpotRadius / kSize.h, type, method};
}

zv_retouch_area SpotFrom(dng_point source, dng_point center, SpotType type = SpotType::kHeal) {
  zv_retouch_area spot = SpotAt(center, type);
  spot.fSource = Fraction(source);
  spot.fSourceState = SpotSourceState::kSetExplicitly;
  return spot;
}

zv_retouch_params ListOf(const std::vector<zv_retouch_area>& spots) {
  zv_retouch_params list;
  for (const zv_retouch_area& spot : spots) list.AddArea(spot);
  return list;
}

zv_params WithSpots(const zv_negative& negative, const std::vector<zv_retouch_area>& spots) {
  zv_params params = test::SettingsFor(negative);
  params.fAdjust.fRetouch = ListOf(spots);
  zv_host host;
  negative.AdjustParamsWithRetouch(host, params);
  return params;
}

Pixels RenderLevel(const zv_negative& negative, const zv_params& params, uint32_t level = 0) {
  return test::Render(negative, params, {.size = negative.LevelBounds(level).Size(), .level = level});
}

TEST(Retouch, ADotVanishesAtEveryLevelAndNothingElseChanges) {
  const struct {
    const char* name;
    Ground ground;
    dng_point dot;
    HealMethod method = HealMethod::kGaussian;
    uint32_t version = 2;
    test::TestNegativeOptions options = {};
  } cases[] = {
      {"flat", FlatGray, {101, 77}},
      {"gradient", Gradient, {151, 203}},
      {"left edge", Gradient, {150, 3}},
      {"corner", Gradient, {299, 397}},
      {"plain pyramid", Gradient, {151, 203}, HealMethod::kGaussian, 0},
      {"first normalised pyramid", Gradient, {151, 203}, HealMethod::kGaussian, 1},
      {"float", Gradient, {151, 203}, HealMethod::kGaussian, 2, {.fPixelType = PixelType::kFloat}},
      {"grey", Gradient, {151, 203}, HealMethod::kGaussian, 2, {.fChannels = 1}},
      {"membrane", Gradient, {151, 203}, HealMethod::kPoisson},
      {"membrane at the edge", Gradient, {150, 3}, HealMethod::kPoisson},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    const auto clean = MakePicture(one.ground, {}, one.options);
    const auto dotted = MakePicture(one.ground, {one.dot}, one.options);
    zv_retouch_area spot = SpotAt(one.dot, SpotType::kHeal, one.method);
    spot.fHealVersion = one.version;
    const zv_params params = WithSpots(*dotted, {spot});

    const dng_point_real64 source = params.fAdjust.fRetouch.Area(0).fSource;
    EXPECT_LT(Distance(int32_t(source.v * kSize.v), int32_t(source.h * kSize.h), one.dot), 20 * kSpotRadius);
    for (uint32_t level = 0; clean->HasLevel(level); ++level) {
      const Pixels wanted = RenderLevel(*clean, test::SettingsFor(*clean), level);
      EXPECT_LT(test::MaxDifference(RenderLevel(*dotted, params, level), wanted), 2.0 / 255) << level;
    }

    const Pixels before = RenderLevel(*dotted, test::SettingsFor(*dotted)), after = RenderLevel(*dotted, params);
    const auto outside = [&](int32_t row, int32_t col, uint32_t plane) {
      return (Distance(row, col, one.dot) > kSpotRadius + 0.01 ? before : after)(row, col, plane);
    };
    EXPECT_EQ(test::MaxDifference(after, outside), 0);
  }
}

TEST(Retouch, AFloatPipeOverASixteenBitPictureKeepsItsFloatsAroundTheSpots) {
  // A float pipe over a 16-bit level, such as the range mask's source map, hands the spots' stage float tiles; were it
  // to take only 16-bit ones, whatever the stages before it left between two 16-bit levels would be rounded to one.
  constexpr dng_point kDot(151, 203);
  const auto negative = MakePicture(Gradient, {kDot});
  ASSERT_EQ(negative->LevelImage(0)->GetPixelType(), PixelType::kUint16);
  const zv_params params = WithSpots(*negative, {SpotAt(kDot)});
  const zv_level_geometry level(*negative, 0);
  const dng_image& image = *negative->LevelImage(0);
  const auto render = [&](bool withSpots) {
    zv_host host;
    const auto result = host.Make_dng_image(image.Bounds(), image.Planes(), PixelType::kFloat);
    zv_pipe pipe("Test");
    AppendStage_GetImage(pipe, image);
    AppendStage_ScaleReal32(pipe, image.Planes(), 1.0f / 3);
    if (withSpots) AppendRetouchStages({host, pipe, *negative, params, level});
    AppendStage_PutImage(pipe, *result, Dither::kOff);
    pipe.PrepareAndRun(host, image.Bounds(), BufferType::k32);
    return Pixels(*result);
  };
  // The spot's result replaces the square that holds it, with the values of the picture as it is stored.
  const Pixels without = render(false), with = render(true);
  const auto outside = [&](int32_t row, int32_t col, uint32_t plane) {
    const bool beyond = std::max(std::abs(row - kDot.v), std::abs(col - kDot.h)) > 2 * kSpotRadius;
    return (beyond ? without : with)(row, col, plane);
  };
  EXPECT_EQ(test::MaxDifference(with, outside), 0);
  EXPECT_GT(test::MaxDifference(with, without), 0.01);
}

TEST(Retouch, ReducedLevelsEqualThoseOfARetouchedPicture) {
  const auto noise = [](int32_t row, int32_t col) { return float(test::Noise(row, col, 0)); };
  const auto negative = MakePicture(noise);
  const zv_params params = WithSpots(*negative, {SpotFrom({40, 50}, {151, 203}, SpotType::kClone),
                                                 SpotFrom({90, 50}, {151, 228}, SpotType::kClone), SpotAt({297, 5})});
  zv_host host;
  const auto spots = ComputeRetouch(host, *negative, params.fAdjust.fRetouch);
  const auto pasted = [&](uint32_t level) {
    const auto image = negative->LevelImage(level)->Clone();
    spots->CopyInSpots(*image, image->Bounds(), level);
    return Pixels(*image);
  };
  const Pixels full = pasted(0);
  const auto retouched = test::MakeTestNegative(kSize, [&](int32_t row, int32_t col) {
    return std::array{full(row, col, 0), full(row, col, 1), full(row, col, 2)};
  });
  for (const uint32_t level : {1, 2}) EXPECT_TRUE(pasted(level) == Pixels(*retouched->LevelImage(level))) << level;
}

TEST(Retouch, ACloneCopiesWhatEarlierSpotsLeftAndStopsAtThePicturesEdge) {
  const auto negative = MakePicture(Gradient, {{50, 50}});
  zv_retouch_area half = SpotFrom({50, 50}, {200, 300}, SpotType::kClone);
  half.fOpacity = 0.5;
  const zv_retouch_params list =
      ListOf({SpotFrom({50, 50}, {100, 100}, SpotType::kClone), half, SpotAt({250, 100}),
              SpotFrom({100, 100}, {200, 200}, SpotType::kClone), SpotFrom({150, 0}, {150, 150}, SpotType::kClone),
              SpotFrom({-900, 0}, {20, 300})});
  zv_host host;
  const auto image = negative->FullImage()->Clone();
  ComputeRetouch(host, *negative, list)->CopyInSpots(*image, image->Bounds(), 0);

  const Pixels before(*negative->FullImage()), after(*image);
  EXPECT_NEAR(after(200, 200), 0.01, 1e-4);
  EXPECT_NEAR(after(200, 300), (0.01 + before(200, 300)) / 2, 1e-3);
  EXPECT_NEAR(after(150, 152), before(150, 2), 1e-4);
  EXPECT_EQ(after(150, 147), before(150, 147));
  EXPECT_EQ(after(250, 100), before(250, 100));
  EXPECT_EQ(after(20, 300), before(20, 300));
}

TEST(Retouch, AHealCarriesTheSourcesTextureAtTheDestinationsBrightness) {
  const auto negative = MakePicture([](int32_t row, int32_t col) {
    const float ground = col < 200 ? 0.4f : 0.2f;
    return Distance(row, col, {150, 100}) < 3 ? 1.2f * ground : ground;
  });
  for (const HealMethod method : {HealMethod::kGaussian, HealMethod::kPoisson}) {
    for (const double opacity : {1.0, 0.25}) {
      zv_retouch_area spot = SpotFrom({150, 100}, {150, 300});
      spot.fMethod = method;
      spot.fOpacity = opacity;
      spot.fFeather = 0.2;
      zv_host host;
      const auto spots = ComputeRetouch(host, *negative, ListOf({spot}));
      const Pixels healed(*spots->Entries()[0]->fImages[0]);
      EXPECT_NEAR(healed(150, 300), 0.2 + 0.04 * opacity, 0.002);
      EXPECT_NEAR(healed(150, 307), 0.2, 0.002);
    }
  }
}

TEST(Retouch, ABrushStrokeRemovesAScratch) {
  const auto clean = MakePicture(FlatGray);
  const auto scratched = MakePicture([](int32_t row, int32_t col) {
    return std::abs(row - col) < 3 && row > 100 && row < 180 ? 0.6f : FlatGray(row, col);
  });
  zv_mask_paint stroke;
  for (int32_t at = 98; at <= 182; at += 2) stroke.fDabs.push_back({Fraction({at, at}), 0.025f, 1, 1});

  for (zv_retouch_area spot :
       {SpotAt({}), SpotAt({}, SpotType::kHeal, HealMethod::kPoisson), SpotAt({}, SpotType::kClone)}) {
    spot.fMasks = {stroke};
    spot.fFeather = 0.1;
    const Pixels repaired = RenderLevel(*scratched, WithSpots(*scratched, {spot}));
    EXPECT_LT(test::MaxDifference(repaired, RenderLevel(*clean, test::SettingsFor(*clean))), 2.0 / 255);
  }
}

TEST(Retouch, AStrokeWithoutDabsChangesNothing) {
  const auto dotted = MakePicture(Gradient, {{151, 203}});
  const Pixels healed = RenderLevel(*dotted, WithSpots(*dotted, {SpotAt({151, 203})}));
  for (const SpotType type : {SpotType::kHeal, SpotType::kClone}) {
    zv_retouch_area empty = SpotAt({}, type);
    empty.fMasks = {zv_mask_paint()};
    EXPECT_EQ(RenderLevel(*dotted, WithSpots(*dotted, {empty, SpotAt({151, 203})})), healed);
  }
}

TEST(Retouch, TapsAlongALongMarkLeaveNoGhostOfIt) {
  // A saturated red arc across grainy skin, longer than any tap: each tap sees the mark cross its outline.
  const auto onMark = [](int32_t row, int32_t col) {
    const double angle = std::atan2(col + 0.5 - 200, 390 - (row + 0.5));
    return std::abs(angle) < 0.45 && std::abs(std::hypot(row + 0.5 - 390, col + 0.5 - 200) - 220) < 9;
  };
  const auto forehead = [&](bool marked) {
    return test::MakeTestNegative(kSize, [=](int32_t row, int32_t col) {
      if (marked && onMark(row, col)) return std::array{0.45f, 0.02f, 0.04f};
      const float shade = (0.75f + 0.0004f * float(row)) * (1 + 0.04f * float(test::Noise(row, col, 0) - 0.5));
      return std::array{0.55f * shade, 0.36f * shade, 0.28f * shade};
    });
  };
  const auto clean = forehead(false), marked = forehead(true);
  const Pixels expected = RenderLevel(*clean, test::SettingsFor(*clean));

  for (const double radius : {12.0, 20.0}) {
    // As the tool places them: one after another, each finding its source among what the earlier ones left.
    zv_params params = test::SettingsFor(*marked);
    for (double angle = -0.47; angle <= 0.47; angle += radius / 220) {
      params.fAdjust.fRetouch.AddArea(
          {Fraction({int32_t(390 - 220 * std::cos(angle)), int32_t(200 + 220 * std::sin(angle))}), radius / kSize.h,
           SpotType::kHeal, HealMethod::kGaussian});
      zv_host host;
      marked->AdjustParamsWithRetouch(host, params);
    }
    const Pixels healed = RenderLevel(*marked, params);
    double error = 0, worst = 0;
    int32_t count = 0;
    for (int32_t row = 0; row < kSize.v; ++row) {
      for (int32_t col = 0; col < kSize.h; ++col) {
        if (!onMark(row, col)) continue;
        double squares = 0;
        for (uint32_t plane = 0; plane < 3; ++plane)
          squares += Square(healed(row, col, plane) - expected(row, col, plane));
        error += std::sqrt(squares);
        worst = std::max(worst, std::sqrt(squares));
        ++count;
      }
    }
    EXPECT_LT(error / count, 0.02) << radius;
    EXPECT_LT(worst, 0.15) << radius;
  }
}

TEST(RetouchSource, ContinuesAnEdgeAndKeepsToTheCropOrRegion) {
  const auto horizon = MakePicture([](int32_t row, int32_t) { return row < 150 ? 0.5f : 0.1f; });
  EXPECT_NEAR(WithSpots(*horizon, {SpotAt({150, 200})}).fAdjust.fRetouch.Area(0).fSource.v * kSize.v, 150, 0.01);

  // On noise, no place is twice as good as another.
  const auto noise =
      MakePicture([](int32_t row, int32_t col) { return 0.2f + 0.2f * float(test::Noise(row, col, 0)); });
  zv_host host;
  zv_params cropped = test::SettingsFor(*noise);
  cropped.fCrop = {.fTop = 0.45, .fLeft = 0.45, .fBottom = 1, .fRight = 1};
  const RetouchSourceRegion region{{0, 0, 0.5, 0.5}, {}};
  zv_retouch_area spot = SpotAt({150, 200}, SpotType::kClone);
  for (spot.fSeed = 0; spot.fSeed < 8; ++spot.fSeed) {
    const dng_point_real64 inCrop = FindRetouchSource(host, *noise, cropped, spot).value();
    EXPECT_GT(std::min(inCrop.v, inCrop.h), 0.45);
    const auto inRegion = FindRetouchSource(host, *noise, test::SettingsFor(*noise), spot, {&region, 1}).value();
    EXPECT_LT(std::max(inRegion.v, inRegion.h), 0.55);
  }
}

TEST(RetouchSource, PassesOverPlacesThatHoldWhatTheirOutlinesDoNot) {
  // Shading whose slope changes from column to column, so that the places straight above and below the spot have
  // exactly its outline. The nearest two, which the search without jitter tries first (at the spot's side plus one),
  // hold a bright dot clear of their outlines, as a highlight or a mouth lies within a cheek.
  constexpr dng_point kSpot(150, 200);
  const std::array highlights = {dng_point(kSpot.v - 27, kSpot.h), dng_point(kSpot.v + 27, kSpot.h)};
  const auto cheek = [&](bool marked) {
    return test::MakeTestNegative(kSize, [=](int32_t row, int32_t col) {
      const float slope = 0.5f + 1.5f * float(col) / float(kSize.h);
      float value = 0.2f * std::exp2(slope * float(row - kSpot.v) / float(kSize.v));
      if (marked && Distance(row, col, kSpot) < 5) value = 0.02f;
      if (marked && std::ranges::any_of(highlights, [&](dng_point dot) { return Distance(row, col, dot) < 5; })) {
        value = 0.6f;
      }
      return std::array{value, 0.9f * value, 0.8f * value};
    });
  };
  const auto clean = cheek(false), marked = cheek(true);

  zv_host host;
  zv_retouch_area spot = SpotAt(kSpot);
  spot.fSeed = 0;
  spot.fSource = FindRetouchSource(host, *marked, test::SettingsFor(*marked), spot).value();
  spot.fSourceState = SpotSourceState::kSetExplicitly;
  zv_params params = test::SettingsFor(*marked);
  params.fAdjust.fRetouch = ListOf({spot});
  const Pixels healed = RenderLevel(*marked, params);
  const Pixels expected = RenderLevel(*clean, test::SettingsFor(*clean));
  double worst = 0;
  for (int32_t row = kSpot.v - 12; row < kSpot.v + 12; ++row) {
    for (int32_t col = kSpot.h - 12; col < kSpot.h + 12; ++col) {
      for (uint32_t plane = 0; plane < 3; ++plane)
        worst = std::max(worst, double(std::abs(healed(row, col, plane) - expected(row, col, plane))));
    }
  }
  EXPECT_LT(worst, 0.03) << "source " << spot.fSource.v * kSize.v << ", " << spot.fSource.h * kSize.h;
}

TEST(RetouchSource, TellsAPlaceWhoseMiddleWouldShowInTheSpot) {
  // The spot lies on the left, the place on the right, each on its own ground.
  constexpr dng_point kSpot(40, 40), kPlace(40, 140);
  const zv_ellipse circle({kSpot.v + 0.5, kSpot.h + 0.5}, {12, 12});
  const dng_rect area = circle.IntegerBounds().Padded(1);
  zv_host host;
  dng_simple_image mask(area, 1, PixelType::kUint8, host.Allocator());
  GenerateBinaryMask(host, mask, circle);
  const std::vector<dng_point> boundary = FindHardBoundary(mask.Buffer());
  const zv_interior_probe probe(mask.Buffer(), boundary);

  using Ground = std::function<float(int32_t row, int32_t col, uint32_t plane)>;
  const Ground shading = [](int32_t row, int32_t col, uint32_t) { return 0.2f * std::exp2(0.004f * float(row + col)); };
  const auto grainy = [](Ground ground, float amount) {
    return [=](int32_t row, int32_t col, uint32_t plane) {
      return ground(row, col, plane) * (1 + amount * float(test::Noise(row, col, plane) - 0.5));
    };
  };
  const auto withMiddle = [&](Ground ground, float radius, float factor) {
    return [=](int32_t row, int32_t col, uint32_t plane) {
      return ground(row, col, plane) * (Distance(row, col, kPlace) < radius ? factor : 1);
    };
  };
  // Coarse texture: blocks of two pixels by two, each its own level within a factor of three.
  const Ground stones = [](int32_t row, int32_t col, uint32_t plane) {
    return 0.1f + 0.2f * float(test::Noise(row / 2, col / 2, plane));
  };
  // Grey stones, and the same stones with a pink half and a bluish half: only the colour tells them apart.
  const Ground greyStones = [&](int32_t row, int32_t col, uint32_t) { return stones(row, col, 0); };
  const Ground halfPink = [&](int32_t row, int32_t col, uint32_t plane) {
    const float tint = plane == 1 ? 0 : (col < kPlace.h) == (plane == 0) ? 0.2f : -0.2f;
    return greyStones(row, col, plane) * std::exp2(tint);
  };
  const struct {
    const char* name;
    Ground spot, place;
    bool holdsFeature;
  } cases[] = {
      {"the same shading", shading, shading, false},
      {"a highlight", shading, withMiddle(shading, 5, 2), true},
      {"a middle a twentieth lighter", shading, withMiddle(shading, 9, 1.05f), true},
      {"grain where the spot has none", grainy(shading, 0.01f), grainy(shading, 0.1f), true},
      {"the same grain", grainy(shading, 0.05f), grainy(shading, 0.05f), false},
      {"texture like the spot's", stones, stones, false},
      {"grey texture like the spot's", greyStones, greyStones, false},
      {"the same texture, half pink", greyStones, halfPink, true},
  };
  for (const auto& one : cases) {
    dng_simple_image picture(dng_rect(0, 0, 80, 200), 3, PixelType::kFloat, host.Allocator());
    for (int32_t row = 0; row < 80; ++row) {
      for (int32_t col = 0; col < 200; ++col) {
        for (uint32_t plane = 0; plane < 3; ++plane)
          *picture.Buffer().Pixel<float>(row, col, plane) = (col < 100 ? one.spot : one.place)(row, col, plane);
      }
    }
    const std::array<const dng_image*, 1> layers = {&picture};
    const zv_place_roughness around = probe.Measure(layers, {});
    EXPECT_EQ(probe.Measure(layers, kPlace - kSpot).HoldsFeature(around), one.holdsFeature) << one.name;
  }
}

TEST(RetouchSource, JudgesTheGrainOfASpotThatTheEdgeOfThePictureCuts) {
  // The spot runs past the picture's right edge, beyond which there is nothing to step to; the place, well inside it,
  // is as smooth as the spot but grainier. The grain is grey, so that only the planes show it, not their differences.
  constexpr dng_point kSpot(40, 195), kPlace(40, 60);
  const dng_rect bounds(0, 0, 80, 200);
  const zv_ellipse circle({kSpot.v + 0.5, kSpot.h + 0.5}, {12, 12});
  zv_host host;
  dng_simple_image mask(circle.IntegerBounds().Padded(1) & bounds, 1, PixelType::kUint8, host.Allocator());
  GenerateBinaryMask(host, mask, circle);
  const zv_interior_probe probe(mask.Buffer(), FindHardBoundary(mask.Buffer()));

  dng_simple_image picture(bounds, 3, PixelType::kFloat, host.Allocator());
  for (int32_t row = bounds.t; row < bounds.b; ++row) {
    for (int32_t col = bounds.l; col < bounds.r; ++col) {
      const float grain = col < 100 ? 0.05f : 0.01f;
      for (uint32_t plane = 0; plane < 3; ++plane) {
        *picture.Buffer().Pixel<float>(row, col, plane) =
            0.2f * std::exp2(0.004f * float(row + col)) * (1 + grain * float(test::Noise(row, col, 0) - 0.5));
      }
    }
  }
  const std::array<const dng_image*, 1> layers = {&picture};
  EXPECT_TRUE(probe.Measure(layers, kPlace - kSpot).HoldsFeature(probe.Measure(layers, {})));
}

TEST(RetouchSource, HealsAMarkOnACheekFromCleanSkin) {
  SKIP_WITHOUT_SAMPLES();
  // A red stroke painted on the cheek of a portrait, between a highlight above it and the mouth beside it.
  const auto marked = test::OpenNegative(test::Sample("retouch/portrait-woman-mark.jpg"));
  const auto clean = test::OpenNegative(test::Sample("photos/portrait-woman.jpg"));
  const Pixels expected = RenderLevel(*clean, test::SettingsFor(*clean));
  const dng_point center(760, 800);
  for (const double radius : {50.0, 65.0}) {
    const zv_retouch_area spot({center.v / 1200.0, center.h / 1600.0}, radius / 1600, SpotType::kHeal,
                               HealMethod::kGaussian);
    const Pixels healed = RenderLevel(*marked, WithSpots(*marked, {spot}));
    std::array<double, 3> differences{};
    int32_t count = 0;
    for (int32_t row = center.v - int32_t(radius); row < center.v + int32_t(radius); ++row) {
      for (int32_t col = center.h - int32_t(radius); col < center.h + int32_t(radius); ++col) {
        if (Distance(row, col, center) >= radius) continue;
        for (uint32_t plane = 0; plane < 3; ++plane)
          differences[plane] += std::abs(healed.Level8(row, col, plane) - expected.Level8(row, col, plane));
        ++count;
      }
    }
    // In levels of 8 bits. A source holding the mouth or the highlight differs from the clean cheek by 6 to 9.
    for (const double difference : differences) EXPECT_LT(difference / count, 5) << radius;
  }
}

TEST(RetouchSource, HealsTheMoonFromTheSkyAndNotFromAStatue) {
  SKIP_WITHOUT_SAMPLES();
  // The moon, some 35 pixels in radius, in a blue sky between two white statues.
  const auto negative = test::OpenNegative(test::Sample("raw/canon-eos-30d.cr2"));
  constexpr uint32_t kLevel = 2;
  const dng_rect bounds = negative->LevelBounds(kLevel);
  const dng_point_real64 moon(0.5372, 0.3753);
  const dng_point_real64 middle(bounds.t + moon.v * bounds.H(), bounds.l + moon.h * bounds.W());
  // The whitest pixel of a circle, in 8 bits: its least level, which the statues' white keeps high and the sky's and
  // the moon's blue do not.
  const auto whitest = [](const Pixels& pixels, dng_point_real64 center, double radius) {
    int32_t most = 0;
    for (int32_t row = int32_t(center.v - radius); row <= int32_t(center.v + radius); ++row) {
      for (int32_t col = int32_t(center.h - radius); col <= int32_t(center.h + radius); ++col) {
        if (std::hypot(row + 0.5 - center.v, col + 0.5 - center.h) >= radius) continue;
        const auto level = [&](uint32_t plane) { return pixels.Level8(row, col, plane); };
        most = std::max(most, std::min({level(0), level(1), level(2)}));
      }
    }
    return most;
  };
  const Pixels before = RenderLevel(*negative, test::SettingsFor(*negative), kLevel);
  // In fractions of the longer side: about the moon's own radius, as the smallest brushes give it on a screen, which
  // cannot clear the moon but must bring in nothing whiter; and a radius with room, which clears it.
  for (const double radius : {0.010, 0.024}) {
    const double pixels = radius * bounds.W();
    const zv_retouch_area spot(moon, radius, SpotType::kHeal, HealMethod::kGaussian);
    const Pixels healed = RenderLevel(*negative, WithSpots(*negative, {spot}), kLevel);
    const dng_point_real64 sky(middle.v, middle.h + 2.5 * pixels);
    const int32_t healedWhite = whitest(healed, middle, pixels);
    EXPECT_LE(healedWhite, whitest(before, middle, pixels)) << radius;
    if (radius > 0.02) {
      EXPECT_LE(healedWhite, whitest(before, sky, pixels) + 8);
    }
  }
}

TEST(RetouchSource, SeesEarlierSpotsAndFallsBackOnTheCropsCentre) {
  // On flat ground the first place tried wins, unless an earlier spot has put a dot on its outline.
  const auto negative = MakePicture(FlatGray, {{20, 20}});
  const dng_point_real64 first = WithSpots(*negative, {SpotAt({200, 200})}).fAdjust.fRetouch.Area(0).fSource;
  const dng_point above(int32_t(first.v * kSize.v - kSpotRadius), int32_t(first.h * kSize.h));
  const zv_retouch_area blot = SpotFrom({20, 20}, above, SpotType::kClone);
  EXPECT_NE(WithSpots(*negative, {blot, SpotAt({200, 200})}).fAdjust.fRetouch.Area(1).fSource, first);
  EXPECT_EQ(WithSpots(*negative, {SpotAt({200, 200}), blot}).fAdjust.fRetouch.Area(0).fSource, first);

  zv_params params = test::SettingsFor(*negative);
  params.fCrop = {.fTop = 0, .fLeft = 0.5, .fBottom = 0.5, .fRight = 1};
  params.fAdjust.fRetouch.AddArea({{0.3, 0.6}, 1e-6, SpotType::kHeal, HealMethod::kGaussian});
  zv_host host;
  const zv_retouch_area speck = FindSource(host, *negative, params, 0);
  EXPECT_NEAR(speck.fSource.v, 0.25, 1e-6);
  EXPECT_NEAR(speck.fSource.h, 0.75, 1e-6);
}

TEST(RetouchCache, RecomputesOnlyDependantsAndEvictsOnlyWhatNobodyHolds) {
  const auto negative = MakePicture(Gradient);
  const auto cache = std::make_shared<zv_retouch_spot_cache>(1);
  zv_host host;
  const auto compute = [&](dng_point firstSource) {
    return cache->ComputeRetouch(
        host, zv_retouch_base::FullImage(*negative),
        ListOf({SpotFrom(firstSource, {50, 50}), SpotFrom({50, 50}, {50, 300}), SpotFrom({250, 200}, {250, 300})}));
  };
  auto before = compute({150, 50}), after = compute({160, 50});
  EXPECT_NE(before->Entries()[0], after->Entries()[0]);
  EXPECT_NE(before->Entries()[1], after->Entries()[1]);
  EXPECT_EQ(before->Entries()[2], after->Entries()[2]);

  before.reset();
  EXPECT_EQ(compute({160, 50})->Entries(), after->Entries());
  after.reset();
  EXPECT_EQ(cache->BytesInUse(), 0U);
}

TEST(RetouchCache, ThreadsShareASpotAlsoAfterOneGaveUp) {
  struct Impatient : dng_abort_sniffer {
    void Sniff() override {
      if (++fCalls > 2) ThrowDngError(kErrorCancelled);
    }
    int fCalls = 0;
  } sniffer;
  const auto negative = MakePicture(Gradient);
  const auto cache = std::make_shared<zv_retouch_spot_cache>();
  const auto compute = [&](dng_abort_sniffer* cancel) {
    zv_host host;
    host.SetSniffer(cancel);
    return cache->ComputeRetouch(host, zv_retouch_base::FullImage(*negative), ListOf({SpotFrom({50, 50}, {150, 150})}));
  };
  sniffer.SetPriority(0);
  EXPECT_THROW(compute(&sniffer), dng_exception);
  EXPECT_EQ(sniffer.Priority(), 0);

  std::array<zv_retouch_preserve_list::Entry, 4> entries;
  std::vector<std::jthread> threads;
  for (auto& entry : entries) threads.emplace_back([&] { entry = compute(nullptr)->Entries()[0]; });
  threads.clear();
  for (const auto& entry : entries) EXPECT_EQ(entry, entries[0]);
}

TEST(Retouch, ChangedAreasHoldEveryPixelThatChanges) {
  const auto negative = MakePicture([](int32_t row, int32_t col) { return float(test::Noise(row, col, 0)); });
  const auto a = SpotFrom({50, 150}, {50, 50}), readsA = SpotFrom({55, 50}, {50, 300}),
             overA = SpotFrom({150, 50}, {58, 58}, SpotType::kClone), apart = SpotFrom({250, 200}, {250, 300});
  const struct {
    std::vector<zv_retouch_area> before, after;
    size_t areas;
  } cases[] = {
      {{a, readsA}, {a, SpotAt({9, 9}), readsA}, 0},
      {{a}, {a, apart}, 1},
      {{a, apart, readsA}, {apart, readsA}, 2},
      {{a, overA, apart}, {overA, a, apart}, 3},
      {{a, a, readsA}, {readsA, a}, 3},
  };
  zv_host host;
  const auto apply = [&](const std::vector<zv_retouch_area>& spots, dng_image& image, const dng_rect& area) {
    image.CopyArea(*negative->FullImage(), area, 0, 3);
    ComputeRetouch(host, *negative, ListOf(spots))->CopyInSpots(image, area, 0);
  };
  for (const auto& [before, after, count] : cases) {
    const auto patched = negative->FullImage()->Clone(), rebuilt = negative->FullImage()->Clone();
    apply(before, *patched, patched->Bounds());
    apply(after, *rebuilt, rebuilt->Bounds());
    const std::vector<dng_rect> areas = ChangedAreas(host, *negative, ListOf(before), ListOf(after));
    for (const dng_rect& area : areas) apply(after, *patched, area);
    EXPECT_EQ(areas.size(), count);
    EXPECT_TRUE(Pixels(*patched) == Pixels(*rebuilt));
  }
}

TEST(Retouch, SpotsRenderAlikeOnAnyNumberOfThreads) {
  const auto negative = MakePicture(Gradient, {{150, 3}, {100, 100}});
  const zv_params params = WithSpots(*negative, {SpotAt({150, 3}), SpotAt({100, 100})});
  EXPECT_TRUE(test::RendersAlikeForAnyTiling(*negative, params, {.size = dng_point(211, 280)}));
}

}  // namespace
