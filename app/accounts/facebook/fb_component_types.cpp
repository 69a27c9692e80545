/*
 * Holds the one table, built on first use, that lets markup create the share dialog and knows the
 * user control type its entry refers to.
 */
#include "accounts/facebook/fb_component_types.h"

#include "accounts/facebook/fb_dialog.h"

namespace Kiravo {

const XamlTypeTable& FbComponentTypes() {
  static const XamlTypeTable table = {.types = {
                                          Creatable<FBDialog>("FbComponent.FBDialog", kUserControlType).Local(),
                                          SystemType<UserControl>(kUserControlType),
                                      }};
  return table;
}

}  // namespace Kiravo
