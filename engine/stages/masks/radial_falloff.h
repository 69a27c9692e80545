#pragma once

#include <cstdint>

class dng_1d_table;

/// How a radial mask falls from 1 at its centre to 0 on its ellipse, over the squared distance. The feather is held
/// within 0..100. Each table is built when it is first asked for, by any thread, and then kept.
const dng_1d_table& CircularGradientTable(int32_t feather);
