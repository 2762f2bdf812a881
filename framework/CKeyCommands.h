#pragma once

#include <QObject>

class CCommander;
class QWidget;

// Gives the keys that no pane of a watched window took to the command chain
// (HandleKeyPress), starting at the commander of the focused widget, else the window's,
// else the application's. Dialog windows are not watched: their own Escape and Return
// handling comes after this filter.
class CKeyCommands : public QObject {
    Q_OBJECT

public:
    explicit CKeyCommands(CCommander& application, QObject* parent = nullptr);

    void Watch(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CCommander& fApplication;
};
