/*
 * Shows figures for one participant and for the running session in four tabbed panels of labels
 * named by four-character pane IDs. The participant comes from a source callback, and the session
 * from the attached conference. A one-second timer refreshes only the panel in front:
 * ShowClientInfo fills the participant panels, and ShowConnStats fills the session panel, keeping
 * the previous counters to turn them into rates. Every write looks its pane up by ID, so an ID
 * with no pane is skipped. The transparency slider sets the window's opacity, and the value is
 * saved in the settings.
 */
#include "participants/ui/CInfoWindow.h"

#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "audio/AudioCodecIds.h"
#include "foundation/CClock.h"
#include "framework/FourCharCode.h"
#include "framework/MacRomanText.h"
#include "framework/PaneID.h"
#include "participants/CClient.h"
#include "participants/CClientList.h"
#include "participants/CClientVideoLink.h"
#include "participants/ui/IParticipantWindowSettings.h"
#include "session/NetUtils.h"
#include "session/engine/CConference.h"

namespace {

// This is the slider's message and also its pane ID.
constexpr MessageT kMsgTransparency = MessageT(FourCC("TRNS"));

// The session panel's fields, in order; the same list is cleared when the session goes.
struct session_field_t {
    // Four characters plus the terminator, the array size that FourCC and AddField take.
    const char id[5];
    // The captions are only marked for translation here; BuildPanel passes each one through tr as
    // it adds the row.
    const char* caption;
};
constexpr session_field_t kSessionFields[] = {
    {"CONN", QT_TR_NOOP("Reflector:")},
    {"CADD", QT_TR_NOOP("Reflector address:")},
    {"LOCL", QT_TR_NOOP("Public address:")},
    {"INPQ", QT_TR_NOOP("Input queue:")},
    {"OUTQ", QT_TR_NOOP("Send queue:")},
    {"RTTM", QT_TR_NOOP("Round trip (ms):")},
    {"RxER", QT_TR_NOOP("Receive loss (%):")},
    {"TxER", QT_TR_NOOP("Send loss (%):")},
    {"CRTT", QT_TR_NOOP("Retransmissions sent:")},
    {"CRQT", QT_TR_NOOP("Items requested:")},
    {"RxRT", QT_TR_NOOP("Received (kbit/s):")},
    {"TxRT", QT_TR_NOOP("Sent (kbit/s):")},
    {"RxPS", QT_TR_NOOP("Datagrams received/s:")},
    {"TxPS", QT_TR_NOOP("Datagrams sent/s:")},
    {"RxEC", QT_TR_NOOP("Receive errors:")},
    {"TxEC", QT_TR_NOOP("Send errors:")},
    {"DROP", QT_TR_NOOP("Participants refused at the limit:")},
    {"VDRP", QT_TR_NOOP("Video frames dropped under load:")},
};

QString Rate(double value) {
    // Two decimals: 12.3456 reads "12.35".
    return QString::number(value, 'f', 2);
}

QString Count(int64_t value) {
    return QString::number(value);
}

QString CodeText(uint32_t code) {
    // Zero means no code and gives an empty text. Bytes below 0x20 and 0x7f become "?", so a code
    // never puts control characters into a label.
    if (code == 0)
        return {};
    std::string text = FourCharCodeToText(code);
    for (char& c : text) {
        if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7f)
            c = '?';
    }
    return MacRomanToQString(text);
}

// The session as the info window reads it.
conn_stats_t ReadConnStats(CConnection& session) {
    // Everything is read into one plain value for ShowConnStats; the refused count is the roster's
    // dropped-record count.
    conn_stats_t stats;
    stats.description = session.GetDesc();
    stats.reflectorAddress = session.GetRefAddress();
    stats.publicAddress = session.GetPublicAddress();
    stats.inputQueue = session.GetInputQueueSize();
    stats.sendQueue = session.GetOutputQueueSize();
    stats.roundTripMs = session.GetRTTmsecs();
    stats.counters = session.GetNetStats();
    stats.refusedParticipants = session.Roster().GetDroppedRecords();
    return stats;
}

}  // namespace

