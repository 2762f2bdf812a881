// The translation script run as a child: the calling convention, the language pairs the
// installed translator serves (directly and through Spanish), and a child that hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "chat/translate/CScriptTranslator.h"
#include "chat/translate/CTranslate.h"
#include "tests/support/TempFolder.h"

namespace {

// These are the language numbers the translator takes. The echo test shows that kFrench and
// kJapanese reach the script as "french" and "japanese".
constexpr int kEnglish = 0, kFrench = 1, kSpanish = 2, kGerman = 3, kJapanese = 6;

// When ZORVI_SOURCE_DIR is unset the path is relative to the working directory, so the tests must
// then run from the source root.
std::string BundledScript() {
    const char* source = std::getenv("ZORVI_SOURCE_DIR");
    return std::string(source ? source : ".") + "/chat/translate/babelizer.py";
}

// The bundled-script tests need both apertium and python3 at these fixed paths, and they are
// skipped if either is absent.
bool HaveTranslator() {
    return access("/usr/bin/apertium", X_OK) == 0 && access("/usr/bin/python3", X_OK) == 0;
}

std::string WriteScript(const TempFolder& folder, const std::string& name,
                        const std::string& body) {
    const std::string path = folder.File(name);
    // The temporary stream is flushed and closed at the end of this statement, so the script is
    // complete on disk before any child runs it.
    std::ofstream(path) << body;
    return path;
}

translate_request_t Request(int source, int destination, std::string text) {
    translate_request_t request;
    request.source = source;
    request.destination = destination;
    request.text = std::move(text);
    return request;
}

// No child of this process is left, running or waiting to be collected.
bool NoChildLeft() {
    // With -1 and WNOHANG, waitpid fails with ECHILD only when the process has no children at all.
    // A running child makes it return 0 and an unreaped one returns its pid, and both cases make
    // this false.
    return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

}  // namespace

TEST(Latin1, ConvertsByteForByteBothWays) {
    // Mac Roman 0x8E is e-acute (0xE9 in ISO 8859-1); 0xD0, the en dash, has no counterpart.
    EXPECT_EQ(CTranslate::Mac2ISO_8859("caf\x8E"), "caf\xE9");
    EXPECT_EQ(CTranslate::IS0_88592Mac("caf\xE9"), "caf\x8E");
    EXPECT_EQ(CTranslate::Mac2ISO_8859("a\xD0"
                                       "b"),
              "a?b");
    EXPECT_EQ(CTranslate::IS0_88592Mac("\xA4"), "?");  // the currency sign: none in Mac Roman
    // The view has an explicit length, so the NUL byte goes through unchanged along with the byte
    // after it.
    EXPECT_EQ(CTranslate::Mac2ISO_8859(std::string_view("\0x", 2)), std::string("\0x", 2));
}

TEST(ScriptTranslator, PassesLanguagesAndLatin1TextAsArguments) {
    TempFolder folder;
    // Echoes its arguments back, so the exact call is seen.
    const std::string script = WriteScript(folder, "echo.py",
                                           "import os, sys\n"
                                           "sys.stdout.buffer.write(b'|'.join(os.fsencode(a) "
                                           "for a in sys.argv[1:]) + b'  \\n')\n");
    CScriptTranslator translator(script);
    std::atomic<bool> cancel{false};
    // Mac Roman 0x8E and 0x88 are sent to the script as Latin-1, and the echoed answer is
    // converted back. That is why the expected result repeats the input bytes.
    auto request = Request(kFrench, kJapanese, "d\x8Ej\x88 vu");  // Mac Roman e-acute, a-grave
    translator.Translate(request, cancel);
    EXPECT_EQ(request.outcome, TranslateOutcome::kTranslated);
    // Trailing white space is gone; the Latin-1 answer came back as Mac Roman.
    EXPECT_EQ(request.translated, "french|japanese|d\x8Ej\x88 vu");
    EXPECT_TRUE(NoChildLeft());
}

TEST(ScriptTranslator, LeavesTheLineUntranslatedWhenTheScriptCannotHelp) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::string script;  // body, or empty for a missing script
        TranslateOutcome outcome;
    } cases[] = {
        {"prints nothing", "pass\n", TranslateOutcome::kUntranslated},
        {"fails after printing", "print('half')\nraise SystemExit(1)\n",
         TranslateOutcome::kUntranslated},
        {"cannot serve the language", "raise SystemExit(3)\n", TranslateOutcome::kUnsupported},
        {"is missing", "", TranslateOutcome::kMissing},
    };
    // Only scripts that are actually written get a number, so each case runs its own file. The
    // missing case uses a name that is never written.
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = c.script.empty()
                                     ? folder.File("missing.py")
                                     : WriteScript(folder, std::to_string(n++) + ".py", c.script);
        CScriptTranslator translator(path);
        std::atomic<bool> cancel{false};
        auto request = Request(kEnglish, kSpanish, "hello");
        translator.Translate(request, cancel);
        EXPECT_EQ(request.outcome, c.outcome) << c.what;
        // Whatever the outcome, the translated text must stay the original line and not hold
        // partial output such as "half".
        EXPECT_EQ(request.translated, "hello") << c.what;
    }
    EXPECT_TRUE(NoChildLeft());
}

