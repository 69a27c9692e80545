#pragma once

#include "xaml/type_table.h"

namespace Kiravo {

inline constexpr char kItemsControlType[] = "Windows.UI.Xaml.Controls.ItemsControl";
inline constexpr char kBrushType[] = "Windows.UI.Xaml.Media.SolidColorBrush";

/// The controls that the platform lacks: the rating control and the packaged-page view. First in every chain.
const XamlTypeTable& ExtraControlsTypes();

/// The rows of the rating control and of the types that it needs, for the tables that list them too.
std::vector<XamlTypeRow> RatingRows();

}  // namespace Kiravo
