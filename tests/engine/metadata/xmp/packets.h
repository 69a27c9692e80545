/*
 * Builds small XMP packets from fragments and flattens parsed metadata into one line of text, so
 * that a test can state both as plain strings. The fragments are wrapped into a packet and parsed
 * into an XMPMeta, whose nodes come back as paths separated by spaces. Errors become text too: a
 * thrown XMP_Error turns into its number and message, which the macro compares with what the test
 * expects.
 */
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "metadata/xmp/model/iterator.h"
#include "metadata/xmp/model/meta.h"
#include "metadata/xmp/namespaces.h"

namespace test {

/// A packet with one rdf:Description that declares the usual prefixes.
inline std::string Packet(std::string_view elements, std::string_view attributes = {}) {
  std::string text = "<x:xmpmeta xmlns:x='" + std::string(kNamespaceMeta) + "'><rdf:RDF";
  for (const auto& [uri, prefix] : kStandardNamespaces) {
    // XML binds this prefix itself, so it needs no declaration.
    if (uri != kNamespaceXML) text.append(" xmlns:").append(prefix).append("='").append(uri).append("'");
  }
  text.append("><rdf:Description ").append(attributes).append(">").append(elements);
  return text + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

/// Every path of the walk with its value, or with the form of its struct or array.
inline std::string Listing(const XMPMeta& meta, std::string_view schema = {}, std::string_view path = {},
                           uint32_t options = 0) {
  std::string text;
  for (XMPIterator nodes(meta, schema, path, options); const auto node = nodes.Next();) {
    const XMP_Options form = node->fOptions;
    if (form & OptSchema) continue;
    text += (text.empty() ? "" : " ") + node->fPath;
    // The narrowest form is tested first, so an array whose flags include the wider forms still
    // gets its own name.
    text += form & OptAltText     ? "(lang)"
            : form & OptAlternate ? "(alt)"
            : form & OptOrdered   ? "(seq)"
            : form & OptArray     ? "(bag)"
            : form & OptStruct    ? "(struct)"
            : form & OptURIValue  ? "=<" + node->fValue + ">"
                                  : "=" + node->fValue;
  }
  return text;
}

inline std::string ListingOfPacket(std::string_view packet, uint32_t options = 0) {
  XMPMeta meta;
  meta.ParseFromBuffer(packet, options);
  return Listing(meta);
}

/// The id and message of the XMP_Error that the action throws.
template <class Action>
std::string XMPFailure(const Action& action) {
  try {
    action();
  } catch (const XMP_Error& error) {
    // Gives texts such as "5 Empty convert-from string"; exceptions of other types pass through to
    // the test.
    return std::to_string(static_cast<int>(error.Id())) + ' ' + error.what();
  }
  return "no error";
}

// The span borrows the text, so a temporary string may only be passed within the full expression
// that uses the bytes.
inline std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace test

// The action is variadic because its own commas would otherwise split it into several macro
// arguments.
#define EXPECT_XMP_ERROR(expected, ...) EXPECT_EQ(test::XMPFailure([&] { (void)(__VA_ARGS__); }), expected)
