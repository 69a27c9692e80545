#pragma once

#include <cstdint>

class dng_1d_function;

/// Names the well-known transfer functions, so that a builder can tell when two of them cancel out.
/// From 4 on, each even id and the odd one after it are inverses. 14 to 33 decode one gamma and encode another.
enum class FunctionID : uint32_t {
  kNone = 1,
  kUnknown = 2,
  kIdentity = 3,
  kEncodeSRGB = 4,
  kDecodeSRGB = 5,
  kEncodeGamma18 = 6,
  kDecodeGamma18 = 7,
  kEncodeGamma22 = 8,
  kDecodeGamma22 = 9,
  kEncodeDCIP3 = 10,
  kDecodeDCIP3 = 11,
  kEncodeRec2020 = 12,
  kDecodeRec2020 = 13,
  kFirstGammaChange = 14,
  kDefaultToneCurve = 34,
  kEncodeXTransLog = 38,
  kDecodeXTransLog = 39,
  kEncodeAutoCALog = 40,
  kEncodeLab = 42,
  kDecodeLab = 43,
  kRamp32K = 44,
  kLast = 51,
};

/// Makes known the process-wide instance of a function that a later layer defines. Call it where that is made.
void RegisterFunctionID(const dng_1d_function& function, FunctionID id);

/// The id of a function, or of its inverse. Only the process-wide instances are recognised.
FunctionID FunctionIDForEncode(const dng_1d_function& function);
FunctionID FunctionIDForDecode(const dng_1d_function& function);

FunctionID InverseFunctionID(FunctionID id);

/// The id of applying `first` and then `second`.
FunctionID CombineFunctionIDs(FunctionID first, FunctionID second);
