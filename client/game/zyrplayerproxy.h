// CPlayerTOProxy ("PlayerTO"): materials that follow a player's thermoptic
// camouflage. At each bind its result becomes the drawn player's
// distortion x 0.2 (for an entity that is no game player, the local
// player's); nothing without an entity or without either player.
#pragma once

#include "client/view/resultproxy.h"

class CPlayerTOProxy : public CResultProxy
{
public:
	void OnBind(void *boundObject) override;
};
