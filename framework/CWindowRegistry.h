#pragma once

#include <QWidget>
#include <functional>
#include <map>

#include "framework/FrameworkTypes.h"

class CCommander;
class CDialogBox;

// Windows and dialogs are built by number, like resources: each subsystem registers a
// factory for the numbers it owns at start-up (window 134 is the main window, dialog 141
// the camera error...), and whoever needs one asks for it by number. Every window made here
// carries its number (GetWindowID).
//
// The program has one table, Resources(); tests may build their own.
class CWindowRegistry {
public:
    using WindowFactory = std::function<QWidget*(CCommander* superCommander)>;
    using DialogFactory = std::function<CDialogBox*(CCommander* superCommander)>;

    static CWindowRegistry& Resources();

    void RegisterWindow(ResIDT windowID, WindowFactory factory);
    void RegisterDialog(ResIDT dialogID, DialogFactory factory);
    void Unregister(ResIDT id);
    bool HasWindow(ResIDT windowID) const;
    bool HasDialog(ResIDT dialogID) const;

    // A new top-level window, owned by the caller; null when the number is unknown or the
    // factory failed.
    QWidget* CreateWindow(ResIDT windowID, CCommander* superCommander) const;
    CDialogBox* CreateDialog(ResIDT dialogID, CCommander* superCommander) const;

private:
    std::map<ResIDT, WindowFactory> fWindows;
    std::map<ResIDT, DialogFactory> fDialogs;
};

// Window `windowID` from the program's table.
QWidget* CreateWindow(ResIDT windowID, CCommander* superCommander = nullptr);

// The number a window was made from, or 0.
ResIDT GetWindowID(const QWidget* window);
void SetWindowID(QWidget* window, ResIDT windowID);
// The first top-level window made from `windowID`, or null.
QWidget* FindWindowByID(ResIDT windowID);
