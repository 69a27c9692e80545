#pragma once

class GenericErrorCallback;
class XMPMeta;

/// Brings what other writers produced into the forms that XMP defines: Dublin Core arrays, actual properties in place
/// of aliases, and a few well-known slips.
void NormalizeParsedTree(XMPMeta& meta, bool strictAliases, GenericErrorCallback& errors);
