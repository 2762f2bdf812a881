/*
 * Builds the address-mismatch dialog: an explanation, a form of three selectable value labels, and
 * OK and Cancel relabelled as the two choices. The constructor leaves the labels empty. SetUp
 * fills them, showing the two addresses as dotted text and converting the reflector's description
 * from Mac Roman bytes.
 */
#include "app/CAddressMismatchDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"
#include "session/NetUtils.h"

CAddressMismatchDialog::CAddressMismatchDialog(CCommander* superCommander)
    : CDialogBox(superCommander),
      fLocal(MakePlainLabel(FourCC("LOCL"))),
      fExternal(MakePlainLabel(FourCC("EXTN"))),
      fReflector(MakePlainLabel(FourCC("REFL"))) {
    setWindowTitle(tr("Address Mismatch"));
    // Keyboard selection lets the addresses be copied without a mouse.
    for (QLabel* value : {fLocal, fExternal, fReflector})
        value->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    auto* explanation =
        new QLabel(tr("The reflector sees this computer at another address than the one Zorvi "
                      "announces, so the others could not reach you. Use the address the "
                      "reflector sees from now on? Either way this session ends: connect again "
                      "afterwards."));
    explanation->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(tr("Reflector:"), fReflector);
    form->addRow(tr("Our address:"), fLocal);
    form->addRow(tr("Address the reflector sees:"), fExternal);

    // Relabelling keeps the buttons' roles, so "Use the Reflector's Address" still accepts the
    // dialog and "Keep Ours" still cancels it.
    QDialogButtonBox* buttons = MakeOkCancelButtons();
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Use the Reflector's Address"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("&Keep Ours"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Calling this again replaces all three values. The accessible names are set here, next to the
// texts they describe.
void CAddressMismatchDialog::SetUp(uint32_t publicAddress, uint32_t reportedAddress,
                                   std::string_view reflector) {
    fLocal->setText(QString::fromStdString(AddressToDotted(publicAddress)));
    fExternal->setText(QString::fromStdString(AddressToDotted(reportedAddress)));
    fReflector->setText(MacRomanToQString(reflector));
    // Screen readers hear the values with their captions.
    fLocal->setAccessibleName(tr("Our address"));
    fExternal->setAccessibleName(tr("Address the reflector sees"));
    fReflector->setAccessibleName(tr("Reflector"));
}
