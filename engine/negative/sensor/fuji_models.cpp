#include "negative/sensor/fuji_models.h"

#include <algorithm>
#include <initializer_list>

#include "foundation/text/string.h"

namespace {

bool IsOneOf(dng_string model, std::initializer_list<const char*> names) {
  if (!model.TrimLeading("Fujifilm ")) return false;
  model.TrimLeading("FinePix ");
  return std::ranges::any_of(names, [&](const char* name) { return model.Matches(name); });
}

}  // namespace

bool IsFujiXTransModel(const dng_string& model) {
  return IsOneOf(model,
                 {"X-Pro1", "X-Pro2", "X-E1",  "X-E2",  "X-E2S", "X-E3", "X-H1", "X-M1", "X-T1", "X-T1 IR", "X-T2",
                  "X-T10",  "X-T20",  "X100S", "X100T", "X100F", "X20",  "X30",  "X70",  "XQ1",  "XQ2"});
}

bool IsFujiEXRModel(const dng_string& model) {
  return IsOneOf(model, {"S200EXR", "F550EXR", "F600EXR", "F770EXR", "F800EXR", "F900EXR", "HS20EXR", "HS30EXR",
                         "HS50EXR", "X10", "X-S1", "XF1"});
}
