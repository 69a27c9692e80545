/*
 * Holds a fixed table of sensor sizes and derives diagonals and crop factors from their widths and
 * heights.
 */
#include "settings/lists/sensor_formats.h"

#include <algorithm>
#include <cmath>

namespace {

// Lens data refers to these by position, so the repetitions stay.
constexpr SensorFormat kFormats[] = {
    {"1/6\"", 2.4, 1.8},         {"1/4\"", 3.6, 2.7},         {"1/3.6\"", 4, 3},           {"1/3.2\"", 4.54, 3.42},
    {"1/3\"", 4.8, 3.6},         {"1/2.7\"", 5.37, 4.04},     {"1/2.5\"", 5.76, 4.29},     {"1/2.33\"", 6.13, 4.6},
    {"1/2.3\"", 6.16, 4.62},     {"PentaxQ", 6.2, 4.65},      {"1/2\"", 6.4, 4.8},         {"1/1.8\"", 7.18, 5.32},
    {"1/1.7\"", 7.6, 5.7},       {"1/1.6\"", 8.08, 6.01},     {"2/3\"", 8.8, 6.6},         {"1\"", 12.8, 9.6},
    {"4/3\"", 18, 13.5},         {"Canon APS-C", 22.2, 14.8}, {"Canon APS-H", 28.7, 19.1}, {"Nikon CX", 13.2, 8.8},
    {"Nikon DX", 23.7, 15.8},    {"35 mm", 36, 24},           {"Leica S2", 45, 30},        {"22.2 x 14.8", 22.2, 14.8},
    {"22.3 x 14.9", 22.3, 14.9}, {"22.5 x 15.0", 22.5, 15},   {"22.7 x 15.1", 22.7, 15.1}, {"23.0 x 15.5", 23, 15.5},
    {"23.1 x 15.4", 23.1, 15.4}, {"23.4 x 15.6", 23.4, 15.6}, {"23.5 x 15.6", 23.5, 15.6}, {"23.5 x 15.7", 23.5, 15.7},
    {"23.6 x 15.7", 23.6, 15.7}, {"23.6 x 15.8", 23.6, 15.8}, {"23.7 x 15.5", 23.7, 15.5}, {"23.7 x 15.6", 23.7, 15.6},
    {"23.7 x 15.7", 23.7, 15.7}, {"27.9 x 18.6", 27.9, 18.6}, {"28.7 x 18.7", 28.7, 18.7}, {"28.7 x 19.1", 28.7, 19.1},
    {"35.8 x 23.8", 35.8, 23.8}, {"35.8 x 23.9", 35.8, 23.9}, {"35.9 x 24.0", 35.9, 24},   {"36.0 x 23.9", 36, 23.9},
    {"35 mm", 36, 24},           {"P40+", 43.9, 32.9},        {"P65+", 53, 40.4},          {"IQ180", 53.7, 40.4},
};

// CropFactor divides by the diagonal, so an entry of zero size would give infinity. The check runs
// at compile time.
static_assert(std::ranges::all_of(kFormats, [](const SensorFormat& f) { return f.fWidth > 0 && f.fHeight > 0; }),
              "Bad sensor dimensions.");

}  // namespace

double SensorFormat::Diagonal() const { return std::hypot(fWidth, fHeight); }

// A 36 x 24 sensor has a diagonal of about 43.27 and so a factor of 1. For 22.2 x 14.8 the
// diagonal is about 26.68, which gives about 1.62; smaller sensors give larger factors.
double SensorFormat::CropFactor() const { return std::hypot(36, 24) / Diagonal(); }

// The view is of static storage and stays valid. Names are not unique: "35 mm" stands at positions
// 21 and 44, so a search by name finds only the first.
std::span<const SensorFormat> SensorFormatTable() { return kFormats; }
