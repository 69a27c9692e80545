/* The JPEG codec's C interface: 8-bit Huffman-coded frames, sequential and progressive.
 *
 * Call ZQJPEGLibInit first. An encoder or decoder serves one stream and one calling thread at a time. */

#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "velmora/export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 0 or one of the negative codes below. */
typedef int32_t ZQJPEGError;

enum {
  eZQJPEGErrorNone = 0,
  eZQJPEGErrorInvalidHuffmanSlot = -3,
  eZQJPEGErrorInvalidArgument = -102,
  eZQJPEGErrorInsufficientMemory = -103,
  eZQJPEGErrorWriteFailed = -105,
  eZQJPEGErrorReadFailed = -106,
  eZQJPEGErrorSkipFailed = -107,
  eZQJPEGErrorUnknown = -108,
  eZQJPEGErrorNoPreviewTask = -120,
  eZQJPEGErrorInvalidTask = -121,
  eZQJPEGErrorEndOfImage = -301, /* The stream's end marker came before all of the picture. */
  eZQJPEGErrorBadFormat = -302,
  eZQJPEGErrorUnsupported = -303, /* Arithmetic coding, 12 bits, lossless, hierarchical, or a deferred height. */
  eZQJPEGErrorCallbackFailed = -350,
  eZQJPEGErrorInvalidTaskScheduler = -353
};

enum {
  eZQJPEGColorSpaceDefault = 0, /* Decoding: grey, RGB or CMYK, by the number of components. */
  eZQJPEGColorSpaceRGB = 1,
  eZQJPEGColorSpaceGrey = 2,
  eZQJPEGColorSpaceCMYK = 4,    /* As stored; by convention 255 means no ink. */
  eZQJPEGColorSpaceCopy3 = 5,   /* Decoding: three components, unconverted. */
  eZQJPEGColorSpaceFillRGB = 6, /* Decoding: the byte 255, then RGB. */
  eZQJPEGColorSpaceNative = 7   /* One to four components, unconverted. */
};

/* ---- Library ---- */

enum { eZQJPEGMemoryObject = 0, eZQJPEGMemoryBuffer = 1 };

/* Blocks must be aligned as malloc aligns them. */
typedef struct ZQJPEGMemoryManager {
  void* context;
  void* (*allocate)(void* context, size_t size, uint32_t flags);
  void (*free)(void* context, void* block, uint32_t flags);
} ZQJPEGMemoryManager;

/* Installs the memory manager (null for malloc). Only the first call has an effect. */
VELMORA_EXPORT ZQJPEGError ZQJPEGLibInit(const ZQJPEGMemoryManager* memoryManager);
/* Undoes ZQJPEGLibInit; every encoder and decoder must have been released. */
VELMORA_EXPORT ZQJPEGError ZQJPEGLibTerminate(void);

/* ---- Records that encoder and decoder share ---- */

typedef struct ZQJPEGHeader {
  uint16_t width;
  uint16_t height;
  uint8_t channelCount;
  int32_t colorSpace;
} ZQJPEGHeader;

typedef struct ZQJPEGRect {
  uint16_t top;
  uint16_t left;
  uint16_t height;
  uint16_t width;
} ZQJPEGRect;

/* Channel k of the pixel (row, column) is the byte planes[k][row * rowStep + column * columnStep]. */
typedef struct ZQJPEGImageContent {
  uint8_t* planes[4];
  int32_t columnStep;
  int32_t rowStep;
  uint8_t planeCount;
} ZQJPEGImageContent;

/* The payload of one segment; `marker` is its code less 0xE0, so 0 to 15 for APP0 to APP15. */
typedef struct ZQJPEGMetaData {
  const uint8_t* data;
  uint16_t length;
  uint8_t marker;
} ZQJPEGMetaData;

typedef struct ZQJPEGWorkItem {
  void* argument;
  uint32_t (*entry)(void* argument); /* Returns 0 or the bits of an error. */
  const char* label;
} ZQJPEGWorkItem;

