#pragma once

// The DNG tags that describe a sensor and its colours. Each function adds those that apply.

class dng_camera_profile;
class dng_mosaic_info;
class dng_negative;
class dng_tiff_directory;

/// The camera's own calibration, and the white balance as shot.
void AddColorTagSet(dng_tiff_directory& directory, const dng_negative& negative);
void AddProfileTagSet(dng_tiff_directory& directory, const dng_camera_profile& profile);
/// The active and masked areas, the linearisation table, and the black and white levels.
void AddRangeTagSet(dng_tiff_directory& directory, const dng_negative& negative);
void AddMosaicTagSet(dng_tiff_directory& directory, const dng_mosaic_info& mosaic);
