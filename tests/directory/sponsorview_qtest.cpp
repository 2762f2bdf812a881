// The banner view: rotation in configuration order from the second sponsor, at least ten
// seconds each; who is shown where; hidden when not connected; links opened for http and
// https only.
#include <QImage>
#include <QTest>
#include <QUrl>

#include "directory/CSponsorLoad.h"
#include "directory/CSponsorView.h"
#include "foundation/CClock.h"
#include "tests/support/TempFolder.h"

namespace {

// Reflector addresses passed to SetRefAddress; only kAdultReflector is put in the adult list, and
// only by showsEachSponsorOnlyWhereItBelongs.
constexpr uint32_t kReflector = 0x7F000001;
constexpr uint32_t kAdultReflector = 0x7F000002;

// Serves a fixed list the way the loader does: an index wraps modulo the count, while a negative
// index or an empty list returns false and leaves *sponsor untouched.
class FakeSponsors : public ISponsorSource {
public:
    std::vector<sponsor_t> sponsors;
    std::vector<uint32_t> adult;
    int Count() const override { return int(sponsors.size()); }
    bool GetSponsor(int index, sponsor_t* sponsor) const override {
        if (index < 0 || sponsors.empty())
            return false;
        *sponsor = sponsors[size_t(index) % sponsors.size()];
        return true;
    }
    bool IsAdult(uint32_t address) const override {
        return std::find(adult.begin(), adult.end(), address) != adult.end();
    }
};

}  // namespace

class SponsorViewTest : public QObject {
    Q_OBJECT

private:
    // Installed as the process clock in initTestCase; the tests advance it 60 ticks per pass and
    // count each pass as one second.
    CFakeClock fClock;
    TempFolder fFolder;
    FakeSponsors fSource;
    std::vector<QUrl> fOpened;

    // Every sponsor points at the one banner written in initTestCase; passing ready as false
    // checks that unready banners are skipped.
    sponsor_t Sponsor(const std::string& link, int type, bool ready = true, uint32_t address = 0) {
        sponsor_t sponsor;
        sponsor.link = link;
        sponsor.type = type;
        sponsor.address = address;
        sponsor.bannerReady = ready;
        sponsor.bannerFile = fFolder.File("banner.png");
        return sponsor;
    }

    // The links shown over `seconds`, one pass a second, each change once.
    std::vector<std::string> Shown(CSponsorView& view, int seconds) {
        // Records a link only when it differs from the last one kept, so a sponsor shown for ten
        // passes appears once, and appears again only after another has been shown.
        std::vector<std::string> shown;
        for (int second = 0; second < seconds; ++second) {
            view.DoSpendTime();
            if (view.IsShowing() && (shown.empty() || shown.back() != view.CurrentSponsor().link))
                shown.push_back(view.CurrentSponsor().link);
            fClock.AdvanceTicks(60);
        }
        return shown;
    }

private slots:
    void initTestCase() {
        // The fake clock must be in place before any view is built; the 60 × 20 banner is the file
        // every Sponsor points to.
        SetClock(&fClock);
        QImage banner(60, 20, QImage::Format_RGB32);
        banner.fill(Qt::darkBlue);
        QVERIFY(banner.save(QString::fromStdString(fFolder.File("banner.png"))));
    }
    void cleanupTestCase() { SetClock(nullptr); }

    void rotatesInOrderFromTheSecondEveryTenSeconds() {
        fSource.sponsors = {Sponsor("http://a/", kSponsorEverywhere),
                            Sponsor("http://b/", kSponsorEverywhere),
                            Sponsor("https://c/", kSponsorEverywhere)};
        CSponsorView view(&fSource);
        // The view stays hidden until it has a reflector address; setting 0 hides it again further
        // down.
        QVERIFY(view.isHidden());
        view.SetRefAddress(kReflector);
        QVERIFY(!view.isHidden());
        // 30 one-second passes: each shown for ten of them.
        std::vector<std::string> changes;
        int held = 0;
        std::string last;
        for (int second = 0; second < 40; ++second) {
            view.DoSpendTime();
            const std::string now = view.CurrentSponsor().link;
            if (now != last) {
                // On each change, the sponsor before it must have lasted at least ten passes.
                QVERIFY2(last.empty() || held >= 10, now.c_str());
                changes.push_back(now);
                held = 0;
                last = now;
            }
            ++held;
            fClock.AdvanceTicks(60);
        }
        // 40 passes at ten each give four changes: starting at the second sponsor, going to the
        // end, wrapping to the first, then back to the second.
        QCOMPARE(changes,
                 (std::vector<std::string>{"http://b/", "https://c/", "http://a/", "http://b/"}));
        view.SetRefAddress(0);
        QVERIFY(view.isHidden());
        QVERIFY(!view.IsShowing());
    }

