#pragma once

// The one colour engine of the process, which the services and the pipe's stages use.

class HuxGlobals;

/// Made on first use, and never destroyed.
HuxGlobals& SharedHuxEngine();
