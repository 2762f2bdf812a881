/*
 * Tests CDialogHandler's modal loop over a filter-style dialog that a CWindowRegistry builds when
 * asked for its ID. Each control is tagged with a four-character pane ID and bound to a message,
 * so the dialog broadcasts that message when the control is used. DoDialog runs one pass, handling
 * pending events and the running repeaters, and returns the last message of that pass, or 0 when
 * nothing happened. Tests usually queue clicks before calling DoDialog so they are handled inside
 * the pass, and a dialog that cannot be built makes DoDialog answer Cancel.
 */
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <vector>

#include "foundation/CRepeater.h"
#include "framework/CCommander.h"
#include "framework/CDialogBox.h"
#include "framework/CDialogHandler.h"
#include "framework/CWindowRegistry.h"
#include "framework/FourCharCode.h"
#include "framework/LListener.h"
#include "framework/PaneID.h"

namespace {

// The window ID registered in init and read back from the shown dialog with GetWindowID.
constexpr ResIDT kFilterDialog = 145;
constexpr MessageT kAddMessage = FourCC("ADDF");
constexpr MessageT kDeleteMessage = FourCC("DELF");
constexpr MessageT kSizeMessage = FourCC("SIZE");
constexpr MessageT kFontMessage = FourCC("FONT");

// A dialog like the filter editor's: add and delete buttons, a slider, a popup, OK, Cancel.
CDialogBox* MakeFilterDialog(CCommander* super) {
    auto* dialog = new CDialogBox(super);
    // Reparents the control into the dialog and tags it with a pane ID, so FindPaneByID can find
    // it later; the array reference accepts only literals of exactly four characters.
    auto add = [dialog](QWidget* control, const char(&id)[5]) {
        control->setParent(dialog);
        SetPaneID(control, FourCC(id));
        return control;
    };
    auto* addButton = static_cast<QPushButton*>(add(new QPushButton("Add"), "ADDF"));
    auto* deleteButton = static_cast<QPushButton*>(add(new QPushButton("Delete"), "DELF"));
    auto* size = static_cast<QSlider*>(add(new QSlider, "SIZE"));
    auto* font = static_cast<QComboBox*>(add(new QComboBox, "FONT"));
    font->addItems({"Sans", "Serif", "Mono"});
    auto* ok = static_cast<QPushButton*>(add(new QPushButton("OK"), "OKAY"));
    auto* cancel = static_cast<QPushButton*>(add(new QPushButton("Cancel"), "CNCL"));
    dialog->BindButton(addButton, kAddMessage);
    dialog->BindButton(deleteButton, kDeleteMessage);
    dialog->BindSlider(size, kSizeMessage);
    dialog->BindPopup(font, kFontMessage);
    // OK and Cancel are set as default buttons rather than bound to messages: they answer
    // kMessageOK and kMessageCancel, and Return presses OK.
    dialog->SetDefaultButtons(ok, cancel);
    return dialog;
}

template <class T>
T* Control(CDialogHandler& handler, const char (&id)[5]) {
    // Looks the control up by pane ID in the handler's dialog, returned as type T.
    return FindPaneByID<T>(handler.GetDialog(), FourCC(id));
}

void QueueClick(QAbstractButton* button) {
    // Queued rather than direct, so the click happens only when a DoDialog pass handles events,
    // letting two queued clicks fall in the same pass.
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

class CountingRepeater : public CRepeater {
public:
    // Counts passes, so a test can check that each DoDialog pass also runs the repeaters that were
    // started.
    void SpendTime() override { ++fPasses; }
    int fPasses = 0;
};

class MessageLog : public LListener {
public:
    void ListenToMessage(MessageT message, intptr_t parameter) override {
        fMessages.push_back({message, parameter});
    }
    std::vector<std::pair<MessageT, intptr_t>> fMessages;
};

}  // namespace

class DialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test slot, so each handler finds kFilterDialog in the registry.
    void init() {
        fRegistry.RegisterDialog(kFilterDialog,
                                 [](CCommander* super) { return MakeFilterDialog(super); });
    }

