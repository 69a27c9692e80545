// The geometry of masks.

#include "settings/masks/mask.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "foundation/geometry/area_transform.h"
#include "settings/text/enum_names.h"

namespace {

// In the order of MaskKind, since the position gives the kind.
constexpr const char* kKindNames[] = {"Mask/Polygon",  "Mask/Ellipse",          "Mask/Paint",
                                      "Mask/Gradient", "Mask/CircularGradient", "Mask/Clip"};

dng_point_real64 Mapped(dng_point_real64 point, const zv_area_transform& transform, MapDirection direction) {
  return direction == MapDirection::kForward ? transform.MapPoint(point) : transform.UnmapPoint(point);
}

// The items must not be empty, because the sum is divided by their count; callers test IsNull
// first. The position is an identity or a pointer to a member, which std::invoke applies alike.
dng_point_real64 Mean(const auto& items, auto position) {
  dng_point_real64 sum;
  for (const auto& item : items) sum = sum + std::invoke(position, item);
  return 1.0 / static_cast<double>(items.size()) * sum;
}

/// The rectangle that the quad is nearest to, with the flags of `rect`.
zv_crop_params Straightened(const dng_quad& quad, double aspect, const zv_crop_params& rect) {
  // Mapping can turn a rectangle into a quad with no right angles, which zv_crop_params cannot
  // hold, hence the nearest one. The aspect must be the one the quad's corners were made with.
  const auto [corners, angle] = quad.Straightened(aspect);
  return {.fTop = corners.t,
          .fLeft = corners.l,
          .fBottom = corners.b,
          .fRight = corners.r,
          .fAngle = angle,
          .fConstrainToWarp = rect.fConstrainToWarp,
          .fBounds = rect.fBounds};
}

// Changes a clone and puts it into the handle, so the mask that the handle held before is left as
// it was for any other holder. A missing child stays missing.
void ChangeChildren(zv_mask_clip& clip, auto change) {
  for (zv_mask_ref* child : {&clip.fMask, &clip.fClip}) {
    if (!*child) continue;
    std::unique_ptr<zv_mask> copy = (*child)->Clone();
    change(*copy);
    *child = std::move(copy);
  }
}

}  // namespace

const char* MaskKindName(MaskKind kind) { return NameOfEnum(kKindNames, kind); }
std::optional<MaskKind> MaskKindFromName(std::string_view name) {
  return EnumFromName<MaskKind>(kKindNames, name, /*caseSensitive=*/false);
}

double FlowToInternal(double flow) { return flow / (8 - 7 * std::abs(flow)); }
// The exact inverse: 1/9 gives (8/9) / (16/9) = 0.5. A change to one formula needs the matching
// change to the other.
double FlowFromInternal(double flow) { return 8 * flow / (7 * std::abs(flow) + 1); }

std::vector<std::unique_ptr<zv_mask>> CloneMaskList(const zv_mask_list& masks) {
  std::vector<std::unique_ptr<zv_mask>> clones;
  for (const zv_mask_ref& mask : masks) {
    // Empty handles are left out, so positions in the result can differ from those in the list.
    if (mask) clones.push_back(mask->Clone());
  }
  return clones;
}

// Polygon.

void zv_mask_polygon::Accept(zv_mask_visitor& visitor) const { visitor.VisitPolygon(*this); }

dng_point_real64 zv_mask_polygon::Center(double) const {
  // The mean of the corner points, not the centre of the area, so many points along one side pull
  // it that way.
  return IsNull() ? kNoMaskCenter : Mean(fPoints, std::identity());
}

void zv_mask_polygon::Offset(dng_point_real64 offset) {
  for (dng_point_real64& point : fPoints) point = point + offset;
}

void zv_mask_polygon::Map(const zv_area_transform& transform, MapDirection direction) {
  for (dng_point_real64& point : fPoints) point = Mapped(point, transform, direction);
}

// Ellipse.

void zv_mask_ellipse::Accept(zv_mask_visitor& visitor) const { visitor.VisitEllipse(*this); }

// Starts from a full copy, so the id, the mask value and the centre and perimeter values survive;
// only the shape is mapped.
std::unique_ptr<zv_mask> zv_mask_ellipse::TransformedClone(const dng_matrix& matrix) const {
  auto clone = std::make_unique<zv_mask_ellipse>(*this);
  clone->fEllipse = fEllipse.Transformed(matrix);
  return clone;
}

void zv_mask_ellipse::Map(const zv_area_transform& transform, MapDirection direction) {
  fEllipse = direction == MapDirection::kForward ? transform.MapEllipse(fEllipse) : transform.UnmapEllipse(fEllipse);
}

// Brush stroke.

void zv_mask_paint::Accept(zv_mask_visitor& visitor) const { visitor.VisitPaint(*this); }

// One such dab is enough to make the whole stroke need the picture's colours.
bool zv_mask_paint::UsesAutoMask() const { return std::ranges::any_of(fDabs, &zv_paint_dab::fAutoMask); }

dng_point_real64 zv_mask_paint::Center(double aspect) const {
  // Also protects the steps below: without dabs the mean would divide by zero and min_element
  // would return the end.
  if (IsNull()) return kNoMaskCenter;
  const dng_point_real64 mean = Mean(fDabs, &zv_paint_dab::fCenter);
  const auto distance = [&](const zv_paint_dab& dab) { return Distance(dab.fCenter, mean, aspect); };
  // Picks a real dab because the mean of a curved stroke can lie off the paint. Dabs at h 0.1, 0.2
  // and 0.9 on one row have the mean 0.4, so the answer is 0.2. On a tie the first dab wins.
  return std::ranges::min_element(fDabs, {}, distance)->fCenter;
}

