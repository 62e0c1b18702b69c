#include "client/hud/hud.h"

#include "client/core/calljournal.h"

CHud gHUD;

void CHud::Init()
{
	CallJournal_Record("CHud::Init");
}

void CHud::Shutdown()
{
	CallJournal_Record("CHud::Shutdown");
}
