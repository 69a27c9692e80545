#pragma once

#include "xaml/type_table.h"

namespace Kiravo {

/// The library of the edit page.
const XamlTypeTable& PellwickTypes();

}  // namespace Kiravo
