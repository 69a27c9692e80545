#pragma once

#include <QString>

#include <memory>

#include "platform/async.h"

namespace Kiravo {

enum class ShareOutcome { kOffered, kCopiedToClipboard, kFailed };

/// Passes files between this application and others.
class FileSharing {
 public:
  static std::unique_ptr<FileSharing> CreateDefault();
  virtual ~FileSharing() = default;

  /// Lets the user choose an application for the picture, which gets it read-only. On a desktop that has no such
  /// chooser the picture goes to the clipboard, and the caller should say so.
  virtual Task<ShareOutcome> SharePicture(QString path) = 0;

  /// The path of the file that another application offered under `token`; nothing for an invalid token.
  virtual Task<std::optional<QString>> RedeemToken(QString token) = 0;
};

}  // namespace Kiravo
