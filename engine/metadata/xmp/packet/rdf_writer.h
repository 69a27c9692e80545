#pragma once

#include <string>

class XMP_Node;
struct XMP_SerializeFormat;

/// The rdf:RDF element of a tree in UTF-8, without white space around it. The format's newline and indent are used as
/// they are. Default texts are brought to the front of their arrays on the way.
std::string WriteRDF(XMP_Node& root, const XMP_SerializeFormat& format);
