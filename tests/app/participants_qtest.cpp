// The participant list and info window in the application, against the test reflector and
// a headless participant: the commands open them, the reflector's request (data type 100)
// shows the list, a participant's row comes and goes, and closing the list disconnects.
#include <QAbstractButton>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>

#include <QMenu>
#include "app/AppStrings.h"
#include "app/CAppChat.h"
#include "app/CAppConference.h"
#include "app/CAppearanceApp.h"
#include "app/CMessageDialog.h"
#include "app/CReflectWind.h"
#include "foundation/CRepeater.h"
#include "framework/CMenuCommands.h"
#include "participants/ui/CClientListModel.h"
#include "participants/ui/CClientListView.h"
#include "participants/ui/CClientListWind.h"
#include "participants/ui/CInfoWindow.h"
#include "participants/ui/CParticipantMenus.h"
#include "tests/app/AppTestSupport.h"
#include "tests/peers/CPeerProcess.h"

namespace {

constexpr int kEventMs = 15'000;

QStringList Rows(CClientListWind& list) {
    QStringList names;
    CClientListModel& model = list.Model();
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row, CClientListModel::kName), Qt::DisplayRole).toString();
    return names;
}

bool CommandEnabled(CAppearanceApp& app, CommandT command) {
    bool enabled = false, usesMark = false;
    uint16_t mark = 0;
    std::string name;
    app.FindCommandStatus(command, enabled, usesMark, mark, name);
    return enabled;
}

// The mnemonic letter of a text ("&Name" gives N), or 0.
QChar Mnemonic(const QString& text) {
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (text[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            return text[i + 1].toUpper();
        }
    }
    return {};
}

// The mnemonics of a window's own controls (buttons, labels' buddies, tabs) that clash with
// each other or with its menu bar's menus, by their texts. (The menu bar is the
// application's, checked with it.)
QStringList DuplicateMnemonics(QWidget* window) {
    QMap<QChar, QString> seen;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (QAction* action : bar->actions()) {
            if (const QChar letter = Mnemonic(action->text()); !letter.isNull())
                seen[letter] = action->text();
        }
    }
    QStringList texts;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(window))
            texts << button->text();
    }
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy())
            texts << label->text();
    }
    for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    }
    QStringList duplicates;
    for (const QString& text : texts) {
        const QChar letter = Mnemonic(text);
        if (letter.isNull())
            continue;
        if (seen.contains(letter))
            duplicates << seen[letter] + " / " + text;
        seen[letter] = text;
    }
    return duplicates;
}

}  // namespace

class ParticipantsAppTest : public QObject {
    Q_OBJECT

private:
    AppTestEnvironment fEnvironment;
    CPrefBlock fPreferences;

private slots:
    void initTestCase() {
        CAppStrings::Install();
        LoadPreferences(fPreferences);
    }

    void listAndInfoFollowTheConference() {
        const std::string cli = BuildPath("cli/zorvi-cli");
        if (access(cli.c_str(), X_OK) != 0)
            QSKIP("zorvi-cli is not built");
        CPeerProcess reflector;
        const int port = StartTestReflector(reflector, kEventMs);
        QVERIFY(port > 0);
        const std::string reflectorName = UniqueLoopbackAddress(1) + ":" + std::to_string(port);

        TestApp app(CRepeaterLoop::Main(), fPreferences);
        app.Start();
        app.GetConference().Audio().SetBackendFactory(MemorySpeakers({"Speakers"}));
        CClientListWind* list = app.GetClientListWind();
        CInfoWindow* info = app.GetInfoWind();
        QVERIFY(list && info);
        for (QWidget* window : {static_cast<QWidget*>(list), static_cast<QWidget*>(info)}) {
            const QStringList duplicates = DuplicateMnemonics(window);
            QVERIFY2(duplicates.isEmpty(), qPrintable(duplicates.join(", ")));
        }
        QVERIFY(!CommandEnabled(app, CAppearanceApp::kCommandShowClientList));
        QVERIFY(CommandEnabled(app, CAppearanceApp::kCommandShowInfo));

        app.GetMainWind()->ConnectTo(UniqueLoopbackAddress(1), uint16_t(port), 0, "zuser");
        QVERIFY(app.GetConference().Core().IsConnected());
        QVERIFY(CommandEnabled(app, CAppearanceApp::kCommandShowClientList));
        QVERIFY(app.ObeyCommand(CAppearanceApp::kCommandShowClientList, nullptr));
        QVERIFY(list->isVisible());

        CPeerProcess bob;
        QVERIFY(bob.Start(cli, {"--connect", reflectorName, "--nickname", "bob", "--bind",
                                UniqueLoopbackAddress(3), "--timeout", "20"}));
        QTRY_COMPARE_WITH_TIMEOUT(Rows(*list), QStringList{"bob"}, kEventMs);
        QTRY_VERIFY_WITH_TIMEOUT(list->windowTitle().endsWith(QStringLiteral("(1)")), kEventMs);

        // Menu 134 of the main window names bob; choosing him makes him the chat target.
        QMenu* chatMenu = CMenuCommands::FindMenuByID(app.GetMainWind(), 134);
        QVERIFY(chatMenu);
        const int bobItem = int(chatMenu->actions().size());
        QCOMPARE(chatMenu->actions().last()->text(), QStringLiteral("bob"));
        const CommandT bobCommand = CCommander::SyntheticCommand(134, int16_t(bobItem));
        QVERIFY(CommandEnabled(app, bobCommand));
        QVERIFY(app.ObeyCommand(bobCommand, nullptr));
        QCOMPARE(app.GetChat()->GetChatTarget().value_or(""), std::string("bob"));
        bool enabled = false, usesMark = false;
        uint16_t mark = kNoMark;
        std::string itemName;
        app.FindCommandStatus(bobCommand, enabled, usesMark, mark, itemName);
        QVERIFY(usesMark && mark == kCheckMark);

        // The selected participant in the info window; the session panel at its refresh.
        list->ListView().SelectClient(list->Model().ClientAt(0));
        QVERIFY(app.ObeyCommand(CAppearanceApp::kCommandShowInfo, nullptr));
        QVERIFY(info->isVisible());
        QCOMPARE(Pane<QLabel>(info, "USER")->text(), QStringLiteral("bob"));
        info->ShowPanel(CInfoWindow::kPanelSession);
        QTRY_VERIFY_WITH_TIMEOUT(!Pane<QLabel>(info, "CONN")->text().isEmpty(), kEventMs);
        // Traffic flows: bob's records arrive every three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(Pane<QLabel>(info, "RxPS")->text().toDouble() > 0, kEventMs);

        // The reflector asks for the list: a bare header of data type 100.
        list->hide();
        reflector.WriteLine("send " + std::string(44, '0') + "0064001a");
        QTRY_VERIFY_WITH_TIMEOUT(list->isVisible(), kEventMs);

        // Leaving takes the row.
        bob.WriteLine("quit");
        QCOMPARE(bob.WaitForExit(kEventMs), 0);
        QTRY_COMPARE_WITH_TIMEOUT(Rows(*list), QStringList{}, kEventMs);
        QCOMPARE(chatMenu->actions().size(), bobItem - 1);

        // Closing the list leaves the conference; the session's figures go with it.
        list->close();
        QTRY_VERIFY_WITH_TIMEOUT(!app.GetConference().Core().HasSession(), kEventMs);
        QVERIFY(!list->isVisible());
        QCOMPARE(Pane<QLabel>(info, "CONN")->text(), QString());
        app.Quit();
    }
};

QTEST_MAIN(ParticipantsAppTest)
#include "participants_qtest.moc"
