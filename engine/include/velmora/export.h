#pragma once

/// Marks an entry point of libvelmora.so; every other symbol is hidden.
#define VELMORA_EXPORT __attribute__((visibility("default")))
