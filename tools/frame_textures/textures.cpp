#include "textures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "noise.h"

namespace frame_textures {
namespace {

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
float Smoothstep(float edge0, float edge1, float x) {
  const float t = Clamp01((x - edge0) / (edge1 - edge0));
  return t * t * (3 - 2 * t);
}
/// Coverage of a pixel by the inside of an edge at signed distance `d` (positive inside), for soft steps.
float Coverage(float d) { return Clamp01(d + 0.5f); }

constexpr Color kBlack{0, 0, 0};
constexpr Color kWhite{1, 1, 1};

Color FromBytes(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

// Pieces along the edges of a picture.

enum Edge { kTop, kLeft, kBottom, kRight };

/// What a piece's pixel knows of one of the picture's edges that the piece lies on.
struct EdgeView {
  Edge edge;
  float distance;  ///< From the edge, in pixels of a 3000-pixel short side.
  float along;     ///< Position along the edge, in a frame that repeats every `period` pixels.
  float depth;     ///< Of the band along that edge.
  int period;
};

using EdgeRecipe = std::function<void(const std::vector<EdgeView>& edges, int x, int y, Color& color, float& alpha)>;

struct EdgeSet {
  const char* folder;
  const char* prefix;
  std::array<int, 8> corners;  ///< Width and height of TL, TR, BL, BR.
  std::array<int, 4> depths;   ///< Top, left, bottom, right: the sides' thickness.
  int topLength;               ///< Of the top and bottom sides, which repeat along x.
  int sideLength;              ///< Of the left and right sides, which repeat along y.
  bool hasTopAndBottom;
  bool hasLeftAndRight;
};

struct Piece {
  std::string name;
  int width;
  int height;
  std::vector<Edge> edges;
  std::array<float, 4> offset{};  ///< Added to the position along each edge, so that a corner and its side agree.
};

std::vector<Piece> PiecesOf(const EdgeSet& set) {
  const auto [tlw, tlh, trw, trh, blw, blh, brw, brh] = set.corners;
  const auto [top, left, bottom, right] = set.depths;
  std::vector<Piece> pieces = {{"TLCorner", tlw, tlh, {kTop, kLeft}},
                               {"TRCorner", trw, trh, {kTop, kRight}},
                               {"BLCorner", blw, blh, {kBottom, kLeft}},
                               {"BRCorner", brw, brh, {kBottom, kRight}}};
  if (set.hasTopAndBottom) {
    pieces.push_back({"TopSide", set.topLength, top, {kTop}, {float(tlw), 0, 0, 0}});
    pieces.push_back({"BottomSide", set.topLength, bottom, {kBottom}, {0, 0, float(blw), 0}});
  }
  if (set.hasLeftAndRight) {
    pieces.push_back({"LeftSide", left, set.sideLength, {kLeft}, {0, float(tlh), 0, 0}});
    pieces.push_back({"RightSide", right, set.sideLength, {kRight}, {0, 0, 0, float(trh)}});
  }
  return pieces;
}

Picture DrawPiece(const EdgeSet& set, const Piece& piece, const EdgeRecipe& recipe) {
  Picture picture(piece.width, piece.height);
  std::vector<EdgeView> views(piece.edges.size());
  for (int y = 0; y < piece.height; ++y) {
    for (int x = 0; x < piece.width; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      for (size_t k = 0; k < piece.edges.size(); ++k) {
        const Edge edge = piece.edges[k];
        const bool horizontal = edge == kTop || edge == kBottom;
        const float distance = edge == kTop      ? py
                               : edge == kLeft   ? px
                               : edge == kBottom ? piece.height - py
                                                 : piece.width - px;
        const int period = horizontal ? set.topLength : set.sideLength;
        const float along = std::fmod((horizontal ? px : py) + piece.offset[edge], float(period));
        views[k] = {edge, distance, along, float(set.depths[edge]), period};
      }
      recipe(views, x, y, picture.At(x, y), picture.AlphaAt(x, y));
    }
  }
  return picture;
}

void WriteEdgeSet(const std::filesystem::path& folder, const EdgeSet& set, const EdgeRecipe& recipe) {
  for (const Piece& piece : PiecesOf(set)) {
    WritePNG(folder / set.folder / (std::string(set.prefix) + piece.name + ".png"), DrawPiece(set, piece, recipe));
  }
}

/// Noise along an edge, repeating with it, and across it without repeating.
float EdgeNoise(const EdgeView& view, uint32_t seed, float cellAlong, float cellAcross, int octaves) {
  const int cells = std::max(1, static_cast<int>(std::lround(view.period / cellAlong)));
  const Noise noise{seed + static_cast<uint32_t>(view.edge) * 131, cells, 1 << 20};
  return Fractal(noise, view.along * cells / view.period, view.distance / cellAcross + 4096, octaves);
}

/// The nearest edge relative to its band.
float Level(const std::vector<EdgeView>& edges, const std::function<float(const EdgeView&)>& of) {
  float level = 1e9f;
  for (const EdgeView& view : edges) level = std::min(level, of(view));
  return level;
}

// The sets.

void FilmOverlay(const std::filesystem::path& folder) {
  // A black strip with rounded white sprocket holes, five to the corner's length, so that corners and sides go on.
  const EdgeSet set{"FilmOverlay", "FilmOverlay", {200, 590, 200, 590, 200, 590, 200, 590}, {0, 200, 0, 200}, 0, 590,
                    false,         true};
  constexpr float kPitch = 118, kHoleWidth = 58, kHoleHeight = 80, kRadius = 14, kCenter = 100;
  WriteEdgeSet(folder, set, [&](const std::vector<EdgeView>& edges, int, int y, Color& color, float& alpha) {
    const EdgeView& side = edges.back();
    const float across = side.distance - kCenter;
    const float along = std::fmod(y + 0.5f, kPitch) - kPitch / 2;
    // Signed distance to a rounded rectangle, negative inside.
    const float qx = std::abs(across) - (kHoleWidth / 2 - kRadius), qy = std::abs(along) - (kHoleHeight / 2 - kRadius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
    color = Mix(kBlack, kWhite, Coverage(kRadius - outside));
    alpha = 1;
  });
}

void FilmEmulsion(const std::filesystem::path& folder) {
  // A white margin and a ragged black rim inside it, each edge found by a threshold of noise on the distance.
  const EdgeSet set{"FilmEmulsion",
                    "FilmEmulsion",
                    {1028, 315, 559, 809, 946, 491, 532, 550},
                    {199, 200, 200, 200},
                    1200,
                    1200,
                    true,
                    true};
  WriteEdgeSet(folder, set, [](const std::vector<EdgeView>& edges, int, int, Color& color, float& alpha) {
    const float margin =
        Level(edges, [](const EdgeView& v) { return v.distance - (86 + 46 * (EdgeNoise(v, 11, 90, 60, 4) - 0.5f)); });
    const float rim =
        Level(edges, [](const EdgeView& v) { return v.distance - (160 + 64 * (EdgeNoise(v, 23, 60, 30, 5) - 0.5f)); });
    color = Mix(kWhite, kBlack, Coverage(margin));
    alpha = Coverage(-rim);
  });
}

void RoughEdge(const std::filesystem::path& folder) {
  const EdgeSet set{
      "RoughEdge", "RoughEdge", {959, 360, 863, 468, 276, 1000, 417, 1000}, {200, 200, 200, 200}, 1200, 1200,
      true,        true};
  WriteEdgeSet(folder, set, [](const std::vector<EdgeView>& edges, int, int, Color& color, float& alpha) {
    const float torn = Level(
        edges, [](const EdgeView& v) { return v.distance - (112 + 150 * (EdgeNoise(v, 37, 220, 90, 6) - 0.5f)); });
    color = kBlack;
    alpha = Coverage(-torn);
  });
}

void Halftone(const std::filesystem::path& folder) {
  // Columns every 40 pixels and rows every 34, which divide the corners, so that the grid runs on into the sides.
  constexpr float kColumns = 40, kRows = 34;
  const EdgeSet set{"Halftone", "Halftone", {200, 272, 200, 272, 200, 272, 200, 272}, {127, 113, 127, 113}, 1000, 1020,
                    true,       true};
  for (const Piece& piece : PiecesOf(set)) {
    Picture picture(piece.width, piece.height);
    for (int y = 0; y < piece.height; ++y) {
      for (int x = 0; x < piece.width; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        float cover = 0;
        // A pixel may lie in the dots of its own cell and of the cells around it.
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const float cx = (std::floor(px / kColumns) + dx + 0.5f) * kColumns;
            const float cy = (std::floor(py / kRows) + dy + 0.5f) * kRows;
            float level = 1e9f;
            for (const Edge edge : piece.edges) {
              const float d = edge == kTop      ? cy
                              : edge == kLeft   ? cx
                              : edge == kBottom ? piece.height - cy
                                                : piece.width - cx;
              level = std::min(level, d / set.depths[edge]);
            }
            const float radius = 23 * std::pow(Clamp01(1 - level), 0.75f);
            cover = std::max(cover, Coverage(radius - std::hypot(px - cx, py - cy)));
          }
        }
        picture.At(x, y) = kBlack;
        picture.AlphaAt(x, y) = cover;
      }
    }
    WritePNG(folder / set.folder / (std::string(set.prefix) + piece.name + ".png"), picture);
  }
}

void DraggedGrunge(const std::filesystem::path& folder) {
  const EdgeSet set{"DraggedGrunge",
                    "DraggedGrunge",
                    {400, 255, 400, 155, 400, 255, 400, 108},
                    {200, 400, 200, 400},
                    1200,
                    1200,
                    true,
                    true};
  WriteEdgeSet(folder, set, [](const std::vector<EdgeView>& edges, int, int, Color& color, float& alpha) {
    float streaks = 0;
    for (const EdgeView& v : edges) {
      // Streaks run along x: along the top and bottom edges, and away from the left and right ones.
      const bool horizontal = v.edge == kTop || v.edge == kBottom;
      const float along = horizontal ? EdgeNoise(v, 53, 160, 4, 5) : [&] {
        const int cells = std::max(1, v.period / 4);
        const Noise noise{59u + uint32_t(v.edge), 1 << 20, cells};
        return Fractal(noise, v.distance / 140, v.along * cells / v.period, 5);
      }();
      const float level = v.distance / v.depth;
      streaks = std::max(streaks, Clamp01((along - (0.28f + 0.62f * level)) / 0.06f) * (level < 1 ? 1.0f : 0.0f));
    }
    color = kBlack;
    alpha = streaks;
  });
}

void EdgeStroke(const std::filesystem::path& folder) {
  // A dark blue brush stroke down each side from the corner, tapering, and along the top and bottom.
  const EdgeSet set{
      "EdgeStroke", "GreenCorner", {318, 1440, 318, 1440, 300, 1440, 320, 1440}, {123, 0, 149, 0}, 1200, 0,
      true,         false};
  // The hue of each piece, in sixths of the circle, between cyan and blue.
  const auto ink = [](const std::string& name) {
    const float hue = (name == "TLCorner" || name == "TRCorner" ? 0.55070764f
                       : name == "TopSide"                      ? 0.6006112f
                       : name == "BLCorner"                     ? 0.5982399f
                       : name == "BottomSide"                   ? 0.6001336f
                                                                : 0.59827656f) *
                      6;
    return FromBytes(10, static_cast<int>(std::lround(10 + (4 - hue) * 24)), 34);
  };
  for (const Piece& piece : PiecesOf(set)) {
    Picture picture(piece.width, piece.height);
    const Color color = ink(piece.name);
    const bool corner = piece.edges.size() == 2;
    const bool fromBottom = piece.edges.front() == kBottom;
    for (int y = 0; y < piece.height; ++y) {
      for (int x = 0; x < piece.width; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        float inside = 0;
        float bristles = 0;
        const int period = set.topLength;
        const float along = std::fmod(px + piece.offset[kTop] + piece.offset[kBottom], float(period));
        const float band = fromBottom ? piece.height - py : py;
        const float depth = float(set.depths[fromBottom ? kBottom : kTop]);
        // The band along the top or bottom, with a ragged edge.
        // Whole cells of noise along the period, so that the band repeats without a seam.
        const int edgeCells = period / 150, bristleCells = period / 6;
        const Noise edgeNoise{71u + (fromBottom ? 1u : 0u), edgeCells, 1 << 20};
        inside = band - (depth - 14 - 26 * Fractal(edgeNoise, along * float(edgeCells) / period, 0.5, 4));
        bristles = Fractal({73u, bristleCells, 1 << 20}, along * float(bristleCells) / period, band / 50, 3);
        if (corner) {
          // Down the side, narrowing to nothing at the far end of the corner.
          const float reach = float(piece.height);
          const float fromEdge = piece.edges.back() == kLeft ? px : piece.width - px;
          const float t = Clamp01(band / reach);
          const float width = (piece.width - 40) * (1 - 0.72f * std::pow(t, 1.4f));
          const Noise sideNoise{79u + uint32_t(piece.edges.back()), 1, 1 << 20};
          const float ragged = 30 * (Fractal(sideNoise, 0.5, band / 40, 4) - 0.5f);
          // The stroke ends in a round cap short of the corner's far end.
          const float cap = reach - 20 - band;
          const float stroke = cap > width ? width + ragged - fromEdge : width - std::hypot(fromEdge, width - cap);
          inside = std::max(-inside, stroke);
          bristles = std::max(bristles, Fractal({83u, 1 << 20, 1 << 20}, fromEdge / 5 + 999, band / 90, 3));
        } else {
          inside = -inside;
        }
        picture.At(x, y) = color;
        picture.AlphaAt(x, y) = Coverage(inside) * (0.78f + 0.22f * Smoothstep(0.25f, 0.7f, bristles));
      }
    }
    WritePNG(folder / set.folder / (std::string(set.prefix) + piece.name + ".png"), picture);
  }
}

void SoftEdge(const std::filesystem::path& folder) {
  // Black fading in over the band, with contours that turn round the corners.
  constexpr float kBand = 200, kRound = 300;
  const EdgeSet set{"SoftEdge", "SoftEdge", {500, 500, 500, 500, 500, 500, 500, 500}, {200, 200, 200, 200}, 64, 64,
                    true,       true};
  WriteEdgeSet(folder, set, [&](const std::vector<EdgeView>& edges, int, int, Color& color, float& alpha) {
    float outside = 0;
    if (edges.size() == 2) {
      // Measured from the rounded inner rectangle, whose corner circle has its centre kBand + kRound in.
      const float a = kBand + kRound - edges[0].distance, b = kBand + kRound - edges[1].distance;
      outside = a > 0 && b > 0 ? std::hypot(a, b) - kRound : std::max(a, b) - kRound;
    } else {
      outside = kBand - edges.front().distance;
    }
    color = kBlack;
    alpha = Smoothstep(0, kBand, outside);
  });
}

// Textures that repeat both ways at their own size.

/// Grain along x when `horizontal`; rings that repeat `rings` times across the picture.
Picture Wood(int width, int height, bool horizontal, Color mean, uint32_t seed, int rings) {
  Picture picture(width, height);
  const int along = horizontal ? width : height, across = horizontal ? height : width;
  const Noise warp{seed, std::max(1, along / 256), std::max(1, across / 64)};
  const Noise fibres{seed + 1, std::max(1, along / 24), std::max(1, across)};
  const Noise figure{seed + 2, std::max(1, along / 512), std::max(1, across / 160)};
  const Color light = {Clamp01(mean.r / 255 * 1.16f), Clamp01(mean.g / 255 * 1.14f), Clamp01(mean.b / 255 * 1.12f)};
  const Color dark = {mean.r / 255 * 0.62f, mean.g / 255 * 0.58f, mean.b / 255 * 0.55f};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = float(horizontal ? x : y), v = float(horizontal ? y : x);
      const float su = u * warp.periodX / along, sv = v * warp.periodY / across;
      const float ring = v * rings / across + 1.4f * (Fractal(warp, su, sv, 4) - 0.5f);
      const float phase = ring - std::floor(ring);
      // Early wood is light and soft; the late wood of each ring is a narrow dark band.
      const float late = Smoothstep(0.62f, 0.8f, phase) * (1 - Smoothstep(0.86f, 1.0f, phase));
      const float grain = Fractal(fibres, u * fibres.periodX / along, v * fibres.periodY / across, 3) - 0.5f;
      const float tone = 0.68f - 0.55f * late + 0.5f * grain +
                         0.35f * (Fractal(figure, u * figure.periodX / along, v * figure.periodY / across, 3) - 0.5f);
      picture.At(x, y) = Mix(dark, light, Clamp01(tone));
      picture.AlphaAt(x, y) = 1;
    }
  }
  picture.ShiftMeanTo(mean);
  return picture;
}

