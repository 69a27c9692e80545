#pragma once

// Where a local correction or a retouch spot acts. Positions are fractions of the unwarped, uncropped picture.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "foundation/geometry/ellipse.h"
#include "foundation/text/string.h"
#include "settings/geometry/crop_params.h"
#include "settings/masks/mask_ref.h"

class zv_mask_visitor;
struct zv_area_transform;

enum class MaskKind : int32_t { kPolygon, kEllipse, kPaint, kGradient, kCircularGradient, kClip };

/// The stored "What" text, such as "Mask/Paint".
const char* MaskKindName(MaskKind kind);
std::optional<MaskKind> MaskKindFromName(std::string_view name);

enum class MapDirection { kForward, kBackward };

/// The centre of what has none.
inline constexpr dng_point_real64 kNoMaskCenter{-1, -1};

class zv_mask {
 public:
  virtual ~zv_mask() = default;

  virtual MaskKind Kind() const = 0;
  virtual std::unique_ptr<zv_mask> Clone() const = 0;
  virtual void Accept(zv_mask_visitor& visitor) const = 0;

  /// Whether it covers nothing.
  virtual bool IsNull() const = 0;
  /// Whether rendering it needs the picture's colours.
  virtual bool UsesAutoMask() const { return false; }
  /// `aspect` is the picture's width over its height.
  virtual dng_point_real64 Center(double aspect) const = 0;

  /// Under an affine map of (v, h, 1); null for the kinds that cannot be transformed.
  virtual std::unique_ptr<zv_mask> TransformedClone(const dng_matrix&) const { return nullptr; }
  virtual void Offset(dng_point_real64 offset) = 0;
  virtual void Map(const zv_area_transform& transform, MapDirection direction) = 0;

  /// -1, 0 or 1 by geometry; 1 when a NaN decides. The other mask must be of the same kind.
  virtual int Compare(const zv_mask& other) const = 0;
  /// The geometry alone.
  virtual void WriteDigest(dng_md5_printer& printer) const = 0;
  dng_fingerprint Fingerprint() const;

  dng_string fMaskID;
  double fMaskValue = 1;  ///< What it paints towards: 1 adds the correction, 0 erases it.
};

/// What every kind does in the same way.
template <class Mask, MaskKind kMaskKind>
class zv_mask_of_kind : public zv_mask {
 public:
  static constexpr MaskKind kKind = kMaskKind;

  MaskKind Kind() const final { return kKind; }
  std::unique_ptr<zv_mask> Clone() const final { return std::make_unique<Mask>(static_cast<const Mask&>(*this)); }

 private:
  // Only `Mask` itself derives from this, so that the cast in Clone holds.
  zv_mask_of_kind() = default;
  friend Mask;
};

class zv_mask_polygon final : public zv_mask_of_kind<zv_mask_polygon, MaskKind::kPolygon> {
 public:
  void Accept(zv_mask_visitor& visitor) const override;
  bool IsNull() const override { return fPoints.empty(); }
  dng_point_real64 Center(double aspect) const override;
  void Offset(dng_point_real64 offset) override;
  void Map(const zv_area_transform& transform, MapDirection direction) override;
  int Compare(const zv_mask& other) const override;
  void WriteDigest(dng_md5_printer& printer) const override;

  std::vector<dng_point_real64> fPoints;
};

class zv_mask_ellipse final : public zv_mask_of_kind<zv_mask_ellipse, MaskKind::kEllipse> {
 public:
  void Accept(zv_mask_visitor& visitor) const override;
  bool IsNull() const override { return fEllipse.fRadius.v == 0 || fEllipse.fRadius.h == 0; }
  dng_point_real64 Center(double) const override { return fEllipse.fCenter; }
  std::unique_ptr<zv_mask> TransformedClone(const dng_matrix& matrix) const override;
  void Offset(dng_point_real64 offset) override { fEllipse.fCenter = fEllipse.fCenter + offset; }
  void Map(const zv_area_transform& transform, MapDirection direction) override;
  int Compare(const zv_mask& other) const override;
  void WriteDigest(dng_md5_printer& printer) const override;

  zv_ellipse fEllipse;
  double fCenterValue = 0;
  double fPerimeterValue = 0;
};

/// One stamp of a brush.
struct zv_paint_dab {
  dng_point_real64 fCenter;
  float fRadius = 0;
  float fFlow = 1;  ///< In the internal form; negative erases.
  float fCenterWeight = 0;
  bool fAutoMask = false;  ///< Covers only colours like those under the dab.

  bool operator==(const zv_paint_dab&) const = default;
};

/// Between the flow that is stored and the form that the dabs hold.
double FlowToInternal(double flow);
double FlowFromInternal(double flow);

