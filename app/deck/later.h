// Deck routes whose features come later: the pop-out deck window and the
// import from the Elgato app. Stand-ins answer until they land.
#pragma once

#include "server/routes.h"

namespace om::http {

// "/api/deck/open": opens the pop-out deck on its own task; {"ok":true}.
Reply deckOpenRoute(const Request& r);
// "/api/deck/elgato": the Elgato app's profiles and icon packs.
Reply deckElgatoRoute(const Request& r);

}  // namespace om::http