    void showsEachSponsorOnlyWhereItBelongs() {
        fSource.adult = {kAdultReflector};
        fSource.sponsors = {Sponsor("http://anywhere/", kSponsorEverywhere),
                            Sponsor("http://adult/", kSponsorAdult),
                            Sponsor("http://mine/", kSponsorReflector, true, kReflector),
                            Sponsor("http://unready/", kSponsorEverywhere, false)};
        {
            CSponsorView view(&fSource);
            view.SetRefAddress(kReflector);
            // 60 passes leave room for several ten-pass turns. The adult sponsor is not checked at
            // this non-adult reflector.
            const auto shown = Shown(view, 60);
            QVERIFY(std::find(shown.begin(), shown.end(), "http://mine/") != shown.end());
            QVERIFY(std::find(shown.begin(), shown.end(), "http://unready/") == shown.end());
            QVERIFY(std::find(shown.begin(), shown.end(), "http://anywhere/") != shown.end());
        }
        {
            CSponsorView view(&fSource);
            view.SetRefAddress(kAdultReflector);
            const auto shown = Shown(view, 60);
            // At the address listed as adult, the adult sponsor appears.
            QVERIFY(std::find(shown.begin(), shown.end(), "http://adult/") != shown.end());
        }
        // Nothing configured: nothing shown.
        FakeSponsors none;
        CSponsorView empty(&none);
        empty.SetRefAddress(kReflector);
        // With no sponsors, a reflector address alone does not show the view.
        QVERIFY(empty.isHidden());
    }

    void opensOnlyWebLinks() {
        struct Case {
            const char* link;
            bool opens;
        } cases[] = {{"http://sponsor.example/", true}, {"HTTPS://sponsor.example/x", true},
                     {"file:///etc/passwd", false},     {"javascript:alert(1)", false},
                     {"mailto:a@b.example", false},     {"http:///nohost", false},
                     {"/relative/page", false}};
        for (const Case& c : cases) {
            fSource.adult.clear();
            fSource.sponsors = {Sponsor(c.link, kSponsorEverywhere)};
            CSponsorView view(&fSource);
            fOpened.clear();
            // Replaces real opening so the test only records the URLs the view would open.
            view.SetLinkOpener([this](const QUrl& url) { fOpened.push_back(url); });
            // Gives the widget an area so the click, sent to its centre, lands on it.
            view.resize(120, 40);
            view.SetRefAddress(kReflector);
            view.DoSpendTime();
            QVERIFY2(view.IsShowing(), c.link);
            QTest::mouseClick(&view, Qt::LeftButton);
            QCOMPARE(fOpened.size(), size_t(c.opens ? 1 : 0));
        }
        // The keyboard opens it too.
        fSource.sponsors = {Sponsor("https://keys.example/", kSponsorEverywhere)};
        CSponsorView view(&fSource);
        fOpened.clear();
        view.SetLinkOpener([this](const QUrl& url) { fOpened.push_back(url); });
        view.SetRefAddress(kReflector);
        view.DoSpendTime();
        // Space opens the current link too, here with no resize.
        QTest::keyClick(&view, Qt::Key_Space);
        QCOMPARE(fOpened.size(), size_t(1));
    }
};

// Builds the test runner's main, which calls the private slots in declaration order.
QTEST_MAIN(SponsorViewTest)
#include "sponsorview_qtest.moc"
