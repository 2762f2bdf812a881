/*
 * Builds a message box from a selectable plain-text label and a button box whose OK button is the
 * default. The dialog resizes itself to fit whenever the text or the font changes. Text arrives
 * either as Mac Roman bytes, which SetMessage converts, or directly as QString. AddCancelButton
 * relabels or removes OK and adds Cancel. DismissAfter arms a single-shot timer that broadcasts
 * kMsgDismiss to the dialog's listeners.
 */
#include "app/CMessageDialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/Accessibility.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"
#include "framework/TextFit.h"

CMessageDialog::CMessageDialog(CCommander* superCommander)
    : CDialogBox(superCommander), fText(new QLabel), fButtons(new QDialogButtonBox) {
    fText->setTextFormat(Qt::PlainText);
    fText->setWordWrap(true);
    fText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SetPaneID(fText, FourCC("TEXT"));
    MarkAsAlert(this, fText);

    QPushButton* ok = fButtons->addButton(QDialogButtonBox::Ok);
    SetPaneID(ok, FourCC("OKAY"));
    SetDefaultButtons(ok, nullptr);

    auto* layout = new QVBoxLayout(this);
    // The dialog follows its text: a long message or a large font makes it larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(fText);
    layout->addWidget(fButtons);
    // The wrapped label's height depends on both text and font. It is therefore fitted here, again
    // in SetUtf8Message, and again on every font change.
    FitWrappedLabel(fText);

    fDismissTimer.setSingleShot(true);
    connect(&fDismissTimer, &QTimer::timeout, this, [this] { BroadcastMessage(kMsgDismiss, 0); });
}

void CMessageDialog::SetMessage(std::string_view title, std::string_view text) {
    SetUtf8Message(MacRomanToQString(title), MacRomanToQString(text));
}

void CMessageDialog::SetUtf8Message(const QString& title, const QString& text) {
    setWindowTitle(title);
    fText->setText(text);
    FitWrappedLabel(fText);
}

void CMessageDialog::changeEvent(QEvent* event) {
    CDialogBox::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitWrappedLabel(fText);
}

void CMessageDialog::AddCancelButton(const QString& okText, const QString& cancelText) {
    QPushButton* ok = fButtons->button(QDialogButtonBox::Ok);
    if (okText.isEmpty()) {
        // Hiding it would not last: the button box shows its buttons again when it shows.
        fButtons->removeButton(ok);
        delete ok;
    } else {
        ok->setText(okText);
    }
    QPushButton* cancel = fButtons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(cancelText);
    SetPaneID(cancel, FourCC("CNCL"));
    // Cancel takes over from OK in SetDefaultButtons' second slot.
    SetDefaultButtons(nullptr, cancel);
}

void CMessageDialog::DismissAfter(int seconds) {
    if (seconds <= 0)
        return;
    // Converts to milliseconds, so 30 gives 30000. Starting the timer again restarts it with the
    // new time.
    fDismissTimer.start(seconds * 1000);
}