CInfoWindow::CInfoWindow(CCommander* superCommander, IParticipantWindowSettings& settings)
    : CWindow(superCommander), fSettings(settings) {
    // Closing only hides the window. The stored transparency, or 0 (opaque) when none is stored,
    // is clamped by SetTransparency.
    SetHideOnClose(true);
    setWindowTitle(tr("Participant Info"));
    setWindowFlag(Qt::Tool);
    BuildPanels();
    AddListener(this);
    SetTransparency(settings.LoadInfoTransparency().value_or(0));
    DoStartRepeating(1.0);
}

CInfoWindow::~CInfoWindow() {
    DoStopRepeating();
    // Detaching stops conference callbacks into the window being destroyed.
    AttachConference(nullptr);
}

void CInfoWindow::AttachConference(CConference* conference) {
    // The counters are reset on every attach or detach. The first refresh afterwards compares the
    // counters with themselves over zero time, never with another session's.
    if (fConference)
        fConference->RemoveObserver(this);
    fConference = conference;
    if (fConference)
        fConference->AddObserver(this);
    ClearConnStats();
}

void CInfoWindow::SetClientSource(ClientSource source) {
    // The panel is refreshed at once so it follows the new source; with a null source,
    // ShowClientInfo blanks the participant fields if the window is visible.
    fClientSource = std::move(source);
    ShowClientInfo();
}

QLabel* CInfoWindow::AddField(QFormLayout* form, const char (&id)[5], const QString& caption) {
    // The value label can be selected with the mouse and carries the caption as its accessible
    // name. The caption label is its buddy, so the caption's mnemonic reaches it.
    QLabel* value = MakePlainLabel(FourCC(id));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setAccessibleName(caption);
    auto* label = new QLabel(caption);
    label->setBuddy(value);
    form->addRow(label, value);
    return value;
}

QProgressBar* CInfoWindow::AddBar(QFormLayout* form, const char (&bar)[5], const char (&value)[5],
                                  const char (&maximum)[5], const QString& caption) {
    // The bar, the measured label and the maximum label each get their own pane ID, and SetBar
    // updates all three. A 0..1 range with value 0 starts the bar empty rather than busy.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* progress = new QProgressBar;
    SetPaneID(progress, FourCC(bar));
    progress->setAccessibleName(caption);
    progress->setTextVisible(false);
    progress->setRange(0, 1);
    progress->setValue(0);
    QLabel* current = MakePlainLabel(FourCC(value));
    current->setAccessibleName(caption + tr(", measured"));
    QLabel* limit = MakePlainLabel(FourCC(maximum));
    limit->setAccessibleName(caption + tr(", maximum"));
    layout->addWidget(progress, 1);
    layout->addWidget(current);
    layout->addWidget(new QLabel(QStringLiteral("/")));
    layout->addWidget(limit);
    auto* label = new QLabel(caption);
    label->setBuddy(progress);
    form->addRow(label, row);
    return progress;
}

QWidget* CInfoWindow::BuildPanel(EPanel panel) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    switch (panel) {
        case kPanelParticipant:
            SetPaneID(page, FourCC("1500"));
            AddField(form, "USER", tr("Name:"));
            AddField(form, "ADDR", tr("Address:"));
            AddField(form, "DESC", tr("Version:"))->setWordWrap(true);
            AddField(form, "VSIZ", tr("Video size:"));
            AddField(form, "CDEC", tr("Video codec:"));
            AddField(form, "AUDI", tr("Audio codec:"));
            break;
        case kPanelRates:
            SetPaneID(page, FourCC("1501"));
            AddField(form, "USR2", tr("Name:"));
            AddField(form, "TTLS", tr("Expires in (s):"));
            AddField(form, "RLCL", tr("Received (kbit/s):"));
            AddField(form, "RFPS", tr("Frames per second:"));
            AddBar(form, "RXRT", "RXCR", "RXMX", tr("Its receive rate (kbit/s)"));
            AddBar(form, "TXRT", "TXCR", "TXMX", tr("Its send rate (kbit/s)"));
            break;
        case kPanelSession:
            SetPaneID(page, FourCC("1502"));
            for (const session_field_t& field : kSessionFields)
                AddField(form, field.id, tr(field.caption));
            break;
        case kPanelReception:
            SetPaneID(page, FourCC("1503"));
            AddField(form, "USR3", tr("Name:"));
            AddField(form, "BRXD", tr("Received (kB/s):"));
            AddField(form, "PRXD", tr("Datagrams/s:"));
            AddField(form, "FRXD", tr("Frames/s:"));
            AddField(form, "CERR", tr("Decode failures/s:"));
            AddField(form, "PLRX", tr("Video loss (%):"));
            AddField(form, "ARXD", tr("Average frame (bytes):"));
            AddField(form, "ARDR", tr("Frames abandoned (%):"));
            AddField(form, "CRTR", tr("Retransmissions sent to it:"));
            AddField(form, "CREQ", tr("Items requested from it:"));
            AddField(form, "VLST", tr("Video datagrams lost:"));
            AddField(form, "FDRP", tr("Frames abandoned:"));
            AddField(form, "FDEC", tr("Frames decoded:"));
            AddField(form, "DERR", tr("Decode failures:"));
            AddField(form, "AUDP", tr("Audio datagrams:"));
            AddField(form, "ALST", tr("Audio datagrams lost:"));
            break;
    }
    return page;
}

