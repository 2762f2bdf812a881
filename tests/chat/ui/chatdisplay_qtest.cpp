/*
 * Drives a CChatDisplay directly through AddChat, Connection and AddChatMarker, then checks two
 * views of the result: the byte string from GetTextHandle and the formatted runs that ShownRuns
 * reads from its QTextDocument. Each test builds its own display and attaches filter,
 * keyword-style or emoticon services through SetServices, so every case starts with none of them.
 * initTestCase installs the resource strings for the whole run and cleanupTestCase removes them,
 * so every line-building test runs between the two. Cases that need geometry, clicks or the scroll
 * bar show the widget and wait until it is exposed before measuring anything.
 */
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <string>

#include "ChatFakes.h"
#include "chat/ui/CChatDisplay.h"

// How the chat display shows lines: formats, styles, emoticons, links and scrolling.
class ChatDisplayTest : public QObject {
    Q_OBJECT

private:
    // Installed as the process-wide resource strings by initTestCase and removed again by
    // cleanupTestCase.
    FakeStrings fStrings;
    FakeFilter fFilter;
    FakeStyles fStyles;
    FakeEmoticons fEmoticons;

    // Returns the display's text as bytes with one CR ending each line, which is the form every
    // expected string below is written in.
    static std::string Shown(const CChatDisplay& display) { return display.GetTextHandle(); }
    // Passes both the data pointer and the size, so embedded bytes and the exact length reach
    // AddChat without relying on a terminator.
    static void Add(CChatDisplay& display, const char* name, std::optional<std::string_view> target,
                    const std::string& text) {
        display.AddChat(name, target, text.data(), text.size());
    }

private slots:
    void initTestCase() { SetResourceStrings(&fStrings); }
    void cleanupTestCase() { SetResourceStrings(nullptr); }

    // Each row pairs raw input with the expected text handle: a private line, received or sent,
    // starts with the bullet byte and a space, a sent one adds (to target) after the name, and
    // every line ends with one CR.
    void lineFormats_data() {
        QTest::addColumn<int>("targetKind");  // 0 public, 1 received private, 2 sent private
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("public") << 0 << QByteArray("hi there") << QByteArray("bob: hi there\r");
        QTest::newRow("received private")
            << 1 << QByteArray("psst") << QByteArray("\xA5 bob: psst\r");
        QTest::newRow("sent private")
            << 2 << QByteArray("psst") << QByteArray("\xA5 bob(to ann): psst\r");
        QTest::newRow("empty text") << 0 << QByteArray("") << QByteArray("bob: \r");
        // Both CR LF and a lone LF become a single CR, so this row and the next expect the same
        // output.
        QTest::newRow("CR LF is one break")
            << 0 << QByteArray("a\r\nb") << QByteArray("bob: a\rb\r");
        QTest::newRow("lone LF") << 0 << QByteArray("a\nb") << QByteArray("bob: a\rb\r");
        // Markup is not interpreted: angle brackets and entities come back byte for byte.
        QTest::newRow("markup stays text")
            << 0 << QByteArray("<b>x</b> &amp;") << QByteArray("bob: <b>x</b> &amp;\r");
        // The tab and the 0x01 byte are removed rather than replaced, so the input shrinks to
        // 'ab'.
        QTest::newRow("tab and controls dropped")
            << 0 << QByteArray("a\tb\x01") << QByteArray("bob: ab\r");
    }

