/*
 * Gives the XMP code one spelling for each namespace URI it names and pairs URIs with the prefixes
 * under which they are written. Code elsewhere passes the constants to property lookups, while the
 * two tables at the end supply the prefixes that turn up inside qualified names such as
 * "dc:creator". Across both tables no URI and no prefix occurs twice, so the mapping can be read
 * in either direction. The constants are compile-time views of string literals, so they own
 * nothing and stay valid for the whole run.
 */
#pragma once

#include <string_view>

// Readers match a namespace by its URI, byte for byte: none of these may ever change.

// Fixed by public standards.
inline constexpr std::string_view kNamespaceXML = "http://www.w3.org/XML/1998/namespace";
// The closing '#' belongs to the name: RDF forms the full name of a term by putting the local name
// straight after the URI, so "type" becomes "...rdf-syntax-ns#type".
inline constexpr std::string_view kNamespaceRDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
// Has the look of neither a web address nor a path, yet is complete as it stands. The packet
// writer declares it as xmlns:x on the x:xmpmeta element around the RDF.
inline constexpr std::string_view kNamespaceMeta = "adobe:ns:meta/";
inline constexpr std::string_view kNamespaceDC = "http://purl.org/dc/elements/1.1/";
// Stands in neither table below, so it brings no prefix of its own.
inline constexpr std::string_view kNamespaceOldDC = "http://purl.org/dc/1.1/";  ///< Read as kNamespaceDC.
// The path says "xap" although the prefix is "xmp". The two are independent, and only the URI
// identifies the schema.
inline constexpr std::string_view kNamespaceXMP = "http://ns.adobe.com/xap/1.0/";
// Begins with the whole of kNamespaceXMP, as the next one does. Namespaces must therefore be
// compared in full; a test for a common start would mix them up.
inline constexpr std::string_view kNamespaceXMPRights = "http://ns.adobe.com/xap/1.0/rights/";
inline constexpr std::string_view kNamespaceXMPMM = "http://ns.adobe.com/xap/1.0/mm/";
// Holds the HasExtendedXMP property, by which the main packet of a JPEG file names its extended
// packet.
inline constexpr std::string_view kNamespaceXMPNote = "http://ns.adobe.com/xmp/note/";
inline constexpr std::string_view kNamespaceXMPDM = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";
inline constexpr std::string_view kNamespaceStEvt = "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#";
inline constexpr std::string_view kNamespaceStRef = "http://ns.adobe.com/xap/1.0/sType/ResourceRef#";
inline constexpr std::string_view kNamespaceTIFF = "http://ns.adobe.com/tiff/1.0/";
inline constexpr std::string_view kNamespaceEXIF = "http://ns.adobe.com/exif/1.0/";
// Extends the URI of kNamespaceEXIF but is a schema apart, with the prefix "aux".
inline constexpr std::string_view kNamespaceAux = "http://ns.adobe.com/exif/1.0/aux/";
inline constexpr std::string_view kNamespaceExifEX = "http://cipa.jp/exif/1.0/";
inline constexpr std::string_view kNamespaceIPTCCore = "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/";
// The date in the path is part of the identifier, not a version to keep up to date.
inline constexpr std::string_view kNamespaceIPTCExt = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";

// Another program's, which pictures carry.
inline constexpr std::string_view kNamespaceMediaPro = "http://ns.iview-multimedia.com/mediapro/1.0/";

// Our own.
inline constexpr std::string_view kNamespaceMarlette = "http://ns.kiravo.example/marlette/1.0/";
// When a JPEG packet is too large, this whole schema is moved to the extended packet before the
// history and other properties.
inline constexpr std::string_view kNamespaceZVS = "http://ns.kiravo.example/tessive-settings/1.0/";
// Differs from kNamespaceZVS in the middle of the path, so settings saved under one are not found
// under the other.
inline constexpr std::string_view kNamespaceZVSS = "http://ns.kiravo.example/tessive-saved-settings/1.0/";
inline constexpr std::string_view kNamespaceZVD = "http://ns.kiravo.example/tessive-defaults/1.0/";
inline constexpr std::string_view kNamespaceZVX = "http://ns.kiravo.example/tessive-experimental/1.0/";
// Lies below the URI of kNamespaceMarlette, as does the panorama one, but each is a namespace of
// its own with its own prefix.
inline constexpr std::string_view kNamespaceStCamera = "http://ns.kiravo.example/marlette/1.0/camera-profile/";
inline constexpr std::string_view kNamespacePanorama = "http://ns.kiravo.example/marlette/1.0/panorama-profile/";
inline constexpr std::string_view kNamespaceDNG = "http://ns.kiravo.example/dng/1.0/";
// Listed among the standard namespaces below, under the prefix "bmsp", though the URI is one of
// ours.
inline constexpr std::string_view kNamespaceStockPhoto = "http://ns.kiravo.example/stock-photo/1.0/";

