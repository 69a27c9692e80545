#pragma once

// Process-wide switches that the client layer sets and the layers below it read. All are off at first.

/// On once the client layer has started the engine.
void SetEngineStartedSwitch(bool on);
bool EngineStartedSwitch();

/// The option "printTimings": area tasks print the tile size they chose.
void SetPrintTimingsSwitch(bool on);
bool PrintTimingsSwitch();

/// The option "jpegViewTasks": inline codec workers print each item's progress.
void SetJpegViewTasksSwitch(bool on);
bool JpegViewTasksSwitch();

/// The option "printImageBufferAllocs": the pictures that renders deliver are counted and logged as they are made.
void SetPrintImageBufferAllocsSwitch(bool on);
bool PrintImageBufferAllocsSwitch();

/// Pyramids take their means of linear samples even where the square-root encoding is asked for, which is faster.
void SetLinearPyramidsSwitch(bool on);
bool LinearPyramidsSwitch();
