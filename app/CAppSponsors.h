#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QPointer>

#include "foundation/CPeriodical.h"

class CSponsorLoad;
class CSponsorView;
class CSystemHostResolver;
class CWebSponsorFetcher;
class QWidget;

// The sponsor banners: the loader, started at start-up when the maker's sponsor address is
// configured, and the two banner views (main window, chat window's SPNS), pointed at the
// connected reflector once a second. Main thread only.
class CAppSponsors : public CPeriodical {
public:
    // The connected reflector's address (network order), 0 when not connected.
    using ConnectedAddress = std::function<uint32_t()>;

    explicit CAppSponsors(ConnectedAddress connected);
    ~CAppSponsors() override;
    CAppSponsors(const CAppSponsors&) = delete;
    CAppSponsors& operator=(const CAppSponsors&) = delete;

    // A banner view for a window's layout (`host` null), or filling the pane `host` (the
    // chat window's SPNS), which is given the banner's size while one shows.
    CSponsorView* MakeView(QWidget* host);
    void DoSpendTime() override;
    const CSponsorLoad* Loader() const { return fLoader.get(); }

private:
    ConnectedAddress fConnected;
    std::unique_ptr<CWebSponsorFetcher> fFetcher;
    std::unique_ptr<CSystemHostResolver> fResolver;
    std::unique_ptr<CSponsorLoad> fLoader;  // null without an address
    struct Placed {
        QPointer<CSponsorView> view;  // its window owns it
        QPointer<QWidget> host;       // a pane the view fills, which makes room for it
    };
    std::vector<Placed> fViews;
    uint32_t fAddress = 0;
};