/* The codec owns no threads: it hands its work to the caller's scheduler. */
typedef struct ZQJPEGTaskScheduler {
  void* (*createGroup)(void);
  void (*submit)(void* group, const ZQJPEGWorkItem* item); /* Must copy the item. */
  uint64_t (*wait)(void* group);                           /* A failed item's result is in the upper 32 bits. */
  /* The codec calls neither of the next two. */
  void (*submitWait)(void* group, void (*completion)(uint64_t result, void* userData), void* userData);
  uint32_t (*cancel)(void* group);
  void (*destroyGroup)(void* group);
} ZQJPEGTaskScheduler;

/* ---- Decoder ---- */

typedef struct ZQJPEGDecoder ZQJPEGDecoder;

typedef struct ZQJPEGReader {
  void* context;
  bool (*skip)(void* context, uint32_t count);
  bool (*read)(void* context, uint8_t* buffer, uint32_t size, uint32_t* delivered); /* 0 bytes at the end. */
  void (*done)(void* context); /* Optional; called when the decoder is released. */
} ZQJPEGReader;

typedef struct ZQJPEGDecodeOptions {
  uint8_t cachedReading;   /* Read ahead; without it the reader is asked for no more than the next bytes. */
  uint8_t threadedHuffman; /* Decode restart intervals in parallel. */
  uint8_t eighthScale;     /* One pixel for each 8 x 8 block, sizes rounded up. */
} ZQJPEGDecodeOptions;

typedef struct ZQJPEGDecoderLocalControl {
  uint32_t threadCount;
  uint8_t useVector;
  ZQJPEGTaskScheduler scheduler; /* Must be set before any content is read. */
  uint8_t useFastTransform;
  uint8_t reserved; /* Must not be 1. */
} ZQJPEGDecoderLocalControl;

/* Receives the picture in full-width bands, from the top. Only `setTileArea` is required. */
typedef struct ZQJPEGTiledContentWriter {
  void* context;
  bool (*begin)(void* context, uint16_t bandHeight, uint16_t width);
  bool (*setTileArea)(void* context, ZQJPEGRect area, ZQJPEGImageContent* target); /* Says where the band goes. */
  bool (*putTile)(void* context, ZQJPEGRect area, const ZQJPEGImageContent* target);
  void (*done)(void* context); /* Also called after a failure; neither begin nor done once every line is read. */
} ZQJPEGTiledContentWriter;

VELMORA_EXPORT void ZQJPEGDecodeOptionsInitDefault(ZQJPEGDecodeOptions* options);
VELMORA_EXPORT ZQJPEGError ZQJPEGDecoderCreate(const ZQJPEGReader* reader, const ZQJPEGDecodeOptions* options,
                                               ZQJPEGDecoder** decoder);
VELMORA_EXPORT ZQJPEGError ZQJPEGDecoderGetLocalControl(ZQJPEGDecoder* decoder, ZQJPEGDecoderLocalControl* control);
VELMORA_EXPORT ZQJPEGError ZQJPEGDecoderSetLocalControl(ZQJPEGDecoder* decoder,
                                                        const ZQJPEGDecoderLocalControl* control);
/* Reads up to the first scan, and gives the size and default colour space of the output. */
VELMORA_EXPORT ZQJPEGError ZQJPEGDecoderReadHeader(ZQJPEGDecoder* decoder, ZQJPEGHeader* header);
/* The application and comment segments before the first scan; their bytes live as long as the decoder. */
VELMORA_EXPORT ZQJPEGError ZQJPEGDecoderGetMetaDataCount(ZQJPEGDecoder* decoder, uint32_t* count);
VELMORA_EXPORT ZQJPEGError ZQJPEGDecoderGetMetaData(ZQJPEGDecoder* decoder, uint32_t index, ZQJPEGMetaData* segment);
VELMORA_EXPORT ZQJPEGError ZQJPEGDecoderSetOutColorSpace(ZQJPEGDecoder* decoder, int32_t colorSpace);
VELMORA_EXPORT ZQJPEGError ZQJPEGDecoderReadContent(ZQJPEGDecoder* decoder, const ZQJPEGImageContent* target);
VELMORA_EXPORT ZQJPEGError ZQJPEGDecoderReadTiledContent(ZQJPEGDecoder* decoder,
                                                         const ZQJPEGTiledContentWriter* writer);
