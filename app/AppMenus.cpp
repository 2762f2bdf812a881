#include "app/AppMenus.h"

#include <QMenu>
#include <QMenuBar>

#include "framework/CMenuCommands.h"

namespace {

constexpr ResIDT kMenuBarID = 128;

struct menu_item_t {
    const char* text;  // null: a separator
    CommandT command;
};

QMenu* AddMenu(QMenuBar* bar, const QString& title, ResIDT menuID,
               std::initializer_list<menu_item_t> items) {
    QMenu* menu = bar->addMenu(title);
    CMenuCommands::SetMenuID(menu, menuID);
    for (const menu_item_t& item : items) {
        if (!item.text) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QMenuBar::tr(item.text));
        CMenuCommands::SetCommand(action, item.command);
        if (item.command == 10)
            action->setShortcut(QKeySequence::Quit);
        if (item.command == 4)
            action->setShortcut(QKeySequence::Close);
    }
    return menu;
}

}  // namespace

QMenuBar* BuildMenuBar(CMenuCommands& commands) {
    auto* bar = new QMenuBar;
    bar->setObjectName(QStringLiteral("MB%1").arg(kMenuBarID));
    const QList<QMenu*> menus = {
        AddMenu(bar, QMenuBar::tr("&File"), 129,
                {{"&Import Reflectors…", 1025},
                 {"&Export Reflectors…", 1026},
                 {nullptr, 0},
                 {"&Preferences…", 27},
                 {"Open Chat &Log…", 1027},
                 {nullptr, 0},
                 {"&Close Window", 4},
                 {"&Quit", 10}}),
        AddMenu(bar, QMenuBar::tr("&Conference"), 130,
                {{"Message of the &Day", 1028},
                 {"&Participants", 10004},
                 {"Participant &Info", 1024},
                 {"Show All Video", 10002},
                 {"Hide All Video", 10003},
                 {nullptr, 0},
                 {"Public Chat", 11003}}),
        AddMenu(bar, QMenuBar::tr("C&hat"), 134,
                {{"Chat &Font…", 1030},
                 {"Keyword &Styles…", 11006},
                 {nullptr, 0},
                 {"Chat F&ilter…", 11005},
                 {"&Refused Callers…", 11007}}),
        AddMenu(bar, QMenuBar::tr("&Window"), 131,
                {{"&Main Window", 10000}, {"&Chat", 10001}, {"Bring All to Front", 10008}}),
        AddMenu(bar, QMenuBar::tr("&Help"), 132,
                {{"Questions and Answers", 10011},
                 {"Documentation", 10012},
                 {nullptr, 0},
                 {"&About Zorvi", 1}}),
    };
    for (QMenu* menu : menus)
        commands.AttachMenu(menu);
    return bar;
}
