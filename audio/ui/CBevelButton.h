#pragma once

#include <QPushButton>

// The talk button. Momentary (push-to-talk): its value is 1 exactly while it is held, by the
// mouse or by Space while it has the focus. Toggle: each click turns it on or off. Every
// change of value is signalled once. Main thread only.
class CBevelButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr int kMomentary = 0;
    static constexpr int kToggle = 0x100;

    explicit CBevelButton(const QString& text, QWidget* parent = nullptr);

    void SetBehaviour(int behaviour);
    int GetBehaviour() const { return fBehaviour; }
    // Sets the value (0 or 1), signalling when it changes.
    void SetValue(int value);
    int GetValue() const { return fValue; }

signals:
    void ValueChanged(int value);

private:
    int fBehaviour = kMomentary;
    int fValue = 0;
};
