/*
 * Reads and writes masks as nested XMP structures, each marked by a "What" that names its kind.
 * Reading picks a function by that name, then adds the fields common to all kinds; writing stores
 * kind and value first and lets a visitor add the rest. Clips hold further masks, so both
 * directions call themselves again for the children, and reading counts the depth. Brush strokes
 * are kept as a list of short commands that share one running brush state, so the order of that
 * list is part of the data.
 */
#include "settings/xmp/mask_xmp.h"

#include <algorithm>
#include <cmath>

#include "foundation/core/scalar.h"
#include "foundation/text/numbers.h"
#include "settings/masks/mask.h"
#include "settings/xmp/params_reader.h"
#include "settings/xmp/params_writer.h"

namespace {

/// Clips may hold clips; a file must not be able to exhaust the stack with them.
constexpr uint32_t kDeepestClip = 8;

// The result is built with the vertical coordinate first, so the y key is read before the x key.
// Both are required, and the complaint becomes the error if either is missing.
dng_point_real64 ReadPoint(const zv_params_reader& reader, const char* xKey, const char* yKey, const char* complaint) {
  return {Required(reader.Get_real64(yKey), complaint), Required(reader.Get_real64(xKey), complaint)};
}

zv_mask_polygon ReadPolygonMask(const zv_params_reader& reader) {
  zv_mask_polygon mask;
  // Array items are numbered from 1. A missing or empty list gives a polygon without points, not
  // an error.
  for (uint32_t index = 1, count = reader.CountItems("Points"); index <= count; ++index) {
    mask.fPoints.push_back(ReadPoint(reader.Item("Points", index), "X", "Y", "Could not read point coordinates"));
  }
  return mask;
}

zv_mask_ellipse ReadEllipseMask(const zv_params_reader& reader) {
  constexpr double kLargestAlpha = zv_ellipse_geometry::kMaxAlpha;
  zv_mask_ellipse mask;
  const dng_point_real64 size = ReadPoint(reader, "SizeX", "SizeY", "Could not read ellipse size");
  const double alpha = Required(reader.Get_real64("Alpha"), "Could not read ellipse alpha");
  // A negative size becomes 0 and alpha is brought into its range, whereas a missing value is an
  // error.
  mask.fEllipse = {ReadPoint(reader, "X", "Y", "Could not read ellipse center"),
                   {std::max(size.v, 0.0), std::max(size.h, 0.0)},
                   Clamp(alpha, -kLargestAlpha, kLargestAlpha)};
  mask.fCenterValue = Required(reader.Get_real64("CenterValue"), "Could not read ellipse center value");
  mask.fPerimeterValue = Required(reader.Get_real64("PerimeterValue"), "Could not read ellipse perimeter value");
  return mask;
}

// The brush state before the first command. Reader and writer both start from it, so settings
// equal to the stroke's own need no command. Narrowing to float here also lets DabCommands compare
// like with like, because dabs hold floats.
zv_paint_dab InitialDab(const zv_mask_paint& stroke) {
  return {.fRadius = static_cast<float>(stroke.fRadius),
          .fFlow = static_cast<float>(stroke.fFlow),
          .fCenterWeight = static_cast<float>(stroke.fCenterWeight)};
}

/// A command is a letter with up to two numbers. It places a dab, or changes the brush for those that follow.
void RunDabCommand(std::string_view command, zv_paint_dab& brush, std::vector<zv_paint_dab>& dabs) {
  if (command.empty()) return;
  double numbers[2] = {};
  // At most two numbers are read, and any that are missing stay 0. The count tells a written 0
  // from an absent one.
  const size_t count = ScanReals(command.substr(1), numbers);
  const double value = numbers[0];
  // Flow and centre weight may lie from -1 to 1: "f 0.5" changes the flow, while "f 1.5" or a bare
  // "f" is ignored.
  const bool isFraction = count > 0 && std::abs(value) <= 1;
  switch (command.front()) {
    case 'M':
    case 'd':
      if (count < 2) break;
      // M switches the automatic mask on and it stays on, so a d that follows also places a masked
      // dab until an m comes.
      brush.fAutoMask |= command.front() == 'M';
      brush.fCenter = {numbers[1], numbers[0]};
      dabs.push_back(brush);
      break;
    case 'r':
      // A radius of 0 or less, or none at all, keeps the radius in use.
      if (value > 0) brush.fRadius = static_cast<float>(value);
      break;
    case 'f':
      if (isFraction) brush.fFlow = static_cast<float>(FlowToInternal(value));
      break;
    case 'h':
      if (isFraction) brush.fCenterWeight = static_cast<float>(value);
      break;
    case 'm': brush.fAutoMask = false; break;
    case 's': brush.fAutoMask = true; break;
    default: break;  // A command of a later version changes nothing that we draw.
  }
}

// The inverse of RunDabCommand: before each dab it writes only the settings that differ from the
// dab before. Two dabs that differ just in radius give d, r, d.
dng_string_list DabCommands(const zv_mask_paint& stroke) {
  constexpr int kRadiusDecimals = 6;
  constexpr int kBrushDecimals = 4;
  dng_string_list commands;
  zv_paint_dab previous = InitialDab(stroke);
  for (const zv_paint_dab& dab : stroke.fDabs) {
    if (dab.fRadius != previous.fRadius) commands.Append("r " + FormatFixed(dab.fRadius, kRadiusDecimals));
    if (dab.fFlow != previous.fFlow) commands.Append("f " + FormatFixed(FlowFromInternal(dab.fFlow), kBrushDecimals));
    if (dab.fCenterWeight != previous.fCenterWeight) {
      commands.Append("h " + FormatFixed(dab.fCenterWeight, kBrushDecimals));
    }
    // Only switching off needs its own command, since M switches on by itself. Dabs with the mask
    // on, on and off give M, M, m, d.
    if (previous.fAutoMask && !dab.fAutoMask) commands.Append("m");
    commands.Append((dab.fAutoMask ? "M " : "d ") + JoinReals({dab.fCenter.h, dab.fCenter.v}));
    previous = dab;
  }
  return commands;
}

zv_mask_paint ReadPaintMask(const zv_params_reader& reader) {
  zv_mask_paint mask;
  // The stored flow is on another scale than the one used in memory. It is limited to 0 to 1
  // before the conversion, and WriteMask's visitor converts it back.
  mask.fFlow = FlowToInternal(Clamp01(Required(reader.Get_real64("Flow"), "Could not read stroke flow")));
  mask.fCenterWeight = Clamp01(reader.Get_real64("CenterWeight").value_or(0));
  mask.fRadius = Required(reader.Get_real64("Radius"), "Could not read stroke radius");

  // A stroke without dabs is stored without the list.
  zv_paint_dab brush = InitialDab(mask);
  // One brush is handed to every command, so each change lasts for the dabs after it. The flow,
  // weight and radius of the stroke must be set before this brush is made from them.
  for (const dng_string& command : reader.GetStringList("Dabs")) RunDabCommand(command, brush, mask.fDabs);
  return mask;
}

zv_mask_gradient ReadGradientMask(const zv_params_reader& reader) {
  zv_mask_gradient mask;
  mask.fZeroPoint = ReadPoint(reader, "ZeroX", "ZeroY", "Could not read gradient zero point");
  mask.fFullPoint = ReadPoint(reader, "FullX", "FullY", "Could not read gradient full point");
  return mask;
}

zv_mask_circular_gradient ReadCircularGradientMask(const zv_params_reader& reader) {
  const auto side = [&](const char* key) { return Required(reader.Get_real64(key), "Bad crop"); };
  zv_mask_circular_gradient mask;
  // The ellipse is kept as a crop rectangle with an angle, and all five numbers are required.
  mask.SetRect({side("Top"), side("Left"), side("Bottom"), side("Right"), side("Angle")});
  mask.fMidpoint = Clamp(Required(reader.Get_int32("Midpoint"), "Bad midpoint"), 0, 100);
  mask.fRoundness = Clamp(Required(reader.Get_int32("Roundness"), "Bad roundness"), -100, 100);
  mask.fFeather = Clamp(Required(reader.Get_int32("Feather"), "Bad feather"), 0, 100);
  mask.fFlipped = Required(reader.GetBoolean("Flipped"), "Bad flipped");

  // The feather of the first version reached half as far.
  if (const int32_t version = reader.Get_int32("Version").value_or(1); version > 1) {
    mask.fVersion = version;
  } else {
    // Halves and rounds up, so 100 becomes 50, 25 becomes 13 and 0 stays 0. A file without a
    // version counts as the first one.
    mask.fFeather = (mask.fFeather + 1) / 2;
  }
  return mask;
}

// Declared ahead because clips read their children through it and it in turn reads clips.
zv_mask_ref ReadMaskAtDepth(const zv_params_reader& reader, uint32_t depth);

zv_mask_clip ReadClipMask(const zv_params_reader& reader, uint32_t depth) {
  // The outermost mask has depth 0, so eight clips may be nested and a ninth is refused. A simple
  // shape inside the eighth is still read.
  RequireFormat(depth < kDeepestClip, "Could not read mask for clipped construct");
  zv_mask_clip mask;
  // A missing child is left empty and is not an error.
  if (reader.Exists("Mask")) mask.fMask = ReadMaskAtDepth(reader.Struct("Mask"), depth + 1);
  if (reader.Exists("Clip")) mask.fClip = ReadMaskAtDepth(reader.Struct("Clip"), depth + 1);
  return mask;
}

template <class Mask>
zv_mask_ref WithCommonFields(Mask mask, const zv_params_reader& reader) {
  AssignIfPresent(mask.fMaskID, reader.GetString("MaskID"));
  const bool erases = reader.GetBoolean("Erase").value_or(false);
  // An explicit "MaskValue" wins over "Erase". Without one, an erasing mask gets 0 and any other
  // gets 1.
  mask.fMaskValue = Clamp(reader.Get_real64("MaskValue").value_or(erases ? 0 : 1), -1, 1);
  return mask;
}

zv_mask_ref ReadMaskAtDepth(const zv_params_reader& reader, uint32_t depth) {
  // A missing or unknown kind is an error, because nothing else tells which fields to expect.
  const auto kind = MaskKindFromName(reader.GetString("What").value_or(dng_string()));
  switch (Required(kind, "Could not read mask")) {
    case MaskKind::kPolygon: return WithCommonFields(ReadPolygonMask(reader), reader);
    case MaskKind::kEllipse: return WithCommonFields(ReadEllipseMask(reader), reader);
    case MaskKind::kPaint: return WithCommonFields(ReadPaintMask(reader), reader);
    case MaskKind::kGradient: return WithCommonFields(ReadGradientMask(reader), reader);
    case MaskKind::kCircularGradient: return WithCommonFields(ReadCircularGradientMask(reader), reader);
    case MaskKind::kClip: return WithCommonFields(ReadClipMask(reader, depth), reader);
  }
  ThrowBadFormat("Could not read mask");
}

// Writes only what is special to each kind; WriteMask has already stored the kind and the value in
// the same structure. The writer is borrowed and must outlive the visitor.
class zv_mask_writer final : public zv_mask_visitor {
 public:
  explicit zv_mask_writer(zv_structured_writer& writer) : fWriter(writer) {}

