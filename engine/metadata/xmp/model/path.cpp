/*
 * Turns the text of a property path into a list of checked steps, and builds longer paths out of
 * checked pieces. The parser keeps the unread rest of the path in a string view, and the Take
 * helpers cut their step off its front, so control moves strictly from left to right. Bad syntax
 * throws at once, so no half-parsed path is returned. The property tree is not consulted here:
 * whether a step fits its parent is decided when the path is walked.
 */
#include "metadata/xmp/model/path.h"

#include <algorithm>

#include "foundation/text/ascii.h"
#include "metadata/xmp/model/aliases.h"
#include "metadata/xmp/model/error.h"
#include "metadata/xmp/model/names.h"

namespace {

using Kind = XPathStep::Kind;

constexpr std::string_view kLastStep = "[last()]";

[[noreturn]] void ThrowBadPath(const char* message) { ThrowXMP(XMP_ErrorId::kBadPath, message); }

// Clamps to the end of the text, so a count of npos takes everything.
std::string_view Take(std::string_view& text, size_t count) {
  const std::string_view taken = text.substr(0, count);
  text.remove_prefix(taken.size());
  return taken;
}

// Stops before the delimiter and leaves it in the path. The result is empty if the path starts
// with one, which callers report as an empty step.
std::string_view TakeName(std::string_view& path) {
  return Take(path, std::ranges::find_if(path, [](char c) { return c == '/' || c == '[' || c == '*'; }) - path.begin());
}

/// The qualified name of the top-level property.
std::string CheckXPathRoot(std::string_view schema, std::string_view name) {
  if (name.empty()) ThrowBadPath("Empty initial XPath step");
  if (schema.empty()) ThrowXMP(XMP_ErrorId::kBadSchema, "Schema namespace URI is required");
  if (name.front() == '?' || name.front() == '@') ThrowBadPath("Top level name must not be a qualifier");
  const auto registered = RegisteredNamespaces().PrefixForURI(schema);
  if (!registered) ThrowXMP(XMP_ErrorId::kBadSchema, "Unregistered schema namespace URI");

  // The prefix keeps its colon, as the registered one does: "ns:name" splits into "ns:" and
  // "name". The colon is dropped only to check the prefix as an XML name.
  const std::string_view prefix = Take(name, PrefixOf(name).size());
  if (!prefix.empty()) CheckXMLName(prefix.substr(0, prefix.size() - 1));
  CheckXMLName(name);
  if (!prefix.empty() && prefix != *registered) {
    ThrowXMP(XMP_ErrorId::kBadSchema, "Schema namespace URI and prefix mismatch");
  }
  // The name is always stored with its prefix, whether or not the caller wrote one, so later
  // lookups by root name see a single form.
  std::string qualified(*registered);
  qualified += name;
  return qualified;
}

/// Reads the name in a step, from which an at sign is allowed only for the language, and tells if it is a qualifier's.
bool CheckStepName(std::string& text, size_t start, size_t end) {
  const std::string_view name = std::string_view(text).substr(start, end - start);
  if (name.starts_with('@')) {
    if (name.substr(1) != kXMP_LanguageName) ThrowBadPath("Only xml:lang allowed with '@'");
    // The name is a view into this same text, so the test below sees the question mark and treats
    // the step as a qualifier.
    text[start] = '?';
  }
  const bool isQualifier = name.starts_with('?');
  CheckQualifiedName(name.substr(isQualifier));
  return isQualifier;
}

// The caller has already skipped the slash, so a trailing or doubled slash leaves an empty name
// here and throws.
XPathStep TakeNamedStep(std::string_view& path) {
  std::string text(TakeName(path));
  if (text.empty()) ThrowBadPath("Empty XPath step");
  const bool isQualifier = CheckStepName(text, 0, text.size());
  return {isQualifier ? Kind::kQualifier : Kind::kField, std::move(text)};
}

// Reads a selector whose name ends at the equals sign. The value may be in single or double
// quotes, and that same quote is written twice to stand for itself inside the value.
XPathStep TakeSelector(std::string_view& path, size_t equals) {
  const char quote = equals + 1 < path.size() ? path[equals + 1] : '\0';
  if (quote != '\'' && quote != '"') ThrowBadPath("Invalid quote in array selector");
  // In [a:b="x""y"] the equals sign is at 4 and the search starts at 6. It finds the quote at 7,
  // skips it with its twin at 8, and stops at 10, which is followed by the bracket.
  size_t closing = path.find(quote, equals + 2);
  while (closing != path.npos && path.substr(closing + 1).starts_with(quote)) closing = path.find(quote, closing + 2);
  if (closing == path.npos) ThrowBadPath("No terminating quote for array selector");
  if (!path.substr(closing + 1).starts_with(']')) ThrowBadPath("Missing ']' for array index");

  // Takes the closing quote and bracket too. Doubled quotes stay doubled in the step text until
  // SplitSelector reads it.
  std::string text(Take(path, closing + 2));
  const bool isQualifier = CheckStepName(text, 1, equals);
  return {isQualifier ? Kind::kQualifierSelector : Kind::kFieldSelector, std::move(text)};
}

// Tells the bracketed forms apart: a digit right after the bracket means an index, an equals sign
// before the first closing bracket means a selector, and the rest must be the last item.
XPathStep TakeBracketedStep(std::string_view& path) {
  if (path.size() > 1 && IsDigit(path[1])) {
    const size_t end = std::find_if_not(path.begin() + 1, path.end(), IsDigit) - path.begin();
    if (!path.substr(end).starts_with(']')) ThrowBadPath("Missing ']' for integer array index");
    return {Kind::kIndex, std::string(Take(path, end + 1))};
  }
  // The first of the two decides, so brackets or equals signs inside a quoted value do no harm:
  // the name before them can hold neither.
  const size_t end = path.find_first_of("]=");
  if (end == path.npos) ThrowBadPath("Missing ']' or '=' for array index");
  if (path[end] == '=') return TakeSelector(path, end);
  if (!kLastStep.starts_with(path.substr(0, end))) ThrowBadPath("Invalid non-numeric array index");
  return {Kind::kLast, std::string(Take(path, end + 1))};
}

// The member has been parsed by the caller, so its errors come before those of the path. Its root
// name carries the prefix: "a:s", "/" and "b:f" give "a:s/b:f".
std::string ComposeNamedPath(std::string_view schema, std::string_view path, std::string_view separator,
                             const XPath& member, const char* notSimple) {
  if (member.fSteps.size() != 1) ThrowBadPath(notSimple);
  // Parsed only for the exceptions; the result is dropped.
  ParseXPath(schema, path);
  return std::string(path).append(separator).append(member.RootName());
}

}  // namespace

