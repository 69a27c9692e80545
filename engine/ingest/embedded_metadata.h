#pragma once

// The metadata of finished pictures. None of it is essential, so what is damaged is passed over: these functions raise
// only the host's transient errors.

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/host/host.h"
#include "foundation/host/optional_step.h"
#include "negative/writer/image_resources.h"

class zv_negative;

/// The blocks as a file holds them, without their signatures; empty when absent.
struct zv_embedded_metadata {
  std::vector<uint8_t> fExif;
  std::vector<uint8_t> fXMP;
  std::vector<uint8_t> fIPTC;
  std::vector<uint8_t> fICCProfile;
};

/// Also sets the orientation. EXIF is read whatever the host asks for, since the pixels depend on it.
void InstallMetadata(dng_host& host, const zv_embedded_metadata& blocks, zv_negative& negative);

/// Sets the base orientation from a TIFF tag, unless the value has no meaning.
void SetOrientationFromTag(uint32_t value, zv_negative& negative);

/// The data of one resource in a block of image resources; empty when it is not there.
std::span<const uint8_t> FindImageResource(std::span<const uint8_t> resources, ImageResourceID id);
