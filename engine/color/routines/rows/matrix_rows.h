#pragma once

// RGB is `HuxLayout::kRGB8`, whose padding becomes 0, and XYZ `kXYZ16`, whose padding is left as it was.

#include <cstddef>

struct HuxRGBToRGBRecord;
struct HuxRGBToXYZRecord;
struct HuxXYZToRGBRecord;

void HuxRowMatrixRGBtoRGB(const void* src, void* dst, size_t count, const HuxRGBToRGBRecord& record);
void HuxRowMatrixRGBtoXYZ(const void* src, void* dst, size_t count, const HuxRGBToXYZRecord& record);
void HuxRowXYZtoMatrixRGB(const void* src, void* dst, size_t count, const HuxXYZToRGBRecord& record);
