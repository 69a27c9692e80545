// Draws the pictures of the looks, adjustments and frames lists: list_pictures FOLDER.

#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

#include "list_pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: list_pictures FOLDER\n", stderr);
    return 2;
  }
  try {
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QTemporaryDir scratch;
    if (!scratch.isValid()) throw std::runtime_error("no room for the engine's inputs");
    driver::Client engine;
    list_pictures::DrawCategories(engine, folder, QDir(scratch.path()));
    // The build waits for the last of the frames' pictures.
    list_pictures::DrawFrames(engine, folder, QDir(scratch.path()));
  } catch (const std::exception& problem) {
    std::fprintf(stderr, "list_pictures: %s\n", problem.what());
    return 1;
  }
  return 0;
}
