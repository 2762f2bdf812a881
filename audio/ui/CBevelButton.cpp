#include "audio/ui/CBevelButton.h"

CBevelButton::CBevelButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    connect(this, &QPushButton::pressed, this, [this] {
        if (fBehaviour == kMomentary)
            SetValue(1);
    });
    connect(this, &QPushButton::released, this, [this] {
        if (fBehaviour == kMomentary)
            SetValue(0);
    });
    connect(this, &QPushButton::clicked, this, [this](bool checked) {
        if (fBehaviour == kToggle)
            SetValue(checked ? 1 : 0);
    });
}

void CBevelButton::SetBehaviour(int behaviour) {
    fBehaviour = behaviour == kToggle ? kToggle : kMomentary;
    setCheckable(fBehaviour == kToggle);
}

void CBevelButton::SetValue(int value) {
    value = value ? 1 : 0;
    if (isCheckable() && isChecked() != bool(value)) {
        const QSignalBlocker blocker(this);
        setChecked(value);
    }
    // Held by a key (in the window or a global shortcut) the button looks held too, so the
    // user sees that the microphone is live.
    if (!isCheckable() && isDown() != bool(value))
        setDown(value);
    if (value == fValue)
        return;
    fValue = value;
    emit ValueChanged(value);
}