Picture MattePaper() {
  // Grey fibres in a clear sheet, which tint whatever lies under them only a little.
  constexpr int kSide = 512;
  Picture picture(kSide, kSide);
  const Noise fibres{301, 64, 64}, cloud{302, 8, 8}, specks{303, 256, 256};
  const Color grey = FromBytes(132, 126, 131);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const float fx = x * 64.0f / kSide, fy = y * 64.0f / kSide;
      const float strand = std::abs(Fractal(fibres, fx, fy, 4) - 0.5f);
      const float fibre = 1 - Smoothstep(0.0f, 0.05f, strand);
      const float speck = Smoothstep(0.8f, 0.95f, specks(x * 256.0f / kSide, y * 256.0f / kSide));
      const float body = Fractal(cloud, x * 8.0f / kSide, y * 8.0f / kSide, 4);
      picture.At(x, y) = grey;
      picture.AlphaAt(x, y) = Clamp01(0.05f + 0.1f * body + 0.16f * fibre + 0.2f * speck);
    }
  }
  return picture;
}

Picture MatteOldTimey() {
  constexpr int kSide = 512;
  Picture picture(kSide, kSide);
  const Noise mottle{311, 6, 6}, grain{312, 128, 128}, blotch{313, 12, 12};
  const Color cream = FromBytes(236, 222, 200), shade = FromBytes(206, 188, 160);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const float large = Fractal(mottle, x * 6.0f / kSide, y * 6.0f / kSide, 5);
      const float fine = grain(x * 128.0f / kSide, y * 128.0f / kSide) - 0.5f;
      const float spots = Smoothstep(0.62f, 0.8f, Fractal(blotch, x * 12.0f / kSide, y * 12.0f / kSide, 3));
      picture.At(x, y) = Mix(cream, shade, Clamp01(0.25f + 0.8f * (large - 0.5f) + 0.35f * fine + 0.4f * spots));
      picture.AlphaAt(x, y) = 1;
    }
  }
  picture.ShiftMeanTo({236, 222, 200});
  return picture;
}

