#pragma once

#include "foundation/core/fingerprint.h"

class dng_host;
class dng_stream;

/// Of every byte of the stream from its first position to its end, and of their count, so that only equal content
/// shares it; the sampled digests of file_digest.h look at no more than 256 KiB. Each byte is read once, in parts on
/// the host's threads where the stream allows it. The parts follow from the length alone, so the digest does not
/// depend on the number of threads. Leaves the stream's position anywhere.
dng_fingerprint WholeContentDigest(dng_host& host, dng_stream& stream);
