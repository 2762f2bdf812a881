#pragma once

#include <string>

#include "framework/CDialogBox.h"

class CFlagCatalogue;
class CWindowRegistry;
class QComboBox;
class QListWidget;

// Dialog 161: the country flag shown on our own video, picked from the flags that ship with
// the program, region by region, each with its small rendering. Main thread only.
class CFlagChooser : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 161;

    // Puts dialog 161 into `registry`; its flags come from `catalogue` (kept by the caller).
    static void Register(CWindowRegistry& registry, CFlagCatalogue& catalogue);
    // Runs the dialog starting at `*name`; true with the flag chosen and its description.
    static bool Choose(CCommander* superCommander, CFlagCatalogue& catalogue, std::string* name,
                       std::string* description);

    CFlagChooser(CCommander* superCommander, CFlagCatalogue& catalogue);

    void Select(const std::string& name);
    // The flag selected ("World:France.png"), empty when none; and its description.
    std::string SelectedName() const;
    std::string SelectedDescription() const;

private:
    void ShowRegion(int index);

    CFlagCatalogue& fCatalogue;
    QComboBox* fRegion = nullptr;
    QListWidget* fList = nullptr;
};
