// What the framework tells assistive technology and the keyboard user: windows and dialogs
// report their roles, an alert carries its text, a focused button looks focused even when it
// is the default one, and a word-wrapped label fits its text at any font size.
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "framework/Accessibility.h"
#include "framework/CDialogBox.h"
#include "framework/CFocusVisibleStyle.h"
#include "framework/CWindow.h"
#include "framework/TextFit.h"

class FrameworkAccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void windowsAndDialogsReportTheirRoles() {
        CWindow window(nullptr);
        window.setWindowTitle(QStringLiteral("Main"));
        CDialogBox dialog(nullptr);
        CDialogBox alert(nullptr);
        auto* text = new QLabel(QStringLiteral("The host could not be found."), &alert);
        MarkAsAlert(&alert, text);
        struct Case {
            const char* name;
            QWidget* widget;
            QAccessible::Role role;
            QString description;
        };
        for (const Case& c : {Case{"window", &window, QAccessible::Window, {}},
                              Case{"dialog", &dialog, QAccessible::Dialog, {}},
                              Case{"alert", &alert, QAccessible::AlertMessage, text->text()}}) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(c.widget);
            QVERIFY2(node, c.name);
            QCOMPARE(node->role(), c.role);
            QCOMPARE(node->text(QAccessible::Description), c.description);
        }
        QVERIFY(IsAlert(&alert));
        QVERIFY(!IsAlert(&dialog));
    }

    // The base style draws the default button's frame like a focused one; ours adds a ring.
    void aFocusedDefaultButtonLooksFocused() {
        CFocusVisibleStyle style;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* other = new QPushButton(QStringLiteral("Other"));
        auto* connect = new QPushButton(QStringLiteral("Connect"));
        connect->setDefault(true);
        for (QPushButton* button : {other, connect}) {
            button->setStyle(&style);
            layout->addWidget(button);
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::MouseFocusReason);
        const QImage unfocused = connect->grab().toImage();
        connect->setFocus(Qt::MouseFocusReason);
        const QImage focused = connect->grab().toImage();
        QVERIFY(unfocused != focused);
    }

    void aWrappedLabelFitsItsTextAtEveryFontSize() {
        const QString text = QStringLiteral(
            "The reflector's host \"a-rather-long-reflector-name.conference.example.org\" could "
            "not be found. Check its name and your network connection.");
        for (double factor : {1.0, 1.5, 2.0}) {
            QWidget window;
            QFont font = window.font();
            font.setPointSizeF(font.pointSizeF() * factor);
            window.setFont(font);
            auto* layout = new QVBoxLayout(&window);
            layout->setSizeConstraint(QLayout::SetFixedSize);
            auto* label = new QLabel(text);
            layout->addWidget(label);
            FitWrappedLabel(label);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                     qPrintable(QString::number(factor)));
            // Long enough to wrap, yet no wider than about sixty characters.
            QVERIFY(label->width() <= QFontMetrics(label->font()).averageCharWidth() * 62);
            QVERIFY(label->height() > QFontMetrics(label->font()).height());
        }
    }
};

QTEST_MAIN(FrameworkAccessibilityTest)
#include "accessibility_qtest.moc"
