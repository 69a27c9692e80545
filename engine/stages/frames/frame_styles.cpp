// The catalogue of frames. Each style is a row of the table at the end: a few values for the list and a stack of
// layers, each a group of descriptions with a handful of sizes and colours. One builder turns the layers into
// descriptions. Sizes are fractions of the picture's short side S unless they are pixels; W and H are its width and
// height.

#include "stages/frames/frame_styles.h"

#include <array>
#include <span>
#include <utility>
#include <variant>

namespace {

using Length = frameParamLength;

/// k·S + c.
constexpr Length Short(float k, float c = 0) { return {0, 0, k, c}; }
/// W − k·S + c or H − k·S + c.
constexpr Length Far(float k, float c = 0) { return {1, 0, k == 0 ? 0 : -k, c}; }
// The left or top edge. With kFull, which is W where it stands for an x and H where it stands for
// a y, it spans the picture on either axis.
constexpr Length kZero{};
constexpr Length kFull{1, 0, 0, 0};
constexpr Length kHalf{0.5f, 0, 0, 0};

// Takes four edges measured from the picture's top left, not a position and a size, so a band at
// the right or bottom needs Far or kFull for its last edge.
constexpr frameParamRect Rect(Length left, Length top, Length right, Length bottom) {
  return {{left, top}, {right, bottom}};
}
/// The picture less x·S at the left and right and y·S at the top and bottom.
constexpr frameParamRect Inset(float x, float y) { return Rect(Short(x), Short(y), Far(x), Far(y)); }

constexpr frameParamColor Gray(int16_t level, float alpha = 1) { return {level, level, level, alpha}; }
constexpr frameParamColor kWhite = Gray(255);
constexpr frameParamColor kBlack = Gray(0);

/// n pixels of a picture whose short side is 3000.
constexpr float Of3000(int n) { return static_cast<float>(n) / 3000.0f; }

// Layers.

/// The photo's new size; kept with the frame, but drawn by no stage.
struct Photo {
  Length width;
  Length height;
};

/// One colour from top to bottom.
struct Solid {
  frameParamColor color;
  int32_t variation = 0;  ///< 1 when the frame's colour replaces it.
  // Copied to the gradient's color_adjustable. It is set for the near-black frames of the two
  // modern styles, whose variation stays 0.
  bool adjustable = false;
};

/// A colour ramp from the picture's top to its bottom.
struct Ramp {
  // Both colours belong to the picture's edges, not to the band's. On a picture 3000 high, a band
  // from y = 2700 to 3000 starts nine tenths of the way to `bottom`, so the four bands of a ring
  // join without a step in colour.
  frameParamColor top;
  frameParamColor bottom;
};

using Paint = std::variant<Solid, Ramp>;

struct Band {
  frameParamRect rect;
  Paint paint;
};

/// Four bands between two rectangles: the top and bottom ones as wide as the outer one, the sides between them.
struct Ring {
  frameParamRect outer;
  frameParamRect inner;
  Paint paint;
};

/// Round inner corners for a ring `depth` deep: each corner square paints what lies outside a quarter circle.
struct RoundCorners {
  // A fraction of the short side, used on both axes, so the ring it belongs to must be equally
  // deep on each side.
  float depth;
  float radius;  ///< Pixels.
  frameParamColor color;
};

/// Black fading out from the edges of a rectangle inwards. The left and right shadows end at x = ends, the top one at
/// y = endTop and the bottom one at H − endBottom.
struct Shadow {
  // The inset at which the shadow is darkest. The ends below are measured from the picture's edge
  // too, not from here, so they must be larger.
  float outerX;
  float outerY;
  float endX;
  float endTop;
  float endBottom;
  float sideAlpha;
  float topAlpha;
  float bottomAlpha;
  // Goes to the left gradient alone; the other three keep the default.
  int32_t leftVariation = 0;
};

/// The bevelled edge of a mat's window, 6 pixels deep and mitred at the corners.
struct MatBevel {
  float x;
  float y;
  float mitreY;  ///< Where the mitres of the side bevels start.
};

/// A texture over the picture less `outer`, with a rectangular window.
struct TextureWindow {
  float outer;
  float windowX;
  float windowY;
  const char* file;
  float dominantHue;
};

/// The dark line along the inside of the top of a frame and the light one along the bottom.
struct EdgeLines {
  float depth;
};

/// Four wood strips mitred at the corners, seams along the mitres, shading and the edge lines.
struct WoodFrame {
  // The strips' depth. The corner masks may be larger, as in the mat styles: both squares start at
  // the picture's corner, so their diagonals coincide inside the strip. A mask smaller than the
  // width would leave part of the corner uncut.
  float width;
  float mitre;  ///< The side of the square corner masks.
  const char* horizontal;
  const char* vertical;
  float dominantHue;
};

// The values index kPieceNames, so the two lists must keep the same order.
enum class EdgePiece { kTLCorner, kTopSide, kTRCorner, kLeftSide, kRightSide, kBLCorner, kBottomSide, kBRCorner };

/// How textured pieces take the frame's colour.
enum class PieceColoring { kBlackInk, kWhiteInk, kOwnHue };

/// Texture pieces along the edges, sized in pixels of a 3000-pixel short side.
struct EdgePieces {
  const char* prefix;  ///< The set's folder and the start of its file names.
  struct {
    // Corners have a width and a height, sides just the depth they reach in from the edge; their
    // length is what the corners leave. The depth of a side that is missing from `pieces` is not
    // read, and the rows give it as 0.
    int tlWidth, tlHeight, trWidth, trHeight, blWidth, blHeight, brWidth, brHeight, top, bottom, left, right;
  } size;
  // A span copies nothing, so the array must outlive the catalogue; the ones used are constants at
  // namespace scope.
  std::span<const EdgePiece> pieces;
  PieceColoring coloring;
  std::span<const float> dominantHues = {};  ///< For kOwnHue, one for each piece.
};

struct Vignette {
  frameParamVignette values;
};

/// Paints outside a circle around the middle.
struct Circle {
  float radius;  ///< In short sides.
  frameParamColor color;
};

using Layer = std::variant<Photo, Band, Ring, RoundCorners, Shadow, MatBevel, TextureWindow, EdgeLines, WoodFrame,
                           EdgePieces, Vignette, Circle>;

// The order of `layers` is the drawing order, as BuildFrameStyle visits them from first to last.
// The other values pass to the frameStyle unchanged, with defaultHSB spread over its hue,
// saturation and brightness.
struct StyleRow {
  std::string_view name;
  const char* id;
  float idValue;
  int32_t colorMode;
  frameParamColor defaultColor;
  int16_t colorParam;
  std::array<float, 3> defaultHSB;
  std::vector<Layer> layers;
};

// The builder.

class Builder {
 public:
  // Empties the builder, so it is called once, after the last layer.
  std::vector<frameParam> Take() { return std::move(fFrames); }

