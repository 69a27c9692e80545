#pragma once

#include <memory>

#include "foundation/core/fingerprint.h"
#include "render/cache/image_spec.h"

class zv_pipe;

/// Begins `pipe` with the output of `inner`, a costly pipe without a sink, which then runs only for the cells that no
/// render with the same fingerprint has computed. Beyond the bounds the edge pixels repeat.
/// The fingerprint must cover everything on which that output depends; a null one shares nothing.
void AppendStage_Cache(zv_pipe& pipe, std::unique_ptr<zv_pipe> inner, const zv_cache_image_spec& spec,
                       const dng_fingerprint& fingerprint);
