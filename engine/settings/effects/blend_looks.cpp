/*
 * Stores a list of blended textures as text and reads it back. An entry takes one line of fields
 * and four of placement, and a last line holds the index and amount of the look. The field
 * functions serve both printer and scanner, which keeps the two directions in step.
 */
#include "settings/effects/blend_looks.h"

#include "settings/text/field_lines.h"

namespace {

constexpr size_t kPlacementLines = 4;
constexpr float kMaxBaseScale = 64;

bool IsUsable(const BlendLookParam& entry) {
  return !entry.fImage.empty() && IsSafeTextureName(entry.fImage) && entry.fImage.find('/') == std::string::npos &&
         entry.fBaseScale > 0 && entry.fBaseScale <= kMaxBaseScale;
}

void EntryFields(auto& line, auto& entry) {
  line.Number("blend_processtype", entry.fProcessType).Number("blend_pattern", entry.fPattern);
  line.Number("blend_alpha", entry.fAlpha);
  // The pattern has been read by this point, so the scanner expects a scale in just the cases in
  // which the printer writes one.
  if (entry.fPattern == BlendPattern::kTiled) line.Number("blend_basescale", entry.fBaseScale);
  line.Word("blend_image", entry.fImage);
}

void ClosingFields(auto& line, auto& list) {
  line.Number("blendlook_index", list.fIndex).Number("blendlook_amount", list.fAmount);
}

}  // namespace

void BlendLookParamList::Append(BlendLookParam entry) {
  fSpecified = true;
  fEntries.push_back(std::move(entry));
}

void BlendLookParamList::WriteText(dng_string_list& lines) const {
  zv_line_printer printer(lines);
  for (const BlendLookParam& entry : fEntries) {
    printer.Line([&](auto& line) { EntryFields(line, entry); });
    PrintLines(printer, entry.fRect);
  }
  printer.Line([&](auto& line) { ClosingFields(line, *this); });
}

void BlendLookParamList::ParseText(const dng_string_list& lines) {
  Reset();
  zv_line_scanner scanner(lines);
  while (scanner.LinesLeft() > 1) {
    BlendLookParam entry;
    bool hasPattern = false;
    scanner.Line([&](zv_field_scanner& line) {
      EntryFields(line, entry);
      hasPattern = line.Count() >= 2;
    });
    // Gives up this one line only, so the scan can pick up at the next line that starts an entry.
    if (!hasPattern || (entry.fPattern != BlendPattern::kOverlay && entry.fPattern != BlendPattern::kTiled)) continue;
    // Counted before the placement is read, which uses these lines up; an entry cut short is
    // dropped.
    const bool isComplete = scanner.LinesLeft() >= kPlacementLines;
    ParseLines(scanner, entry.fRect);
    if (isComplete && IsUsable(entry)) Append(std::move(entry));
  }

  // Looked at before the scan consumes it: an empty last line makes even a list without entries
  // count as specified.
  const bool endsWithEmptyLine = scanner.LinesLeft() == 1 && scanner.Peek().empty();
  scanner.Line([&](zv_field_scanner& line) {
    ClosingFields(line, *this);
    if (line.Count() > 0 || endsWithEmptyLine) fSpecified = true;
  });
}
