#pragma once

class zv_host;
class zv_negative;

/// The settings database is for raw files beside which nothing can be written. It is the folder "Database" of the
/// application's data, with an XMP file for each picture, named by the digest of the picture's file.
///
/// Puts the settings and the orientation that it holds for the host's file into the negative's metadata. Settings that
/// the picture has brought with it are replaced only with `force`.
void ApplyStoredRawSettings(zv_host& host, zv_negative& negative, bool force);