    void doDialogReportsTheLastMessageOfThePass() {
        CDialogHandler handler(kFilterDialog, &fApplication, fRegistry, CRepeaterLoop::Main());
        QVERIFY(handler.GetDialog());
        QVERIFY(handler.GetDialog()->isVisible());
        QCOMPARE(GetWindowID(handler.GetDialog()), kFilterDialog);

        // Two clicks waiting in one pass: the later one is the answer.
        QueueClick(Control<QPushButton>(handler, "ADDF"));
        QueueClick(Control<QPushButton>(handler, "OKAY"));
        QCOMPARE(handler.DoDialog(), kMessageOK);

        QueueClick(Control<QPushButton>(handler, "DELF"));
        QCOMPARE(handler.DoDialog(), kDeleteMessage);

        // Nothing happened: 0.
        QCOMPARE(handler.DoDialog(), 0);

        // A click between passes is not lost.
        Control<QPushButton>(handler, "ADDF")->click();
        QCOMPARE(handler.DoDialog(), kAddMessage);
        QCOMPARE(handler.DoDialog(), 0);

        QueueClick(Control<QPushButton>(handler, "CNCL"));
        QCOMPARE(handler.DoDialog(), kMessageCancel);
    }

    void controlsBroadcastTheirValues() {
        CDialogHandler handler(kFilterDialog, &fApplication, fRegistry, CRepeaterLoop::Main());
        MessageLog log;
        handler.GetDialog()->AddListener(&log);

        // Changing the value broadcasts kSizeMessage with the new value, 12, as its parameter.
        Control<QSlider>(handler, "SIZE")->setValue(12);
        QCOMPARE(handler.DoDialog(), kSizeMessage);
        auto* font = Control<QComboBox>(handler, "FONT");
        font->setCurrentIndex(2);
        emit font->activated(2);  // what a user's choice sends
        QCOMPARE(handler.DoDialog(), kFontMessage);

        using Entry = std::pair<MessageT, intptr_t>;
        // The popup sent 3 for index 2, so its parameter is the choice counted from one.
        QCOMPARE(log.fMessages, (std::vector<Entry>{{kSizeMessage, 12}, {kFontMessage, 3}}));
    }

    void escapeAndTheCloseBoxAnswerCancel() {
        CDialogHandler handler(kFilterDialog, &fApplication, fRegistry, CRepeaterLoop::Main());
        QTest::keyClick(handler.GetDialog(), Qt::Key_Escape);
        QCOMPARE(handler.DoDialog(), kMessageCancel);
        QVERIFY(handler.GetDialog()->isVisible());  // the caller decides when it goes

        handler.GetDialog()->close();
        QCOMPARE(handler.DoDialog(), kMessageCancel);
        QVERIFY(handler.GetDialog()->isVisible());

        QTest::keyClick(Control<QSlider>(handler, "SIZE"), Qt::Key_Return);
        QCOMPARE(handler.DoDialog(), kMessageOK);  // Return presses the default button
    }

    void repeatersKeepRunningWhileADialogIsUp() {
        CountingRepeater repeater;
        repeater.StartRepeating();
        CDialogHandler handler(kFilterDialog, &fApplication, fRegistry, CRepeaterLoop::Main());
        // Three passes with nothing to handle still run the repeater once each, giving 3.
        for (int pass = 0; pass < 3; ++pass)
            handler.DoDialog();
        QCOMPARE(repeater.fPasses, 3);
    }

    void theDialogJoinsTheCommandChainOfItsOpener() {
        CDialogHandler handler(kFilterDialog, &fApplication, fRegistry, CRepeaterLoop::Main());
        QCOMPARE(handler.GetDialog()->GetSuperCommander(), &fApplication);
    }

    void aDialogThatCannotBeBuiltAnswersCancel() {
        // Nothing is registered under 999, so the handler has no dialog and answers Cancel at
        // once; 998 is registered but its builder returns null, with the same result.
        CDialogHandler handler(999, &fApplication, fRegistry, CRepeaterLoop::Main());
        QVERIFY(!handler.GetDialog());
        QCOMPARE(handler.DoDialog(), kMessageCancel);

        fRegistry.RegisterDialog(998, [](CCommander*) { return nullptr; });
        CDialogHandler failing(998, &fApplication, fRegistry, CRepeaterLoop::Main());
        QCOMPARE(failing.DoDialog(), kMessageCancel);
    }

private:
    CWindowRegistry fRegistry;
    // A bare commander that serves as the opener and super commander each dialog joins.
    CCommander fApplication;
};

QTEST_MAIN(DialogTest)
#include "dialog_qtest.moc"
