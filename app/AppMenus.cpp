/*
 * Builds the application's menu bar from tables of items. AddMenu creates one menu, tags it with
 * its menu number, and gives each action its command number and shortcut through CMenuCommands.
 * BuildMenuBar adds five top-level menus in order, then moves the Video menu off the bar and into
 * the Conference menu. Only after that are the top-level menus handed to the commands object. The
 * bar is created here without a parent.
 */
#include "app/AppMenus.h"

#include <QMenu>
#include <QMenuBar>

#include "framework/CMenuCommands.h"

namespace {

// The bar's number, kept only in its object name: "MB%1" gives "MB128".
constexpr ResIDT kMenuBarID = 128;

// One row of a menu table. A row written with two values, as in {"&Chat Font…", 1030}, leaves the
// shortcut empty.
struct menu_item_t {
    const char* text;  // null: a separator
    CommandT command;
    QKeySequence shortcut = {};
};

// Items are added in table order. A row with null text becomes a separator and gets no command, so
// the command number written in those rows is never used.
QMenu* AddMenu(QMenuBar* bar, const QString& title, ResIDT menuID,
               std::initializer_list<menu_item_t> items) {
    QMenu* menu = bar->addMenu(title);
    CMenuCommands::SetMenuID(menu, menuID);
    for (const menu_item_t& item : items) {
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        // The text is translated in the QMenuBar context, the same context BuildMenuBar uses for
        // the menu titles.
        QAction* action = menu->addAction(QMenuBar::tr(item.text));
        CMenuCommands::SetCommand(action, item.command);
        // An empty key sequence leaves the action without a shortcut.
        action->setShortcut(item.shortcut);
    }
    return menu;
}

}  // namespace

QMenuBar* BuildMenuBar(CMenuCommands& commands) {
    auto* bar = new QMenuBar;
    bar->setObjectName(QStringLiteral("MB%1").arg(kMenuBarID));
    // The order of this list matters: menus[1] must be the Conference menu, because the Video menu
    // is inserted into it below.
    const QList<QMenu*> menus = {
        AddMenu(bar, QMenuBar::tr("&File"), 129,
                {{"&Import Reflectors…", 1025},
                 {"&Export Reflectors…", 1026},
                 {nullptr, 0},
                 {"&Preferences…", 27, QKeySequence(Qt::CTRL | Qt::Key_Comma)},
                 {"Open Chat &Log…", 1027},
                 {nullptr, 0},
                 {"&Close Window", 4, QKeySequence(Qt::CTRL | Qt::Key_W)},
                 {"&Quit", 10, QKeySequence(Qt::CTRL | Qt::Key_Q)}}),
        AddMenu(bar, QMenuBar::tr("&Conference"), 130,
                {{"Message of the &Day", 1028, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)},
                 {"&Participants", 10004, QKeySequence(Qt::CTRL | Qt::Key_3)},
                 {"Participant &Info", 1024},
                 {nullptr, 0},
                 {"&Freeze Video", 10006},
                 {"Stop Sending Vid&eo", 10007},
                 {nullptr, 0},
                 {"Public &Chat", 11003}}),

        AddMenu(bar, QMenuBar::tr("Ch&at"), 134,
                {{"Chat &Font…", 1030},
                 {"Keyword &Styles…", 11006},
                 {nullptr, 0},
                 {"Chat F&ilter…", 11005},
                 {"&Refused Callers…", 11007},
                 {"Spoken &Voices…", 11010}}),
        AddMenu(bar, QMenuBar::tr("&Window"), 131,
                {{"&Main Window", 10000, QKeySequence(Qt::CTRL | Qt::Key_1)},
                 {"&Chat", 10001, QKeySequence(Qt::CTRL | Qt::Key_2)},
                 {"&Translation", 10016},
                 {"&Audio", 10009, QKeySequence(Qt::CTRL | Qt::Key_4)},
                 {"&Bring All to Front", 10008},
                 {"Compact &Layout", 10013}}),
        AddMenu(bar, QMenuBar::tr("&Help"), 132,
                {{"&Questions and Answers", 10011},
                 {"&Documentation", 10012, QKeySequence::HelpContents},
                 {nullptr, 0},
                 {"&About Zorvi", 1}}),
    };
    // Menu 133 sits in the Conference menu: the bar's letters are all taken by the windows.
    // The participants' names follow its own items, one item each (CParticipantMenus).
    QMenu* video =
        AddMenu(bar, QMenuBar::tr("&Video"), 133,
                {{"&Show All Video", 10002, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
                 {"&Hide All Video", 10003, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)},
                 {"Colour &Balance…", 10010},
                 {"&Your Video", 10005},
                 {"Video &Overlay…", 10014},
                 {"&Image Controls…", 10015}});
    // Taking the Video menu's action off the bar removes its title there. Passing the menu's own
    // window flags to setParent keeps it a popup menu, since reparenting a widget otherwise resets
    // its flags.
    bar->removeAction(video->menuAction());
    video->setParent(menus[1], video->windowFlags());
    // The Conference menu's actions are Message of the Day, Participants, Participant Info and
    // then a separator at index 3. Video is therefore inserted before that separator. If index 3
    // did not exist, value() would give null and the menu would be appended at the end.
    menus[1]->insertMenu(menus[1]->actions().value(3), video);
    for (QMenu* menu : menus)
        commands.AttachMenu(menu);
    return bar;
}
