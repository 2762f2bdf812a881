/*
 * Keeps two maps from numbers to factories, one for windows and one for dialogs, and stamps each
 * widget a factory returns with its number as a Qt dynamic property. The free functions read that
 * property back and use the program-wide table from Resources. FindWindowByID searches only
 * top-level widgets, so it finds a window by number only if the window came from here or was given
 * a number with SetWindowID.
 */
#include "framework/CWindowRegistry.h"

#include <QApplication>
#include <QVariant>

#include "framework/CDialogBox.h"

namespace {
constexpr char kWindowIDProperty[] = "zorviWindowID";
}

CWindowRegistry& CWindowRegistry::Resources() {
    // A function-local static, built on the first call and initialised once even if several
    // threads make that call.
    static CWindowRegistry registry;
    return registry;
}

void CWindowRegistry::RegisterWindow(ResIDT windowID, WindowFactory factory) {
    // Registering a number again replaces its factory.
    fWindows[windowID] = std::move(factory);
}

void CWindowRegistry::RegisterDialog(ResIDT dialogID, DialogFactory factory) {
    fDialogs[dialogID] = std::move(factory);
}

// One number can name both a window and a dialog; Unregister drops both.
void CWindowRegistry::Unregister(ResIDT id) {
    fWindows.erase(id);
    fDialogs.erase(id);
}

bool CWindowRegistry::HasWindow(ResIDT windowID) const {
    return fWindows.count(windowID) != 0;
}

bool CWindowRegistry::HasDialog(ResIDT dialogID) const {
    return fDialogs.count(dialogID) != 0;
}

QWidget* CWindowRegistry::CreateWindow(ResIDT windowID, CCommander* superCommander) const {
    auto found = fWindows.find(windowID);
    // An empty std::function is treated as an unknown number instead of being called.
    if (found == fWindows.end() || !found->second)
        return nullptr;
    QWidget* window = found->second(superCommander);
    // SetWindowID ignores a null widget, so a factory that fails just yields null.
    SetWindowID(window, windowID);
    return window;
}

CDialogBox* CWindowRegistry::CreateDialog(ResIDT dialogID, CCommander* superCommander) const {
    auto found = fDialogs.find(dialogID);
    if (found == fDialogs.end() || !found->second)
        return nullptr;
    CDialogBox* dialog = found->second(superCommander);
    SetWindowID(dialog, dialogID);
    return dialog;
}

QWidget* CreateWindow(ResIDT windowID, CCommander* superCommander) {
    return CWindowRegistry::Resources().CreateWindow(windowID, superCommander);
}

ResIDT GetWindowID(const QWidget* window) {
    if (!window)
        return 0;
    // A widget without the property gives an invalid QVariant, whose toInt is 0.
    return ResIDT(window->property(kWindowIDProperty).toInt());
}

void SetWindowID(QWidget* window, ResIDT windowID) {
    if (window)
        window->setProperty(kWindowIDProperty, int(windowID));
}

QWidget* FindWindowByID(ResIDT windowID) {
    // The first match in Qt's top-level list wins when several windows share a number.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (GetWindowID(window) == windowID)
            return window;
    }
    return nullptr;
}
