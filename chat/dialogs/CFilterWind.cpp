/*
 * Edits a name list for either the chat filter or the refused callers; the dialog ID given at
 * construction changes only the title and captions. EditNames gets the dialog from the window
 * registry and fills it with Initialise. It then passes each message to HandleMessage until OK or
 * Cancel, and only OK copies the list back into the caller's vector. The list stays sorted by
 * CollateNames and holds no duplicates, because every insertion goes through AddRow.
 */
#include "chat/dialogs/CFilterWind.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chat/core/NameOrder.h"
#include "chat/dialogs/CNavTextColumn.h"
#include "foundation/CRepeater.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"

CFilterWind::CFilterWind(ResIDT dialogID, CCommander* superCommander)
    : CDialogBox(superCommander), fList(new CNavTextColumn(this)), fUser(new QLineEdit(this)) {
    // Any ID other than kDenyDialogID gets the filter wording.
    const bool deny = dialogID == kDenyDialogID;
    setWindowTitle(deny ? tr("Refused Callers") : tr("Chat Filter"));
    SetPaneID(fList, FourCC("LIST"));
    SetPaneID(fUser, FourCC("USER"));
    // Caps typed input at the same length limit that AddRow applies to names loaded from the
    // table.
    fUser->setMaxLength(int(kUserNameMaxLength));

    auto* add = new QPushButton(tr("&Add"), this);
    SetPaneID(add, kAddMessage);
    auto* remove = new QPushButton(tr("&Delete"), this);
    SetPaneID(remove, kDeleteMessage);
    // The buttons send the same messages that HandleMessage dispatches on.
    BindButton(add, kAddMessage);
    BindButton(remove, kDeleteMessage);

    QDialogButtonBox* buttons = MakeOkCancelButtons();

    auto* entry = new QHBoxLayout;
    auto* userCaption = new QLabel(tr("&Name:"), this);
    userCaption->setBuddy(fUser);
    entry->addWidget(userCaption);
    entry->addWidget(fUser, 1);
    entry->addWidget(add);
    entry->addWidget(remove);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(deny ? tr("Direct calls from these names are &refused without asking:")
                                  : tr("Chat from these &participants is not shown:"),
                             this);
    title->setBuddy(fList);
    fList->setAccessibleName(deny ? tr("Refused callers") : tr("Filtered participants"));
    layout->addWidget(title);
    layout->addWidget(fList, 1);
    layout->addLayout(entry);
    layout->addWidget(buttons);
}

void CFilterWind::Register(CWindowRegistry& registry) {
    // Both IDs build the same class; each lambda captures its own id so the dialog gets the right
    // wording.
    for (ResIDT id : {kFilterDialogID, kDenyDialogID})
        registry.RegisterDialog(id, [id](CCommander* super) { return new CFilterWind(id, super); });
}

bool CFilterWind::EditNames(ResIDT dialogID, std::vector<user_name_t>* names,
                            CCommander* superCommander) {
    CWindowRegistry& registry = CWindowRegistry::Resources();
    // Register adds both dialogs, so the shared registry gets 145 and 151 the first time either
    // one is missing.
    if (!registry.HasDialog(dialogID))
        Register(registry);
    return EditNames(dialogID, names, superCommander, registry, CRepeaterLoop::Main());
}

bool CFilterWind::EditNames(ResIDT dialogID, std::vector<user_name_t>* names,
                            CCommander* superCommander, const CWindowRegistry& registry,
                            CRepeaterLoop& repeaters) {
    // A null vector is refused before any dialog is built.
    if (!names)
        return false;
    CDialogHandler handler(dialogID, superCommander, registry, repeaters);
    auto* dialog = dynamic_cast<CFilterWind*>(handler.GetDialog());
    // Fails when the registry builds something other than a CFilterWind for this ID.
    if (!dialog)
        return false;
    dialog->Initialise(*names);
    // Any answer other than kMessageOK, Cancel included, leaves *names as it was.
    if (handler.RunUntilAnswered([dialog](MessageT message) { dialog->HandleMessage(message); }) !=
        kMessageOK)
        return false;
    *names = dialog->GetNameList();
    return true;
}

void CFilterWind::Initialise(const std::vector<user_name_t>& names) {
    fList->clear();
    for (const user_name_t& name : names)
        AddRow(UserNameText(name));
}

void CFilterWind::AddRow(std::string_view name) {
    // Truncation comes before comparing, so two long names that share their first
    // kUserNameMaxLength bytes count as the same name.
    name = name.substr(0, kUserNameMaxLength);
    int row = 0;
    // Linear scan for the first row that collates after name. With rows Ann and Cy and the name
    // Bob: Ann is before Bob so the scan continues, Cy is after Bob so it stops at row 1, and Bob
    // goes between them. An equal row returns without inserting anything.
    for (; row < fList->RowCount(); ++row) {
        const int order = CollateNames(fList->RowText(row), name);
        if (order == 0)
            return;
        if (order > 0)
            break;
    }
    // When no row collates after the name, row equals RowCount and the name is appended.
    fList->InsertRow(row, name);
}

void CFilterWind::AddFilter() {
    const std::string name = QStringToMacRoman(fUser->text());
    // An empty name would filter nobody and only clutter the list.
    if (!name.empty())
        AddRow(name);
    // The field is emptied even when the text was empty and nothing was added.
    fUser->clear();
}

void CFilterWind::DeleteRow() {
    const int row = fList->SelectedRow();
    // With no selection the row is -1 and nothing is removed.
    if (row >= 0)
        fList->RemoveRow(row);
}

void CFilterWind::HandleMessage(MessageT message) {
    if (message == kAddMessage)
        AddFilter();
    else if (message == kDeleteMessage)
        DeleteRow();
}

std::vector<user_name_t> CFilterWind::GetNameList() const {
    // The rows are already in collated order, so the returned vector keeps that order.
    std::vector<user_name_t> names;
    for (int row = 0; row < fList->RowCount(); ++row)
        names.push_back(MakeUserName(fList->RowText(row)));
    return names;
}
