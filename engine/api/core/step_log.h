#pragma once

#include "foundation/platform/log.h"

/// The tags of the steps that the editor logs.
inline constexpr char kLoadSteps[] = "kiravo_load";
inline constexpr char kSaveSteps[] = "kiravo_save";
inline constexpr char kEditSteps[] = "kiravo_edit";

/// Logs a step of a load, a save or an edit as "Inside kiravo_save DoingFile Rendered".
inline void LogEditorStep(const char* tag, const char* step) { LogPrintf("Inside %s Doing%s\n", tag, step); }