void CInfoWindow::BuildPanels() {
    auto* layout = new QVBoxLayout(this);
    fPanels = new QTabWidget;
    SetPaneID(fPanels, FourCC("TABC"));
    fPanels->setAccessibleName(tr("Info panels"));
    // The tabs are added in EPanel order because CurrentPanel casts the tab index straight to
    // EPanel; reordering them would fill the wrong panel.
    fPanels->addTab(BuildPanel(kPanelParticipant), tr("&Participant"));
    fPanels->addTab(BuildPanel(kPanelRates), tr("&Rates"));
    fPanels->addTab(BuildPanel(kPanelSession), tr("&Session"));
    fPanels->addTab(BuildPanel(kPanelReception), tr("R&eception"));
    fPanels->setCurrentIndex(kPanelParticipant);
    layout->addWidget(fPanels);
    // A panel just brought forward shows its figures at once, not at the next refresh.
    connect(fPanels, &QTabWidget::currentChanged, this, [this](int panel) {
        // The session panel has no participant fields; DoSpendTime reads the session's statistics
        // and also calls ShowClientInfo.
        if (panel != kPanelSession)
            ShowClientInfo();
        else
            DoSpendTime();
    });

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(tr("&Transparency:"));
    fTransparencySlider = new QSlider(Qt::Horizontal);
    SetPaneID(fTransparencySlider, FourCC("TRNS"));
    fTransparencySlider->setRange(0, kMaxTransparency);
    fTransparencySlider->setAccessibleName(tr("Transparency"));
    label->setBuddy(fTransparencySlider);
    row->addWidget(label);
    row->addWidget(fTransparencySlider, 1);
    layout->addLayout(row);
    // Moving the slider broadcasts kMsgTransparency with the slider's value, which ListenToMessage
    // receives.
    BindSlider(fTransparencySlider, kMsgTransparency);
    setTabOrder(fPanels, fTransparencySlider);
    resize(440, 420);
}

void CInfoWindow::ShowInfo() {
    // Both refreshes run after show() because each returns early while the window is hidden.
    show();
    raise();
    activateWindow();
    ShowClientInfo();
    DoSpendTime();
}

void CInfoWindow::ShowPanel(EPanel panel) {
    fPanels->setCurrentIndex(panel);
}

CInfoWindow::EPanel CInfoWindow::CurrentPanel() const {
    return EPanel(fPanels->currentIndex());
}

void CInfoWindow::SetText(const char (&id)[5], const QString& text) {
    if (QLabel* label = FindPaneByID<QLabel>(this, FourCC(id)))
        label->setText(text);
}

void CInfoWindow::SetBar(const char (&bar)[5], const char (&value)[5], const char (&maximum)[5],
                         int measured, int limit) {
    // The labels show the clamped figures too, so the texts agree with the bar. A maximum of 0
    // gives a 0..1 range.
    const info_bar_t clamped = ClampBar(measured, limit);
    if (auto* progress = FindPaneByID<QProgressBar>(this, FourCC(bar))) {
        // Qt reads a 0..0 range as "busy"; an empty bar keeps a range of 1.
        progress->setRange(0, std::max(clamped.maximum, 1));
        progress->setValue(clamped.value);
    }
    SetText(value, Count(clamped.value));
    SetText(maximum, Count(clamped.maximum));
}