  void VisitPolygon(const zv_mask_polygon& mask) override {
    const zv_structured_scope points = fWriter.BeginArray("Points");
    for (uint32_t index = 0; const dng_point_real64& point : mask.fPoints) {
      // Each scope keeps its item open until the end of the turn, so the point lands inside it and
      // the item is closed before the next begins. The array scope outlives them all.
      const zv_structured_scope item = fWriter.BeginArrayItem(++index);
      WritePoint("X", "Y", point);
    }
  }

  void VisitEllipse(const zv_mask_ellipse& mask) override {
    WritePoint("X", "Y", mask.fEllipse.fCenter);
    WritePoint("SizeX", "SizeY", mask.fEllipse.fRadius);
    fWriter.SetReal("Alpha", mask.fEllipse.fAlpha);
    fWriter.SetReal("CenterValue", mask.fCenterValue);
    fWriter.SetReal("PerimeterValue", mask.fPerimeterValue);
  }

  void VisitPaint(const zv_mask_paint& mask) override {
    fWriter.SetReal("Radius", mask.fRadius);
    fWriter.SetReal("Flow", FlowFromInternal(mask.fFlow));
    fWriter.SetReal("CenterWeight", mask.fCenterWeight);
    // Marked as ordered because a command changes the meaning of those after it.
    fWriter.SetStringList("Dabs", DabCommands(mask), /*unordered=*/false);
  }

