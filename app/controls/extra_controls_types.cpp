/*
 * Describes the rating control and the web view to markup, one row for each type, where rows refer
 * to each other by name. RatingRows gives the rating control and its helper types, MakeTable adds
 * the web view and the bases, and ExtraControlsTypes hands out the finished table.
 */
#include "controls/extra_controls_types.h"

#include <QColor>

#include "controls/web_view.h"

namespace Kiravo {
namespace {

constexpr char kSelectionModeType[] = "Kiravo.Controls.RatingSelectionMode";

// The bases of an enumeration have no class here; these give them type objects.
struct Enum {};
struct ValueType {};

XamlTypeTable MakeTable() {
  XamlTypeTable table{.types = RatingRows()};
  table.types.push_back(Creatable<WebView>("Kiravo.Controls.WebView", kUserControlType).Local());
  table.types.push_back(SystemType<UserControl>(kUserControlType));
  table.types.push_back(SystemType<QObject>(kObjectType));
  return table;
}

}  // namespace

// The bases and member types named in these rows have rows here too, except kObjectType, which
// MakeTable adds for its own table.
std::vector<XamlTypeRow> RatingRows() {
  return {
      Creatable<Rating>("Kiravo.Controls.Rating", kItemsControlType)
          .Member("PointerOverFill", kBrushType)
          .Member("PointerPressedFill", kBrushType)
          .Member("ReadOnlyFill", kBrushType)
          .Member("ItemCount", kInt32Type)
          .Member("SelectionMode", kSelectionModeType)
          .Member("Value", kDoubleType)
          .Member("WeightedValue", kDoubleType, MemberKind::kReadOnly),
      SystemType<ItemsControl>(kItemsControlType),
      SystemType<QColor>(kBrushType),
      SystemType<int>(kInt32Type),
      UserType<RatingSelectionMode>(kSelectionModeType, "System.Enum")
          .EnumValue("Continuous", static_cast<int>(RatingSelectionMode::kContinuous))
          .EnumValue("Individual", static_cast<int>(RatingSelectionMode::kIndividual)),
      UserType<Enum>("System.Enum", "System.ValueType"),
      UserType<ValueType>("System.ValueType", kObjectType),
      SystemType<double>(kDoubleType),
  };
}

// The static is built on the first call, once even if threads race for it, and the reference stays
// valid afterwards.
const XamlTypeTable& ExtraControlsTypes() {
  static const XamlTypeTable table = MakeTable();
  return table;
}

}  // namespace Kiravo