void CInfoWindow::ShowClientInfo() {
    // A hidden window skips the work. A missing source or client blanks every participant field.
    // The session panel is left to ShowConnStats.
    if (!isVisible())
        return;
    const CClient* client = fClientSource ? fClientSource() : nullptr;
    if (!client) {
        ClearStats();
        return;
    }
    switch (CurrentPanel()) {
        case kPanelParticipant:
            FillParticipant(*client);
            break;
        case kPanelRates:
            FillRates(*client);
            break;
        case kPanelReception:
            FillReception(*client);
            break;
        case kPanelSession:
            break;
    }
}

void CInfoWindow::FillParticipant(const CClient& client) {
    SetText("USER", MacRomanToQString(client.GetUserName()));
    // Outside extended mode the address reads "-", as in the list.
    SetText("ADDR", fSettings.ExtendedMode()
                        ? QString::fromStdString(AddressToDotted(client.GetAddress()))
                        : QStringLiteral("-"));
    SetText("DESC", MacRomanToQString(client.GetVersionDescription()));
    // The video state is the record's own; reading it changes nothing.
    CClientVideo& video = const_cast<CClient&>(client).Video().Video();
    const tamlincolordata_t& description = video.GetDescription();
    // For example, 320 by 240 reads "320x240". With no description the field is empty.
    SetText("VSIZ", video.HasDescription()
                        ? QStringLiteral("%1x%2").arg(description.width).arg(description.height)
                        : QString());
    SetText("CDEC", CodeText(client.GetVideoCodec()));
    const int audio = client.GetAudioCodec();
    // µ-law is codec 0; "none" is a code of its own.
    const bool sendsAudio = audio >= 0 && audio != kAudioCodecNone;
    SetText("AUDI",
            sendsAudio ? QString::fromLatin1(GetKorvanaAudioDescription(audio)) : QString());
}

void CInfoWindow::FillRates(const CClient& client) {
    SetText("USR2", MacRomanToQString(client.GetUserName()));
    // The milliseconds become whole seconds and never go below 0: 1999 gives 1, and -2500 gives
    // -2, which is raised to 0.
    SetText("TTLS", Count(std::max<int64_t>(client.GetTTL() / 1000, 0)));
    SetText("RLCL", Count(client.GetLocalRxRate()));
    SetText("RFPS", Rate(client.GetFrameRate()));
    const ratereportdata_t report = client.GetRateReportData();
    SetBar("RXRT", "RXCR", "RXMX", report.measured_recv, report.max_recv);
    SetBar("TXRT", "TXCR", "TXMX", report.measured_send, report.max_send);
}

void CInfoWindow::FillReception(const CClient& client) {
    const clientstats_t stats = client.GetStats();
    const reception_figures_t figures = ReceptionFigures(stats);
    SetText("USR3", MacRomanToQString(client.GetUserName()));
    // The byte figure is divided by 1000 to match the kB/s caption.
    SetText("BRXD", Rate(stats.bytes / 1000));
    SetText("PRXD", Rate(stats.packets));
    SetText("FRXD", Rate(stats.frames));
    SetText("CERR", Rate(stats.decodeFailures));
    SetText("PLRX", Rate(figures.lossPercent));
    SetText("ARXD", Rate(figures.averageFrameSize));
    SetText("ARDR", Rate(figures.abandonedPercent));
    SetText("CRTR", Count(client.GetRetransmissionsSent()));
    SetText("CREQ", Count(client.GetItemsRequested()));
    const ClientVideoCounters& counters =
        const_cast<CClient&>(client).Video().Video().GetCounters();
    SetText("VLST", Count(counters.lostDatagrams));
    SetText("FDRP", Count(counters.droppedFrames));
    SetText("FDEC", Count(counters.decodedFrames));
    SetText("DERR", Count(counters.decodeErrors));
    SetText("AUDP", Count(client.GetAudioDatagrams()));
    SetText("ALST", Count(client.GetAudioLosses()));
}

