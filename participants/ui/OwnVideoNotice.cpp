/*
 * Builds the notice widget, hidden: a wrapping label and a button that calls `choose`, laid out as
 * a column or a row.
 */
#include "participants/ui/OwnVideoNotice.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "framework/FourCharCode.h"
#include "framework/PaneID.h"
#include "participants/ui/ParticipantStrings.h"

QWidget* MakeOwnVideoNotice(bool stacked, std::function<void()> choose) {
    auto* notice = new QWidget;
    QBoxLayout* row =
        stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(notice)) : new QHBoxLayout(notice);
    // Side margins of 4 only in the stacked column; the row sits flush.
    row->setContentsMargins(stacked ? 4 : 0, 0, stacked ? 4 : 0, 0);
    auto* text = new QLabel(OwnVideoNeededText());
    SetPaneID(text, FourCC("NOTE"));
    text->setWordWrap(true);
    auto* button = new QPushButton(ChooseSourceText());
    SetPaneID(button, FourCC("CHSE"));
    // With `notice` as context, the connection ends when the notice is destroyed.
    QObject::connect(button, &QPushButton::clicked, notice, std::move(choose));
    if (stacked) {
        row->addWidget(text);
        row->addWidget(button, 0, Qt::AlignRight);
    } else {
        // Stretch 1 gives the text all spare width while the button keeps its natural size.
        row->addWidget(text, 1);
        row->addWidget(button);
    }
    notice->setVisible(false);
    return notice;
}