/* The band that the next ZQJPEGDecoderReadNextTileContent gives; its height is 0 after the last. */
VELMORA_EXPORT ZQJPEGError ZQJPEGDecoderGetNextTileInfo(ZQJPEGDecoder* decoder, ZQJPEGRect* area);
VELMORA_EXPORT ZQJPEGError ZQJPEGDecoderReadNextTileContent(ZQJPEGDecoder* decoder, const ZQJPEGImageContent* target);
/* How many bytes were read ahead beyond the end of the picture. */
VELMORA_EXPORT ZQJPEGError ZQJPEGGetUnusedCacheBytesCount(ZQJPEGDecoder* decoder, uint32_t* count);
VELMORA_EXPORT void ZQJPEGDecoderRelease(ZQJPEGDecoder* decoder);

/* ---- Encoder ---- */

typedef struct ZQJPEGEncoder ZQJPEGEncoder;

/* Qualities besides the levels 0 to 12. The adaptive ones choose their tables from the picture, and need a baseline
 * frame with exact statistics. */
enum {
  eZQJPEGQualityCallerTables = 101,
  eZQJPEGQualityAdaptiveLow = 401,
  eZQJPEGQualityAdaptiveMedium = 402,
  eZQJPEGQualityAdaptiveHigh = 403
};

enum {
  eZQJPEGScanDefault = 0,
  eZQJPEGScanBaseline = 1,
  eZQJPEGScanExtended = 2,
  eZQJPEGScanProgressive = 3,
  eZQJPEGScanProgressiveTwoBands = 4,
  eZQJPEGScanProgressiveRefinedOnce = 5,
  eZQJPEGScanProgressiveFourBands = 6,
  eZQJPEGScanProgressiveRefinedTwice = 7
};

/* Exact statistics take one thread; the other modes need a scheduler. Progressive frames are always exact. */
enum {
  eZQJPEGHuffmanDefault = 0,
  eZQJPEGHuffmanSampled = 1,
  eZQJPEGHuffmanExact = 2,
  eZQJPEGHuffmanFixed = 3,
  eZQJPEGHuffmanCallerTables = 4
};

/* Bits of the task word; counting and writing exclude each other. */
enum { eZQJPEGTaskCountSize = 1, eZQJPEGTaskWrite = 2, eZQJPEGTaskPreview = 4 };

typedef struct ZQJPEGQualityParams {
  uint16_t tables[4][64]; /* In zigzag order, values 1 to 255. */
  uint8_t horizontalFactors[4];
  uint8_t verticalFactors[4];
  uint8_t tableNumbers[4];
  uint8_t reserved[2];
} ZQJPEGQualityParams;

typedef struct ZQJPEGDHTEntry {
  uint8_t counts[4][16]; /* How many codes have the lengths 1 to 16. */
  uint8_t values[4][256];
  uint8_t selectors[4]; /* Entry i is both the slot of component i and the table of slot i. */
  uint8_t slotCount;
} ZQJPEGDHTEntry;

typedef struct ZQJPEGCompressionParams {
  ZQJPEGDHTEntry dc;
  ZQJPEGDHTEntry ac;
} ZQJPEGCompressionParams;

