#include "app/prefs/CPrefDialog.h"
#include "app/prefs/CPrefWind.h"

bool CPrefWind::DoPreferences(QWidget* parent) {
    preferences_t snapshot;
    GetCurrentPrefs(&snapshot);
    CPrefDialog dialog(parent);
    dialog.SetAllFields(snapshot);
    if (dialog.exec() != QDialog::Accepted) {
        RevertPrefs(&snapshot);
        return false;
    }
    preferences_t chosen;
    GetCurrentPrefs(&chosen);
    dialog.GetAllFields(&chosen);
    RevertPrefs(&chosen);
    SavePreferences();
    return true;
}