  void operator()(const Photo& photo) {
    frameParam& frame = Add(FrameStyle::kResizedPhoto);
    frame.resized_rect.center = {kHalf, kHalf};
    frame.resized_rect.size = {photo.width, photo.height};
  }

  void operator()(const Band& band) { Fill(band.rect, band.paint); }

  // The sides stop at the inner rectangle's top and bottom, so no point is painted twice. With a
  // translucent paint, such as the shading of the wood frames, overlapping corners would come out
  // darker.
  void operator()(const Ring& ring) {
    const auto& [outer, inner] = std::pair(ring.outer, ring.inner);
    // For a ring 52 pixels deep on a 4000 by 3000 picture, the bands are x 0 to 4000 with y 0 to
    // 52, the same x with y 2948 to 3000, then y 52 to 2948 with x 0 to 52 and with x 3948 to
    // 4000.
    Fill(Rect(outer.top_left.x, outer.top_left.y, outer.bottom_right.x, inner.top_left.y), ring.paint);
    Fill(Rect(outer.top_left.x, inner.bottom_right.y, outer.bottom_right.x, outer.bottom_right.y), ring.paint);
    Fill(Rect(outer.top_left.x, inner.top_left.y, inner.top_left.x, inner.bottom_right.y), ring.paint);
    Fill(Rect(inner.bottom_right.x, inner.top_left.y, outer.bottom_right.x, inner.bottom_right.y), ring.paint);
  }

  void operator()(const RoundCorners& corners) {
    // With d·S = 52 and r = 6, the top left square runs from 52 to 58 and the circle's box from 52
    // to 64, so the circle's centre is (58, 58), the square's inner corner. The mask leaves just
    // the sliver next to the opening's corner.
    const float d = corners.depth, r = corners.radius;
    const Solid paint{corners.color, 1};
    // Each square is cut by the quarter of a circle whose bounding square shares the opening's corner.
    Fill(Rect(Short(d), Short(d), Short(d, r), Short(d, r)), paint,
         {Mask(FrameAreaType::kEllipse, 8, Rect(Short(d), Short(d), Short(d, 2 * r), Short(d, 2 * r)))});
    // On the right and at the bottom, the square is measured back from the opening's edge: Far(d,
    // -r) lies r pixels before it, towards the middle. Each corner needs its own quad number along
    // with its own square.
    Fill(Rect(Far(d, -r), Short(d), Far(d), Short(d, r)), paint,
         {Mask(FrameAreaType::kEllipse, 4, Rect(Far(d, -2 * r), Short(d), Far(d), Short(d, 2 * r)))});
    Fill(Rect(Short(d), Far(d, -r), Short(d, r), Far(d)), paint,
         {Mask(FrameAreaType::kEllipse, 2, Rect(Short(d), Far(d, -2 * r), Short(d, 2 * r), Far(d)))});
    Fill(Rect(Far(d, -r), Far(d, -r), Far(d), Far(d)), paint,
         {Mask(FrameAreaType::kEllipse, 1, Rect(Far(d, -2 * r), Far(d, -2 * r), Far(d), Far(d)))});
  }

