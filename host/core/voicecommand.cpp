// "voice_speaking <player> <0|1>": reports a talker to the client library
// through its voice slot, as a voice codec would when a player's voice
// starts and stops (player 1..32 a client, -1 the local player's own
// transmission). The host carries no voice itself.
#include <cstdlib>

#include "engine/icvar.h"
#include "game/ibaseclientdll.h"
#include "host/core/enginehost.h"
#include "host/core/hostconsole.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// A whole number of the text, false for anything else.
bool ReadWhole(const char *text, int &value)
{
	char *end = nullptr;
	const long number = std::strtol(text, &end, 10);
	if (end == text || *end || number < -2 || number > 255)
		return false;
	value = static_cast<int>(number);
	return true;
}

void VoiceSpeakingCommand()
{
	CEngineHost *host = CEngineHost::GetActive();
	if (!host)
		return;
	const CCommandArgs &args = host->GetConsole().CurrentArgs();
	int player = 0, talking = 0;
	if (args.ArgC() != 3 || !ReadWhole(args.Arg(1), player) || !ReadWhole(args.Arg(2), talking) ||
		(talking != 0 && talking != 1))
	{
		Msg("Usage: voice_speaking <player> <0|1>\n");
		return;
	}
	if (!host->GetClientDLL() || !host->IsClientInitialised())
		return;
	host->GetClientDLL()->UpdateVoiceStatus(player, talking);
}

ConCommand voice_speaking_command("voice_speaking", VoiceSpeakingCommand,
	"Report a talker to the client: voice_speaking <player> <0|1> (-1: the local player)", FCVAR_UNLINKED);
} // namespace

void CEngineHost::RegisterVoiceCommand(bool registering)
{
	if (registering)
		GetCVarIF()->RegisterConCommandBase(&voice_speaking_command);
	else
		GetCVarIF()->UnregisterConCommandBase(&voice_speaking_command);
}
