import QtQuick
import Kiravo

// A ThumbList: the headers of its categories, and under the open one its thumbnails.
ScrollViewer {
    id: view

    property ThumbList list
    property bool showsCovers: false
    // The thumbnail that was selected last, for as long as its category is open.
    property Item chosen
    // A slider of the selected item belongs under it, not under another category.
    readonly property bool showsChosen: chosen?.folding === false

    // Scrolls as little as shows all of the element, or its top if it is too tall.
    function reveal(element) {
        const top = element.mapToItem(contentItem, 0, 0).y
        const wanted = Math.min(top, Math.max(contentY, top + element.height - height))
        contentY = Math.max(0, Math.min(wanted, contentHeight - height))
    }

    anchors.fill: parent
    onChosenChanged: if (chosen) reveal(chosen)
    // A slider that appears below must not hide what it belongs to.
    onHeightChanged: if (chosen?.visible) reveal(chosen)

    Column {
        id: sections
        width: view.width

        Repeater {
            model: view.list.Categories // qmllint disable type

            Column {
                id: section

                required property EditsListViewItemView modelData
                readonly property bool open: modelData.IsListVisible
                readonly property bool unfolding: fold.running

                function follow() {
                    // A call put off until the list has replaced this section finds nothing to lay out.
                    if (!sections) // qmllint disable unqualified
                        return
                    sections.forceLayout()
                    if (open)
                        view.reveal(section)
                }

                width: view.width // qmllint disable unqualified
                onHeightChanged: Qt.callLater(follow) // qmllint disable type

                CategoryHeader {
                    width: parent.width
                    list: view.list // qmllint disable unqualified
                    category: section.modelData
                    // The user's own looks have no picture of their own: the first of them stands for them.
                    cover: view.showsCovers && String(category.ThumbPath) === "" ? category.EditItemList[0] ?? null : null // qmllint disable unqualified
                    onVisualFocusChanged: if (visualFocus) view.reveal(this)
                }
                Item {
                    width: parent.width
                    height: section.open ? grid.height + Theme.grid : 0
                    visible: height > 0
                    clip: true

                    Behavior on height {
                        NumberAnimation { id: fold; duration: Theme.quick; easing.type: Easing.OutCubic }
                    }

                    Grid {
                        id: grid
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 224
                        columns: 2

                        Repeater {
                            id: thumbnails
                            model: section.open || section.unfolding ? section.modelData.EditItemList : [] // qmllint disable type

                            Thumbnail {
                                required property ThumbListItemData modelData
                                required property int index
                                readonly property bool folding: !section.open // qmllint disable unqualified

                                // The arrows move through the grid, and stay with it at its edges. As in a group of
                                // radio buttons, the one they move to is chosen, so that the keyboard is always on
                                // what the picture shows and Enter has nothing else to apply.
                                function step(event, offset) {
                                    const next = thumbnails.itemAt(index + offset) as Thumbnail // qmllint disable unqualified
                                    if (next) {
                                        next.forceActiveFocus(Qt.TabFocusReason)
                                        next.press()
                                    }
                                    event.accepted = true
                                }

                                item: modelData
                                Keys.onLeftPressed: event => step(event, -1)
                                Keys.onRightPressed: event => step(event, 1)
                                Keys.onUpPressed: event => step(event, -grid.columns)
                                Keys.onDownPressed: event => step(event, grid.columns)
                                onSelectedChanged: if (selected && visible) view.chosen = this
                                Component.onCompleted: if (selected) view.chosen = this
                                onVisualFocusChanged: if (visualFocus) view.reveal(this)
                            }
                        }
                    }
                }
                Divider { width: parent.width }
            }
        }
    }
}
