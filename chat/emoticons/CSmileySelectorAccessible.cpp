/*
 * Describes the emoticon selector to assistive technology as a tree of three levels: a window
 * interface around the selector widget, one list child, and one item per grid cell. The factory
 * gives the window interface to a CSmileySelector. The window registers the list the first time it
 * is asked for it, and the list registers each item the same way. List and items reach the widget
 * through QPointer, so once it is gone they report invalid or empty instead of touching it. The
 * ringed cell is the focused and selected item, and AnnounceCurrentCell sends a Focus event for
 * it.
 */
#include "chat/emoticons/CSmileySelectorAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

#include "chat/emoticons/CSmileySelector.h"

namespace {

class CSmileyListAccessible;

// One emoticon of the grid.
class CSmileyItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CSmileyItemAccessible(CSmileySelector* selector, QAccessibleInterface* list, int cell)
        : fSelector(selector), fList(list), fCell(cell) {}

    // Checks the index against the live cell count on every call, not against a count saved when
    // the item was made.
    bool isValid() const override { return fSelector && fCell < fSelector->GetCellCount(); }
    // An item stands for a painted cell rather than an object, so there is no QObject to return;
    // Qt knows it only by its registered id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return fSelector ? fSelector->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return fList; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    // The name comes from CellName (help tag, else code) and the description from the code the
    // cell types, e.g. "Types :-)".
    QString text(QAccessible::Text kind) const override {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name)
            return fSelector->CellName(fCell);
        if (kind == QAccessible::Description)
            return QObject::tr("Types %1").arg(fSelector->CellCode(fCell));
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Accessibility rectangles are in screen coordinates, so the widget-relative cell rectangle is
    // moved by mapToGlobal: a cell at (30,4) of a selector whose corner is at (100,200) reports
    // (130,204).
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect cell = fSelector->CellRect(fCell);
        return QRect(fSelector->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    // The ringed cell is always selected, but focused only while the selector itself has keyboard
    // focus; everything reads as invisible while the selector is hidden.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        state.selectable = true;
        const bool current = isValid() && fSelector->GetHovered() == fCell;
        state.focused = current && fSelector->hasFocus();
        state.selected = current;
        state.invisible = !isValid() || !fSelector->isVisible();
        return state;
    }

    // Only the action interface is offered, so a screen reader's press reaches doAction.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Pressing types the cell and hides the selector, as a click does; other action names, or an
    // item whose cell is gone, do nothing.
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid())
            fSelector->TypeCell(fCell);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == pressAction())
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        return {};
    }

private:
    QPointer<CSmileySelector> fSelector;
    // The list that made this item; it outlives the item because its destructor deletes every item
    // it registered.
    QAccessibleInterface* fList;
    int fCell;
};

// The grid as a list of its emoticons; its items are made on demand and live in Qt's
// accessibility cache until the list goes.
class CSmileyListAccessible : public QAccessibleInterface {
public:
    CSmileyListAccessible(CSmileySelector* selector, QAccessibleInterface* window)
        : fSelector(selector), fWindow(window) {}
    // Slots still 0 were never asked for, so only registered ids are deleted.
    ~CSmileyListAccessible() override {
        for (QAccessible::Id id : fItems) {
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    bool isValid() const override { return !fSelector.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return fSelector ? fSelector->window()->windowHandle() : nullptr;
    }
    // Qt passes screen coordinates; they are mapped back into the widget before CellAt, whose -1
    // (outside or past the last emoticon) gives no child.
    QAccessibleInterface* childAt(int x, int y) const override {
        if (!fSelector)
            return nullptr;
        const int cell = fSelector->CellAt(fSelector->mapFromGlobal(QPoint(x, y)));
        return cell >= 0 ? child(cell) : nullptr;
    }
    QAccessibleInterface* parent() const override { return fWindow; }
    // Out-of-range indexes give null. The cache grows to the current cell count, padding with 0,
    // so cells added after the first query still get slots. An item is registered on its first
    // request and the stored id returns that same interface afterwards: with 10 cells and an empty
    // cache, child(3) resizes to 10 zeros, registers one item and keeps its id at slot 3.
    QAccessibleInterface* child(int index) const override {
        if (!fSelector || index < 0 || index >= fSelector->GetCellCount())
            return nullptr;
        if (fItems.size() < static_cast<std::size_t>(fSelector->GetCellCount()))
            fItems.resize(static_cast<std::size_t>(fSelector->GetCellCount()), 0);
        QAccessible::Id& id = fItems[static_cast<std::size_t>(index)];
        if (id == 0) {
            // child is const but the new item needs a parent pointer; the id cache is mutable for
            // the same reason.
            auto* self = const_cast<CSmileyListAccessible*>(this);
            id = QAccessible::registerAccessibleInterface(
                new CSmileyItemAccessible(fSelector, self, index));
        }
        return QAccessible::accessibleInterface(id);
    }
    int childCount() const override { return fSelector ? fSelector->GetCellCount() : 0; }
    // Scans only registered slots, since an item that was never created cannot be passed in.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t index = 0; index < fItems.size(); ++index) {
            if (fItems[index] != 0 && QAccessible::accessibleInterface(fItems[index]) == child)
                return static_cast<int>(index);
        }
        return -1;
    }
    // The ringed cell's item, created on demand; none while nothing is ringed.
    QAccessibleInterface* focusChild() const override {
        if (!fSelector || fSelector->GetHovered() < 0)
            return nullptr;
        return child(fSelector->GetHovered());
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return QObject::tr("Emoticons");
        if (kind == QAccessible::Description)
            return QObject::tr("Arrow keys choose, Return or Space types it, Escape closes");
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!fSelector)
            return {};
        return QRect(fSelector->mapToGlobal(QPoint(0, 0)), fSelector->size());
    }
    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        // Focused only while the selector has focus and no cell is ringed, so focus passes from
        // the list to the item once a cell is ringed.
        state.focused = fSelector && fSelector->hasFocus() && fSelector->GetHovered() < 0;
        state.invisible = !fSelector || !fSelector->isVisible();
        return state;
    }

