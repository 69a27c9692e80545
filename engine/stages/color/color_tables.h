#pragma once

// Tabulated colour transforms of the working space. Each appends nothing for a table that is missing or not valid.

#include <cstdint>

class dng_hue_sat_map;
class dng_rgb_table;
class zv_negative;
class zv_pipe;
struct zv_adjust_params;

void AppendStage_RGBTable(zv_pipe& pipe, const dng_rgb_table& table);

/// A pixel's value times `scale` is its place on the map's value axis, which has the given encoding.
void AppendStage_HueSatMap(zv_pipe& pipe, const dng_hue_sat_map& map, uint32_t encoding, double scale, double amount);

/// The camera profile's map for the white of the adjustments.
void AppendStage_ProfileHueSatMap(zv_pipe& pipe, const zv_negative& negative, const zv_adjust_params& adjust,
                                  double scale);

/// The camera profile's look table, then that of the adjustments.
void AppendStage_LookTables(zv_pipe& pipe, const zv_negative& negative, const zv_adjust_params& adjust, double scale);

/// One map with the effect of both, whose value axes are linear.
dng_hue_sat_map CombineLookMaps(const dng_hue_sat_map& first, const dng_hue_sat_map& second);
