#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "metadata/xmp/packet/xml_parser.h"

/// Takes the bytes of a packet, in any number of pieces, to the XML parser. In UTF-8 it mends what careless writers
/// leave: control codes, raw or as references, become spaces, and stray high bytes are read as Windows-1252.
class XMP_PacketReader {
 public:
  explicit XMP_PacketReader(GenericErrorCallback& errors);

  void FeedPacketBytes(std::string_view bytes, bool isLast);
  /// After the last bytes: the element that holds the properties, or null.
  XML_Node* FindRDFRoot(bool needWrapper);

 private:
  /// Returns the number of bytes consumed; the rest may be the start of something that the next piece completes.
  size_t FilterUTF8Run(std::string_view bytes, bool isLast);

  ExpatAdapter fParser;
  std::optional<bool> fIsUTF8;
  std::string fStaged;
};
