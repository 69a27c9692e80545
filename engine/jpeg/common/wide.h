#pragma once

#include <atomic>

namespace ZQJPEG::Impl {

/// Whether the codec may run the builds of its loops for processors with 256-bit integer vectors (`Widest`). The
/// engine turns them off together with the codec's vector transforms and conversions, so that its portable runs use
/// none of the codec's vector forms. Both builds give the same results.
inline std::atomic<bool> gAllowWide = true;

}  // namespace ZQJPEG::Impl