  void VisitGradient(const zv_mask_gradient& mask) override {
    WritePoint("ZeroX", "ZeroY", mask.fZeroPoint);
    WritePoint("FullX", "FullY", mask.fFullPoint);
  }

  void VisitCircularGradient(const zv_mask_circular_gradient& mask) override {
    const zv_crop_params& rect = mask.Rect();
    fWriter.SetReal("Top", rect.fTop);
    fWriter.SetReal("Left", rect.fLeft);
    fWriter.SetReal("Bottom", rect.fBottom);
    fWriter.SetReal("Right", rect.fRight);
    fWriter.SetReal("Angle", rect.fAngle);
    fWriter.SetInteger("Midpoint", mask.fMidpoint);
    fWriter.SetInteger("Roundness", mask.fRoundness);
    fWriter.SetInteger("Feather", mask.fFeather);
    fWriter.SetBoolean("Flipped", mask.fFlipped);
    fWriter.SetInteger("Version", mask.fVersion);
  }

  void VisitClip(const zv_mask_clip& mask) override {
    // Without a mask to clip, the clip shape is not written either, and the result reads back as
    // an empty clip.
    if (!mask.fMask) return;
    WriteChild("Mask", *mask.fMask);
    if (mask.fClip) WriteChild("Clip", *mask.fClip);
  }

