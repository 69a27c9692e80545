#pragma once

class GenericErrorCallback;
class XMP_Node;
struct XML_Node;

/// Builds the property tree under `root` from an rdf:RDF element, whose texts it takes over. What breaks the grammar is
/// reported as recoverable and left out.
void ParseRDFRoot(XML_Node& rdf, XMP_Node& root, GenericErrorCallback& errors);