  void operator()(const Shadow& s) {
    // Black at zero alpha rather than another colour, so that just the cover changes along the
    // fade and its middle stays black.
    const frameParamColor none = Gray(0, 0);
    // The side shadows run the full height between the insets and the other two the full width, so
    // two shadows lie over each other in each corner and darken it more.
    Gradient(Rect(Short(s.outerX), Short(s.outerY), Short(s.endX), Far(s.outerY)), FrameGradientDirection::kHorizontal,
             Short(s.outerX), Gray(0, s.sideAlpha), Short(s.endX), none)
        .frame_color_variation = s.leftVariation;
    // Start and end stay in ascending order, so on this side the transparent colour comes first
    // and the dark one sits at the outer inset.
    Gradient(Rect(Far(s.endX), Short(s.outerY), Far(s.outerX), Far(s.outerY)), FrameGradientDirection::kHorizontal,
             Far(s.endX), none, Far(s.outerX), Gray(0, s.sideAlpha));
    Gradient(Rect(Short(s.outerX), Short(s.outerY), Far(s.outerX), Short(s.endTop)), FrameGradientDirection::kVertical,
             Short(s.outerY), Gray(0, s.topAlpha), Short(s.endTop), none);
    Gradient(Rect(Short(s.outerX), Far(s.endBottom), Far(s.outerX), Far(s.outerY)), FrameGradientDirection::kVertical,
             Far(s.endBottom), none, Far(s.outerY), Gray(0, s.bottomAlpha));
  }

  // The top and bottom bands go in first at full width, then the sides at full height. The
  // triangles masked from the sides leave the bands underneath visible, and that makes the mitres.
  void operator()(const MatBevel& bevel) {
    const float x = bevel.x, y = bevel.y, m = bevel.mitreY;
    // Pixels, so the bevel keeps its depth whatever the picture's size.
    constexpr float kDepth = 6;
    // The top bevel is darkest at 170, the sides have 187 and the bottom is lightest at 238, as if
    // the light came from above.
    Fill(Rect(Short(x), Short(y), Far(x), Short(y, kDepth)), Solid{Gray(170)});
    Fill(Rect(Short(x), Far(y, -kDepth), Far(x), Far(y)), Solid{Gray(238)});
    Fill(Rect(Short(x), Short(y), Short(x, kDepth), Far(y)), Solid{Gray(187)},
         {Mask(FrameAreaType::kTriangle, 2, Rect(Short(x), Short(m), Short(x, kDepth), Short(m, kDepth))),
          Mask(FrameAreaType::kTriangle, 8, Rect(Short(x), Far(m, -kDepth), Short(x, kDepth), Far(m)))});
    Fill(Rect(Far(x, -kDepth), Short(y), Far(x), Far(y)), Solid{Gray(187)},
         {Mask(FrameAreaType::kTriangle, 1, Rect(Far(x, -kDepth), Short(m), Far(x), Short(m, kDepth))),
          Mask(FrameAreaType::kTriangle, 4, Rect(Far(x, -kDepth), Far(m, -kDepth), Far(x), Far(m)))});
  }

  void operator()(const TextureWindow& window) {
    // The window is a mask in one texture rather than a gap between four bands, so the pattern
    // runs on around the corners without a joint.
    Texture(FrameStyle::kTexture, Inset(window.outer, window.outer),
            {Mask(FrameAreaType::kRectangle, 0, Inset(window.windowX, window.windowY))},
            {.texture_file = window.file, .texture_dominant_hue = window.dominantHue});
  }

  void operator()(const EdgeLines& lines) {
    const float d = lines.depth;
    // Both lines begin one pixel inside the left end and run to the right edge of the opening.
    // They have to follow the textures, which would cover them.
    Line({Short(d, 1), Short(d)}, {Far(d), Short(d)}, Gray(0, 0.4f));
    Line({Short(d, 1), Far(d)}, {Far(d), Far(d)}, Gray(255, 0.5f));
  }

  void operator()(const WoodFrame& wood) {
    const float w = wood.width, m = wood.mitre;
    const frameParamTexture horizontal{.texture_file = wood.horizontal, .texture_dominant_hue = wood.dominantHue};
    const frameParamTexture vertical{.texture_file = wood.vertical, .texture_dominant_hue = wood.dominantHue};
    // The horizontal strips span the full width, corners included. The vertical ones follow and
    // cover the corners again except for their triangular masks, where the horizontal wood stays
    // visible. Drawn the other way round, the horizontal strips would hide the mitres.
    Texture(FrameStyle::kTexture, Rect(kZero, kZero, kFull, Short(w)), {}, horizontal);
    Texture(FrameStyle::kTexture, Rect(kZero, Far(w), kFull, kFull), {}, horizontal);
    Texture(FrameStyle::kTexture, Rect(kZero, kZero, Short(w), kFull),
            {Mask(FrameAreaType::kTriangle, 2, Rect(kZero, kZero, Short(m), Short(m))),
             Mask(FrameAreaType::kTriangle, 8, Rect(kZero, Far(m), Short(m), kFull))},
            vertical);
    Texture(FrameStyle::kTexture, Rect(Far(w), kZero, kFull, kFull),
            {Mask(FrameAreaType::kTriangle, 1, Rect(Far(m), kZero, kFull, Short(m))),
             Mask(FrameAreaType::kTriangle, 4, Rect(Far(m), Far(m), kFull, kFull))},
            vertical);

    // The seams end at the opening's corners, so their length follows the width and not the mitre.
    const frameParamColor seam = Gray(0, 0.2f);
    Line({kZero, kZero}, {Short(w), Short(w)}, seam);
    Line({kFull, kZero}, {Far(w), Short(w)}, seam);
    Line({kZero, kFull}, {Short(w), Far(w)}, seam);
    Line({Far(w), Far(w)}, {kFull, kFull}, seam);

    (*this)(Ring{Inset(0, 0), Inset(w, w), Ramp{Gray(0, 0), Gray(0, 0.33f)}});
    (*this)(EdgeLines{w});
  }

