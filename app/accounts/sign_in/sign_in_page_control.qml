import QtQuick
import QtQuick.Layouts
import Kiravo

Overlay {
    id: panel
    required property SignInPageControl owner

    onDismissed: if (cross.visible) cross.clicked()

    ScrollViewer {
        Markup.connection: SignInConnection.Scroller
        anchors.fill: parent
        contentMargin: 3 * Theme.grid

        Item {
            implicitWidth: card.implicitWidth
            implicitHeight: card.implicitHeight
            anchors.fill: parent

            Card {
                id: card
                anchors.centerIn: parent
                width: 400
                spacing: 2 * Theme.grid

                corner: CloseButton {
                    id: cross
                    Markup.connection: SignInConnection.Cancel
                    visible: panel.owner.isCancelButtonVisible
                    opacity: panel.owner.isCancelButtonProminent ? 1 : 0.55
                }

                Image {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: Theme.grid
                    source: Desktop.resource("pictures/kiravo.svg")
                    sourceSize { width: 48; height: 48 }
                }
                Heading {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: Theme.headingSize
                    text: panel.owner.headingText
                }
                Paragraph {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.textMuted
                    text: panel.owner.descriptionText
                }
                Item {
                    Layout.fillWidth: true
                    Layout.preferredHeight: buttons.implicitHeight

                    ColumnLayout {
                        id: buttons
                        Markup.connection: SignInConnection.Buttons
                        anchors { left: parent.left; right: parent.right }
                        spacing: Theme.grid
                        opacity: enabled ? 1 : Theme.disabledOpacity

                        CustomButtonWithImage {
                            Markup.connection: SignInConnection.Corvane
                            Layout.fillWidth: true
                            highlighted: true
                            iconImage: Desktop.resource("pictures/sign_in_account.svg")
                            text: Strings.SIGNUP_PAGE_CORVANE_SIGNIN
                        }
                        CustomButtonWithImage {
                            Markup.connection: SignInConnection.Google
                            Layout.fillWidth: true
                            visible: panel.owner.isGoogleSocialSignInEnabled
                            iconImage: Desktop.resource("pictures/sign_in_google.svg")
                            text: Strings.SIGNUP_PAGE_GOOGLE_SIGNIN
                        }
                        CustomButtonWithImage {
                            Markup.connection: SignInConnection.Facebook
                            Layout.fillWidth: true
                            visible: panel.owner.isFacebookSocialSignInEnabled
                            iconImage: Desktop.resource("pictures/sign_in_facebook.svg")
                            text: Strings.SIGNUP_PAGE_FB_SIGNIN
                        }
                        Divider {
                            Layout.fillWidth: true
                            Layout.topMargin: Theme.grid
                            Layout.bottomMargin: Theme.grid
                        }
                        TextBlock {
                            Layout.alignment: Qt.AlignHCenter
                            color: Theme.textMuted
                            text: Strings.SIGNIN_PAGE_NEW_USER_TEXT
                        }
                        CustomButtonWithImage {
                            Markup.connection: SignInConnection.SignUp
                            Layout.fillWidth: true
                            iconImage: Desktop.resource("pictures/sign_in_create.svg")
                            text: Strings.SIGNIN_PAGE_CORVANE_SIGNUP
                        }
                    }
                    ProgressRing {
                        Markup.connection: SignInConnection.ProgressRing
                        anchors.centerIn: parent
                        visible: false
                    }
                }
            }
        }
    }
}
