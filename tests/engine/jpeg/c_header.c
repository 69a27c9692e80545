/* The public header must compile as C. */
#include "velmora/jpeg.h"

int DefaultQualityFromC(void) {
  ZQJPEGEncodeOptions options;
  ZQJPEGEncodeOptionsInitDefault(&options);
  return options.quality;
}
