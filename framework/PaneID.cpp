/*
 * Stores each pane's four-character ID as its Qt object name, made from the code's bytes through
 * Mac Roman, and reads the ID back by encoding the name again. For example, 'LOCL' becomes the
 * name "LOCL" and returns 0x4C4F434C.
 */
#include "framework/PaneID.h"

#include <QLabel>

#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"

QString PaneIDName(PaneIDT id) {
    return MacRomanToQString(FourCharCodeToText(id));
}

QLabel* MakePlainLabel(PaneIDT id) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    SetPaneID(label, id);
    return label;
}

void SetPaneID(QWidget* pane, PaneIDT id) {
    if (pane)
        pane->setObjectName(PaneIDName(id));
}

PaneIDT GetPaneID(const QWidget* pane) {
    if (!pane)
        return 0;
    const std::string bytes = QStringToMacRoman(pane->objectName());
    // Both lengths must be 4: the Mac Roman bytes, and the name's UTF-16 units, so a name that
    // only shrinks to four bytes through NFC composition is rejected.
    if (bytes.size() != 4 || pane->objectName().size() != 4)
        return 0;
    return FourCharCodeFromText(bytes);
}

QWidget* FindPaneByID(QWidget* root, PaneIDT id) {
    if (!root)
        return nullptr;
    const QString name = PaneIDName(id);
    if (root->objectName() == name)
        return root;
    // findChild searches recursively and returns the first match Qt finds.
    return root->findChild<QWidget*>(name);
}
