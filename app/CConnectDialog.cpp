/*
 * Shows a connection attempt's progress. SetUp must come first: it stores the time-out, fills in
 * the reflector's description and host, and sets the bar's range to that many seconds. ShowElapsed
 * then moves the bar and the seconds-left label on each call.
 */
#include "app/CConnectDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"

CConnectDialog::CConnectDialog(CCommander* superCommander)
    : CDialogBox(superCommander),
      fDescription(MakePlainLabel(FourCC("DESC"))),
      fHost(MakePlainLabel(FourCC("HOST"))),
      fTimeLeft(MakePlainLabel(FourCC("TIME"))),
      fProgress(new QProgressBar) {
    setWindowTitle(tr("Connecting"));
    SetPaneID(fProgress, FourCC("PROG"));
    fProgress->setTextVisible(false);
    fProgress->setAccessibleName(tr("Time waited for the reflector"));

    auto* form = new QFormLayout;
    form->addRow(tr("Reflector:"), fDescription);
    form->addRow(tr("Host:"), fHost);
    form->addRow(tr("Seconds left:"), fTimeLeft);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    SetPaneID(cancel, FourCC("CNCL"));
    // Only a cancel button is named; there is no default button.
    SetDefaultButtons(nullptr, cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(fProgress);
    layout->addWidget(buttons);
}

void CConnectDialog::SetUp(std::string_view description, std::string_view host,
                           int timeoutSeconds) {
    fTimeout = timeoutSeconds;
    fDescription->setText(MacRomanToQString(description));
    fHost->setText(MacRomanToQString(host));
    fProgress->setRange(0, timeoutSeconds);
    fProgress->setValue(0);
    fTimeLeft->setText(QString::number(timeoutSeconds));
}

bool CConnectDialog::ShowElapsed(int seconds) {
    // Seconds equal to those shown return false and leave the labels untouched, so the caller can
    // tell whether anything changed.
    if (fProgress->value() == seconds)
        return false;
    fProgress->setValue(seconds);
    // Seconds left are the time-out minus the seconds gone: a time-out of 30 with 12 gone shows
    // 18.
    fTimeLeft->setText(QString::number(fTimeout - seconds));
    return true;
}
