#pragma once

// Olympus raw data for tests, written by an encoder of our own.

#include <cstdint>

#include "raw/olympus/compressed.h"
#include "support/files.h"
#include "support/nef_files.h"

namespace test {

/// Codes the samples losslessly with the parameters; raises std::logic_error for a difference that they cannot
/// code.
Bytes EncodeOlympusCompressed(const Mosaic& mosaic, const OlympusCoding& coding);

}  // namespace test
