#pragma once

#include "foundation/core/memory.h"

class dng_opcode_list;
class zv_negative;

/// When it ends, notes in the negative's facts which lens corrections have left the list since it began: they are then
/// part of the pixels, and nothing else would tell.
class zv_opcode_list_watch : dng_uncopyable {
 public:
  zv_opcode_list_watch(zv_negative& negative, const dng_opcode_list& list)
      : fNegative(negative), fList(list), fAtStart(Examine(list)) {}
  ~zv_opcode_list_watch();

 private:
  struct Corrections {
    bool fWarp = false;
    bool fPlaneWarp = false;
    bool fVignette = false;
  };

  static Corrections Examine(const dng_opcode_list& list);

  zv_negative& fNegative;
  const dng_opcode_list& fList;
  Corrections fAtStart;
};
