#pragma once

#include <QString>

#include "platform/async.h"

namespace Kiravo::AppUtility {

/// Two empty lines for the user's own words, then a description of the device.
Task<QString> BuildFeedbackReport();

/// Opens a message to the feedback mailbox, with the report as its body, in the user's mail program.
Task<> SendFeedbackEmail(QString subject);

}  // namespace Kiravo::AppUtility
