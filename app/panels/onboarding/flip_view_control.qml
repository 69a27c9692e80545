import QtQuick
import Kiravo

Overlay {
    id: onboarding

    // As large as the window leaves room for, at the pictures' ratio of 2:1.
    readonly property int pictureHeight: Math.max(200, Math.min(height - 260, (width - 96) / 2, 560))

    function advance() {
        (nextButton.visible ? nextButton : endButton).clicked()
    }

    color: Theme.canvas

    Keys.onReturnPressed: advance()
    Keys.onEnterPressed: advance()
    Keys.onLeftPressed: previousButton.clicked()
    Keys.onRightPressed: nextButton.clicked()

    ScrollViewer {
        Markup.connection: OnboardingConnection.Scroller
        anchors.fill: parent
        contentMargin: 2 * Theme.grid

        Column {
            anchors.centerIn: parent
            spacing: Theme.grid

            FlipView {
                id: slides
                Markup.connection: OnboardingConnection.Slides
                width: 2 * onboarding.pictureHeight
                height: onboarding.pictureHeight + 132

                delegate: Column {
                    id: slide
                    required property var modelData

                    width: slides.width // qmllint disable unqualified
                    spacing: Theme.grid

                    Rectangle {
                        width: parent.width
                        height: onboarding.pictureHeight // qmllint disable unqualified
                        color: Theme.panel

                        Image {
                            anchors.fill: parent
                            source: onboarding.visible ? slide.modelData.image : "" // qmllint disable unqualified
                            asynchronous: true
                            mipmap: true
                        }
                    }
                    Heading {
                        width: parent.width
                        topPadding: 20
                        text: slide.modelData.heading
                        font.pixelSize: Theme.titleSize
                        horizontalAlignment: Text.AlignHCenter
                    }
                    Paragraph {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 520
                        text: slide.modelData.description
                        font.pixelSize: Theme.leadSize
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
            }

            Item {
                width: slides.width
                height: 40

                Button {
                    id: previousButton
                    Markup.connection: OnboardingConnection.Previous
                    width: 120
                    height: parent.height
                    text: Strings.FLIPVIEW_PREV_BUTTON
                }
                Row {
                    anchors.centerIn: parent
                    spacing: Theme.grid

                    Repeater {
                        model: slides.count

                        Rectangle {
                            required property int index

                            objectName: "slideDot" + index
                            width: 8
                            height: 8
                            radius: 4
                            color: index === slides.currentIndex ? Theme.slideDotCurrent : Theme.slideDot // qmllint disable unqualified
                            border.color: Theme.slideDot
                        }
                    }
                }
                Button {
                    id: nextButton
                    Markup.connection: OnboardingConnection.Next
                    anchors.right: parent.right
                    width: 120
                    height: parent.height
                    text: Strings.FLIPVIEW_NEXT_BUTTON
                    highlighted: true
                }
                Button {
                    id: endButton
                    Markup.connection: OnboardingConnection.End
                    anchors.fill: nextButton
                    text: Strings.FLIPVIEW_END_BUTTON
                    highlighted: true
                }
            }
        }
    }
}
