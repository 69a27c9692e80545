import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Kiravo

Item {
    T.Popup {
        id: dialog

        property string title
        property string text
        property bool textIsStyled
        property bool hasField
        property var buttons: []
        property int defaultButton
        property int cancelButton

        signal answered(int button)

        Markup.connection: DialogConnection.Popup
        parent: T.Overlay.overlay
        x: Math.round((AppWindow.width - width) / 2)
        y: Math.round((AppWindow.height - height) / 2)
        implicitWidth: Math.max(420, buttonRow.implicitWidth + 2 * padding)
        implicitHeight: contentHeight + 2 * padding
        padding: 3 * Theme.grid
        modal: true
        focus: true
        closePolicy: T.Popup.NoAutoClose
        onAboutToShow: field.selectAll()

        T.Overlay.modal: Rectangle { color: Theme.scrim }
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.quick } }

        background: Rectangle {
            radius: Theme.cardRadius
            color: Theme.panel
            border.color: Theme.divider
        }

        contentItem: ColumnLayout {
            spacing: 12
            focus: !dialog.hasField

            Keys.onEscapePressed: dialog.answered(dialog.cancelButton)
            Keys.onReturnPressed: dialog.answered(dialog.defaultButton)
            Keys.onEnterPressed: dialog.answered(dialog.defaultButton)
            Accessible.role: Accessible.Dialog
            Accessible.name: dialog.title || dialog.text

            Heading {
                Layout.fillWidth: true
                visible: text !== ""
                text: dialog.title
            }
            Paragraph {
                Layout.fillWidth: true
                visible: text !== ""
                text: dialog.text
                color: dialog.title ? Theme.textMuted : Theme.text
                textFormat: dialog.textIsStyled ? Text.StyledText : Text.PlainText
                onLinkActivated: link => Desktop.launch(link)

                HoverHandler { cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
            TextField {
                id: field
                Markup.connection: DialogConnection.Field
                Layout.fillWidth: true
                visible: dialog.hasField
                focus: dialog.hasField
            }
            Row {
                id: buttonRow
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 12
                layoutDirection: Qt.RightToLeft
                spacing: Theme.grid

                Repeater {
                    model: dialog.buttons

                    Button {
                        required property int index
                        required property string modelData

                        text: modelData
                        highlighted: index === dialog.defaultButton // qmllint disable unqualified
                        onClicked: dialog.answered(index) // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
