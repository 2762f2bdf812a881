#pragma once

#include <QString>
#include <functional>

#include "foundation/CPeriodical.h"
#include "framework/CWindow.h"
#include "framework/LListener.h"
#include "participants/ui/InfoFigures.h"
#include "session/engine/IConferenceObserver.h"

class CClient;
class CConference;
class IParticipantWindowSettings;
class QLabel;
class QProgressBar;
class QSlider;
class QTabWidget;

// Window 135, the floating info window: four panels of figures (TABC) — 1500 who the
// selected participant is, 1501 its rates and reported limits, 1502 the session, 1503 what
// arrives from the participant — and the transparency slider TRNS. Participant figures are
// computed only while the window is visible, for the panel shown. Closing only hides it.
// Main thread only.
class CInfoWindow : public CWindow,
                    public LListener,
                    private IConferenceObserver,
                    public CPeriodical {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 135;
    enum EPanel { kPanelParticipant, kPanelRates, kPanelSession, kPanelReception };
    // A fully transparent window could not be found again: the slider stops here.
    static constexpr int kMaxTransparency = 90;

    // `settings` outlives the window.
    CInfoWindow(CCommander* superCommander, IParticipantWindowSettings& settings);
    ~CInfoWindow() override;

    // Reads the session's counters every second while one runs; null detaches.
    void AttachConference(CConference* conference);
    // Who "the selected participant" is (the participant list's selection); none clears.
    using ClientSource = std::function<const CClient*()>;
    void SetClientSource(ClientSource source);

    void ShowInfo();  // shows it and brings it to the front
    void ShowPanel(EPanel panel);
    EPanel CurrentPanel() const;

    // Fills the shown participant panel for the selected participant, or clears them all.
    void ShowClientInfo();
    void ClearStats();
    // The session's counters at `nowMs`; rates are per second since the previous call. The
    // session panel is filled only while shown; the counters are remembered always.
    void ShowConnStats(const conn_stats_t& stats, int64_t nowMs);
    void ClearConnStats();

    int GetTransparency() const { return fTransparency; }
    void SetTransparency(int transparency);

    void ListenToMessage(MessageT message, intptr_t parameter) override;
    void DoSpendTime() override;

private:
    // IConferenceObserver
    void ConferenceClosing(CConnection&) override { ClearConnStats(); }

    void BuildPanels();
    QWidget* BuildPanel(EPanel panel);
    QLabel* AddField(class QFormLayout* form, const char (&id)[5], const QString& caption);
    QProgressBar* AddBar(QFormLayout* form, const char (&bar)[5], const char (&value)[5],
                         const char (&maximum)[5], const QString& caption);
    void SetText(const char (&id)[5], const QString& text);
    void SetBar(const char (&bar)[5], const char (&value)[5], const char (&maximum)[5],
                int measured, int limit);
    void FillParticipant(const CClient& client);
    void FillRates(const CClient& client);
    void FillReception(const CClient& client);

    IParticipantWindowSettings& fSettings;
    CConference* fConference = nullptr;
    ClientSource fClientSource;
    QTabWidget* fPanels = nullptr;
    QSlider* fTransparencySlider = nullptr;
    int fTransparency = 0;
    // The counters at the previous session refresh.
    netstat_t fLastCounters;
    int64_t fLastRefreshMs = 0;
    bool fHaveCounters = false;
};
