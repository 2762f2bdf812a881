#pragma once

// What a screen-reader or keyboard-only user meets in a window, as checks a test can run on
// any window or dialog: unnamed controls, the window's role, repeated mnemonics, the Tab
// cycle, labels cut off, and the accessibility tree as a screen reader reads it.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <algorithm>

namespace a11y {

// The roles a user operates, which must each say what they are.
inline bool IsInteractive(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::Tree:
        case QAccessible::ListItem:
        case QAccessible::PageTab:
            return true;
        default:
            return false;
    }
}

inline QString Describe(QAccessibleInterface* node) {
    QString what = QString::number(int(node->role()), 16);
    if (QObject* object = node->object())
        what +=
            QStringLiteral(" %1 '%2'")
                .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName());
    return what;
}

// Interactive controls with an empty name below `node` (the parts of a combo box or a text
// field are theirs, not the user's, so the walk does not go into them).
inline void FindUnnamed(QAccessibleInterface* node, QStringList* problems) {
    // What is hidden is not met by anyone.
    if (!node || !node->isValid() || node->state().invisible)
        return;
    const QAccessible::Role role = node->role();
    if (IsInteractive(role) && node->text(QAccessible::Name).trimmed().isEmpty())
        problems->append(QStringLiteral("unnamed control: ") + Describe(node));
    // On Linux a popup's name is its value: what it chooses comes from its caption.
    if (role == QAccessible::ComboBox && node->relations(QAccessible::Label).isEmpty())
        problems->append(QStringLiteral("popup without a caption: ") + Describe(node));
    if (role == QAccessible::ComboBox || role == QAccessible::EditableText)
        return;
    for (int index = 0; index < node->childCount(); ++index)
        FindUnnamed(node->child(index), problems);
}

inline bool IsWindowRole(QAccessible::Role role) {
    return role == QAccessible::Window || role == QAccessible::Dialog ||
           role == QAccessible::AlertMessage;
}

// The mnemonic letter of a text ("&File" gives "F"), or empty.
inline QString Mnemonic(const QString& text) {
    return QKeySequence::mnemonic(text).toString().section(QLatin1Char('+'), -1).toUpper();
}

// Reports `text` when another text of the same group took its mnemonic already.
inline void NoteMnemonic(QMap<QString, QString>* taken, const QString& text, const QString& group,
                         QStringList* problems) {
    const QString letter = Mnemonic(text);
    if (letter.isEmpty())
        return;
    if (taken->contains(letter)) {
        problems->append(QStringLiteral("mnemonic %1 twice in %2: '%3' and '%4'")
                             .arg(letter, group, taken->value(letter), text));
        return;
    }
    taken->insert(letter, text);
}

// Repeated mnemonics among the window's controls and menu-bar titles, and within each menu.
inline void FindRepeatedMnemonics(QWidget* window, QStringList* problems) {
    QMap<QString, QString> taken;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window)
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            NoteMnemonic(&taken, button->text(), window->windowTitle(), problems);
        else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            NoteMnemonic(&taken, label->text(), window->windowTitle(), problems);
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            NoteMnemonic(&taken, group->title(), window->windowTitle(), problems);
    }
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (QAction* action : bar->actions())
            NoteMnemonic(&taken, action->text(), window->windowTitle(), problems);
    }
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        QMap<QString, QString> items;
        QSet<QString> shortcuts;
        for (QAction* action : menu->actions()) {
            NoteMnemonic(&items, action->text(), menu->title(), problems);
            const QString keys = action->shortcut().toString();
            if (!keys.isEmpty() && shortcuts.contains(keys))
                problems->append(
                    QStringLiteral("shortcut %1 twice in %2").arg(keys, menu->title()));
            shortcuts.insert(keys);
        }
    }
}

// Everything wrong for a screen-reader user in the window: its role and its unnamed controls,
// with the repeated mnemonics a keyboard user trips over.
inline QStringList AccessibilityProblems(QWidget* window) {
    QStringList problems;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    if (!root) {
        problems.append(QStringLiteral("no accessible interface"));
        return problems;
    }
    if (!IsWindowRole(root->role()))
        problems.append(QStringLiteral("top-level role is not a window: ") + Describe(root));
    if (root->text(QAccessible::Name).trimmed().isEmpty())
        problems.append(QStringLiteral("the window has no name"));
    for (int index = 0; index < root->childCount(); ++index)
        FindUnnamed(root->child(index), &problems);
    FindRepeatedMnemonics(window, &problems);
    return problems;
}

// The controls Tab should reach: shown, enabled, taking focus by Tab, in this window.
inline QList<QWidget*> TabStops(QWidget* window) {
    QList<QWidget*> stops;
    for (QWidget* widget = window->nextInFocusChain(); widget != window;
         widget = widget->nextInFocusChain()) {
        if (widget->window() == window && widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() &&
            !stops.contains(widget))
            stops.append(widget);
    }
    return stops;
}

