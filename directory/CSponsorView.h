#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "directory/SponsorConfig.h"
#include "foundation/CPeriodical.h"

class ISponsorSource;

// The sponsor banner of the connected reflector: hidden while not connected; while connected
// it shows each eligible sponsor's cached banner for at least 10 seconds, in configuration
// order, and a click (or Return or Space) opens the sponsor's page — http and https only.
// Main thread only.
class CSponsorView : public QWidget, public CPeriodical {
    Q_OBJECT

public:
    static constexpr uint32_t kShowTicks = 600;  // 10 seconds
    static constexpr double kCheckSeconds = 1.0;
    // Opens a sponsor's page; the desktop's browser unless replaced (tests).
    using LinkOpener = std::function<void(const QUrl& url)>;

    // `source` (may be null: no sponsors) outlives the view.
    explicit CSponsorView(const ISponsorSource* source, QWidget* parent = nullptr);

    void SetLinkOpener(LinkOpener opener) { fOpener = std::move(opener); }
    // The reflector's address after a connection, 0 after a disconnection.
    void SetRefAddress(uint32_t address);

    bool IsShowing() const { return fShowing; }
    int CurrentIndex() const { return fCurrent; }
    const sponsor_t& CurrentSponsor() const { return fSponsor; }
    // Opens the current sponsor's page; false when none is showing or its link is not http
    // or https.
    bool OpenCurrentLink();

    void DoSpendTime() override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool TryCandidate(const sponsor_t& sponsor);

    const ISponsorSource* fSource;
    LinkOpener fOpener;
    QImage fBanner;
    sponsor_t fSponsor;
    bool fShowing = false;
    int fCurrent = 0;  // advanced before each choice, so the second sponsor comes first
    uint32_t fLastChange = 0;
    int fMode = kSponsorEverywhere;
    uint32_t fAddress = 0;
};
