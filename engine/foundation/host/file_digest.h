#pragma once

#include "foundation/core/fingerprint.h"

class dng_stream;
class zv_file;

/// Names the present state of a file: its path and times and, with `includeTail`, its length and last 256 bytes.
dng_fingerprint CalculateFileDigest(const zv_file& file, bool includeTail);

/// The RawDataUniqueID in the first directory of a TIFF stream, or a null fingerprint. Never raises.
dng_fingerprint ReadRawDataUniqueID(dng_stream& stream);

/// Names the picture in a stream: its RawDataUniqueID if wanted and present, else a digest of at most 256 KB of it.
dng_fingerprint CalculateStreamDigest(dng_stream& stream, bool useRawDataID);

/// The stream digest of a file, remembered for as long as the file stays as it is.
dng_fingerprint CalculateFileContentDigest(const zv_file& file);
