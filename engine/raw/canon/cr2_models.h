#pragma once

// The CR2 fields of the rows of the bodies that write CR2 files (canon_cr2_bodies.cpp), by camera code, and the
// white levels by ISO speed that some of them name.

#include <cstdint>
#include <optional>
#include <span>

#include "raw/camera_data/canon_bodies.h"

/// Null for a code that writes no CR2 files.
const CanonCR2* FindCanonCR2(uint32_t code);

/// Null for a code whose own files are not read as CR2 files.
const CR2Geometry* FindCR2Geometry(uint32_t code);

/// Some bodies store a frame of other proportions that holds the same samples.
std::optional<CanonSize> ReinterpretedCR2Frame(uint32_t code, CanonSize stored);

const CR2Layout* FindCR2Layout(uint32_t code);

const CR2SmallRaw* FindCR2SmallRaw(uint32_t code, bool medium);

/// None for bodies without.
std::optional<CanonDaylight> CR2ReferenceDaylight(uint32_t code);

std::span<const CanonISOWhite> CR2WhiteLevels(CR2WhiteTable table);

/// The white of the ISO speed in the table; raises kErrorBadFormat for one that the table lacks.
uint32_t CR2WhiteAt(CR2WhiteTable table, uint32_t iso);

CR2Black FindCR2Black(uint32_t code);
