/*
 * Builds the alert that shows a bandwidth warning. The constructor lays out a word-wrapped
 * plain-text label above a single OK button. SetWarning writes the codec's needs and the session's
 * limit into the label, and Text reads that text back.
 */
#include "audio/ui/CBandwidthDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "audio/AudioCodecIds.h"
#include "framework/Accessibility.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"

CBandwidthDialog::CBandwidthDialog(CCommander* superCommander) : CDialogBox(superCommander) {
    setWindowTitle(tr("Not Enough Bandwidth for Audio"));
    auto* layout = new QVBoxLayout(this);
    fText = new QLabel(this);
    fText->setWordWrap(true);
    fText->setTextFormat(Qt::PlainText);
    fText->setMinimumWidth(360);
    SetPaneID(fText, FourCC("TEXT"));
    layout->addWidget(fText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    SetPaneID(ok, FourCC("OKAY"));
    // OK is made the default button, and no cancel button is named.
    SetDefaultButtons(ok, nullptr);
    layout->addWidget(buttons);
    MarkAsAlert(this, fText);
}

void CBandwidthDialog::SetWarning(const audio_bandwidth_warning_t& warning) {
    // For a codec that needs 64 kbit/s and a session limit of 32, the text reads "… needs 64
    // kbit/s, but this session may send only 32 kbit/s". The description's bytes are read as
    // Latin-1.
    fText->setText(tr("%1 needs %2 kbit/s, but this session may send only %3 kbit/s. No audio "
                      "is sent until you choose a codec that needs less or raise the send "
                      "limit of the reflector's entry.")
                       .arg(QString::fromLatin1(GetKorvanaAudioDescription(warning.codecSelection)))
                       .arg(warning.codecKbps)
                       .arg(warning.sessionKbps));
    // Refits the dialog to the height of the new text.
    adjustSize();
}

QString CBandwidthDialog::Text() const {
    return fText->text();
}
