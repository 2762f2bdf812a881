/*
 * Maps 1-based item numbers onto QMenu's action list and converts names from length-prefixed Mac
 * Roman. Texts stored in actions have '&' doubled so Qt shows it literally. Comparisons undo that
 * doubling and then compare without regard to case.
 */
#include "framework/MenuText.h"

#include <QAction>
#include <QMenu>

#include "framework/MacRomanText.h"

namespace {

QAction* ItemAction(QMenu* menu, int item) {
    if (!menu || item < 1)
        return nullptr;
    const QList<QAction*> actions = menu->actions();
    // Item n is actions[n - 1]; a number of 0, below 0 or past the end gives null.
    if (item > actions.size())
        return nullptr;
    return actions[item - 1];
}

// Names are shown as they are: '&' would otherwise mark a keyboard shortcut.
QString ItemText(const unsigned char* name) {
    return PStringToQString(name).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString NameOfItem(const QAction* action) {
    // This undoes ItemText's doubling, so "A && B" reads as "A & B".
    return action->text().replace(QLatin1String("&&"), QLatin1String("&"));
}

}  // namespace

int CompareMenuItem(QMenu* menu, int item, const unsigned char* name) {
    const QAction* action = ItemAction(menu, item);
    if (!action)
        return 0;
    return NameOfItem(action).compare(PStringToQString(name), Qt::CaseInsensitive);
}

void SetMenuItemName(QMenu* menu, int item, const unsigned char* name) {
    if (QAction* action = ItemAction(menu, item))
        action->setText(ItemText(name));
}

void InsertMenuItemName(QMenu* menu, const unsigned char* name, int afterItem) {
    if (!menu)
        return;
    auto* action = new QAction(ItemText(name), menu);
    // An afterItem of 0 or below inserts before item 1. An afterItem of 3 inserts before item 4;
    // with no item 4 the target is null and insertAction appends.
    QAction* before = ItemAction(menu, afterItem < 0 ? 1 : afterItem + 1);
    menu->insertAction(before, action);
}
