#pragma once

#include "xaml/type_table.h"

namespace Kiravo {

/// The application's own table, which chains to those of all its libraries.
const XamlTypeTable& KiravoTypes();

}  // namespace Kiravo