void Tiles(const std::filesystem::path& folder) {
  struct WoodKind {
    const char* name;
    Color mean;
  };
  const WoodKind kinds[] = {
      {"medium", {183, 129, 91}}, {"dark", {76, 41, 34}}, {"bleached", {233, 215, 197}}, {"darkred", {83, 20, 7}}};
  uint32_t seed = 101;
  for (const WoodKind& kind : kinds) {
    WritePNG(folder / ("wood_" + std::string(kind.name) + "_horiz.png"), Wood(1024, 320, true, kind.mean, seed, 9));
    WritePNG(folder / ("wood_" + std::string(kind.name) + "_vert.png"),
             Wood(320, 1024, false, kind.mean, seed + 50, 9));
    seed += 10;
  }
  WritePNG(folder / "wood_oldtimey.png", Wood(768, 512, true, {59, 33, 15}, 201, 14));
  WritePNG(folder / "matte_paper.png", MattePaper());
  WritePNG(folder / "matte_oldtimey.png", MatteOldTimey());
}

}  // namespace

void WriteFrameTextures(const std::filesystem::path& folder) {
  FilmOverlay(folder);
  FilmEmulsion(folder);
  RoughEdge(folder);
  Halftone(folder);
  DraggedGrunge(folder);
  EdgeStroke(folder);
  SoftEdge(folder);
  Tiles(folder);
}

}  // namespace frame_textures