  void operator()(const EdgePieces& set) {
    const auto& n = set.size;
    // The index is needed as well as the piece, because hues follow the places in `pieces` and
    // file names follow the enumeration. In kStrokePieces the bottom left corner has index 3 but
    // value 5: it takes the fourth hue and the sixth name.
    for (size_t index = 0; index < set.pieces.size(); ++index) {
      const EdgePiece piece = set.pieces[index];
      // The prefix carries the folder and the start of the name: "Halftone/Halftone" and the top
      // side give "Halftone/HalftoneTopSide.png".
      frameParamTexture texture{.texture_file = std::string(set.prefix) + kPieceNames[size_t(piece)] + ".png",
                                .texture_fill_mode = FillMode(piece)};
      if (set.coloring == PieceColoring::kOwnHue) {
        // The index is used unchecked, so a row with kOwnHue must supply at least as many hues as
        // pieces.
        texture.texture_dominant_hue = set.dominantHues[index];
      } else {
        texture.texture_color_style = 1;
        texture.color_map = InkMap(set.coloring == PieceColoring::kWhiteInk);
      }
      Texture(FrameStyle::kScaledTexture, PieceRect(piece, n), {}, std::move(texture));
    }
  }

  void operator()(const Vignette& vignette) { Add(FrameStyle::kVignette).vignette = vignette.values; }

  void operator()(const Circle& circle) {
    frameParam& frame = Add(FrameStyle::kCircle);
    frame.frame_color_variation = 1;
    // The radius travels in frame_misc_top, still as a share of the short side and not in pixels.
    frame.misc.frame_misc_top = circle.radius;
    frame.misc.color = circle.color;
  }

 private:
  static constexpr const char* kPieceNames[] = {"TLCorner",  "TopSide",  "TRCorner",   "LeftSide",
                                                "RightSide", "BLCorner", "BottomSide", "BRCorner"};

  /// Corners take the size of their piece, the top and bottom sides its height, the left and right sides its width.
  static int32_t FillMode(EdgePiece piece) {
    using enum EdgePiece;
    // The numbers match the cases of FrameTextureSizing::For: 1 fixes the height and derives the
    // width, 0 does the reverse and 2 fixes both. A side thus keeps its texture's proportions,
    // while a corner is fitted to its rectangle.
    if (piece == kTopSide || piece == kBottomSide) return 1;
    if (piece == kLeftSide || piece == kRightSide) return 0;
    return 2;
  }

  // Each side begins where one corner ends and stops where the next begins, so neighbours share an
  // edge without a gap or an overlap.
  static frameParamRect PieceRect(EdgePiece piece, const decltype(EdgePieces::size)& n) {
    const auto s = [](int pixels) { return Short(Of3000(pixels)); };
    const auto f = [](int pixels) { return Far(Of3000(pixels)); };
    switch (piece) {
      using enum EdgePiece;
      case kTLCorner: return Rect(kZero, kZero, s(n.tlWidth), s(n.tlHeight));
      // For Film Emulsion on a 4000 by 3000 picture, this is x from 1028 to 4000 − 559 = 3441 and
      // y from 0 to 199.
      case kTopSide: return Rect(s(n.tlWidth), kZero, f(n.trWidth), s(n.top));
      case kTRCorner: return Rect(f(n.trWidth), kZero, kFull, s(n.trHeight));
      // Two corners on one edge may not take more than 3000 together, or the space between them
      // turns negative on a square picture. The tallest pair, 1440 and 1440 in Edge Stroke, leaves
      // 120.
      case kLeftSide: return Rect(kZero, s(n.tlHeight), s(n.left), f(n.blHeight));
      case kRightSide: return Rect(f(n.right), s(n.trHeight), kFull, f(n.brHeight));
      case kBLCorner: return Rect(kZero, f(n.blHeight), s(n.blWidth), kFull);
      case kBottomSide: return Rect(s(n.blWidth), f(n.bottom), f(n.brWidth), kFull);
      case kBRCorner: return Rect(f(n.brWidth), f(n.brHeight), kFull, kFull);
    }
    return {};
  }

  /// Turns the ink (black, or white) of a printed-looking texture to the frame's colour, and keeps the other.
  static TextureColorMap InkMap(bool whiteInk) {
    // Hues run from 0 to 6 here, so 7 can stand for any of them. It has to equal the constant of
    // the same name in frame_texture.cpp, which tests the map for it.
    constexpr float kAnyHue = 7;
    // The hue marked as any makes MapTextureColors turn by the shift it is given. Saturation and
    // brightness are fixed, because turning the hue of black or white alone would change nothing.
    const TextureColorComponentsValue recolor{true, kAnyHue, 0.503445f, 0.6f};
    // An entry that is not enabled still matches, and MapTextureColors then leaves the pixel as it
    // is without reading these three numbers.
    const TextureColorComponentsValue keep{false, whiteInk ? -1.0f : kAnyHue, -1, -1};
    // The keys are saturation 0 with brightness 0 and 1, that is black and white. For black ink
    // the first recolours and the second keeps; white ink swaps them. A mid grey of 0.5 matches
    // neither and stays grey.
    return {{{kAnyHue, 0, 0}, whiteInk ? keep : recolor}, {{kAnyHue, 0, 1}, whiteInk ? recolor : keep}};
  }

