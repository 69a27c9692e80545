import QtQuick
import Kiravo

// Running text that explains; it wraps at the width it is given.
TextBlock {
    color: Theme.textMuted
    lineHeight: 1.25
    wrapMode: Text.Wrap
}
