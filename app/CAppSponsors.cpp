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

CSponsorView* CAppSponsors::MakeView(QWidget* parent) {
    auto* view = new CSponsorView(fLoader.get(), parent);
    if (parent && !parent->layout()) {
        auto* layout = new QHBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    fViews.emplace_back(view);
    return view;
}

void CAppSponsors::DoSpendTime() {
    const uint32_t address = fConnected ? fConnected() : 0;
    for (const QPointer<CSponsorView>& view : fViews) {
        // A new session, an ended one, or sponsors that arrived since the connection.
        if (view && (address != fAddress || (address && !view->IsRepeating())))
            view->SetRefAddress(address);
    }
    fAddress = address;
}
