#pragma once

// Phones whose raw files are treated specially. Letter case is ignored. zv_negative has the same tests for its own
// model name.

class dng_string;

bool IsIPhone8CameraName(const dng_string& name);
bool IsIPhone9CameraName(const dng_string& name);
bool IsIPhone10_2or5CameraName(const dng_string& name);
bool IsSamsungGalaxyS7(const dng_string& name);
bool IsSamsungGalaxyS8(const dng_string& name);
bool IsSamsungGalaxyS9(const dng_string& name);

// These look for the number anywhere in an EXIF model.

bool IsSamsungSMG930(const dng_string& model);
bool IsSamsungSMG935(const dng_string& model);
bool IsSamsungSMG950(const dng_string& model);
bool IsSamsungSMG955(const dng_string& model);
bool IsSamsungSMG960(const dng_string& model);
bool IsSamsungSMG965(const dng_string& model);
