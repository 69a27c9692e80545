// The names under which a body of the tables was sold in other markets, as its files write them.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "metadata/records/exif.h"
#include "negative/tiff/engine_shared.h"
#include "raw/camera_data/camera_codes.h"
#include "raw/camera_data/camera_models.h"

namespace {

std::string BodyNamed(std::string_view make, std::string_view model) {
  dng_exif exif;
  exif.fMake.Set(make);
  exif.fModel.Set(model);
  return UniqueCameraModelName(NormalizeCameraName(exif));
}

struct Named {
  std::string_view make;   ///< As the camera writes it.
  std::string_view model;  ///< As the camera writes it.
  std::string_view body;   ///< The unique name of the body in the tables; empty for none.
};

TEST(MarketNames, EachNameABodyIsSoldUnderElsewhereOpensAsThatBody) {
  const Named names[] = {
      {"Canon", "Canon EOS Hi", "Canon EOS 1200D"},
      {"FUJIFILM", "FinePix S6500fd", "Fujifilm FinePix S6000fd"},
      {"SONY", "NEX-VG20E", "Sony NEX-VG20"},
      {"SONY", "NEX-VG30E", "Sony NEX-VG30"},
      // Japan's names of two Panasonic bodies.
      {"Panasonic", "DMC-FZH1", "Panasonic DMC-FZ2500"},
      {"Panasonic", "DC-TX2", "Panasonic DC-ZS200"},
  };
  for (const Named& n : names) EXPECT_EQ(BodyNamed(n.make, n.model), n.body) << n.make << " / " << n.model;
}

/// Later bodies that share a body or sensor with one of the tables, and other brands' twins of its bodies, are other
/// cameras: the tables do not know them, and their names open nothing.
TEST(MarketNames, LaterBodiesAndOtherBrandsTwinsStayRefusedByName) {
  const Named names[] = {
      {"SONY", "ILCE-7RM3A", ""},
      {"SONY", "ILCE-3500", ""},
      {"SONY", "DSC-RX100M5A", ""},
      {"OLYMPUS CORPORATION", "E-M10MarkIIIS", ""},
      {"Panasonic", "UMC-R10C", ""},
      {"Panasonic", "DC-FZ80D", ""},
      {"Panasonic", "DC-TZ200D", ""},
      {"LEICA", "V-LUX 1", ""},
      {"LEICA", "D-LUX 3", ""},
      {"LEICA", "DIGILUX 3", ""},
      {"LEICA", "D-LUX 4", ""},
      {"LEICA CAMERA AG", "D-LUX (Typ 109)", ""},
      {"LEICA CAMERA AG", "V-LUX (Typ 114)", ""},
  };
  for (const Named& n : names) EXPECT_EQ(BodyNamed(n.make, n.model), n.body) << n.make << " / " << n.model;
}

}  // namespace
