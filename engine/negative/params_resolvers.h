#pragma once

// What only the automatic values know: the white of the automatic mode, and the automatic settings. develop/ fills the
// table in when the engine starts; zv_negative's members reach it through here, so that the settings may resolve
// themselves for a picture without calling upward.

class zv_host;
class zv_negative;
struct zv_adjust_params;
struct zv_params;

struct zv_params_resolvers {
  /// Sets the resolved white from the mode.
  void (*fResolveWhiteBalance)(zv_host& host, const zv_negative& negative, zv_adjust_params& adjust) = nullptr;
  /// Resolves the profile and the white, and computes the automatic values that are missing.
  void (*fAdjustParams)(zv_host& host, const zv_negative& negative, zv_params& params) = nullptr;
};

/// Once, before the first settings are resolved; every entry must be filled in.
void InstallParamsResolvers(const zv_params_resolvers& resolvers);

/// Raises kErrorProgram before InstallParamsResolvers.
const zv_params_resolvers& ParamsResolvers();
