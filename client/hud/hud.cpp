#include "client/hud/hud.h"

#include "client/core/calljournal.h"
#include "tier0/dbg.h"

CHud gHUD;

void CHud::Init()
{
	CallJournal_Record("CHud::Init");
}

void CHud::Shutdown()
{
	CallJournal_Record("CHud::Shutdown");
}

void CHud::LevelInit()
{
	CallJournal_Record("CHud::LevelInit");
}

void CHud::LevelShutdown()
{
	CallJournal_Record("CHud::LevelShutdown");
}

void CHud::UpdateHud(bool active)
{
	CallJournal_RecordFrame("CHud::UpdateHud");
}

CHudElement *CHud::FindHudElement(const char *name)
{
	DevWarning("Could not find Hud Element: %s\n", name ? name : "");
	return nullptr;
}
