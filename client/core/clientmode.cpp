#include "client/core/clientmode.h"

#include "client/core/calljournal.h"

IClientMode *g_pClientMode = nullptr;

void ClientModeShared::Initialize()
{
	CallJournal_Record("ClientModeShared::Initialize");
}

void ClientModeShared::ShutDownMode()
{
	CallJournal_Record("ClientModeShared::ShutDownMode");
}

void ClientModeShared::EnableMode()
{
	m_bEnabled = true;
	CallJournal_Record("ClientModeShared::EnableMode");
}

void ClientModeShared::DisableMode()
{
	m_bEnabled = false;
	CallJournal_Record("ClientModeShared::DisableMode");
}

void ClientModeShared::BuildMove(float frameTime, CUserCmd *cmd)
{
	// SEAM: the local player's C_BasePlayer::AdjustUserCommand(frameTime, cmd)
	// goes here once the client player exists; until then no command is
	// adjusted.
}
