#pragma once

#include <QKeySequence>
#include <QObject>

// A key that works the talk button while another window has the focus, where the desktop
// offers one. Main thread only.
class ITalkShortcut : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ITalkShortcut() override = default;

    // Asks the desktop for the shortcut, preferring `trigger`; AvailabilityKnown follows once.
    virtual void Bind(const QKeySequence& trigger) = 0;

signals:
    void Pressed();
    void Released();
    // Whether the desktop gave us the shortcut; `trigger` says which key it chose (may be
    // empty when it does not tell).
    void AvailabilityKnown(bool available, const QString& trigger);
};
