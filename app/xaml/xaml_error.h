#pragma once

#include <QString>

#include <stdexcept>

namespace Kiravo {

/// A mismatch between markup, type tables and code: always a mistake in the program, never in the user's data.
class XamlError : public std::logic_error {
 public:
  enum class Kind { kInvalidArgument, kInvalidCast, kInvalidOperation, kDuplicateKey, kUnsupported, kBadMarkup };

  XamlError(Kind kind, const QString& message) : std::logic_error(message.toStdString()), fKind(kind) {}

  Kind GetKind() const { return fKind; }

 private:
  Kind fKind;
};

}  // namespace Kiravo
