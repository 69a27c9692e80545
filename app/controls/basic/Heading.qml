import QtQuick
import Kiravo

TextBlock {
    font.pixelSize: Theme.subheadingSize
    font.weight: Font.DemiBold
    wrapMode: Text.Wrap

    Accessible.role: Accessible.Heading
}
