/*
 * Turns faults into XMP_Error exceptions, after letting a client callback hear of them within its
 * limit. AskClient does the counting and answers true when the client is not told, which lets a
 * recoverable error pass.
 */
#include "metadata/xmp/model/error.h"

#include <utility>

void ThrowXMP(XMP_ErrorId id, const char* message) { throw XMP_Error(id, message); }

void GenericErrorCallback::SetClient(Client client, uint32_t limit) {
  fClient = std::move(client);
  ResetLimit(limit);
}

void GenericErrorCallback::ResetLimit(uint32_t limit) {
  fLimit = limit;
  fNotificationCount = 0;
  fTopSeverity = XMP_Severity::kRecoverable;
}

void GenericErrorCallback::ReportError(XMP_Severity severity, XMP_ErrorId id, const char* message) {
  // The client is asked first, so that it can hear of fatal errors too, though its answer cannot
  // save those.
  if (!AskClient(severity, id, message) || severity != XMP_Severity::kRecoverable) ThrowXMP(id, message);
}

void GenericErrorCallback::ReportFatal(XMP_ErrorId id, const char* message) {
  AskClient(XMP_Severity::kOperationFatal, id, message);
  ThrowXMP(id, message);
}

bool GenericErrorCallback::AskClient(XMP_Severity severity, XMP_ErrorId id, const char* message) {
  if (!fClient) return true;
  if (fLimit != 0) {
    if (severity < fTopSeverity) return true;
    if (severity > fTopSeverity) {
      fTopSeverity = severity;
      fNotificationCount = 0;
    }
    // With a limit of 2, the third error of one severity is no longer passed on.
    if (++fNotificationCount > fLimit) return true;
  }
  return fClient(severity, XMP_Error(id, message));
}