  // The area is left out of the rectangle it is attached to. The quad goes last in frameParamArea,
  // after the rectangle, unlike in this call.
  static frameParamArea Mask(FrameAreaType type, int32_t quad, const frameParamRect& rect) {
    return {type, rect, quad};
  }

  // The reference is good until the next Add, which may move the vector's elements, so callers
  // finish one description before they begin another.
  frameParam& Add(FrameStyle style) {
    frameParam& frame = fFrames.emplace_back();
    frame.frame_style = style;
    return frame;
  }

  // Start and end are positions on the picture along `direction`, independent of the rectangle
  // that is filled.
  frameParam& Gradient(const frameParamRect& rect, FrameGradientDirection direction, Length start,
                       frameParamColor startColor, Length end, frameParamColor endColor) {
    frameParam& frame = Add(FrameStyle::kGradient);
    frame.detail.masked_area.area = {FrameAreaType::kRectangle, rect, 0};
    frame.detail.gradient = {direction, start, startColor, end, endColor, false};
    return frame;
  }

  // A solid becomes a gradient with the same colour at both ends, so plain and shaded bands share
  // one kind of description. A ramp keeps the default variation.
  void Fill(const frameParamRect& rect, const Paint& paint, std::vector<frameParamArea> masks = {}) {
    frameParam* frame = nullptr;
    if (const auto* solid = std::get_if<Solid>(&paint)) {
      frame = &Gradient(rect, FrameGradientDirection::kVertical, kZero, solid->color, kFull, solid->color);
      frame->frame_color_variation = solid->variation;
      frame->detail.gradient.color_adjustable = solid->adjustable;
    } else {
      const Ramp& ramp = std::get<Ramp>(paint);
      frame = &Gradient(rect, FrameGradientDirection::kVertical, kZero, ramp.top, kFull, ramp.bottom);
    }
    // Nothing is added after the branches set the pointer, so it still points into the vector.
    frame->detail.masked_area.mask_areas = std::move(masks);
  }

  void Texture(FrameStyle style, const frameParamRect& rect, std::vector<frameParamArea> masks,
               frameParamTexture texture) {
    frameParam& frame = Add(style);
    frame.detail.masked_area = {{FrameAreaType::kRectangle, rect, 0}, std::move(masks)};
    frame.detail.texture = std::move(texture);
  }

  void Line(frameParamPoint start, frameParamPoint end, frameParamColor color) {
    Add(FrameStyle::kLine).line = {start, color, end, color};
  }

