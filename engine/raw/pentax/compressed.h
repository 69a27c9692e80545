#pragma once

// Pentax's Huffman-coded raw data.
//
// The data code each sample as a difference from a predictor, as Nikon's do: the first two samples of a row from the
// last first two of the same row parity, the others from the sample two columns to the left. A code's symbol is the
// length of the difference that follows it. The camera gives its own codes in the maker note; without them the data
// use a table that every body shares.

#include <cstdint>
#include <span>

#include "negative/tiff/engine_shared.h"

class dng_host;
class dng_image;

/// The most bytes that the codes of the image can take: at most 12 code bits and 16 value bits a sample.
uint64_t PentaxMostCodedBytes(const dng_image& image);

/// Decodes the codes into plane 0 of a 16-bit image, each sample within 0..2^bits - 1. A description whose codes do
/// not make a tree, a code longer than 12 bits, or data with a code that the tree does not hold raise
/// kErrorBadFormat; data that end too soon kErrorEndOfFile.
void ReadPentaxCompressed(dng_host& host, std::span<const uint8_t> codes, const zv_pentax_values::Huffman& huffman,
                          dng_image& image, uint32_t bits);
