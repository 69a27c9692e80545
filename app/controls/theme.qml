pragma Singleton
import QtQuick
import Kiravo

QtObject {
    id: theme

    readonly property color canvas: ThemeStyles.canvas
    readonly property color rail: "#202020"
    readonly property color panel: ThemeStyles.panel
    readonly property color raised: ThemeStyles.raised
    readonly property color divider: "#363636"
    readonly property color track: "#575757"
    readonly property color scrim: "#B3000000"
    readonly property color outline: "#454545"
    readonly property color toolTip: "#0F0F0F"
    readonly property color notice: "#F2272727"
    readonly property color chip: "#E6141414"
    readonly property color framesPanel: "#444444"

    readonly property color text: ThemeStyles.text
    readonly property color textMuted: "#A8A8A8"
    readonly property color textDisabled: ThemeStyles.textDisabled
    readonly property color textOnAccent: ThemeStyles.textOnAccent
    readonly property color error: "#F0736A"

    readonly property color accent: ThemeStyles.accent
    readonly property color accentHover: "#3FAAE0"
    readonly property color accentPressed: "#2283B4"
    readonly property color accentWash: "#292A99D0"
    readonly property color focus: "#9BD6F5"
    readonly property color accentHalo: "#4D2A99D0"
    readonly property color knob: "#F0F0F0"
    readonly property color star: "#FFD166"
    readonly property color starHover: "#FFE09A"
    readonly property color starPressed: "#E5B23F"
    // The hues of a slider that picks one, from red round to red.
    readonly property var hues: ["#F04B4B", "#F0E04B", "#4BE05A", "#4BE0E8", "#5460F0", "#E84BE8", "#F04B4B"]

    // Laid over whatever is behind a control.
    readonly property color hoverWash: "#14FFFFFF"
    readonly property color pressedWash: "#24FFFFFF"
    readonly property color strongWash: "#33FFFFFF"
    readonly property color clear: "#00FFFFFF"

    // Drawn over the picture, whatever it shows.
    readonly property color overlayInk: "white"
    readonly property color overlayGuide: "#59FFFFFF"
    readonly property color overlayEdge: "#CCFFFFFF"
    readonly property color overlayShadow: "#4D000000"
    readonly property color overlayDeepShadow: "#66000000"
    readonly property color stepButton: "#99000000"
    readonly property color stepButtonHover: "#D9000000"
    readonly property color stepButtonPressed: "#F0000000"

    // The main page, over its backdrop.
    readonly property color tile: "#D9242526"
    readonly property color tileHover: "#E6303234"
    readonly property color tilePressed: "#E61F1F1F"
    readonly property color tileBorder: "#24FFFFFF"
    readonly property color backdropText: "#C7FFFFFF"
    readonly property color slideDot: "#FFE4E4E4"
    readonly property color slideDotCurrent: "#FFB1B1B1"
    // Behind the pages of the identity service, which expect a white page.
    readonly property color webPage: "white"

    readonly property string fontFamily: "Inter"
    readonly property string iconFontFamily: "Material Icons"
    readonly property int toolCaptionSize: 10
    readonly property int captionSize: 12
    readonly property int bodySize: 13
    readonly property int leadSize: 15
    readonly property int subheadingSize: 16
    readonly property int headingSize: 20
    readonly property int titleSize: 24
    readonly property int displaySize: 32
    readonly property int iconSize: 22

    readonly property int grid: 8
    readonly property int barHeight: 48
    readonly property int controlHeight: 32
    readonly property int radius: 6
    readonly property int cardRadius: 12
    readonly property real disabledOpacity: 0.38

    // What the converters choose between, for a tool and for an entry of a list.
    readonly property TextStyle glowMainEditButtonStyle: ThemeStyles.glowMainEditButtonStyle
    readonly property TextStyle dimMainEditButtonStyle: ThemeStyles.dimMainEditButtonStyle
    readonly property TextStyle glowMainSubEditTextBlockStyle: ThemeStyles.glowMainSubEditTextBlockStyle
    readonly property TextStyle dimMainSubEditTextBlockStyle: ThemeStyles.dimMainSubEditTextBlockStyle
    readonly property TextStyle selectedEditListTextStyle: ThemeStyles.selectedEditListTextStyle

    // Durations in milliseconds.
    readonly property int quick: 110
    readonly property int gentle: 220
}