inline QString NameOf(QWidget* widget) {
    if (!widget)
        return QStringLiteral("(nothing)");
    return QStringLiteral("%1 '%2'").arg(QString::fromLatin1(widget->metaObject()->className()),
                                         widget->objectName());
}

// Presses Tab from the first control until the focus comes back to it; what Tab never reached
// or where it got stuck. The window must be active.
inline QStringList TabCycleProblems(QWidget* window) {
    QStringList problems;
    const QList<QWidget*> stops = TabStops(window);
    if (stops.isEmpty())
        return problems;
    stops.first()->setFocus(Qt::TabFocusReason);
    QSet<QWidget*> reached{stops.first()};
    QWidget* current = stops.first();
    for (int presses = 0; presses <= 2 * stops.size(); ++presses) {
        QTest::keyClick(current, Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        if (next == stops.first())
            break;
        if (next == current) {
            problems.append(QStringLiteral("Tab stays in ") + NameOf(current));
            return problems;
        }
        if (!next || next->window() != window) {
            problems.append(QStringLiteral("Tab leaves the window for ") + NameOf(next));
            return problems;
        }
        reached.insert(next);
        current = next;
    }
    if (QApplication::focusWidget() != stops.first())
        problems.append(QStringLiteral("Tab never comes back to ") + NameOf(stops.first()));
    // Tab enters a group of exclusive radio buttons once, at its checked button; the arrow
    // keys move within it. A group counts as reached when one of its buttons was.
    const auto radioGroupReached = [&reached](QWidget* stop) {
        auto* radio = qobject_cast<QRadioButton*>(stop);
        if (!radio || !radio->autoExclusive())
            return false;
        for (QWidget* other : reached) {
            auto* sibling = qobject_cast<QRadioButton*>(other);
            if (sibling && sibling->autoExclusive() &&
                sibling->parentWidget() == radio->parentWidget())
                return true;
        }
        return false;
    };
    for (QWidget* stop : stops) {
        if (!reached.contains(stop) && !radioGroupReached(stop))
            problems.append(QStringLiteral("Tab never reaches ") + NameOf(stop));
    }
    return problems;
}

// Labels whose text needs more room than they have, as laid out now.
inline QStringList LabelsCutOff(QWidget* window) {
    QStringList problems;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        if (needed > label->height())
            problems.append(QStringLiteral("label '%1' needs %2 pixels of height, has %3")
                                .arg(label->text().left(40))
                                .arg(needed)
                                .arg(label->height()));
        if (!label->wordWrap() && label->sizeHint().width() > label->width())
            problems.append(QStringLiteral("label '%1' needs %2 pixels of width, has %3")
                                .arg(label->text().left(40))
                                .arg(label->sizeHint().width())
                                .arg(label->width()));
    }
    return problems;
}

// The tree as a screen reader reads it: one line per node, indented, with role, name, value,
// the states it would speak and the description, skipping what is hidden.
inline void DumpTree(QAccessibleInterface* node, int depth, QStringList* lines) {
    if (!node || !node->isValid() || node->state().invisible)
        return;
    const QAccessible::State state = node->state();
    QStringList states;
    if (state.checkable)
        states.append(state.checked ? QStringLiteral("checked") : QStringLiteral("not checked"));
    if (state.disabled)
        states.append(QStringLiteral("unavailable"));
    if (state.readOnly)
        states.append(QStringLiteral("read only"));
    if (state.defaultButton)
        states.append(QStringLiteral("default"));
    if (state.focused)
        states.append(QStringLiteral("focused"));
    QString line = QString(depth * 2, QLatin1Char(' ')) +
                   QString::fromLatin1(qAccessibleRoleString(node->role()));
    const QString name = node->text(QAccessible::Name);
    if (!name.isEmpty())
        line += QStringLiteral(" \"%1\"").arg(name);
    const QString value = node->text(QAccessible::Value);
    if (!value.isEmpty() && value != name)
        line += QStringLiteral(" value \"%1\"").arg(value.left(60));
    if (!states.isEmpty())
        line += QStringLiteral(" (%1)").arg(states.join(QStringLiteral(", ")));
    const QString description = node->text(QAccessible::Description);
    if (!description.isEmpty())
        line += QStringLiteral(" - %1").arg(description);
    lines->append(line);
    // A list's rows and a combo's popup are read on demand; a few rows show the pattern.
    const QAccessible::Role role = node->role();
    const bool rows =
        role == QAccessible::List || role == QAccessible::Table || role == QAccessible::Tree;
    const int shown = role == QAccessible::ComboBox ? 0
                      : rows                        ? std::min(node->childCount(), 8)
                                                    : node->childCount();
    for (int index = 0; index < shown; ++index)
        DumpTree(node->child(index), depth + 1, lines);
}

}  // namespace a11y
