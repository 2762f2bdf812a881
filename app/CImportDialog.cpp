/*
 * Builds the import dialog: a web address field, a replace checkbox and three buttons. Import File
 * and Import from Web answer with their own messages through BindButton, and Cancel is the cancel
 * button. The caller then reads the checkbox and the address.
 */
#include "app/CImportDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "directory/IReflectListUI.h"
#include "framework/FourCharCode.h"
#include "framework/PaneID.h"

CImportDialog::CImportDialog(CCommander* superCommander)
    : CDialogBox(superCommander), fURL(new QLineEdit), fOverwrite(new QCheckBox) {
    setWindowTitle(tr("Import Reflectors"));
    SetPaneID(fURL, FourCC("SURL"));
    // The address is limited to 255 characters; the field starts empty, and the placeholder is
    // only a hint that is never returned.
    fURL->setMaxLength(255);
    fURL->setPlaceholderText(QStringLiteral("https://"));
    fOverwrite->setText(tr("&Replace entries of the same name"));
    SetPaneID(fOverwrite, FourCC("OVWR"));

    auto* buttons = new QDialogButtonBox;
    QPushButton* fromFile = buttons->addButton(tr("Import &File…"), QDialogButtonBox::ActionRole);
    SetPaneID(fromFile, FourCC("IMPF"));
    QPushButton* fromWeb = buttons->addButton(tr("Import from &Web"), QDialogButtonBox::ActionRole);
    SetPaneID(fromWeb, FourCC("IMPR"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    SetPaneID(cancel, FourCC("CNCL"));
    BindButton(fromFile, kMsgImportFile);
    BindButton(fromWeb, kMsgImportWeb);
    SetDefaultButtons(nullptr, cancel);

    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(tr("Web &address of a reflector list:"));
    caption->setBuddy(fURL);
    layout->addWidget(caption);
    layout->addWidget(fURL);
    layout->addWidget(fOverwrite);
    layout->addWidget(buttons);
}

bool CImportDialog::GetOverwrite() const {
    return fOverwrite->isChecked();
}

std::string CImportDialog::GetURL() const {
    // Surrounding white space is dropped, so an address pasted with spaces or a trailing newline
    // still reads as typed; toStdString gives UTF-8.
    return fURL->text().trimmed().toStdString();
}
