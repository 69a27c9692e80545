/*
 * Keeps one table of function pointers, installed at the start, through which zv_negative's
 * members hand settings to code in a higher layer.
 */
#include "negative/params_resolvers.h"

#include "foundation/core/errors.h"
#include "negative/engine_negative.h"

namespace {

constinit zv_params_resolvers gResolvers;

}  // namespace

void InstallParamsResolvers(const zv_params_resolvers& resolvers) {
  Require(resolvers.fResolveWhiteBalance && resolvers.fAdjustParams, "A settings resolver is missing");
  gResolvers = resolvers;
}

const zv_params_resolvers& ParamsResolvers() {
  // One entry stands for the whole table, since InstallParamsResolvers refuses a table with a gap.
  Require(gResolvers.fAdjustParams != nullptr, "The settings resolvers are not installed");
  return gResolvers;
}

void zv_negative::ResolveWhiteBalance(zv_host& host, zv_adjust_params& adjust) const {
  ParamsResolvers().fResolveWhiteBalance(host, *this, adjust);
}

void zv_negative::AdjustParams(zv_host& host, zv_params& params) const {
  ParamsResolvers().fAdjustParams(host, *this, params);
}
