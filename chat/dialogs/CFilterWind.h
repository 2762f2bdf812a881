#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chat/core/ChatRecords.h"
#include "foundation/FourCC.h"
#include "framework/CDialogBox.h"

class CNavTextColumn;
class CRepeaterLoop;
class CWindowRegistry;
class QLineEdit;

// The list dialog of the chat filter (dialog 145) and of the denied callers (dialog 151):
// names in ascending order without duplicates in LIST, a new name typed in USER, ADDF adds
// it and DELF deletes the selected row.
class CFilterWind : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kFilterDialogID = 145;
    static constexpr ResIDT kDenyDialogID = 151;
    static constexpr MessageT kAddMessage = FourCC("ADDF");
    static constexpr MessageT kDeleteMessage = FourCC("DELF");

    CFilterWind(ResIDT dialogID, CCommander* superCommander);

    // Registers dialogs 145 and 151.
    static void Register(CWindowRegistry& registry);

    // Runs the dialog on `names` until OK or Cancel; on OK `names` becomes the dialog's list.
    // True on OK. The first form uses the program's table and loop (registering the dialogs
    // there when missing).
    static bool EditNames(ResIDT dialogID, std::vector<user_name_t>* names,
                          CCommander* superCommander = nullptr);
    static bool EditNames(ResIDT dialogID, std::vector<user_name_t>* names,
                          CCommander* superCommander, const CWindowRegistry& registry,
                          CRepeaterLoop& repeaters);

    void Initialise(const std::vector<user_name_t>& names);
    // Inserts the name (cut to 31 bytes) in order; a name already there is not added again.
    void AddRow(std::string_view name);
    // ADDF: adds the text of USER and empties the field.
    void AddFilter();
    // DELF: deletes the first selected row.
    void DeleteRow();
    void HandleMessage(MessageT message);
    std::vector<user_name_t> GetNameList() const;

private:
    CNavTextColumn* fList;
    QLineEdit* fUser;
};
