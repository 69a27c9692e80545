// Draws the textures of the frames into the folder given as the first argument, the engine's "borders/". The drawing
// is seeded, so every build makes the same files.

#include <cstdio>
#include <exception>

#include "textures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: frame_textures BORDERS_FOLDER\n", stderr);
    return 2;
  }
  try {
    frame_textures::WriteFrameTextures(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "frame_textures: %s\n", error.what());
    return 1;
  }
  return 0;
}
