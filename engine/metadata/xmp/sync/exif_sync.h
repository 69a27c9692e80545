#pragma once

// The parts of dng_xmp::SyncExif that have files of their own.

#include "metadata/xmp/xmp.h"

struct ExifGPS;

/// `capture` says how a value that the camera recorded meets the XMP; `drop` is kSyncDropXMP or 0.
/// The lens's range, name, id, make and serial number.
void SyncLens(dng_xmp& xmp, dng_exif& exif, dng_sync_options capture, dng_sync_options drop);
void SyncLensDistortInfo(dng_xmp& xmp, dng_exif& exif, dng_sync_options capture);

/// Photographers correct positions, so when updating, any in the XMP replaces that of the EXIF.
void SyncGPS(dng_xmp& xmp, ExifGPS& gps, bool updateFromXMP, dng_sync_options drop);
