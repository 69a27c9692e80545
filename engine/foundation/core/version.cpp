/*
 * Hands out the text of the VELMORA_VERSION macro as a string view.
 */
#include "foundation/core/version.h"

std::string_view EngineVersion() { return VELMORA_VERSION; }
