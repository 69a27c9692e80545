#pragma once

#include "render/context/render_builders.h"

/// The pipe and the in-between images as the order of the stages makes them, for InstallRenderBuilders.
zv_render_builders DevelopRenderBuilders();