  std::vector<frameParam> fFrames;
};

// The styles' own values.

constexpr std::array kEightPieces = {EdgePiece::kTLCorner,   EdgePiece::kTopSide,   EdgePiece::kTRCorner,
                                     EdgePiece::kLeftSide,   EdgePiece::kRightSide, EdgePiece::kBLCorner,
                                     EdgePiece::kBottomSide, EdgePiece::kBRCorner};
// No left or right side: the corners, 1440 of 3000 pixels tall, nearly meet on those edges.
constexpr std::array kStrokePieces = {EdgePiece::kTLCorner, EdgePiece::kTopSide,    EdgePiece::kTRCorner,
                                      EdgePiece::kBLCorner, EdgePiece::kBottomSide, EdgePiece::kBRCorner};
// No top or bottom side, so the picture stays open between the corners there.
constexpr std::array kFilmPieces = {EdgePiece::kTLCorner,  EdgePiece::kTRCorner, EdgePiece::kLeftSide,
                                    EdgePiece::kRightSide, EdgePiece::kBLCorner, EdgePiece::kBRCorner};
// One hue for each entry of kStrokePieces, in the same order; a change to either array needs the
// same change in the other.
constexpr std::array kStrokeHues = {0.55070764f, 0.6006112f, 0.55070764f, 0.5982399f, 0.6001336f, 0.59827656f};

constexpr std::array<float, 3> kNoHSB = {0, 0, 0};
constexpr std::array<float, 3> kInkHSB = {0, 0.503445f, 0.71f};

/// The photo less the given share of the short side, plus a pixel on every side for the plain frames.
Photo Shrunk(float width, float height, float pixels = 2) { return {Far(width, pixels), Far(height, pixels)}; }

// On a 4000 by 3000 picture the frame is 52 pixels deep and its opening 3896 by 2896. The photo
// becomes 3898 by 2898, so it reaches one pixel under the frame on each side and rounding has
// room.
StyleRow Bevel(std::string_view name, const char* id, frameParamColor color) {
  const float b = Of3000(52);
  return {name,   id,
          1,      1,
          color,  0,
          kNoHSB, {Shrunk(2 * b, 2 * b), Ring{Inset(0, 0), Inset(b, b), Solid{color, 1}}, RoundCorners{b, 6, color}}};
}

// The photo is fitted to the outer frame, 64 pixels of 3000 deep. The inner ring, from 64 to 76.8,
// therefore lies over the photo and darkens its rim with black at 0.14.
StyleRow Thin(std::string_view name, const char* id, frameParamColor color) {
  const float b = Of3000(64), d = 0.0256f;
  return {name,
          id,
          1,
          1,
          color,
          0,
          kNoHSB,
          {Shrunk(2 * b, 2 * b), Ring{Inset(b, b), Inset(d, d), Solid{Gray(0, 0.14f), 1}},
           Ring{Inset(0, 0), Inset(b, b), Solid{color, 1}}}};
}

// A radius of 0.47 makes a circle 0.94·S wide, and the square photo is 2 pixels wider. With S =
// 3000 that is a radius of 1410 and a photo of 2822 pixels.
StyleRow Circled(std::string_view name, const char* id, frameParamColor color) {
  return {name, id, 0.96f, 1, color, 0, kNoHSB, {Photo{Short(0.94f, 2), Short(0.94f, 2)}, Circle{0.47f, color}}};
}

/// Top, bottom and side depths.
StyleRow Bordered(std::string_view name, const char* id, float top, float bottom, float side) {
  return {
      name,   id, 1,      1,
      kWhite, 0,  kNoHSB, {Ring{Inset(0, 0), Rect(Short(side), Short(top), Far(side), Far(bottom)), Solid{kWhite, 1}}}};
}

// The strips are a sixth of the short side in both directions: on 4000 by 3000, vertical ones are
// 500 pixels wide with 3000 between them, and horizontal ones are 500 high with 2000 between them.
StyleRow Strips(std::string_view name, const char* id, bool vertical) {
  const float s = 1.0f / 6;
  const Solid white{kWhite, 1};
  const Band first{vertical ? Rect(kZero, kZero, Short(s), kFull) : Rect(kZero, kZero, kFull, Short(s)), white};
  const Band second{vertical ? Rect(Far(s), kZero, kFull, kFull) : Rect(kZero, Far(s), kFull, kFull), white};
  return {name, id, 1, 1, kWhite, 0, kNoHSB, {first, second}};
}

StyleRow Edges(std::string_view name, const char* id, EdgePieces pieces) {
  return {name, id, 1, 0, Gray(0, 0), 0, kInkHSB, {pieces}};
}

/// The frame of the wood styles.
constexpr float kWoodWidth = 0.101333335f;
// The shadow ends at 1.043 times the frame's width at the sides and bottom, and at 1.14 times at
// the top. With S = 3000 the frame is 304 pixels wide and the shadow reaches 13 pixels past it, or
// 42.6 at the top.
constexpr float kWoodShadowEnd = 0.105690666f;
constexpr float kWoodTopShadowEnd = 0.11552f;
/// The narrower frame around a mat.
constexpr float kMatFrameWidth = 0.0608f;
// The same two factors applied to the narrower width: 0.0608 × 1.043 here and 0.0608 × 1.14 below.
// Nothing derives them, so they must be changed along with the width.
constexpr float kMatShadowEnd = 0.0634144f;
constexpr float kMatTopShadowEnd = 0.069312f;
/// The window of a mat.
constexpr float kWindowX = 0.112f;
constexpr float kWindowY = 0.10293333f;

// Starts at the frame's inner edge and falls inwards from there. The top shadow is both longer and
// darker than the others, 0.5 against 0.33.
Shadow FrameShadow(float width, float end, float topEnd) {
  return {width, width, end, topEnd, end, 0.33f, 0.5f, 0.33f};
}

StyleRow Wood(std::string_view name, const char* id, const char* horizontal, const char* vertical, float hue,
              std::array<float, 3> hsb) {
  return {name,
          id,
          0.82f,
          0,
          Gray(0, 0),
          0,
          hsb,
          {Shrunk(2 * kWoodWidth, 2 * kWoodWidth), FrameShadow(kWoodWidth, kWoodShadowEnd, kWoodTopShadowEnd),
           WoodFrame{kWoodWidth, kWoodWidth, horizontal, vertical, hue}}};
}

/// A mat with paper inside a narrow wood frame; `photoPixels` is what the photo's size adds.
StyleRow WoodMatte(std::string_view name, const char* id, const char* horizontal, const char* vertical, float hue,
                   std::array<float, 3> hsb, float photoPixels) {
  // From back to front: bevel, paper colour, paper texture, the wood's shadow on the mat, then the
  // wood. The shadow has to follow the paper, which would cover it. The mitre squares are larger
  // than this narrow frame and still cut it along the same diagonal.
  return {name,
          id,
          0.82f,
          0,
          Gray(0, 0),
          0,
          hsb,
          {Shrunk(2 * kWindowX, 2 * kWindowY, photoPixels), MatBevel{kWindowX, kWindowY, kWindowY},
           Ring{Inset(kMatFrameWidth, kMatFrameWidth), Inset(kWindowX, kWindowY), Ramp{Gray(238), {209, 212, 213, 1}}},
           TextureWindow{kMatFrameWidth, kWindowX, kWindowY, "matte_paper.png", 0.8658387f},
           FrameShadow(kMatFrameWidth, kMatShadowEnd, kMatTopShadowEnd),
           WoodFrame{kMatFrameWidth, kWoodWidth, horizontal, vertical, hue}}};
}

// The wood is a single texture with a window, not four strips, so there are no mitres or seams and
// the edge lines are a layer of their own.
StyleRow OldTimey(std::string_view name, const char* id, bool matte) {
  constexpr float kWood = 0.101333335f, kHue = 0.06759295f;
  const std::array<float, 3> hsb = {kHue, 0.742838f, 0.230494f};
  const TextureWindow wood{0, kWood, kWood, "wood_oldtimey.png", kHue};
  if (!matte) {
    return {name,
            id,
            0.82f,
            0,
            Gray(0, 0),
            0,
            hsb,
            {Shrunk(0.20266667f, 0.20266667f),
             Shadow{kWood, kWood, 0.105690666f, 0.11552f, 0.105690666f, 0.33f, 0.5f, 0.33f}, wood, EdgeLines{kWood}}};
  }
  constexpr float a = 0.0608f, mx = 0.112f, my = 0.10293333f;
  // The wood reaches in to 0.1013, but the paper is drawn later from 0.0608 to the window and
  // covers its inner part, which leaves a frame as narrow as WoodMatte's. The second shadow begins
  // at the window's edge and falls inwards on the photo.
  return {name,
          id,
          0.82f,
          0,
          Gray(0, 0),
          0,
          hsb,
          {Shrunk(0.224f, 0.20586666f), Shadow{a, a, 0.0634144f, 0.069312f, 0.0634144f, 0.33f, 0.5f, 0.33f}, wood,
           Shadow{mx, my, 0.11533333f, 0.10626667f, 0.10626667f, 0.4f, 0.4f, 0.4f, 1},
           TextureWindow{a, mx, my, "matte_oldtimey.png", 0.10364439f}, EdgeLines{a}}};
}

// Built at the first call and shared by later ones; C++ makes other threads wait while one builds
// it. The rows do not change afterwards, so references to them stay valid.
const std::vector<StyleRow>& Styles() {
  // A row's position is its index for BuildFrameStyle, so a row inserted in the middle renumbers
  // those after it. The number of rows must equal kFrameStyleCount, 32, which nothing here checks.
  static const std::vector<StyleRow> styles = [] {
    const float sixth = 1.0f / 6, sixtieth = 1.0f / 60;
    std::vector<StyleRow> rows;
    // Has to stay first: BuildFrameStyle falls back to the front row, and this one has no layers
    // and so yields no descriptions.
    rows.push_back({"Normal", "", 0, 0, {}, 0, kNoHSB, {}});
    rows.push_back({"Vignette", "vignette_ipad", 1, 0, Gray(0, 0), 0, kNoHSB, {Vignette{{1, 100, 60, 80, 55, 0}}}});
    rows.push_back(
        {"Vignette Black", "vignetteblack_ipad", 1, 0, Gray(0, 0), 0, kNoHSB, {Vignette{{3, -75, 60, 85, 90, 0}}}});
    rows.push_back(Bevel("Bevel", "bevel_ipad", kWhite));
    rows.push_back(Bevel("Bevel Black", "bevelblack_ipad", kBlack));
    rows.push_back(Thin("Thin", "thin_ipad", kWhite));
    rows.push_back(Thin("Thin Black", "thinblack_ipad", kBlack));
    rows.push_back(Circled("Circle", "circle_ipad", kWhite));
    rows.push_back(Circled("Circle Black", "circleblack_ipad", kBlack));
    rows.push_back(Strips("Vertical Strip", "verticalstrip_ipad", true));
    rows.push_back(Strips("Horizontal Strip", "horizontalstrip_ipad", false));
    // With S = 3000, the sides are 500 pixels deep and the top and bottom 50. The next row swaps
    // them.
    rows.push_back(Bordered("Vert. Border", "borderedvertical_ipad", sixtieth, sixtieth, sixth));
    rows.push_back(Bordered("Horiz. Border", "borderedhorizontal_ipad", sixth, sixth, sixtieth));
    rows.push_back(Bordered("Snapshot", "snapshot_ipad", 1.0f / 32, 11.0f / 64, 1.0f / 32));
    // Corners 200 by 590 and sides 200 wide make two unbroken strips down the left and right
    // edges. On a picture 3000 high the sides fill y from 590 to 2410.
    rows.push_back({"Film",
                    "filmoverlay_ipad",
                    1,
                    0,
                    Gray(0, 0),
                    0,
                    kInkHSB,
                    {EdgePieces{"FilmOverlay/FilmOverlay",
                                {200, 590, 200, 590, 200, 590, 200, 590, 0, 0, 200, 200},
                                kFilmPieces,
                                PieceColoring::kBlackInk}}});
    // White is the ink here, so it takes the frame's colour and black stays.
    rows.push_back(Edges("Film Emulsion", "filmemulsion_ipad",
                         {"FilmEmulsion/FilmEmulsion",
                          {1028, 315, 559, 809, 946, 491, 532, 550, 199, 200, 200, 200},
                          kEightPieces,
                          PieceColoring::kWhiteInk}));
    rows.push_back(Edges("Rough Edge", "roughedge_ipad",
                         {"RoughEdge/RoughEdge",
                          {959, 360, 863, 468, 276, 1000, 417, 1000, 200, 200, 200, 200},
                          kEightPieces,
                          PieceColoring::kBlackInk}));
    rows.push_back(Edges("Halftone", "halftone_ipad",
                         {"Halftone/Halftone",
                          {200, 272, 200, 272, 200, 272, 200, 272, 127, 127, 113, 113},
                          kEightPieces,
                          PieceColoring::kBlackInk}));
    rows.push_back(Edges("Dragged", "draggedgrunge_ipad",
                         {"DraggedGrunge/DraggedGrunge",
                          {400, 255, 400, 155, 400, 255, 400, 108, 200, 200, 400, 400},
                          kEightPieces,
                          PieceColoring::kBlackInk}));
    rows.push_back({"Edge Stroke",
                    "edgestroke_ipad",
                    1,
                    2,
                    Gray(0, 0),
                    30,
                    {0.5988833f, 0.718665f, 0.133915f},
                    {EdgePieces{"EdgeStroke/GreenCorner",
                                {318, 1440, 318, 1440, 300, 1440, 320, 1440, 123, 149, 0, 0},
                                kStrokePieces,
                                PieceColoring::kOwnHue,
                                kStrokeHues}}});
    rows.push_back(Edges("Soft Edge", "softedge_ipad",
                         {"SoftEdge/SoftEdge",
                          {500, 500, 500, 500, 500, 500, 500, 500, 200, 200, 200, 200},
                          kEightPieces,
                          PieceColoring::kBlackInk}));
    // A mat without a frame: the ring and the paper run out to the picture's edge, and there is no
    // frame to cast a shadow on them.
    rows.push_back({"Matte",
                    "matte_ipad",
                    0.62f,
                    0,
                    Gray(0, 0),
                    0,
                    {0.8658386f, 0.010087f, 0.542902f},
                    {Shrunk(0.224f, 0.20266667f), MatBevel{kWindowX, 0.101333335f, kWindowY},
                     Ring{Inset(0, 0), Inset(kWindowX, 0.101333335f), Ramp{{219, 214, 209, 1}, {200, 192, 184, 1}}},
                     TextureWindow{0, kWindowX, kWindowY, "matte_paper.png", 0.8658386f}}});
    // The frame has variation 0 and is adjustable, where the plain frames above have variation 1
    // and are not.
    rows.push_back({"Modern",
                    "modern_ipad",
                    0.82f,
                    0,
                    Gray(0, 0),
                    0,
                    kInkHSB,
                    {Shrunk(2 * kWoodWidth, 2 * kWoodWidth), FrameShadow(kWoodWidth, kWoodShadowEnd, kWoodTopShadowEnd),
                     Ring{Inset(0, 0), Inset(kWoodWidth, kWoodWidth), Solid{Gray(4), 0, true}}}});
    rows.push_back(Wood("Wood", "wood_ipad", "wood_medium_horiz.png", "wood_medium_vert.png", 0.069295384f,
                        {0.069295384f, 0.503445f, 0.71632f}));
    rows.push_back(Wood("Darkwood", "darkwood_ipad", "wood_dark_horiz.png", "wood_dark_vert.png", 0.027970871f,
                        {0.027970871f, 0.554624f, 0.297f}));
    rows.push_back({"Modern Matte",
                    "modernmatte_ipad",
                    0.82f,
                    0,
                    Gray(0, 0),
                    0,
                    {0.5f, 0.503445f, 0.71f},
                    {Shrunk(2 * kWindowX, 2 * kWindowY), MatBevel{kWindowX, kWindowY, kWindowY},
                     Ring{Inset(kMatFrameWidth, kMatFrameWidth), Inset(kWindowX, kWindowY),
                          Ramp{{242, 244, 244, 1}, {225, 228, 229, 1}}},
                     FrameShadow(kMatFrameWidth, kMatShadowEnd, kMatTopShadowEnd),
                     Ring{Inset(0, 0), Inset(kMatFrameWidth, kMatFrameWidth), Solid{Gray(4), 0, true}}}});
    rows.push_back(Wood("Bleached Wood", "bleachedwood_ipad", "wood_bleached_horiz.png", "wood_bleached_vert.png",
                        0.083164334f, {0.083164334f, 0.151775f, 0.913436f}));
    rows.push_back(WoodMatte("Bleached Matte", "bleachedwoodmatte_ipad", "wood_bleached_horiz.png",
                             "wood_bleached_vert.png", 0.083164334f, {0.083164334f, 0.151775f, 0.913436f}, 2));
    rows.push_back(OldTimey("Old Timey", "oldtimey_ipad", false));
    rows.push_back(OldTimey("Old Timey Matte", "oldtimeymatte_ipad", true));
    rows.push_back(Wood("Redwood", "redwood_ipad", "wood_darkred_horiz.png", "wood_darkred_vert.png", 0.027939102f,
                        {0.027939102f, 0.913248f, 0.327417f}));
    // With no extra pixels the photo is exactly as large as the window, where Bleached Matte lets
    // it reach one pixel under the mat on each side.
    rows.push_back(WoodMatte("Redwood Matte", "redwoodmatte_ipad", "wood_darkred_horiz.png", "wood_darkred_vert.png",
                             0.027939102f, {0.027939102f, 0.913248f, 0.327417f}, 0));
    return rows;
  }();
  return styles;
}

}  // namespace

frameStyle BuildFrameStyle(int32_t index) {
  const std::vector<StyleRow>& styles = Styles();
  // Negative indexes and those past the end give the front row: 31 is the last style and 32 is no
  // frame again.
  const StyleRow& row = index > 0 && index < std::ssize(styles) ? styles[index] : styles.front();
  Builder builder;
  // std::visit needs a call operator for each alternative of Layer, so a new kind of layer without
  // one does not compile.
  for (const Layer& layer : row.layers) std::visit(builder, layer);
  const auto [hue, saturation, brightness] = row.defaultHSB;
  // The order follows frameStyle, not StyleRow: the descriptions come before the colour mode. The
  // id is copied into a string, while the name stays a view.
  return {row.name,         row.id,         row.idValue, builder.Take(), row.colorMode,
          row.defaultColor, row.colorParam, hue,         saturation,     brightness};
}
