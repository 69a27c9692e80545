/*
 * Supplies the Sony rows of the colour tables as one constant array, handed out as a span. A row
 * joins one or more model names, split by "|", to an entry made by Adjusted, Derived or Forward,
 * and may add a second entry and up to three camera codes. A few entries carry matrices of their
 * own, held in the constants above the rows; the others pass none. Rows are tried from the top, so
 * their order is part of the data.
 */
#include "raw/camera_data/colour_table.h"

namespace {

// With four planes each matrix has twelve numbers, three to a plane, where the three-plane bodies
// have nine. A change of fPlanes therefore needs matrices of the matching length.
constexpr ColourValues kF828 = {
    .fA = {1.6576, -0.5791, -0.0234, -0.9199, 2.2147, 0.7188, -0.1294, 0.2760, 1.2619, -0.7501, 1.4971, 0.8609},
    .fD65 = {1.5480, -0.3678, -0.1514, -1.3477, 2.7898, 0.5744, -0.2495, 0.3957, 1.3262, -1.2266, 2.0610, 0.6711},
    .fPlanes = 4};

constexpr ColourValues kV3 = {.fA = {0.8524, -0.3705, 0.0046, -0.5087, 1.1984, 0.3541, -0.0495, 0.0820, 0.7628},
                              .fD65 = {0.7397, -0.2467, -0.0684, -0.6558, 1.3860, 0.2986, -0.0783, 0.1013, 0.8054}};

// Shares the DSC-V3's row with kV3: that one goes in under "Tvq 3.1", this one as the row's second
// entry under "Tvq 2.4". Both matrices differ between the two, so neither can stand for the other.
constexpr ColourValues kV3FirstVersion = {
    .fA = {1.1439, -0.5464, 0.0239, -0.4586, 1.1779, 0.3203, -0.0546, 0.0894, 0.7109},
    .fD65 = {0.9689, -0.3603, -0.0860, -0.6299, 1.3600, 0.2999, -0.1280, 0.1199, 0.7417}};

constexpr ColourValues kA100 = {.fA = {1.0165, -0.3591, -0.0197, -0.6021, 1.3697, 0.2556, -0.0330, 0.0430, 0.6953},
                                .fD65 = {0.9335, -0.2719, -0.0767, -0.6977, 1.4896, 0.2220, -0.0599, 0.0542, 0.7117}};

// Enters its row through Derived, while the sets above go in through Adjusted.
constexpr ColourValues kA900 = {.fA = {0.5557, -0.1468, -0.0158, -0.5949, 1.2967, 0.3356, -0.0737, 0.1139, 0.8456},
                                .fD65 = {0.5199, -0.1064, -0.0395, -0.7428, 1.4816, 0.2844, -0.1394, 0.1653, 0.8574}};

// The one set here with forward matrices. Each of their rows adds up to the D50 white that forward
// matrices map to: for fForwardA, 0.7860 + 0.0759 + 0.1024 = 0.9643, then 1.0001 and 0.8251. An
// edited number has to keep these sums, or neutral greys take on a tint.
constexpr ColourValues kA65 = {
    .fA = {0.5470, -0.1365, -0.0109, -0.4194, 1.0904, 0.3806, -0.0447, 0.1061, 0.7574},
    .fD65 = {0.5319, -0.0991, -0.0326, -0.4894, 1.2044, 0.3242, -0.0746, 0.1517, 0.7253},
    .fForwardA = {0.7860, 0.0759, 0.1024, 0.2857, 0.8588, -0.1444, 0.0291, -0.3035, 1.0995},
    .fForwardD65 = {0.7971, 0.2225, -0.0552, 0.3220, 1.0321, -0.3541, 0.0084, -0.1347, 0.9514}};

// Fills the code slots that a row does not use. A plain 0 would not do, since camera codes are
// counted from 0.
constexpr uint32_t kNone = kNoCameraCode;

/// Strictly in the order of the tests, since a code can select a row before a later row's name is tried. Where two
/// rows share everything, each stands at the place of its tests.
constexpr ColourRow kRows[] = {
    {"Sony DSC-F828", Adjusted({}, &kF828)},
    {"Sony DSC-V3", Adjusted("Tvq 3.1", &kV3), Adjusted("Tvq 2.4", &kV3FirstVersion)},
    {"Sony DSC-R1", Adjusted("Tvq 3.3")},
    {"SONY DSLR-A100", Adjusted("Tvq 3.5", &kA100), {}, {537, kNone, kNone}},
    {"Sony DSLR-A700", Adjusted("Tvq 4.2")},
    {"Sony DSLR-A200", Adjusted("Tvq 4.3"), {}, {539, kNone, kNone}},
    {"Sony DSLR-A300", Derived("Tvq 4.4"), {}, {541, kNone, kNone}},
    {"Sony DSLR-A350", Derived("Tvq 4.4"), {}, {542, kNone, kNone}},
    {"Sony DSLR-A450", Forward(2010), {}, {553, kNone, kNone}},
    {"Sony DSLR-A500", Forward(2009), {}, {546, kNone, kNone}},
    {"Sony DSLR-A550", Forward(2009), {}, {547, kNone, kNone}},
    {"Sony DSLR-A560", Forward(2010), {}, {548, kNone, kNone}},
    {"Sony DSLR-A580", Forward(2010), {}, {549, kNone, kNone}},
    {"Sony DSLR-A850", Forward(2009), {}, {552, kNone, kNone}},
    {"Sony DSLR-A900", Derived("Tvq 4.6", &kA900), {}, {543, kNone, kNone}},
    {"Sony DSLR-A230|Sony DSLR-A330", Derived("Matrix")},
    {"Sony DSLR-A380", Derived("Matrix")},
    {"Sony DSLR-A290|Sony DSLR-A390", Derived("Matrix", nullptr, 2010)},
    {"Sony NEX-3|Sony NEX-5", Forward(2010), {}, {573, 575, kNone}},
    {"Sony SLT-A33", Forward(2010), {}, {586, kNone, kNone}},
    {"Sony SLT-A55V", Forward(2010), {}, {589, kNone, kNone}},
    {"Sony SLT-A35", Forward(2011), {}, {587, kNone, kNone}},
    {"Sony SLT-A37", Forward(2012), {}, {588, kNone, kNone}},
    {"Sony SLT-A65|Sony SLT-A77|Sony NEX-7", Forward(2011, &kA65), {}, {592, 593, 585}},
    {"Sony DSC-RX0", Forward(2017)},
    {"Sony SLT-A99V|Sony NEX-VG900|Sony DSC-RX1", Forward(2012), {}, {594, kNone, kNone}},
    {"Sony DSC-RX1R", Forward(2013)},
    {"Sony ILCE-7|Sony ILCE-7M2", Forward(2013)},
    {"Sony ILCE-7M3", Forward(2018)},
    {"Sony ILCE-7R", Forward(2013)},
    {"Sony ILCE-7RM2|Sony DSC-RX1RM2", Forward(2015)},
    {"Sony ILCE-7RM3", Forward(2017)},
    {"Sony ILCE-9", Forward(2017)},
    {"Sony ILCA-99M2", Forward(2016)},
    {"Sony ILCE-7S|Sony ILCE-7SM2", Forward(2014)},
    // No code is tested from here on, so rows that share everything may take one another's keys.
    {"Sony NEX-C3|Sony NEX-5N", Forward(2011)},
    {"Sony NEX-F3|Sony NEX-VG20|Sony SLT-A57", Forward(2012)},
    {"Sony NEX-5R|Sony NEX-5T|Sony NEX-6|Sony NEX-VG30", Forward(2012)},
    {"Sony NEX-3N", Forward(2013)},
    {"Sony SLT-A58|Sony ILCE-3000", Forward(2013)},
    {"Sony ILCE-5000|Sony ILCE-QX1|Sony ILCE-6000|Sony ILCE-5100", Forward(2014)},
    {"Sony ILCE-6300|Sony ILCE-6500", Forward(2016)},
    {"Sony ILCA-68", Forward(2015)},
    {"Sony ILCA-77M2", Forward(2014)},
    {"Sony DSC-RX10", Forward(2013)},
    {"Sony DSC-RX10M2", Forward(2015)},
    {"Sony DSC-RX10M3", Forward(2016)},
    {"Sony DSC-RX100", Forward(2012)},
    {"Sony DSC-RX100M2|Sony DSC-RX100M3", Forward(2013)},
    {"Sony DSC-RX100M4", Forward(2015)},
    {"Sony DSC-RX100M5", Forward(2016)},
    {"Sony DSC-RX10M4", Forward(2017)},
};

}  // namespace

// The span views static storage, so it stays valid for the whole run. It keeps the order of the
// rows: code 594 selects the SLT-A99V's row before a later name such as "Sony ILCE-7M3" is tried.
std::span<const ColourRow> SonyColourRows() { return kRows; }