class zv_mask_paint final : public zv_mask_of_kind<zv_mask_paint, MaskKind::kPaint> {
 public:
  void Accept(zv_mask_visitor& visitor) const override;
  bool IsNull() const override { return fDabs.empty(); }
  bool UsesAutoMask() const override;
  /// The centre of the dab nearest to the mean.
  dng_point_real64 Center(double aspect) const override;
  void Offset(dng_point_real64 offset) override;
  void Map(const zv_area_transform& transform, MapDirection direction) override;
  int Compare(const zv_mask& other) const override;
  void WriteDigest(dng_md5_printer& printer) const override;

  /// Whether the other stroke is this one with more dabs.
  bool IsPrefixOf(const zv_mask_paint& other) const;

  // What the first dab starts from in the stored form; every dab has its own copy.
  double fRadius = 0;
  double fFlow = 1;
  double fCenterWeight = 0;

  bool fFeathered = false;  ///< The softer dab of retouch spots. Never stored.
  std::vector<zv_paint_dab> fDabs;
};

class zv_mask_gradient final : public zv_mask_of_kind<zv_mask_gradient, MaskKind::kGradient> {
 public:
  void Accept(zv_mask_visitor& visitor) const override;
  bool IsNull() const override { return fZeroPoint == fFullPoint; }
  dng_point_real64 Center(double) const override { return 0.5 * (fZeroPoint + fFullPoint); }
  std::unique_ptr<zv_mask> TransformedClone(const dng_matrix& matrix) const override;
  void Offset(dng_point_real64 offset) override;
  void Map(const zv_area_transform& transform, MapDirection direction) override;
  int Compare(const zv_mask& other) const override;
  void WriteDigest(dng_md5_printer& printer) const override;

  dng_point_real64 fZeroPoint;
  dng_point_real64 fFullPoint;
};

/// The ellipse inscribed in a rotated rectangle, which may cross the picture's edge.
class zv_mask_circular_gradient final : public zv_mask_of_kind<zv_mask_circular_gradient, MaskKind::kCircularGradient> {
 public:
  void Accept(zv_mask_visitor& visitor) const override;
  bool IsNull() const override { return !fRect.IsValid(); }
  dng_point_real64 Center(double) const override { return IsNull() ? kNoMaskCenter : RectCenter(); }
  std::unique_ptr<zv_mask> TransformedClone(const dng_matrix& matrix) const override;
  void Offset(dng_point_real64 offset) override;
  void Map(const zv_area_transform& transform, MapDirection direction) override;
  int Compare(const zv_mask& other) const override;
  void WriteDigest(dng_md5_printer& printer) const override;

  const zv_crop_params& Rect() const { return fRect; }
  void SetRect(const zv_crop_params& rect);
  dng_point_real64 RectCenter() const { return {(fRect.fTop + fRect.fBottom) / 2, (fRect.fLeft + fRect.fRight) / 2}; }

  int32_t fMidpoint = 50;
  int32_t fRoundness = 0;
  int32_t fFeather = 50;
  bool fFlipped = false;
  int32_t fVersion = 2;

 private:
  zv_crop_params fRect{.fBounds = false};
};

/// One mask, limited by another. Either may be missing.
class zv_mask_clip final : public zv_mask_of_kind<zv_mask_clip, MaskKind::kClip> {
 public:
  void Accept(zv_mask_visitor& visitor) const override;
  bool IsNull() const override { return !fMask || fMask->IsNull(); }
  dng_point_real64 Center(double aspect) const override { return fMask ? fMask->Center(aspect) : kNoMaskCenter; }
  std::unique_ptr<zv_mask> TransformedClone(const dng_matrix& matrix) const override;
  void Offset(dng_point_real64 offset) override;
  void Map(const zv_area_transform& transform, MapDirection direction) override;
  int Compare(const zv_mask& other) const override;
  void WriteDigest(dng_md5_printer& printer) const override;

  zv_mask_ref fMask;
  zv_mask_ref fClip;
};

class zv_mask_visitor {
 public:
  virtual ~zv_mask_visitor() = default;

  virtual void VisitPolygon(const zv_mask_polygon& mask) = 0;
  virtual void VisitEllipse(const zv_mask_ellipse& mask) = 0;
  virtual void VisitPaint(const zv_mask_paint& mask) = 0;
  virtual void VisitGradient(const zv_mask_gradient& mask) = 0;
  virtual void VisitCircularGradient(const zv_mask_circular_gradient& mask) = 0;
  virtual void VisitClip(const zv_mask_clip& mask) = 0;
};

/// -1, 0 or 1: by kind, then by value, then by geometry.
int CompareMasks(const zv_mask& a, const zv_mask& b);

/// Copies that may be changed, of all but the empty handles.
std::vector<std::unique_ptr<zv_mask>> CloneMaskList(const zv_mask_list& masks);