XPath ParseXPathSteps(std::string_view schema, std::string_view path) {
  XPath parsed{schema};
  // Only an estimate to save reallocations, as slashes inside quoted values are counted too.
  parsed.fSteps.reserve(1 + std::ranges::count_if(path, [](char c) { return c == '/' || c == '['; }));
  parsed.fSteps.push_back({Kind::kField, CheckXPathRoot(schema, TakeName(path))});
  while (!path.empty()) {
    // The slash is optional here because a bracket may follow a name directly. An asterisk is
    // accepted only in front of a bracket and leaves no trace in the steps.
    SkipPrefix(path, "/");
    if (SkipPrefix(path, "*") && !path.starts_with('[')) ThrowBadPath("Missing '[' after '*'");
    parsed.fSteps.push_back(path.starts_with('[') ? TakeBracketedStep(path) : TakeNamedStep(path));
  }
  return parsed;
}

XPath ParseXPath(std::string_view schema, std::string_view path) {
  XPath parsed = ParseXPathSteps(schema, path);
  parsed.fAlias = StandardAliases().Find(parsed.RootName());
  return parsed;
}

// Expects a complete selector as TakeSelector stores it, and does not check it again. The returned
// name points into the given text, which must outlive it; the value is a copy.
XPathSelector SplitSelector(std::string_view text) {
  const char quote = text[text.size() - 2];
  text.remove_suffix(2);
  SkipPrefix(text, "[");
  SkipPrefix(text, "?");
  XPathSelector selector{Take(text, text.find('='))};
  // The text now starts with the equals sign and the opening quote, hence the 2. A quote found
  // here is the first of a pair: one is copied and both are skipped.
  for (size_t i = 2; i < text.size(); i += text[i] == quote ? 2 : 1) selector.fValue += text[i];
  return selector;
}

std::string ComposeArrayItemPath(std::string_view schema, std::string_view array, int32_t index) {
  ParseXPath(schema, array);
  // Must come before the range check, since the index for the last item is itself negative.
  if (index == kXMP_LastItem) return std::string(array).append(kLastStep);
  if (index < 0) ThrowXMP(XMP_ErrorId::kBadParameter, "Array index out of bounds");
  return std::string(array) + '[' + std::to_string(index) + ']';
}

std::string ComposeStructFieldPath(std::string_view schema, std::string_view structPath, std::string_view fieldSchema,
                                   std::string_view fieldName) {
  return ComposeNamedPath(schema, structPath, "/", ParseXPath(fieldSchema, fieldName), "The fieldName must be simple");
}

std::string ComposeQualifierPath(std::string_view schema, std::string_view path, std::string_view qualifierSchema,
                                 std::string_view qualifierName) {
  return ComposeNamedPath(schema, path, "/?", ParseXPath(qualifierSchema, qualifierName),
                          "The qualifier name must be simple");
}
