/*
 * Edits file names and extensions as plain text, without looking at the disk.
 */
#include "foundation/platform/file_names.h"

dng_string ReplaceExtension(const dng_string& path, std::string_view extension, uint32_t longestOld) {
  std::string_view stem = path;
  // Searching for a slash as well keeps a dot in a folder name from counting: in "a.b/c" the slash
  // is found, and the extension is appended.
  const size_t dot = stem.find_last_of("./");
  if (dot != stem.npos && stem[dot] == '.' && stem.size() - dot - 1 <= longestOld) stem = stem.substr(0, dot);
  dng_string result(stem);
  result.Append(extension);
  return result;
}

dng_string_list GetRawFileExtensions() {
  return {"TIF", "CRW", "NEF", "RAF", "ORF", "MRW", "DCR", "MOS",  "RAW", "PEF", "SRF",
          "DNG", "X3F", "CR2", "ERF", "SR2", "KDC", "MFW", "MEF",  "ARW", "NRW", "RW2",
          "RWL", "IIQ", "3FR", "FFF", "SRW", "GPR", "DXO", "HEIC", "ARQ", "CR3"};
}

void CollapseDollarRuns(dng_string& text) {
  while (text.StartsWith("$$$")) text.Replace("$$$", "$$");
}
