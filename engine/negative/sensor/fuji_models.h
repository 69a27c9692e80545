#pragma once

class dng_string;

/// Whether the camera's colour filters repeat every six pixels.
bool IsFujiXTransModel(const dng_string& model);

/// Whether its sensor is two interleaved ones, which may be exposed differently.
bool IsFujiEXRModel(const dng_string& model);
