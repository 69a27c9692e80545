/*
 * Keeps a crop box upright on screen over a picture that may be mirrored, turned and tilted, and
 * turns it back into fractions of the picture. The box centre and fCenterInImage name the same
 * point in two coordinate systems, and ImageToView is built on that pair. A drag starts with
 * BeginDrag, which fixes the scale and the starting box; the moves after it take the whole shift
 * since then, limit it with ConstrainCropRect and store the result through PlaceBox.
 */
#include "edit/crop/crop_data.h"

#include <QtMath>

#include <algorithm>
#include <array>

namespace Kiravo {
namespace {

/// Lets a box that touches an edge slide along it in spite of rounding.
constexpr double kSlack = 1e-6;

std::array<QPointF, 4> Corners(const QRectF& box) {
  return {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
}

QRectF CentredOn(QPointF centre, QSizeF size) { return {centre - QPointF(size.width(), size.height()) / 2, size}; }

/// The share of the way from one position to another that stays between 0 and `length`.
double ShareWithin(double from, double to, double length) {
  if (to >= -kSlack && to <= length + kSlack) return 1;
  const double end = std::clamp(to, 0.0, length);
  // From 150 to 250 with a length of 200, end is 200 and the share is 50 / 100 = 0.5. A start on
  // or beyond that end gives 0, so the position stays put.
  const bool startsInside = (end - from) * (to - end) > 0;
  return startsInside ? (end - from) / (to - from) : 0;
}

double ShareWithin(QPointF from, QPointF to, QSizeF area) {
  return std::min(ShareWithin(from.x(), to.x(), area.width()), ShareWithin(from.y(), to.y(), area.height()));
}

double HoldFromEnds(double position, double distance, double length) {
  return std::max(distance, std::min(position, length - distance));
}

}  // namespace

CropData::CropData(QSizeF holder, QSizeF image, const CropValues& crop, KvoImageOrientation orientation)
    : fHolder(holder),
      fImage(image),
      fOrientation(orientation),
      fTurn(GetScaleRotationFrom(orientation)),
      fAngle(crop.angle * fTurn.scaleX) {
  const QRectF picture({}, image);
  const QSizeF room = (holder - 2 * QSizeF(kMargin, kMargin)).expandedTo({1, 1});
  fScale = FitScale(ImageAxes().mapRect(picture).size(), room);

  const QPointF first(crop.left * image.width(), crop.top * image.height());
  const QPointF second(crop.right * image.width(), crop.bottom * image.height());
  // The corners are turned as a vector, since the box is upright on screen but not in a tilted
  // picture. With no turn or tilt, 400 by 300 cropped from 0.25 to 0.75 spans 200 by 150, which at
  // a scale of 0.5 makes a box of 100 by 75.
  const QPointF diagonal = ImageAxes().map(second - first) * fScale;
  fCenterInImage = (first + second) / 2;
  fChosenSize = {std::abs(diagonal.x()), std::abs(diagonal.y())};
  fBox =
      CentredOn(QRectF({}, holder).center() + ImageAxes().map(fCenterInImage - picture.center()) * fScale, fChosenSize);
}

CropValues CropData::Values() const {
  // The constructor applied the same factor, so applying it again restores the sign: with scaleX
  // -1, a tilt of 5 is held as -5 and given back as 5.
  const double angle = fAngle * fTurn.scaleX;
  const QSizeF half = Turned(fBox.size(), fTurn.angle) / (2 * Scale());
  const QPointF reach = QTransform().rotate(angle).map(QPointF(half.width(), half.height()));
  const QPointF first = fCenterInImage - reach;
  const QPointF second = fCenterInImage + reach;
  // A crop that reaches an edge must do so exactly, or the whole picture would count as cropped.
  const auto fraction = [](double position, double length) { return std::round(position / length * 1e9) / 1e9; };
  return {.top = fraction(first.y(), fImage.height()),
          .left = fraction(first.x(), fImage.width()),
          .bottom = fraction(second.y(), fImage.height()),
          .right = fraction(second.x(), fImage.width()),
          .angle = angle};
}

QTransform CropData::ImageAxes() const { return QTransform().rotate(Rotation()).scale(fTurn.scaleX, 1); }

QTransform CropData::ImageToView() const {
  // A product applies its left factor first: crop centre to the origin, mirror and turn, scale,
  // then out to the box centre.
  return QTransform::fromTranslate(-fCenterInImage.x(), -fCenterInImage.y()) * ImageAxes() *
         QTransform::fromScale(Scale(), Scale()) * QTransform::fromTranslate(fBox.center().x(), fBox.center().y());
}

QSizeF CropData::HalfExtent() const { return ImageAxes().inverted().mapRect(fBox).size() / 2; }

double CropData::ComputeStraightenScale() const {
  const double roomAcross = std::min(fCenterInImage.x(), fImage.width() - fCenterInImage.x());
  const double roomDown = std::min(fCenterInImage.y(), fImage.height() - fCenterInImage.y());
  const QSizeF needed = HalfExtent() / fScale;
  // At 1 the box just fits at fScale; a need of 120 with room for 100 gives 1.2.
  return std::max(needed.width() / roomAcross, needed.height() / roomDown);
}

int CropData::StraightenLimit() const {
  const auto [shortSide, longSide] = std::minmax({fImage.width(), fImage.height()});
  // The slack keeps rounding from turning the 45 degrees of a square into 44; 400 by 300 gives
  // 36.87, cut to 36.
  return int(qRadiansToDegrees(std::atan2(shortSide, longSide)) + kSlack);
}

double CropData::PictureRatio() const {
  const QSizeF upright = Turned(fImage, fTurn.angle);
  return upright.width() / upright.height();
}

void CropData::SetAspectRatio(double ratio) {
  // fChosenSize is left unchanged, so trying shapes in turn does not shrink the box: from 200 by
  // 150, ratio 1 gives 150 by 150, and ratio 2 then gives 200 by 100.
  fBox = CentredOn(fBox.center(), QSizeF(ratio, 1).scaled(fChosenSize, Qt::KeepAspectRatio));
}

void CropData::BeginDrag() {
  fScale = Scale();
  fBoxAtDragStart = fBox;
}

void CropData::DropBox(QPointF shift) {
  const int steps = int(std::max(std::abs(shift.x()), std::abs(shift.y()))) / kPullStep;
  QPointF kept = shift;
  // Pulls the shift back in equal parts until a corner of the box lies on the picture: with 4
  // steps it tries 1, 0.75, 0.5, 0.25 and 0 of it. A shift too short for one step is kept whole.
  for (int step = 0; step <= steps && steps > 0; ++step) {
    kept = shift * (1 - double(step) / steps);
    if (Overlaps(DraggedBox(kept))) break;
  }
  MoveBox(kept);
}

bool CropData::Overlaps(const QRectF& box) const {
  const QTransform viewToImage = ImageToView().inverted();
  const QRectF picture = QRectF({}, fImage).adjusted(-kSlack, -kSlack, kSlack, kSlack);
  return std::ranges::any_of(Corners(box), [&](QPointF corner) { return picture.contains(viewToImage.map(corner)); });
}

void CropData::MoveBox(QPointF shift) {
  const QPointF inHolder = fBoxAtDragStart.center() + shift;
  // The centre is held inside the holder first, then inside the picture; with a tilt the second
  // may push the box out of the holder again, which ConstrainCropRect at the end catches.
  const QPointF wanted =
      ImageToView().inverted().map(QPointF(HoldFromEnds(inHolder.x(), fBox.width() / 2, fHolder.width()),
                                           HoldFromEnds(inHolder.y(), fBox.height() / 2, fHolder.height())));
  const QSizeF half = HalfExtent() / fScale;
  const QPointF onPicture(HoldFromEnds(wanted.x(), half.width(), fImage.width()),
                          HoldFromEnds(wanted.y(), half.height(), fImage.height()));
  PlaceBox(ConstrainCropRect(fBoxAtDragStart, CentredOn(ImageToView().map(onPicture), fBox.size())));
}

void CropData::MoveEdges(Qt::Edges edges, QPointF shift, bool keepRatio) {
  const QRectF& start = fBoxAtDragStart;
  const bool movesAcross = edges & (Qt::LeftEdge | Qt::RightEdge);
  const bool movesDown = edges & (Qt::TopEdge | Qt::BottomEdge);
  // An axis that is not dragged follows the other one, which picks the corner that stays put: the
  // top or left edge alone holds the bottom right, the bottom or right edge alone the top left.
  const bool movesLeft = edges & (movesAcross ? Qt::LeftEdge : Qt::TopEdge);
  const bool movesTop = edges & (movesDown ? Qt::TopEdge : Qt::LeftEdge);
  const auto sized = [&](QSizeF size) {
    return QRectF(movesLeft ? start.right() - size.width() : start.left(),
                  movesTop ? start.bottom() - size.height() : start.top(), size.width(), size.height());
  };

  QSizeF size = start.size();
  if (movesAcross) size.rwidth() += movesLeft ? -shift.x() : shift.x();
  if (movesDown) size.rheight() += movesTop ? -shift.y() : shift.y();
  // A box that is already smaller than the minimum is not forced to grow.
  const QSizeF least = QSizeF(kMinimumSide, kMinimumSide).boundedTo(start.size());

  if (keepRatio) {
    const double across = size.width() / start.width();
    const double down = size.height() / start.height();
    // At a corner the smaller growth wins: 200 by 100 dragged out by 20 and 50 gives 1.1 and 1.5,
    // so 220 by 110.
    const double growth = !movesDown ? across : !movesAcross ? down : std::min(across, down);
    size = start.size() * std::max({growth, least.width() / start.width(), least.height() / start.height()});
    PlaceBox(ConstrainCropRect(start, sized(size)));
  } else {
    // Where one side is stopped, the other may still follow the pointer.
    size = size.expandedTo(least);
    QRectF box = ConstrainCropRect(start, sized(size));
    box = ConstrainCropRect(box, sized({size.width(), box.height()}));
    PlaceBox(ConstrainCropRect(box, sized({box.width(), size.height()})));
  }
}

QRectF CropData::ConstrainCropRect(const QRectF& from, const QRectF& to) const {
  const QTransform viewToImage = ImageToView().inverted();
  const std::array starts = Corners(from);
  const std::array ends = Corners(to);
  // One share serves for the four corners, so the tightest one decides. Shares along a line
  // survive the mapping, so those from screen and picture can be compared.
  double share = 1;
  for (size_t corner = 0; corner < starts.size(); ++corner) {
    share = std::min({share, ShareWithin(starts[corner], ends[corner], fHolder),
                      ShareWithin(viewToImage.map(starts[corner]), viewToImage.map(ends[corner]), fImage)});
  }
  return {from.topLeft() + (to.topLeft() - from.topLeft()) * share, from.size() + (to.size() - from.size()) * share};
}

void CropData::PlaceBox(const QRectF& box) {
  // Has to come before fBox changes, because ImageToView uses the old box; at an unchanged scale
  // the picture then stays still on screen while the box moves.
  fCenterInImage = ImageToView().inverted().map(box.center());
  fBox = box;
  fChosenSize = box.size();
}

}  // namespace Kiravo
