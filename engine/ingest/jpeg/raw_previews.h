#pragma once

#include "raw/previews.h"

/// The reader of JPEG files' part in reading the cameras' previews, for InstallPreviewDecoder.
zv_preview_decoder JPEGPreviewDecoder();
