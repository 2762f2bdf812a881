/*
 * Asks whether to take a direct call, and at what rates. SetUp shows the caller's name and dotted
 * address, puts the offered send and receive rates into two editable fields and remembers them.
 * GetTransmitKbps and GetReceiveKbps read the fields back and fall back to the offer when a field
 * holds no valid rate. Accept, Deny and Ignore each answer with a message of their own.
 */
#include "app/CIncomingCallDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"
#include "session/NetUtils.h"

namespace {

constexpr int kMaxRate = 100000;

QLineEdit* RateField(PaneIDT id, const QString& name) {
    auto* field = new QLineEdit;
    SetPaneID(field, id);
    // Both fields accept 1 to kMaxRate kilobits per second; six characters are enough for 100000.
    field->setValidator(new QIntValidator(1, kMaxRate, field));
    field->setMaxLength(6);
    field->setAccessibleName(name);
    return field;
}

// Returns the typed rate when it parses and lies within 1 to kMaxRate, else the offered one: with
// an offer of 384, "" or "0" gives 384, while " 512 " gives 512.
int ReadRate(const QLineEdit* field, int offered) {
    bool ok = false;
    const int rate = field->text().trimmed().toInt(&ok);
    return ok && rate >= 1 && rate <= kMaxRate ? rate : offered;
}

}  // namespace

CIncomingCallDialog::CIncomingCallDialog(CCommander* superCommander)
    : CDialogBox(superCommander),
      fName(MakePlainLabel(FourCC("NAME"))),
      fAddress(MakePlainLabel(FourCC("ADDR"))),
      fTransmit(RateField(FourCC("DCTX"), tr("Send rate in kilobits per second"))),
      fReceive(RateField(FourCC("DCRX"), tr("Receive rate in kilobits per second"))) {
    setWindowTitle(tr("Incoming Call"));
    fName->setAccessibleName(tr("Caller"));
    fAddress->setAccessibleName(tr("Caller's address"));
    // The values can be selected and copied but not edited.
    for (QLabel* value : {fName, fAddress})
        value->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    auto* explanation = new QLabel(tr("Somebody calls you directly, without a reflector."));
    explanation->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(tr("Caller:"), fName);
    form->addRow(tr("Address:"), fAddress);
    form->addRow(tr("&Send rate (kbit/s):"), fTransmit);
    form->addRow(tr("&Receive rate (kbit/s):"), fReceive);

    auto* buttons = new QDialogButtonBox;
    auto* accept = buttons->addButton(tr("&Accept"), QDialogButtonBox::AcceptRole);
    auto* deny = buttons->addButton(tr("&Deny"), QDialogButtonBox::DestructiveRole);
    auto* ignore = buttons->addButton(tr("&Ignore"), QDialogButtonBox::RejectRole);
    SetPaneID(accept, FourCC("ACCP"));
    SetPaneID(deny, FourCC("DENY"));
    SetPaneID(ignore, FourCC("IGNR"));
    accept->setToolTip(tr("Talk with the caller"));
    deny->setToolTip(tr("Refuse, and never ask about this name again"));
    ignore->setToolTip(tr("Refuse this call only"));
    // The answers are messages of their own, not OK and Cancel.
    BindButton(accept, kMessageAccept);
    BindButton(deny, kMessageDeny);
    BindButton(ignore, kMessageIgnore);
    // Accept is the default button, so pressing Return takes the call.
    accept->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Tab runs from the two rates to the buttons in the order they appear: Accept, Deny, Ignore.
    setTabOrder(fTransmit, fReceive);
    setTabOrder(fReceive, accept);
    setTabOrder(accept, deny);
    setTabOrder(deny, ignore);
}

void CIncomingCallDialog::SetUp(std::string_view name, uint32_t address, int transmitKbps,
                                int receiveKbps) {
    fName->setText(MacRomanToQString(name));
    fAddress->setText(QString::fromStdString(AddressToDotted(address)));
    // The offered rates are kept as the fallback for fields left empty or out of range.
    fOfferedTransmit = transmitKbps;
    fOfferedReceive = receiveKbps;
    fTransmit->setText(QString::number(transmitKbps));
    fReceive->setText(QString::number(receiveKbps));
}

int CIncomingCallDialog::GetTransmitKbps() const {
    return ReadRate(fTransmit, fOfferedTransmit);
}

int CIncomingCallDialog::GetReceiveKbps() const {
    return ReadRate(fReceive, fOfferedReceive);
}
