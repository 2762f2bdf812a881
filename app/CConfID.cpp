/*
 * Lets the user pick a conference from a reflector's list. ChooseConference makes the dialog
 * hidden, Setup fetches the list and Fill loads the rows; only then is the dialog shown and run
 * until DoMessage reports it finished. Picking a row broadcasts 'LIST', and DoMessage copies that
 * row's ID into the editable field, which GetConfID reads after OK. The rows of fList and the
 * entries of fConferences share their indexes.
 */
#include "app/CConfID.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "framework/CDialogHandler.h"
#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"
#include "session/ConferenceList.h"

CConfID::CConfID(CCommander* superCommander)
    : CDialogBox(superCommander), fList(new QListWidget), fID(new QLineEdit) {
    setWindowTitle(tr("Choose a Conference"));
    SetPaneID(fList, FourCC("LIST"));
    SetPaneID(fID, FourCC("CIDN"));
    // The validator and the five-character limit keep the field within a 16-bit ID, 0 to 65535.
    fID->setValidator(new QIntValidator(0, 65535, fID));
    fID->setMaxLength(5);

    auto* listLabel = new QLabel(tr("&Conferences on this reflector:"));
    listLabel->setBuddy(fList);
    auto* form = new QFormLayout;
    form->addRow(tr("Conference &ID:"), fID);
    fList->setAccessibleName(tr("Conferences on this reflector"));
    fID->setAccessibleName(tr("Conference ID"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addWidget(fList);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons());
    setTabOrder(fList, fID);

    // Row -1 comes when the list loses its current row, as when it is cleared, and broadcasts
    // nothing.
    connect(fList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            BroadcastMessage(kMessageList, row);
    });
    // A double click chooses the row and joins it.
    connect(fList, &QListWidget::itemActivated, this, [this](QListWidgetItem*) { accept(); });
}

int CConfID::Setup(uint32_t address, uint16_t port, uint32_t bindAddress, uint16_t currentId,
                   idle_func_t idle, void* argument) {
    std::vector<conference_t> conferences;
    // A nonzero result of getconferences is passed on unchanged; an empty list becomes -1, so the
    // caller carries on without the dialog.
    if (const int result = getconferences(address, port, bindAddress, &conferences, idle, argument);
        result != 0)
        return result;
    if (conferences.empty())
        return -1;
    Fill(std::move(conferences), currentId);
    return 0;
}

void CConfID::Fill(std::vector<conference_t> conferences, uint16_t currentId) {
    fConferences = std::move(conferences);
    // Broadcasting stops while the rows are replaced, so row changes from clear and addItem cannot
    // overwrite the field; currentId is set only after the rows are in.
    StopBroadcasting();
    fList->clear();
    for (const conference_t& conference : fConferences)
        fList->addItem(MacRomanToQString(conference.description));
    StartBroadcasting();
    fID->setText(QString::number(currentId));
    fList->setFocus();
}

bool CConfID::DoMessage(MessageT message) {
    if (message == 0)
        return false;
    if (message != kMessageList)
        return true;
    const int row = fList->currentRow();
    // The row is checked against fConferences because only Fill keeps the rows and the vector in
    // step.
    if (row >= 0 && size_t(row) < fConferences.size())
        fID->setText(QString::number(fConferences[size_t(row)].id));
    return false;
}

uint16_t CConfID::GetConfID() const {
    // toUInt gives 0 for an empty or unreadable field, so such a field yields conference 0.
    return uint16_t(fID->text().toUInt());
}

int ChooseConference(CCommander* superCommander, uint32_t address, uint16_t port,
                     uint32_t bindAddress, uint16_t* conferenceId, idle_func_t idle,
                     void* argument) {
    CDialogHandler handler(CConfID::kDialogID, superCommander);
    auto* dialog = dynamic_cast<CConfID*>(handler.GetDialog());
    if (!dialog)
        return 0;
    // Shown only once there is a list to choose from; without one the start goes on quietly.
    dialog->hide();
    const int fetched = dialog->Setup(address, port, bindAddress, *conferenceId, idle, argument);
    if (fetched == -1)
        return 0;
    if (fetched != 0)
        return fetched;
    dialog->show();
    MessageT message = 0;
    // Message 0 means no answer yet, and 'LIST' keeps the loop going; any other message ends it,
    // and only OK stores the field's ID.
    do {
        message = handler.DoDialog();
    } while (!dialog->DoMessage(message));
    if (message != kMessageOK)
        return 1;
    *conferenceId = dialog->GetConfID();
    return 0;
}
