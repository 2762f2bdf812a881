/*
 * Owns the sponsor loader and the banner views it feeds. The loader starts only when the maker's
 * sponsor address is non-empty, and a one-second periodic task then points every view at the
 * connected reflector's address. Views and hosts are held through QPointer, so any that their
 * windows have already destroyed are skipped.
 */
#include "app/CAppSponsors.h"

#include <QHBoxLayout>

#include "app/MakerAddresses.h"
#include "directory/CSponsorLoad.h"
#include "directory/CSponsorView.h"
#include "foundation/AppPaths.h"

CAppSponsors::CAppSponsors(ConnectedAddress connected)
    : fConnected(std::move(connected)),
      fFetcher(std::make_unique<CWebSponsorFetcher>()),
      fResolver(std::make_unique<CSystemHostResolver>()) {
    const std::string base = maker::SponsorAddress();
    if (!base.empty()) {
        fLoader = std::make_unique<CSponsorLoad>(std::vector<std::string>{base},
                                                 AppFolderPath(AppFolder::kCache, false), *fFetcher,
                                                 *fResolver);
        fLoader->Start();
    }
    DoStartRepeating(1.0);
}

CAppSponsors::~CAppSponsors() {
    DoStopRepeating();
    if (fLoader)
        fLoader->Stop();
}

// fLoader may be null, and the view then receives null. With a host, a zero-margin layout makes
// the view fill the pane.
CSponsorView* CAppSponsors::MakeView(QWidget* host) {
    auto* view = new CSponsorView(fLoader.get(), host);
    if (host) {
        auto* layout = new QHBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    fViews.push_back({view, host});
    return view;
}

// A view is updated when the address differs from the last tick, or when connected and the view is
// not repeating. Staying connected to the same address with a repeating view changes nothing. A
// hidden banner gives its host a minimum size of 0×0.
void CAppSponsors::DoSpendTime() {
    const uint32_t address = fConnected ? fConnected() : 0;
    for (const Placed& placed : fViews) {
        CSponsorView* view = placed.view;
        // A new session, an ended one, or sponsors that arrived since the connection.
        if (!view || !(address != fAddress || (address && !view->IsRepeating())))
            continue;
        view->SetRefAddress(address);
        if (placed.host)
            placed.host->setMinimumSize(view->isHidden() ? QSize(0, 0) : view->minimumSize());
    }
    fAddress = address;
}