void CInfoWindow::ClearStats() {
    // The list has to name every label of the three participant panels. The session labels are
    // cleared by ClearConnStats instead.
    for (const char* id :
         {"USER", "ADDR", "DESC", "VSIZ", "CDEC", "AUDI", "USR2", "TTLS", "RLCL", "RFPS",
          "RXCR", "RXMX", "TXCR", "TXMX", "USR3", "BRXD", "PRXD", "FRXD", "CERR", "PLRX",
          "ARXD", "ARDR", "CRTR", "CREQ", "VLST", "FDRP", "FDEC", "DERR", "AUDP", "ALST"}) {
        // FourCharCodeFromText takes the ID as a pointer, since the loop's strings are no longer
        // arrays of five.
        if (QLabel* label = FindPaneByID<QLabel>(this, FourCharCodeFromText(id)))
            label->clear();
    }
    for (const char* id : {"RXRT", "TXRT"}) {
        if (auto* bar = FindPaneByID<QProgressBar>(this, FourCharCodeFromText(id))) {
            // The bars go back to the empty 0..1 range, never 0..0, which Qt shows as busy.
            bar->setRange(0, 1);
            bar->setValue(0);
        }
    }
}

void CInfoWindow::ShowConnStats(const conn_stats_t& stats, int64_t nowMs) {
    // The counters and the time are recorded even when the window is hidden or another panel is in
    // front. The rates shown when the session panel comes forward therefore cover only the last
    // interval; for example, samples at 5000 ms and 6000 ms give an elapsed time of 1000.
    const int64_t elapsed = fHaveCounters ? nowMs - fLastRefreshMs : 0;
    const session_rates_t rates =
        SessionRates(fHaveCounters ? fLastCounters : stats.counters, stats.counters, elapsed);
    fLastCounters = stats.counters;
    fLastRefreshMs = nowMs;
    fHaveCounters = true;
    if (!isVisible() || CurrentPanel() != kPanelSession)
        return;
    SetText("CONN", MacRomanToQString(stats.description));
    SetText("CADD", QString::fromStdString(AddressToDotted(stats.reflectorAddress)));
    SetText("LOCL", QString::fromStdString(AddressToDotted(stats.publicAddress)));
    SetText("INPQ", Rate(stats.inputQueue));
    SetText("OUTQ", Rate(stats.sendQueue));
    SetText("RTTM", Count(stats.roundTripMs));
    SetText("RxER", Rate(stats.counters.recvLoss));
    SetText("TxER", Rate(stats.counters.sendLoss));
    SetText("CRTT", Count(stats.counters.retransmissions));
    SetText("CRQT", Count(stats.counters.itemsRequested));
    SetText("RxRT", Rate(rates.recvKbps));
    SetText("TxRT", Rate(rates.sentKbps));
    SetText("RxPS", Rate(rates.recvPacketsPerSecond));
    SetText("TxPS", Rate(rates.sentPacketsPerSecond));
    SetText("RxEC", Count(stats.counters.recvErrors));
    SetText("TxEC", Count(stats.counters.sendErrors));
    SetText("DROP", Count(int64_t(stats.refusedParticipants)));
    SetText("VDRP", Count(stats.counters.droppedFrames));
}

void CInfoWindow::ClearConnStats() {
    // Only the session labels and the stored sample are reset; the participant panels keep their
    // contents.
    fLastCounters = {};
    fHaveCounters = false;
    for (const session_field_t& field : kSessionFields) {
        if (QLabel* label = FindPaneByID<QLabel>(this, FourCC(field.id)))
            label->clear();
    }
}

void CInfoWindow::SetTransparency(int transparency) {
    // Broadcasting stops while the slider moves, so setValue does not come back through
    // ListenToMessage and save again. Opacity falls as transparency rises: 25, when within range,
    // gives 0.75.
    fTransparency = std::clamp(transparency, 0, kMaxTransparency);
    StopBroadcasting();
    fTransparencySlider->setValue(fTransparency);
    StartBroadcasting();
    setWindowOpacity(1.0 - fTransparency / 100.0);
}

void CInfoWindow::ListenToMessage(MessageT message, intptr_t parameter) {
    if (message != kMsgTransparency)
        return;
    SetTransparency(int(parameter));
    // The value saved is the clamped one, not the raw parameter.
    fSettings.SaveInfoTransparency(fTransparency);
}

void CInfoWindow::DoSpendTime() {
    // The participant panels refresh on every tick, even with no session. NowMicros / 1000 gives
    // the milliseconds that ShowConnStats compares with fLastRefreshMs.
    ShowClientInfo();
    CConnection* session = fConference ? fConference->Session() : nullptr;
    if (!session)
        return;
    ShowConnStats(ReadConnStats(*session), NowMicros() / 1000);
}
