/*
 * Shows one sponsor banner at a time for the reflector given by SetRefAddress, reading sponsors
 * from an ISponsorSource. SetRefAddress chooses the everywhere or adult mode and starts a periodic
 * DoSpendTime. Each DoSpendTime call moves on to the next sponsor with a ready banner once the
 * current one has been shown for kShowTicks, and TryCandidate loads its image. paintEvent draws
 * the image scaled and centered. A left click released inside the widget, or Return, Enter or
 * Space, passes the sponsor link to fOpener, but only for http or https links.
 */
#include "directory/CSponsorView.h"

#include <QDesktopServices>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include "directory/CSponsorLoad.h"
#include "foundation/CClock.h"

CSponsorView::CSponsorView(const ISponsorSource* source, QWidget* parent)
    : QWidget(parent),
      fSource(source),
      fOpener([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("SponsorBanner"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("Sponsor"));
    setAccessibleDescription(tr("Opens the sponsor's web page"));
    // A banner keeps its size: the layout around it makes room while it is shown.
    setMinimumSize(sizeHint());
    hide();
}

QSize CSponsorView::sizeHint() const {
    return QSize(234, 60);
}

void CSponsorView::SetRefAddress(uint32_t address) {
    // The mode is reset on each call and becomes adult only when the address is in the adult list.
    // Address 0 means no reflector: rotation stops and the banner is hidden.
    fMode = kSponsorEverywhere;
    fAddress = address;
    if (address == 0) {
        fShowing = false;
        DoStopRepeating();
        hide();
        return;
    }
    // With no sponsors yet, the view stays hidden and no timer is started.
    if (!fSource || fSource->Count() == 0) {
        hide();
        return;
    }
    if (fSource->IsAdult(address))
        fMode = kSponsorAdult;
    DoStartRepeating(kCheckSeconds);
    show();
}

void CSponsorView::DoSpendTime() {
    if (!fSource)
        return;
    const int count = fSource->Count();
    if (count == 0)
        return;
    const uint32_t now = TickCount();
    // Unsigned tick arithmetic keeps the elapsed time right across a counter wrap.
    if (fShowing && now - fLastChange < kShowTicks)
        return;
    fShowing = false;
    bool metEligible = false;
    for (int tried = 0; tried < count; ++tried) {
        // The index wraps: with 3 sponsors, 2 is followed by 0. fLastChange is reset on each try
        // so the wait restarts even when nothing loads.
        fCurrent = fCurrent + 1 >= count ? 0 : fCurrent + 1;
        fLastChange = now;
        sponsor_t sponsor;
        if (!fSource->GetSponsor(fCurrent, &sponsor) || !sponsor.bannerReady)
            continue;
        const bool eligible = sponsor.type == kSponsorEverywhere ||
                              (sponsor.type == kSponsorReflector && sponsor.address == fAddress) ||
                              (sponsor.type == kSponsorAdult && fMode == kSponsorAdult);
        metEligible = metEligible || eligible;
        if (!metEligible)
            continue;
        if (TryCandidate(sponsor))
            return;
    }
    // When no candidate loads, fShowing stays false and the repaint leaves the widget blank.
    update();
}

bool CSponsorView::TryCandidate(const sponsor_t& sponsor) {
    QImageReader reader(QString::fromStdString(sponsor.bannerFile));
    QImage picture = reader.read();
    // A false return makes DoSpendTime try the next sponsor in the same pass.
    if (picture.isNull())
        return false;  // a banner that cannot be drawn is passed over
    fBanner = std::move(picture);
    fSponsor = sponsor;
    fShowing = true;
    setToolTip(QString::fromStdString(sponsor.link));
    setAccessibleDescription(tr("Opens %1").arg(QString::fromStdString(sponsor.link)));
    update();
    return true;
}

void CSponsorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!fShowing || fBanner.isNull())
        return;
    // The image keeps its aspect ratio and is centered. For example, a 200×100 image in 234×60
    // becomes 120×60, drawn at x 57.
    const QSize size = fBanner.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, fBanner);
}

bool CSponsorView::OpenCurrentLink() {
    if (!fShowing)
        return false;
    // StrictMode rejects malformed text instead of repairing it. A link without a host, such as
    // "http:", is also refused.
    const QUrl url(QString::fromStdString(fSponsor.link), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The link comes from the web: only a web page may be opened from it.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return false;
    if (fOpener)
        fOpener(url);
    // true means a valid web link was found, even when no opener is set.
    return true;
}

void CSponsorView::mouseReleaseEvent(QMouseEvent* event) {
    // Only a release inside the widget opens the link, so dragging off the banner cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OpenCurrentLink();
}

void CSponsorView::keyPressEvent(QKeyEvent* event) {
    // Space is included with Return and Enter so keyboard users can open the link after tabbing to
    // the banner.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        OpenCurrentLink();
        return;
    }
    QWidget::keyPressEvent(event);
}
