#pragma once

#include "jpeg/common/frame.h"

namespace ZQJPEG::Impl {

/// Replaces samples, in sixteenths of a level around 128, by coefficients that carry 8 times TransformScale.
using ForwardTransform = void(Block& block);

ForwardTransform ForwardDCTScalar;
/// Gives the same coefficients as ForwardDCTScalar.
ForwardTransform ForwardDCTVector;
/// Less exact, with 16 bits throughout, and its coefficients are twice as large.
ForwardTransform ForwardDCTVectorFast;

}  // namespace ZQJPEG::Impl
