#pragma once

#include <QString>
#include <memory>
#include <string>

#include "foundation/CPeriodical.h"
#include "framework/CWindow.h"
#include "framework/LListener.h"
#include "participants/IRosterObserver.h"
#include "session/engine/IConferenceObserver.h"

class CClient;
class CClientList;
class CClientListModel;
class CClientListView;
class CConference;
class CInfoWindow;
class IParticipantVideo;
class IParticipantWindowSettings;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

// Window 131, the participant list: the running session's participants (pane ENCL), the
// sort buttons (radio group RDGR, each named by its sort code) and the title "reflector
// (count)". It observes the conference: a session's roster is shown from its creation to
// its closing, and the reflector's request (data type 100) shows the window. Closing the
// window disconnects the session. The chosen sort order is kept in the settings. Main
// thread only.
class CClientListWind : public CWindow,
                        public LListener,
                        private IConferenceObserver,
                        private IRosterObserver,
                        public CPeriodical {
    Q_OBJECT

public:
    static constexpr ResIDT kWindowID = 131;

    // `settings` outlives the window; `info`, when given, shows the selected participant.
    CClientListWind(CCommander* superCommander, IParticipantWindowSettings& settings,
                    CInfoWindow* info);
    ~CClientListWind() override;

    // Follows the conference's sessions; null detaches.
    void AttachConference(CConference* conference);
    // Shows `roster` (null shows none) under `title`. The conference does this itself; tests
    // hand a roster directly, and then also make the window its roster observer.
    void AttachRoster(CClientList* roster, const std::string& title);
    IRosterObserver& RosterObserver() { return *this; }

    // The participants' video windows, which the list opens and closes.
    void SetVideo(IParticipantVideo* video);
    // Our own video is the placeholder, so nobody sends us theirs: the list says so, with
    // the way to choose a source (command 10000, the main window's video controls).
    static constexpr CommandT kCommandChooseSource = 10000;
    bool ShowsOwnVideoNotice() const;

    void ShowList();  // shows it and brings it to the front
    CClientListView& ListView() { return *fView; }
    CClientListModel& Model() { return *fModel; }
    uint32_t GetSortOrder() const { return fSortOrder; }
    void SetSortOrder(uint32_t order);
    QString TitleText() const;

    void ListenToMessage(MessageT message, intptr_t parameter) override;
    // Once a second: the title's count and the times in the conference.
    void DoSpendTime() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // IConferenceObserver
    void ConferenceCreated(CConnection& session) override;
    void ConferenceClosing(CConnection& session) override;
    void ConferenceShowParticipants() override { ShowList(); }

    // IRosterObserver
    void ClientArrived(CClient&) override {}
    void ClientChanged(CClient& client) override;
    void ClientLeaving(CClient&, ELeave) override {}

    void BuildPanes();
    QRadioButton* AddSortButton(uint32_t code, const QString& text);
    void Disconnect();
    void UpdateTitle();
    void UpdateNotice();

    IParticipantWindowSettings& fSettings;
    CInfoWindow* fInfo;
    CConference* fConference = nullptr;
    CClientList* fRoster = nullptr;
    std::string fTitle;
    uint32_t fSortOrder;
    std::unique_ptr<CClientListModel> fModel;
    CClientListView* fView = nullptr;
    QButtonGroup* fSortGroup = nullptr;
    QWidget* fNotice = nullptr;
};
