/*
 * Gives screen readers a role for top-level windows whose class name is CWindow or CDialogBox,
 * through a Qt accessibility factory that is installed once. A dialog counts as an alert when a
 * QLabel was stored in a dynamic property on it. Its interface then reports the alert role and,
 * when it has no description of its own, the label's text. AnnounceAlert sends Qt's Alert event
 * for such a dialog.
 */
#include "framework/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QVariant>

namespace {

constexpr char kAlertTextProperty[] = "zorviAlertText";

// Null when the property was never set or holds an object that is not a QLabel.
QLabel* AlertText(const QWidget* dialog) {
    return qobject_cast<QLabel*>(dialog->property(kAlertTextProperty).value<QObject*>());
}

// A dialog, or an alert whose description is its message.
class CDialogAccessible : public QAccessibleWidget {
public:
    explicit CDialogAccessible(QWidget* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}

    QAccessible::Role role() const override {
        return IsAlert(widget()) ? QAccessible::AlertMessage : QAccessible::Dialog;
    }

    QString text(QAccessible::Text kind) const override {
        QString own = QAccessibleWidget::text(kind);
        // Only an empty description is replaced, so a description already set on the widget wins
        // over the label.
        if (kind != QAccessible::Description || !own.isEmpty())
            return own;
        if (const QLabel* label = AlertText(widget()))
            return label->text();
        return own;
    }
};

// Returning null leaves the object to Qt's other factories and built-in interfaces, so a CWindow
// or CDialogBox that is not a window keeps Qt's default.
QAccessibleInterface* WindowFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || !widget->isWindow())
        return nullptr;
    if (className == QLatin1String("CWindow"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("CDialogBox"))
        return new CDialogAccessible(widget);
    return nullptr;
}

}  // namespace

void InstallWindowAccessibility() {
    // Windows and dialogs call this each time one is made; the static flag keeps the factory from
    // being installed more than once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(WindowFactory);
}

void MarkAsAlert(QWidget* dialog, QLabel* text) {
    // Passing a null label makes IsAlert false again, because AlertText then finds no QLabel.
    dialog->setProperty(kAlertTextProperty, QVariant::fromValue<QObject*>(text));
}

bool IsAlert(const QWidget* dialog) {
    return dialog && AlertText(dialog) != nullptr;
}

void AnnounceAlert(QWidget* dialog) {
    if (!IsAlert(dialog))
        return;
    QAccessibleEvent event(dialog, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}