typedef struct ZQJPEGEncodeOptions {
  int32_t quality;
  ZQJPEGQualityParams qualityParams;         /* For eZQJPEGQualityCallerTables. */
  ZQJPEGCompressionParams compressionParams; /* For eZQJPEGHuffmanCallerTables. */
  int32_t scanMode;
  int32_t huffmanMode;
} ZQJPEGEncodeOptions;

typedef struct ZQJPEGEncoderLocalControl {
  uint32_t threadCount;
  uint8_t useVector;
  ZQJPEGTaskScheduler scheduler;
  uint8_t useFastTransform;
  uint8_t reserved; /* Must not be 1. */
  uint8_t useDeadZone;
  uint32_t sizeOptimizerLevel; /* 0 to 12 cap how fine an adaptive quality may become. */
} ZQJPEGEncoderLocalControl;

typedef struct ZQJPEGWriter {
  void* context;
  bool (*write)(void* context, const uint8_t* bytes, uint32_t length, uint32_t reserved);
  void (*done)(void* context); /* Optional. */
} ZQJPEGWriter;

/* Supplies the picture in full-width bands, from the top; twice with sampled statistics. */
typedef struct ZQJPEGTiledContentReader {
  void* context;
  bool (*begin)(void* context, uint16_t bandHeight, uint16_t width); /* Optional. */
  bool (*getRows)(void* context, ZQJPEGRect area, ZQJPEGImageContent* content);
  void (*done)(void* context); /* Optional. */
} ZQJPEGTiledContentReader;

VELMORA_EXPORT void ZQJPEGEncodeOptionsInitDefault(ZQJPEGEncodeOptions* options);
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderCreate(const ZQJPEGWriter* writer, const ZQJPEGEncodeOptions* options,
                                               ZQJPEGEncoder** encoder);
/* Needed only before ZQJPEGEncoderWriteNextTileContent and ZQJPEGEncoderSetNextPreviewTileContent. */
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderWriteHeader(ZQJPEGEncoder* encoder, const ZQJPEGHeader* header);
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderWriteMetaData(ZQJPEGEncoder* encoder, const ZQJPEGMetaData* segment);
/* Writes complete segments, markers included, as they are. */
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderBulkWriteMetaData(ZQJPEGEncoder* encoder, const uint8_t* data, uint32_t length);
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderWriteContent(ZQJPEGEncoder* encoder, const ZQJPEGHeader* header,
                                                     const ZQJPEGImageContent* content);
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderWriteTiledContent(ZQJPEGEncoder* encoder, const ZQJPEGHeader* header,
                                                          const ZQJPEGTiledContentReader* reader);
/* Pushes the next full-width strip, of any height; the last one finishes the stream. */
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderWriteNextTileContent(ZQJPEGEncoder* encoder, const ZQJPEGRect* area,
                                                             const ZQJPEGImageContent* content);
/* The lines of the preview that will be ready once `strip` has been pushed. */
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderGetNextPreviewTileInfo(ZQJPEGEncoder* encoder, const ZQJPEGRect* strip,
                                                               ZQJPEGRect* previewArea);
/* Where the next lines of the preview, the picture as it will decode, are to go. */
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderSetNextPreviewTileContent(ZQJPEGEncoder* encoder,
                                                                  const ZQJPEGImageContent* target);
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderSetTask(ZQJPEGEncoder* encoder, uint32_t task);
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderGetLocalControl(ZQJPEGEncoder* encoder, ZQJPEGEncoderLocalControl* control);
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderSetLocalControl(ZQJPEGEncoder* encoder,
                                                        const ZQJPEGEncoderLocalControl* control);
/* The exact length of the stream so far, under eZQJPEGTaskCountSize. */
VELMORA_EXPORT ZQJPEGError ZQJPEGEncoderGetJPEGSizeEstimate(ZQJPEGEncoder* encoder, int32_t* size);
VELMORA_EXPORT void ZQJPEGEncoderRelease(ZQJPEGEncoder* encoder);

#ifdef __cplusplus
}
#endif
