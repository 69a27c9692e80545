/*
 * Decides which phone or tablet camera a picture came from by comparing names with fixed lists.
 * The free functions take a name from the caller; zv_negative's members run the same kind of test
 * on fModelName, partly by calling them. Camera names and the Galaxy names must match as a whole,
 * while the SM-G numbers may stand anywhere in the text. A name found in no list gives false, so a
 * further device needs its own entry.
 */
#include "negative/phone_models.h"

#include <algorithm>
#include <initializer_list>

#include "negative/engine_negative.h"

namespace {

bool IsOneOf(const dng_string& name, std::initializer_list<const char*> names) {
  return std::ranges::any_of(names, [&](const char* other) { return name.Matches(other); });
}

}  // namespace

bool IsIPhone8CameraName(const dng_string& name) {
  return IsOneOf(name, {"iPhone8,1 back camera", "iPhone8,2 back camera", "iPhone8,4 back camera",
                        "iPad6,3 back camera", "iPad6,4 back camera"});
}

bool IsIPhone9CameraName(const dng_string& name) {
  // The telephoto cameras have names of their own, so both back cameras of a phone must be listed.
  return IsOneOf(name, {"iPhone9,1 back camera", "iPhone9,1 back telephoto camera", "iPhone9,2 back camera",
                        "iPhone9,2 back telephoto camera", "iPhone9,3 back camera", "iPhone9,3 back telephoto camera",
                        "iPhone9,4 back camera", "iPhone9,4 back telephoto camera", "iPad7,1 back camera",
                        "iPad7,2 back camera", "iPad7,3 back camera", "iPad7,4 back camera"});
}

bool IsIPhone10_2or5CameraName(const dng_string& name) {
  return IsOneOf(name, {"iPhone10,2 back camera", "iPhone10,2 back telephoto camera", "iPhone10,5 back camera",
                        "iPhone10,5 back telephoto camera"});
}

bool IsSamsungGalaxyS7(const dng_string& name) {
  return IsOneOf(name, {"Samsung Galaxy S7", "Samsung Galaxy S7 Edge"});
}
bool IsSamsungGalaxyS8(const dng_string& name) { return IsOneOf(name, {"Samsung Galaxy S8", "Samsung Galaxy S8+"}); }
bool IsSamsungGalaxyS9(const dng_string& name) { return IsOneOf(name, {"Samsung Galaxy S9", "Samsung Galaxy S9+"}); }

// A suffix does not matter: "SM-G930F" contains the number and passes.
bool IsSamsungSMG930(const dng_string& model) { return model.Contains("SM-G930"); }
bool IsSamsungSMG935(const dng_string& model) { return model.Contains("SM-G935"); }
bool IsSamsungSMG950(const dng_string& model) { return model.Contains("SM-G950"); }
bool IsSamsungSMG955(const dng_string& model) { return model.Contains("SM-G955"); }
bool IsSamsungSMG960(const dng_string& model) { return model.Contains("SM-G960"); }
bool IsSamsungSMG965(const dng_string& model) { return model.Contains("SM-G965"); }

// A whole match keeps the models apart: "Pixel XL-Google-google" must not pass as this one.
bool zv_negative::IsPixelCamera() const { return fModelName.Matches("Pixel-Google-google"); }
bool zv_negative::IsPixelXLCamera() const { return fModelName.Matches("Pixel XL-Google-google"); }
bool zv_negative::IsPixel2Camera() const { return fModelName.Matches("Pixel 2-Google-google"); }
bool zv_negative::IsPixel2XLCamera() const { return fModelName.Matches("Pixel 2 XL-Google-google"); }
bool zv_negative::IsIPhone8Camera() const { return IsIPhone8CameraName(fModelName); }
bool zv_negative::IsIPhone9Camera() const { return IsIPhone9CameraName(fModelName); }
bool zv_negative::IsIPhone10_2or5Camera() const { return IsIPhone10_2or5CameraName(fModelName); }
// The :: is needed, as the member's own name hides the free function inside the class.
bool zv_negative::IsSamsungGalaxyS7() const { return ::IsSamsungGalaxyS7(fModelName); }
bool zv_negative::IsSamsungGalaxyS8() const { return ::IsSamsungGalaxyS8(fModelName); }
bool zv_negative::IsSamsungGalaxyS9() const { return ::IsSamsungGalaxyS9(fModelName); }

// The iPhone10 names are split over three tests that share no entry: 1 and 4 here, 2 and 5 in
// IsIPhone10_2or5CameraName, 3 and 6 below.
bool zv_negative::IsIPhone10_1or4Camera() const {
  return IsOneOf(fModelName, {"iPhone10,1 back camera", "iPhone10,4 back camera"});
}

bool zv_negative::IsIPhone10PlusCamera() const {
  return IsOneOf(fModelName, {"iPhone10,3 back camera", "iPhone10,3 back telephoto camera", "iPhone10,6 back camera",
                              "iPhone10,6 back telephoto camera"});
}
