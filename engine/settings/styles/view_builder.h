/*
 * Declares the call that turns a manager's entries into a view.
 */
#pragma once

#include "settings/styles/style_view.h"

class zv_style_manager;
struct zv_favorite_styles_list;

/// Arranges the manager's entries.
zv_style_view BuildStyleView(const zv_style_manager& manager, StyleViewKind kind, const zv_favorite_styles_list& marks);
