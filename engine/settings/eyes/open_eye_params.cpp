/*
 * Keeps the list of eyes for the callback and digests it. The digest covers flags and names, but
 * not the callback or its context.
 */
#include "settings/eyes/open_eye_params.h"

#include <algorithm>

#include "foundation/core/errors.h"

void zv_openeye_params::AddEye(Eye eye) {
  // Checked before adding, so a full list stays as it was.
  Require(fEyes.size() < kMaxEyes, "Too many eyes");
  fEyes.push_back(std::move(eye));
}

bool zv_openeye_params::AnyEnabled() const { return std::ranges::any_of(fEyes, &Eye::fEnabled); }

dng_fingerprint zv_openeye_params::Fingerprint() const {
  dng_md5_printer printer;
  for (const Eye& eye : fEyes) printer.ProcessValues(eye.fEnabled);
  for (const Eye& eye : fEyes) printer.Process(eye.fName);
  return printer.Result();
}
