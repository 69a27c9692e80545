#pragma once

#include "xaml/type_table.h"

namespace Kiravo {

/// What the Facebook component offers to markup: its share dialog.
const XamlTypeTable& FbComponentTypes();

}  // namespace Kiravo
