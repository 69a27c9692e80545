#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

enum class XMP_ErrorId : int32_t {
  kUnavailable = 2,
  kBadObject = 3,
  kBadParameter = 4,
  kBadValue = 5,
  kFailedCheck = 7,
  kInternalFailure = 9,
  kSystemFailure = 11,
  kStandardException = 13,
  kUnknownException = 14,
  kNoMemory = 15,
  kBadSchema = 101,
  kBadPath = 102,
  kBadOptions = 103,
  kBadIndex = 104,
  kBadSerialize = 107,
  kTooLargeForJPEG = 110,
  kBadXML = 201,
  kBadRDF = 202,
  kBadXMP = 203,
  kBadUnicode = 205,
};

/// The one exception of the XMP toolkit. It owns a copy of its message.
class XMP_Error : public std::runtime_error {
 public:
  XMP_Error(XMP_ErrorId id, const char* message) : std::runtime_error(message), fId(id) {}
  XMP_ErrorId Id() const { return fId; }

 private:
  XMP_ErrorId fId;
};

[[noreturn]] void ThrowXMP(XMP_ErrorId id, const char* message);

enum class XMP_Severity : uint8_t { kRecoverable = 0, kOperationFatal = 1, kProcessFatal = 3 };

/// Decides which of the faults met while parsing a client hears of, and which end the parse.
class GenericErrorCallback {
 public:
  /// Answers whether parsing should go on; only heeded for recoverable errors.
  using Client = std::function<bool(XMP_Severity, const XMP_Error&)>;

  /// `limit` is how many errors of the gravest severity so far the client is told of; 0 means all errors.
  void SetClient(Client client, uint32_t limit);
  void ResetLimit(uint32_t limit);

  /// Returns only for a recoverable error to which the client, if it was told, does not object.
  void ReportError(XMP_Severity severity, XMP_ErrorId id, const char* message);
  [[noreturn]] void ReportFatal(XMP_ErrorId id, const char* message);

 private:
  bool AskClient(XMP_Severity severity, XMP_ErrorId id, const char* message);

  Client fClient;
  uint32_t fLimit = 1;
  uint32_t fNotificationCount = 0;
  XMP_Severity fTopSeverity = XMP_Severity::kRecoverable;
};
