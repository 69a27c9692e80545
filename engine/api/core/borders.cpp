// The editor's borders: entries of the catalogue of frames.

#include "api/core/picture.h"
#include "stages/frames/frame_styles.h"

bool KvoPicture::ApplyBorder(int32_t index) {
  zv_frames_params& frames = Params().fAdjust.fFrames;
  if (index == frames.FrameIndex()) return false;
  frames.Reset();
  for (frameParam& frame : BuildFrameStyle(index).frames) frames.AddFrameParam(std::move(frame));
  // The editor offers no colour of its own, so each part keeps the style's.
  frames.SetFrameColor({-1, -1, -1, 1});
  frames.SetBorderIndex(index);
  return true;
}

std::string GetBorderName(int32_t index) { return BuildFrameStyle(index).id; }
std::string GetBorderTitle(int32_t index) { return std::string(BuildFrameStyle(index).name); }