TEST(ScriptTranslator, KillsAndReapsAScriptThatHangs) {
    TempFolder folder;
    const std::string script = WriteScript(folder, "hang.py", "import time\ntime.sleep(600)\n");
    // A time-out of 300 is passed instead of the default. The 600-second sleep must then be cut
    // off within 20 seconds, reported as kTimedOut, and its child killed and reaped.
    CScriptTranslator translator(script, CScriptTranslator::kInterpreter, 300);
    std::atomic<bool> cancel{false};
    auto request = Request(kEnglish, kSpanish, "hello");
    const auto start = std::chrono::steady_clock::now();
    translator.Translate(request, cancel);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(request.outcome, TranslateOutcome::kTimedOut);
    EXPECT_EQ(request.translated, "hello");
    EXPECT_TRUE(NoChildLeft());
}

TEST(ScriptTranslator, CancellingEndsAHangingScriptAtOnce) {
    TempFolder folder;
    const std::string script = WriteScript(folder, "hang.py", "import time\ntime.sleep(600)\n");
    CScriptTranslator translator(script);  // the full 30-second time-out
    // The cancel flag is already set, so the test relies on cancellation rather than the 30-second
    // time-out to end the script. Only the unchanged text and the absence of a child are checked.
    std::atomic<bool> cancel{true};
    auto request = Request(kEnglish, kSpanish, "hello");
    translator.Translate(request, cancel);
    EXPECT_EQ(request.translated, "hello");
    EXPECT_TRUE(NoChildLeft());
}

TEST(BundledScript, TranslatesThroughTheInstalledPairs) {
    if (!HaveTranslator())
        GTEST_SKIP() << "apertium is not installed";
    struct Case {
        int source, destination;
        std::string text, expected;
        TranslateOutcome outcome;
    } cases[] = {
        {kEnglish, kSpanish, "the cat is black", "El gato es negro", TranslateOutcome::kTranslated},
        // No French-English pair: through Spanish.
        {kFrench, kEnglish, "le chat est noir", "The cat is black", TranslateOutcome::kTranslated},
        // Accents cross both character sets: Mac Roman 0x8E is e-acute.
        {kEnglish, kSpanish, "the telephone",
         "El tel\x8E"
         "fono",
         TranslateOutcome::kTranslated},
        {kGerman, kEnglish, "Guten Tag", "Guten Tag", TranslateOutcome::kUnsupported},
        {kEnglish, kJapanese, "hello", "hello", TranslateOutcome::kUnsupported},
    };
    // One translator and one cancel flag serve every case in turn. Leftover children are checked
    // once, after all the cases have run.
    CScriptTranslator translator(BundledScript());
    std::atomic<bool> cancel{false};
    for (const Case& c : cases) {
        auto request = Request(c.source, c.destination, c.text);
        translator.Translate(request, cancel);
        EXPECT_EQ(request.outcome, c.outcome) << c.text;
        EXPECT_EQ(request.translated, c.expected) << c.text;
    }
    EXPECT_TRUE(NoChildLeft());
}
