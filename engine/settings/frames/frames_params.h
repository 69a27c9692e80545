#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/core/fingerprint.h"
#include "settings/frames/frame_description.h"

class dng_pixel_buffer;
class dng_string_list;

/// The frame around the picture.
class zv_frames_params {
 public:
  static constexpr int32_t kNoFrameIndex = 0;

  bool IsSpecified() const { return fSpecified; }
  void SetValid() { fSpecified = true; }
  void SetInvalid() { fSpecified = false; }

  /// Specified, and without a frame.
  void Reset() { *this = {}; }

  /// In drawing order.
  const std::vector<frameParam>& Frames() const { return fFrames; }
  bool IsEmpty() const { return fFrames.empty(); }
  void AddFrameParam(frameParam description);

  /// The entry of the catalogue that the descriptions came from.
  int32_t FrameIndex() const { return fBorderIndex; }
  void SetBorderIndex(int32_t index) { fBorderIndex = index; }

  /// Components of -1 mean that none is chosen.
  const frameParamColor& FrameColor() const { return fFrameColor; }
  void SetFrameColor(const frameParamColor& color) { fFrameColor = color; }

  bool ForExport() const { return fForExport; }
  void SetForExport(bool forExport) { fForExport = forExport; }

  /// "FramesInfo".
  void Print(dng_string_list& lines) const;
  void Parse(const dng_string_list& lines);

  /// These two cover what is stored, to the precision with which it is stored, and cost the same for any frame.
  /// Without descriptions, the index and the colour mean nothing.
  void AddToDigest(dng_md5_printer& printer) const;
  bool operator==(const zv_frames_params& other) const;

  /// Pixels that the frame stage is to copy in, if the embedding code supplies any.
  std::shared_ptr<const dng_pixel_buffer> fFrameImage;

 private:
  bool fSpecified = true;
  std::vector<frameParam> fFrames;
  dng_fingerprint fFramesDigest;
  int32_t fBorderIndex = kNoFrameIndex;
  frameParamColor fFrameColor = kNoFrameColor;
  bool fForExport = false;
};
