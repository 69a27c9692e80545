#pragma once

class dng_host;
class dng_ifd;
class dng_negative;
class dng_stream;

/// Parses the opcode lists that the directory stores, OpcodeList1, 2 and 3, into the negative's lists of those stages.
/// Every read of a DNG's raw image calls it, so that none drops its gain maps, warps or repairs.
void ReadOpcodeLists(dng_host& host, dng_stream& stream, const dng_ifd& ifd, dng_negative& negative);
