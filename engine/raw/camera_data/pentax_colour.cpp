#include "raw/camera_data/colour_table.h"

namespace {

/// The models that have no camera code.
constexpr ColourRow kRows[] = {
    {"SAMSUNG GX20", Derived("Tvq 4.4")}, {"PENTAX K-50|PENTAX K-500", Forward(2013)},
    {"PENTAX MX-1", Forward(2013)},       {"PENTAX Q", Forward(2011)},
    {"PENTAX Q7", Forward(2013)},         {"PENTAX Q10", Forward(2012)},
};

}  // namespace

std::span<const ColourRow> PentaxColourRows() { return kRows; }