void zv_mask_paint::Offset(dng_point_real64 offset) {
  for (zv_paint_dab& dab : fDabs) dab.fCenter = dab.fCenter + offset;
}

void zv_mask_paint::Map(const zv_area_transform& transform, MapDirection direction) {
  for (zv_paint_dab& dab : fDabs) {
    // Centre and radius are mapped together as a circle, as the transform can change the size as
    // well as the place. The stroke's own fRadius is not touched.
    const zv_circle circle{dab.fCenter, dab.fRadius};
    const zv_circle mapped =
        direction == MapDirection::kForward ? transform.MapCircle(circle) : transform.UnmapCircle(circle);
    dab.fCenter = mapped.center;
    dab.fRadius = static_cast<float>(mapped.radius);
  }
}

bool zv_mask_paint::IsPrefixOf(const zv_mask_paint& other) const {
  // The other stroke must be strictly longer, so equal strokes are not prefixes of each other. The
  // size test has to come before std::equal, which reads as many dabs from the other stroke as
  // this one has. Ids and mask values are ignored.
  return fRadius == other.fRadius && fFlow == other.fFlow && fCenterWeight == other.fCenterWeight &&
         fFeathered == other.fFeathered && fDabs.size() < other.fDabs.size() &&
         std::equal(fDabs.begin(), fDabs.end(), other.fDabs.begin());
}

// Linear gradient.

void zv_mask_gradient::Accept(zv_mask_visitor& visitor) const { visitor.VisitGradient(*this); }

std::unique_ptr<zv_mask> zv_mask_gradient::TransformedClone(const dng_matrix& matrix) const {
  auto clone = std::make_unique<zv_mask_gradient>(*this);
  // Mapping the two end points is enough to define the new gradient. If they land on the same
  // point the result is null, and zv_local_correction::Transformed drops it.
  clone->fZeroPoint = MapAffine(matrix, fZeroPoint);
  clone->fFullPoint = MapAffine(matrix, fFullPoint);
  return clone;
}

void zv_mask_gradient::Offset(dng_point_real64 offset) {
  fZeroPoint = fZeroPoint + offset;
  fFullPoint = fFullPoint + offset;
}

void zv_mask_gradient::Map(const zv_area_transform& transform, MapDirection direction) {
  fZeroPoint = Mapped(fZeroPoint, transform, direction);
  fFullPoint = Mapped(fFullPoint, transform, direction);
}

// Radial gradient.

void zv_mask_circular_gradient::Accept(zv_mask_visitor& visitor) const { visitor.VisitCircularGradient(*this); }

void zv_mask_circular_gradient::SetRect(const zv_crop_params& rect) {
  fRect = rect;
  // Cleared whatever the caller passes. Straightened copies the flag, so it stays false through
  // later mapping.
  fRect.fBounds = false;
}

std::unique_ptr<zv_mask> zv_mask_circular_gradient::TransformedClone(const dng_matrix& matrix) const {
  // The matrix works on plain fractions, so the corners are taken with aspect 1 and straightened
  // with 1 again. Map uses the transform's aspect for both steps instead.
  dng_quad quad{fRect.Corners(1)};
  quad.Transform(matrix);
  auto clone = std::make_unique<zv_mask_circular_gradient>(*this);
  clone->fRect = Straightened(quad, 1, fRect);
  return clone;
}

void zv_mask_circular_gradient::Offset(dng_point_real64 offset) {
  // Opposite sides move equally, so size and angle stay the same: top 0.2 and bottom 0.6 moved by
  // 0.1 shift the centre from 0.4 to 0.5.
  fRect.fTop += offset.v;
  fRect.fBottom += offset.v;
  fRect.fLeft += offset.h;
  fRect.fRight += offset.h;
}

void zv_mask_circular_gradient::Map(const zv_area_transform& transform, MapDirection direction) {
  const dng_quad quad{fRect.Corners(transform.fAspect)};
  fRect = Straightened(direction == MapDirection::kForward ? transform.MapQuad(quad) : transform.UnmapQuad(quad),
                       transform.fAspect, fRect);
}

// Clip.

void zv_mask_clip::Accept(zv_mask_visitor& visitor) const { visitor.VisitClip(*this); }

std::unique_ptr<zv_mask> zv_mask_clip::TransformedClone(const dng_matrix& matrix) const {
  auto clone = std::make_unique<zv_mask_clip>(*this);
  for (zv_mask_ref* child : {&clone->fMask, &clone->fClip}) {
    if (!*child) continue;
    *child = (*child)->TransformedClone(matrix);
    // One child that cannot be transformed, such as a polygon or a brush stroke, makes the whole
    // clip fail. Going on without the limiting mask would let the other one cover more than
    // before.
    if (!*child) return nullptr;
  }
  return clone;
}

void zv_mask_clip::Offset(dng_point_real64 offset) {
  // Both children move together, which keeps the limit in place relative to the mask.
  ChangeChildren(*this, [&](zv_mask& child) { child.Offset(offset); });
}

void zv_mask_clip::Map(const zv_area_transform& transform, MapDirection direction) {
  ChangeChildren(*this, [&](zv_mask& child) { child.Map(transform, direction); });
}
