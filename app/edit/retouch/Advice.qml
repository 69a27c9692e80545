import QtQuick
import Kiravo

// A line of guidance behind an icon.
Row {
    id: advice

    property alias iconName: icon.name
    property alias text: words.text

    width: parent.width
    spacing: 12

    Icon { id: icon; size: 18; color: Theme.textMuted }
    Paragraph { id: words; width: advice.width - x }
}
