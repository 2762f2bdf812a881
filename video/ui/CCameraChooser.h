#pragma once

#include <string>
#include <vector>

#include "framework/CDialogBox.h"

class CWindowRegistry;
class QComboBox;

// The camera's settings: which camera sends ('CAMR'), by name, or the first one found. Main
// thread only.
class CCameraChooser : public CDialogBox {
    Q_OBJECT

public:
    static constexpr ResIDT kDialogID = 175;

    static void Register(CWindowRegistry& registry);
    // Runs the dialog over the cameras there are, starting at `*name` (empty: the first one);
    // true with `*name` the choice when the user answers OK.
    static bool Choose(CCommander* superCommander, const std::vector<std::string>& cameras,
                       std::string* name);

    explicit CCameraChooser(CCommander* superCommander);
    // A chosen camera that is not there now stays in the list, so OK keeps it.
    void SetCameras(const std::vector<std::string>& cameras, const std::string& chosen);
    std::string Chosen() const;

private:
    QComboBox* fCameras = nullptr;
};
