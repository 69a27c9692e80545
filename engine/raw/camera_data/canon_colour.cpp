#include "raw/camera_data/colour_table.h"

namespace {

constexpr ColourValues kEos40D = {.fA = {0.7042, -0.1941, -0.0205, -0.4833, 1.2181, 0.3005, -0.0812, 0.1477, 0.7341},
                                  .fD65 = {0.6104, -0.0782, -0.0852, -0.6291, 1.4109, 0.2372, -0.1749, 0.2345, 0.7244}};

constexpr ColourValues kEos5DMarkII = {
    .fA = {0.5383, -0.0299, -0.0338, -0.5047, 1.2173, 0.3266, -0.0654, 0.1108, 0.6602},
    .fD65 = {0.4854, 0.0469, -0.0830, -0.6428, 1.4211, 0.2410, -0.1275, 0.1777, 0.6588}};

constexpr ColourValues kEos5DMarkIII = {
    .fA = {0.7234, -0.1413, -0.0600, -0.3631, 1.1150, 0.2850, -0.0382, 0.1335, 0.6437},
    .fD65 = {0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668},
    .fForwardA = {0.7868, 0.0092, 0.1683, 0.2291, 0.8615, -0.0906, 0.0027, -0.4752, 1.2976},
    .fForwardD65 = {0.7637, 0.0805, 0.1201, 0.2649, 0.9179, -0.1828, 0.0137, -0.2456, 1.0570}};

/// Rows grouped by shape; no key equals another, so their order decides nothing.
constexpr ColourRow kRows[] = {
    {"Canon EOS-1D Mark II", Adjusted()},
    {"Canon EOS-1Ds Mark II", Adjusted()},
    {"Canon EOS 20D", Adjusted()},

    {"Canon EOS-1D Mark II N", Adjusted("Tvq 3.3")},
    {"Canon EOS-1D Mark III", Adjusted("Tvq 4.1")},
    {"Canon EOS-1Ds Mark III", Adjusted("Tvq 4.3")},
    {"Canon EOS 5D", Adjusted("Tvq 3.3")},
    {"Canon EOS 20Da", Adjusted("Tvq 3.3")},
    {"Canon EOS 30D", Adjusted("Tvq 3.4")},
    {"Canon EOS 40D", Adjusted("Tvq 4.2", &kEos40D)},
    {"Canon EOS 350D", Adjusted("Tvq 3.1")},
    {"Canon EOS 400D", Adjusted("Tvq 3.6")},
    {"Canon PowerShot G9", Adjusted("Tvq 4.3")},

    {"Canon EOS 5D Mark II", Derived("Matrix", &kEos5DMarkII)},
    {"Canon EOS 50D", Derived("Tvq 4.6")},
    {"Canon EOS 450D", Derived("Tvq 4.4")},
    {"Canon EOS 500D", Derived("Matrix", nullptr, 2009)},
    {"Canon EOS 1000D", Derived("Tvq 4.6")},
    {"Canon PowerShot G10", Derived("Matrix")},
    {"Canon PowerShot SX1 IS", Derived("Matrix")},

    {"Canon EOS-1D Mark IV", Forward(2009)},
    {"Canon EOS-1D X", Forward(2011)},
    {"Canon EOS-1D C", Forward(2012)},
    {"Canon EOS-1D X Mark II", Forward(2016)},
    {"Canon EOS 5D Mark III", Forward(2012, &kEos5DMarkIII)},
    {"Canon EOS 5D Mark IV", Forward(2016)},
    {"Canon EOS 5DS|Canon EOS 5DS R", Forward(2015)},
    {"Canon EOS 6D", Forward(2012)},
    {"Canon EOS 6D Mark II", Forward(2017)},
    {"Canon EOS M50|Canon EOS 1500D", Forward(2018)},
    {"Canon EOS 7D", Forward(2009)},
    {"Canon EOS 7D Mark II", Forward(2014)},
    {"Canon EOS 60D", Forward(2010)},
    {"Canon EOS 60Da", Forward(2012)},
    {"Canon EOS 70D", Forward(2013)},
    {"Canon EOS 800D", Forward(2017)},
    {"Canon EOS 77D|Canon EOS 200D", Forward(2017)},
    {"Canon EOS 80D", Forward(2016)},
    {"Canon EOS M5", Forward(2016)},
    {"Canon EOS M6|Canon EOS M100|Canon PowerShot G1 X Mark III", Forward(2017)},
    {"Canon EOS 550D", Forward(2010)},
    {"Canon EOS 600D", Forward(2011)},
    {"Canon EOS 650D|Canon EOS M", Forward(2012)},
    {"Canon EOS M2|Canon EOS M10", Forward(2013)},
    {"Canon EOS 1200D", Forward(2014)},
    {"Canon EOS 1300D", Forward(2016)},
    {"Canon EOS 3000D", Forward(2018)},
    {"Canon EOS 100D|Canon EOS 700D", Forward(2013)},
    {"Canon EOS 750D|Canon EOS 760D|Canon EOS M3", Forward(2015)},
    {"Canon EOS 1100D", Forward(2011)},
    {"Canon PowerShot G11", Forward(2009)},
    {"Canon PowerShot G12", Forward(2010)},
    {"Canon PowerShot G15", Forward(2012)},
    {"Canon PowerShot G16", Forward(2013)},
    {"Canon PowerShot G1 X", Forward(2012)},
    {"Canon PowerShot G1 X Mark II", Forward(2014)},
    {"Canon PowerShot G5 X|Canon PowerShot G7 X|Canon PowerShot G9 X", Forward(2015)},
    {"Canon PowerShot G7 X Mark II", Forward(2016)},
    {"Canon PowerShot G9 X Mark II", Forward(2017)},
    {"Canon PowerShot G3 X", Forward(2015)},
    {"Canon PowerShot SX50 HS", Forward(2012)},
    {"Canon PowerShot SX60 HS", Forward(2014)},
    {"Canon PowerShot S90", Forward(2009)},
    {"Canon PowerShot S95", Forward(2010)},
    {"Canon PowerShot S100", Forward(2011)},
    {"Canon PowerShot S110", Forward(2012)},
    {"Canon PowerShot S120", Forward(2013)},
};

}  // namespace

std::span<const ColourRow> CanonColourRows() { return kRows; }