private:
    QPointer<CSmileySelector> fSelector;
    QAccessibleInterface* fWindow;
    // Registered item ids indexed by cell; 0 marks a cell whose item was never made.
    mutable std::vector<QAccessible::Id> fItems;
};

// The selector's own window, holding the list.
class CSmileyWindowAccessible : public QAccessibleWidget {
public:
    explicit CSmileyWindowAccessible(CSmileySelector* selector)
        : QAccessibleWidget(selector, QAccessible::Window) {}
    // Deleting the list in turn deletes the items it registered.
    ~CSmileyWindowAccessible() override {
        if (fList != 0)
            QAccessible::deleteAccessibleInterface(fList);
    }

    // Replaces the widget's own children with the single list.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? List() : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child == List() ? 0 : -1;
    }
    // The list covers the whole widget, so any point inside the window hits it.
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* list = List();
        return list->rect().contains(x, y) ? list : nullptr;
    }
    // Goes straight to the ringed item so a screen reader lands on the emoticon, falling back to
    // the list when nothing is ringed.
    QAccessibleInterface* focusChild() const override {
        QAccessibleInterface* list = List();
        if (QAccessibleInterface* item = list->focusChild())
            return item;
        return list;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return QObject::tr("Emoticons");
        return QAccessibleWidget::text(kind);
    }

    // Registers the list once, on first use. It is public so AnnounceCurrentCell can reach the
    // items through it.
    QAccessibleInterface* List() const {
        if (fList == 0) {
            auto* self = const_cast<CSmileyWindowAccessible*>(this);
            fList = QAccessible::registerAccessibleInterface(
                new CSmileyListAccessible(static_cast<CSmileySelector*>(widget()), self));
        }
        return QAccessible::accessibleInterface(fList);
    }

private:
    mutable QAccessible::Id fList = 0;
};

}  // namespace

// Qt tries this with each object's class name; only a CSmileySelector gets the window interface,
// and qobject_cast checks that the object really is one.
QAccessibleInterface* SmileySelectorAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("CSmileySelector"))
        return nullptr;
    auto* selector = qobject_cast<CSmileySelector*>(object);
    return selector ? new CSmileyWindowAccessible(selector) : nullptr;
}

// Does nothing while no assistive technology listens or no cell is ringed. The query may come from
// Qt's cache or the factory, and dynamic_cast makes sure it is this file's window interface before
// child() creates or finds the item to announce.
void AnnounceCurrentCell(CSmileySelector* selector) {
    if (!QAccessible::isActive() || selector->GetHovered() < 0)
        return;
    auto* window =
        dynamic_cast<CSmileyWindowAccessible*>(QAccessible::queryAccessibleInterface(selector));
    if (!window)
        return;
    QAccessibleInterface* item = window->List()->child(selector->GetHovered());
    if (!item)
        return;
    QAccessibleEvent focus(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}