// One row of the tables below. Both members are views, so a row made at run time needs strings
// that outlive it.
struct dng_xmp_namespace {
  // Complete with its final '/' or '#', since a URI without it is a different name.
  std::string_view fURI;
  // Code that looks for literal names such as "xmpNote:HasExtendedXMP" or "rdf:RDF" relies on
  // these spellings, so changing a prefix means changing those names too.
  std::string_view fPrefix;  ///< Without a colon.
};

/// What the toolkit knows from its start, so that these always go by their customary prefixes.
inline constexpr dng_xmp_namespace kStandardNamespaces[] = {
    {kNamespaceXML, "xml"},
    {kNamespaceRDF, "rdf"},
    {kNamespaceDC, "dc"},
    {kNamespaceXMP, "xmp"},
    {"http://ns.adobe.com/pdf/1.3/", "pdf"},
    {kNamespaceMarlette, "marlette"},
    {"http://ns.adobe.com/album/1.0/", "album"},
    {kNamespaceEXIF, "exif"},
    {kNamespaceAux, "aux"},
    {kNamespaceExifEX, "exifEX"},
    {kNamespaceTIFF, "tiff"},
    {"http://ns.adobe.com/png/1.0/", "png"},
    {"http://ns.adobe.com/jpeg/1.0/", "jpeg"},
    {"http://ns.adobe.com/jp2k/1.0/", "jp2k"},
    {kNamespaceZVS, "zvs"},
    {"http://ns.adobe.com/asf/1.0/", "asf"},
    {"http://ns.adobe.com/xmp/wav/1.0/", "wav"},
    {kNamespaceStockPhoto, "bmsp"},
    {"http://ns.adobe.com/creatorAtom/1.0/", "creatorAtom"},
    {"http://ns.adobe.com/xmp/transient/1.0/", "xmpx"},
    {kNamespaceXMPRights, "xmpRights"},
    {kNamespaceXMPMM, "xmpMM"},
    {"http://ns.adobe.com/xap/1.0/bj/", "xmpBJ"},
    {kNamespaceXMPNote, "xmpNote"},
    {kNamespaceXMPDM, "xmpDM"},
    {"http://ns.adobe.com/xmp/1.0/Script/", "xmpScript"},
    {"http://ns.adobe.com/bwf/bext/1.0/", "bext"},
    {"http://ns.adobe.com/aes/cart/", "AEScart"},
    {"http://ns.adobe.com/riff/info/", "riffinfo"},
    {"http://ns.adobe.com/xap/1.0/t/", "xmpT"},
    {"http://ns.adobe.com/xap/1.0/t/pg/", "xmpTPg"},
    {"http://ns.adobe.com/xap/1.0/g/", "xmpG"},
    {"http://ns.adobe.com/xap/1.0/g/img/", "xmpGImg"},
    {"http://ns.adobe.com/xap/1.0/sType/Font#", "stFnt"},
    {"http://ns.adobe.com/xap/1.0/sType/Dimensions#", "stDim"},
    {kNamespaceStEvt, "stEvt"},
    {kNamespaceStRef, "stRef"},
    {"http://ns.adobe.com/xap/1.0/sType/Version#", "stVer"},
    {"http://ns.adobe.com/xap/1.0/sType/Job#", "stJob"},
    {"http://ns.adobe.com/xap/1.0/sType/ManifestItem#", "stMfs"},
    {"http://ns.adobe.com/xmp/Identifier/qual/1.0/", "xmpidq"},
    {kNamespaceIPTCCore, "Iptc4xmpCore"},
    {kNamespaceIPTCExt, "Iptc4xmpExt"},
    {"http://ns.adobe.com/DICOM/", "DICOM"},
    {"http://ns.useplus.org/ldf/xmp/1.0/", "plus"},
    {"http://www.aiim.org/pdfa/ns/schema#", "pdfaSchema"},
    {"http://www.aiim.org/pdfa/ns/property#", "pdfaProperty"},
    {"http://www.aiim.org/pdfa/ns/type#", "pdfaType"},
    {"http://www.aiim.org/pdfa/ns/field#", "pdfaField"},
    {"http://www.aiim.org/pdfa/ns/id/", "pdfaid"},
    {"http://www.aiim.org/pdfa/ns/extension/", "pdfaExtension"},
    {"http://ns.adobe.com/pdfx/1.3/", "pdfx"},
    {"http://www.npes.org/pdfx/ns/id/", "pdfxid"},
    {kNamespaceMeta, "x"},
    {"http://ns.adobe.com/iX/1.0/", "iX"},
    {"http://ns.adobe.com/ixml/1.0/", "iXML"},
};

/// What the engine adds to those.
inline constexpr dng_xmp_namespace kEngineNamespaces[] = {
    {kNamespaceZVX, "zvx"},           {kNamespaceZVSS, "zvss"}, {kNamespaceZVD, "zvd"},
    {kNamespaceStCamera, "stCamera"}, {kNamespaceDNG, "dng"},   {kNamespacePanorama, "panorama"},
};
