#pragma once

#include <memory>

#include "negative/engine_negative.h"

class dng_stream;
class zv_host;

/// Opens a picture of any kind, judging by its content. The result has its levels and its metadata in agreement, and
/// is ready to be rendered, unless the host asks for no image. A PSD or HEIF file is recognised but has no pixels.
///
/// For a picture with pixels, the picture's identity names the bytes that gave its pixels, whatever the file holds by
/// the time they are made. Every byte of the stream from its first position on is read once, into memory unless the
/// stream is a view of memory already, and the readers read that copy from position 0; a stream longer than
/// kMostBytesHeldWhole is digested in parts first, and the readers read it in place, from position 0, the parts that
/// they read digested again after them. Such a file that was written while it was read, as a part that they read or
/// the file's time of last write shows, has no identity of its content, as a damaged one (whole_content.h).
///
/// Raises kErrorBadFormat for what is no picture or is damaged, kErrorEndOfFile for one whose data run past its end,
/// kErrorUnsupportedSize for one that is too large, kErrorUnsupportedRawFormat for the raw file of an unknown camera,
/// and another of the kErrorUnsupported codes, with a text that names it, for a kind or a coding that is not read;
/// every failure says why in words.
std::unique_ptr<zv_negative> ReadNegative(zv_host& host, dng_stream& stream);