 private:
  void WritePoint(const char* xKey, const char* yKey, dng_point_real64 point) {
    fWriter.SetReal(xKey, point.h);
    fWriter.SetReal(yKey, point.v);
  }

  void WriteChild(const char* key, const zv_mask& child) {
    // The structure stays open while the child writes itself, so the child's fields go under this
    // key. A child that is a clip comes back here for its own children.
    const zv_structured_scope scope = fWriter.BeginStruct(key);
    WriteMask(child, fWriter);
  }

  zv_structured_writer& fWriter;
};

}  // namespace

// The depth starts at 0 for each call, so every mask in a list has the full allowance for nesting.
zv_mask_ref ReadMask(const zv_params_reader& reader) { return ReadMaskAtDepth(reader, 0); }

void WriteMask(const zv_mask& mask, zv_structured_writer& writer) {
  writer.SetString("What", MaskKindName(mask.Kind()));
  writer.SetReal("MaskValue", mask.fMaskValue);
  zv_mask_writer visitor(writer);
  mask.Accept(visitor);
}

zv_mask_list ReadMaskList(const zv_params_reader& reader, std::string_view key) {
  zv_mask_list masks;
  for (uint32_t index = 1, count = reader.CountItems(key); index <= count; ++index) {
    // An error in one mask ends the reading of the whole list; no partial list is returned.
    masks.push_back(ReadMask(reader.Item(key, index)));
  }
  return masks;
}

void WriteMaskList(const zv_mask_list& masks, zv_structured_writer& writer, std::string_view key) {
  const zv_structured_scope array = writer.BeginArray(key);
  for (uint32_t index = 0; const zv_mask_ref& mask : masks) {
    // Empty entries are skipped before the index moves on, so the items stay numbered without
    // gaps: a mask, an empty entry and a mask become items 1 and 2.
    if (!mask) continue;
    const zv_structured_scope item = writer.BeginArrayItem(++index);
    WriteMask(*mask, writer);
  }
}