    void lineFormats() {
        QFETCH(int, targetKind);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, shown);
        CChatDisplay display(nullptr);
        // targetKind picks the optional target: 0 leaves it empty (public), 1 sets an empty view
        // (received private) and 2 names ann (sent private); the rows show the display telling
        // received from sent by whether the view is empty.
        std::optional<std::string_view> target;
        if (targetKind == 1)
            target = std::string_view();
        if (targetKind == 2)
            target = std::string_view("ann");
        display.AddChat("bob", target, text.constData(), static_cast<std::size_t>(text.size()));
        QCOMPARE(QByteArray::fromStdString(Shown(display)), shown);
    }

    void nameAndColonBoldTextPlain() {
        CChatDisplay display(nullptr);
        Add(display, "bob", std::nullopt, "hello");
        // ShownRuns splits the document into runs of uniform format; the first run must be the
        // name with its colon in bold and the last the message in regular weight.
        const auto runs = ShownRuns(*display.document());
        QVERIFY(!runs.empty());
        QCOMPARE(runs.front().text, QStringLiteral("bob:"));
        QVERIFY(runs.front().bold);
        QVERIFY(!runs.back().bold);
        QVERIFY(runs.back().text.endsWith(QStringLiteral("hello")));
    }

    void longTextIsCut() {
        CChatDisplay display(nullptr);
        const std::string text(70000, 'x');
        Add(display, "bob", std::nullopt, text);
        const std::string shown = Shown(display);
        // The 70000 bytes are cut, so the expected size is the 5 bytes of 'bob: ', 65535 message
        // bytes and the closing CR: 5 + 65535 + 1 = 65541.
        QCOMPARE(shown.size(), std::string("bob: ").size() + 65535 + 1);
    }

    void filteredSenderIsNotShown() {
        CChatDisplay display(nullptr);
        FakeFilter filter;
        filter.names.insert("troll");
        // Only the filter is attached; the style and emoticon slots are null, so nothing else
        // changes the line.
        display.SetServices(&filter, nullptr, nullptr);
        Add(display, "troll", std::nullopt, "spam");
        // A filtered sender adds nothing at all, not even a line break, so the length stays zero
        // and the next sender's line is the whole text.
        QCOMPARE(display.GetTextLength(), std::size_t(0));
        Add(display, "bob", std::nullopt, "fine");
        QCOMPARE(QByteArray::fromStdString(Shown(display)), QByteArray("bob: fine\r"));
    }

    void keywordStylesTakeFaceAndColour() {
        CChatDisplay display(nullptr);
        FakeStyles styles;
        TextStyle red;
        red.face = kFaceBold;
        red.red = 65535;
        // The 65535 red component maps to 255 in the QColor checked below.
        red.size = 40;  // ignored: size stays the pane's
        styles.words["alert"] = red;
        display.SetServices(nullptr, &styles, nullptr);
        // 'alert_x' counts as one word, so only the standalone 'alert' before '!' matches and is
        // styled.
        Add(display, "bob", std::nullopt, "an alert_x, alert!");
        bool sawStyled = false;
        for (const ShownRun& run : ShownRuns(*display.document())) {
            if (run.text.contains(QStringLiteral("alert_x")))
                QCOMPARE(run.colour, QColor(Qt::black));  // underscore joins the word
            if (run.text == QStringLiteral("alert")) {
                sawStyled = true;
                QVERIFY(run.bold);
                QCOMPARE(run.colour, QColor(255, 0, 0));
            }
        }
        QVERIFY(sawStyled);
        // A keyword in the sender's name is styled too.
        Add(display, "alert", std::nullopt, "x");
        // After the name line is added, the document's default font size still equals the
        // display's font size, so the style's size of 40 was not applied.
        QCOMPARE(display.document()->defaultFont().pointSize(), display.GetFontSize());
    }

    void emoticonsLongestCodeWinsAndNotInLinks() {
        CChatDisplay display(nullptr);
        FakeEmoticons emoticons;
        // The codes overlap by prefix: ':', ':-' and ':-)' all start the smiley, and ':/' starts
        // the '://' of the link, so the longest match must win and links must be skipped.
        emoticons.codes = {{":", 1}, {":-", 2}, {":-)", 3}, {":/", 4}};
        display.SetServices(nullptr, nullptr, &emoticons);
        // Pictures appear only after SetShowEmoticons(true), even with an emoticon service
        // attached.
        display.SetShowEmoticons(true);
        Add(display, "bob", std::nullopt, "hi :-) see http://a.org/x");
        const std::string shown = Shown(display);
        // Name's colon is not scanned; ":-)" is one picture; "://" stays text.
        QCOMPARE(QByteArray::fromStdString(shown), QByteArray("bob: hi \xFE see http://a.org/x\r"));
        // Each picture shows in the document as a run whose text is '[pic]'; a count of one means
        // ':-)' was replaced once and neither the name's colon nor the link's ':/' was.
        int pictures = 0;
        for (const ShownRun& run : ShownRuns(*display.document()))
            pictures += run.text == QStringLiteral("[pic]");
        QCOMPARE(pictures, 1);

        display.SetShowEmoticons(false);
        Add(display, "bob", std::nullopt, ":-)");
        // With emoticons off, the new line keeps ':-)' as plain text.
        QVERIFY(QByteArray::fromStdString(Shown(display)).endsWith("bob: :-)\r"));
    }

    void linksColouredAndOnlyWebOrMailOpened() {
        CChatDisplay display(nullptr);
        std::vector<std::string> opened;
        // The opener records URLs instead of opening them, so the test sees exactly what GoToURL
        // and clicks hand over.
        display.SetLinkOpener([&](const std::string& url) { opened.push_back(url); });
        Add(display, "bob", std::nullopt, "web http://a.org/x and file:///etc/passwd end");
        const std::string shown = Shown(display);
        bool blue = false;
        for (const ShownRun& run : ShownRuns(*display.document())) {
            if (run.text == QStringLiteral("http://a.org/x"))
                blue = run.colour == QColor(0, 0, 255);
        }
        QVERIFY(blue);

        // Offset two bytes into the first match, inside the word; for example at("end") points at
        // the 'd' of 'end'.
        const auto at = [&](const char* what) { return shown.find(what) + 2; };
        // An empty selection puts the caret at the offset, and GoToURL looks up the link around
        // it, returning true only when that link is opened.
        display.SetTextSelection(at("a.org"), at("a.org"));
        QVERIFY(display.GoToURL());
        display.SetTextSelection(at("etc/passwd"), at("etc/passwd"));
        QVERIFY(!display.GoToURL());
        display.SetTextSelection(at("end"), at("end"));
        // Plain text with no link around the caret also returns false.
        QVERIFY(!display.GoToURL());
        QCOMPARE(opened, std::vector<std::string>{"http://a.org/x"});

        // A plain click on the link opens it.
        opened.clear();
        // The widget must be shown and exposed so that cursorRect gives real coordinates for the
        // click.
        display.resize(400, 200);
        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        QTextCursor cursor(display.document());
        cursor.setPosition(static_cast<int>(at("a.org")));
        // cursorRect is in viewport coordinates, which is what mouseClick on the viewport expects.
        const QPoint point = display.cursorRect(cursor).center();
        QTest::mouseClick(display.viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QCOMPARE(opened, std::vector<std::string>{"http://a.org/x"});
    }

    void textHandleOffsetsMatchPane() {
        CChatDisplay display(nullptr);
        FakeEmoticons emoticons;
        // A two-byte code that becomes a single picture byte, so offsets in the pane and in the
        // text handle would drift apart if the handle kept the code.
        emoticons.codes = {{":)", 1}};
        display.SetServices(nullptr, nullptr, &emoticons);
        // A bare CR inside the text stays a line break, and the line still gets its own closing
        // CR.
        Add(display, "bob", std::nullopt, "a:)b\rc");
        const std::string shown = Shown(display);
        // The handle length equals the pane length: 'bob: a' (6) + one picture byte + 'b\rc\r' (4)
        // = 11.
        QCOMPARE(shown.size(), display.GetTextLength());
        QCOMPARE(QByteArray::fromStdString(shown), QByteArray("bob: a\xFE"
                                                              "b\rc\r"));
        // GetTextHandle(6) starts at the picture byte, which confirms that the picture takes a
        // single position.
        QCOMPARE(display.GetTextHandle(6), std::string("\xFE"
                                                       "b\rc\r"));
    }

    void readOnlyDisplayIgnoresTyping() {
        CChatDisplay display(nullptr);
        Add(display, "bob", std::nullopt, "x");
        const std::string before = Shown(display);
        // Plain, Backspace and Shift+Alt key presses all reach the display's key handling, and
        // none of them may change the text.
        QTest::keyClick(&display, Qt::Key_A);
        QTest::keyClick(&display, Qt::Key_Backspace);
        QTest::keyClick(&display, Qt::Key_A, Qt::ShiftModifier | Qt::AltModifier);
        QCOMPARE(Shown(display), before);
    }

    void escapeGoesUpTheCommandChain() {
        FakeCommander app;
        CChatDisplay display(&app);
        // The display built with app as its commander passes Escape upward, and exactly one key
        // arrives there.
        QTest::keyClick(&display, Qt::Key_Escape);
        QCOMPARE(app.keys, std::vector<int>{Qt::Key_Escape});
    }

    void scrollFollowsOnlyAtTheEnd() {
        CChatDisplay display(nullptr);
        // A 300x120 window holding 60 lines is sure to have a scroll range.
        display.resize(300, 120);
        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        for (int i = 0; i < 60; ++i)
            Add(display, "bob", std::nullopt, "line " + std::to_string(i));
        QScrollBar* bar = display.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());  // at the end: follows

        // Moving to a third of the range stands for a reader who has scrolled up; new lines must
        // not pull the view back to the end.
        bar->setValue(bar->maximum() / 3);
        const int reading = bar->value();
        for (int i = 0; i < 20; ++i)
            Add(display, "bob", std::nullopt, "more " + std::to_string(i));
        QCOMPARE(bar->value(), reading);  // scrolled up: the view stays
    }

    void connectionLineAndMarker() {
        CChatDisplay display(nullptr);
        // Connection writes a line that starts with CR and '<<Connected to host : port ' and ends
        // with '>>' and CR; the marker adds a CR, bullet, space sequence and the text ends with
        // space, bullet, CR, CR.
        display.Connection("refl.example", 7, true);
        display.AddChatMarker();
        const std::string shown = Shown(display);
        // rfind(prefix, 0) == 0 checks that the text starts with the prefix, so the connection
        // line comes first.
        QVERIFY(shown.rfind("\r<<Connected to refl.example : 7 ", 0) == 0);
        QVERIFY(shown.find(">>\r") != std::string::npos);
        QVERIFY(shown.find("\r\xA5 ") != std::string::npos);
        QVERIFY(QByteArray::fromStdString(shown).endsWith(" \xA5\r\r"));
    }
};

// Creates the QApplication these widget tests need and runs the private slots in declaration
// order.
QTEST_MAIN(ChatDisplayTest)
#include "chatdisplay_qtest.moc"
