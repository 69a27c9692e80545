#pragma once

#include "xaml/type_table.h"

namespace Kiravo {

/// The library of the panels and controls that the pages share.
const XamlTypeTable& TavrikTypes();

/// The row by which another library lists one of these types: the same, but not local.
XamlTypeRow TavrikRow(const QString& fullName);

}  // namespace Kiravo
