/*
 * Keeps frame descriptions, a border index and a colour, and turns them into text lines and back.
 * AddFrameParam folds the text of a new description into a running digest, so that comparing or
 * digesting need not revisit the list. Parse relies on the order that Print writes: descriptions
 * first, then the index and the colour.
 */
#include "settings/frames/frames_params.h"

#include "settings/text/field_lines.h"

void zv_frames_params::AddFrameParam(frameParam description) {
  dng_string_list lines;
  zv_line_printer printer(lines);
  PrintLines(printer, description);

  dng_md5_printer digest;
  // The old digest goes in ahead of the new lines, so the result depends on the earlier
  // descriptions and their order.
  digest.Process(fFramesDigest);
  for (const dng_string& line : lines) digest.Process(line.View());

  fFrames.push_back(std::move(description));
  fFramesDigest = digest.Result();
  fSpecified = true;
}

void zv_frames_params::Print(dng_string_list& lines) const {
  zv_line_printer printer(lines);
  for (const frameParam& description : fFrames) PrintLines(printer, description);
  printer.Line([&](auto& line) { line.Number("border_index", fBorderIndex); });
  PrintLines(printer, fFrameColor);
}

void zv_frames_params::Parse(const dng_string_list& lines) {
  // One line for the border index and one for the colour; what precedes them is read as
  // descriptions.
  constexpr uint32_t kClosingLines = 2;

  Reset();
  zv_line_scanner scanner(lines);
  while (scanner.LinesLeft() > kClosingLines) {
    frameParam description;
    ParseLines(scanner, description);
    AddFrameParam(std::move(description));
  }
  scanner.Line([&](auto& line) { line.Number("border_index", fBorderIndex); });
  ParseLines(scanner, fFrameColor);
}

void zv_frames_params::AddToDigest(dng_md5_printer& printer) const {
  if (IsEmpty()) return;
  printer.Process(fFramesDigest);
  printer.ProcessValues(fBorderIndex, fFrameColor.frame_color_r, fFrameColor.frame_color_g, fFrameColor.frame_color_b);
  printer.Process(FormatFixed(fFrameColor.frame_color_a, 6));
}

bool zv_frames_params::operator==(const zv_frames_params& other) const {
  return fSpecified == other.fSpecified && fFramesDigest == other.fFramesDigest &&
         (IsEmpty() || (fBorderIndex == other.fBorderIndex && fFrameColor == other.fFrameColor));
}
