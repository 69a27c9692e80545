#include "raw/camera_data/colour_table.h"

namespace {

/// Names under which bodies that are rows were sold elsewhere.
constexpr ColourRow kRows[] = {
    {"Canon EOS 1500D|Canon EOS 3000D", Forward(2018)},
};

}  // namespace

std::span<const ColourRow> CanonColourRows() { return kRows; }
