/*
 * Decides which clients hear each other's voice and tells both the clients and the engine's voice
 * server. Connecting and client commands just change the per-slot state; Update adds up frame time
 * and lets UpdateMasks act on that state at intervals. A refresh asks new clients for their state,
 * combines the game's hearing rules with each client's own bans, and sends masks that changed.
 * Slots are player indices less 1, and bit n of a mask stands for slot n.
 */
#include "server/game/voicemanager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/iengineserver.h"
#include "engine/ivoiceserver.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "server/core/net/usermessages.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

ConVar sv_alltalk("sv_alltalk", "0", FCVAR_NOTIFY, "Players can hear all other players, no team restrictions");
ConVar voice_serverdebug("voice_serverdebug", "0");

namespace
{
// Seconds between two mask refreshes.
constexpr double kMaskUpdateInterval = 0.3;

// The voice state of one client. The two sent masks hold what the client was last told, so that a
// refresh can skip an unchanged message.
struct VoiceSlot
{
	uint32 m_BanMask = 0;
	uint32 m_SentGameRulesMask = 0;
	uint32 m_SentBanMask = 0;
	bool m_bModEnabled = false;
	bool m_bRequestState = false;
};
VoiceSlot g_VoiceSlots[VOICE_MAX_PLAYERS];
CVoiceGameMgr g_VoiceGameMgr;

void VoiceDebug(const char *format, ...) __attribute__((format(printf, 1, 2)));
void VoiceDebug(const char *format, ...)
{
	if (voice_serverdebug.GetInt() == 0)
		return;
	char text[256];
	va_list args;
	va_start(args, format);
	// Longer text is cut to 255 characters, which matters because client commands are echoed here.
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	Msg("%s", text);
}

class CVoiceGameMgrHelper : public IVoiceGameMgrHelper
{
public:
	bool CanPlayerHearPlayer(CBasePlayer *listener, CBasePlayer *talker) override
	{
		if (!listener || !talker)
			return false;
		// The dead are not heard by the living. A dead listener still hears team-mates, alive or
		// dead.
		if (talker->m_lifeState != LIFE_ALIVE && listener->m_lifeState == LIFE_ALIVE)
			return false;
		return listener->SameTeamAs(talker);
	}
} g_GameVoiceRules;

bool ValidSlot(int slot)
{
	return slot >= 0 && slot < VOICE_MAX_PLAYERS;
}
} // namespace

CVoiceGameMgr *GetVoiceGameMgr()
{
	return &g_VoiceGameMgr;
}

IVoiceGameMgrHelper *GameVoiceRules()
{
	return &g_GameVoiceRules;
}

bool CVoiceGameMgr::Init(IVoiceGameMgrHelper *helper, int maxClients)
{
	m_pHelper = helper;
	// The cap keeps every slot below m_nMaxPlayers inside the slot arrays. The masks are 32 bits
	// wide with one bit per slot, so the cap itself must not exceed 32.
	m_nMaxPlayers = maxClients < VOICE_MAX_PLAYERS ? maxClients : VOICE_MAX_PLAYERS;
	return true;
}

void CVoiceGameMgr::ClientConnected(ServerEdict *edict)
{
	// Edict 1 is slot 0. Without an engine the slot is -1, which ValidSlot turns away.
	const int slot = engine ? engine->IndexOfEdict(edict) - 1 : -1;
	if (!ValidSlot(slot))
		return;
	// The request itself goes out with the next mask refresh. Zeroed sent masks make that refresh
	// send any non-zero mask again, as the new client has seen none.
	g_VoiceSlots[slot].m_bRequestState = true;
	g_VoiceSlots[slot].m_SentGameRulesMask = 0;
	g_VoiceSlots[slot].m_SentBanMask = 0;
}

bool CVoiceGameMgr::ClientCommand(CBasePlayer *player, const char *command)
{
	if (!player || !command || !engine)
		return false;
	const int slot = player->EntityIndex() - 1;
	if (slot < 0 || slot >= m_nMaxPlayers)
	{
		VoiceDebug("CVoiceGameMgr::ClientCommand: cmd %s from invalid client (%d)\n", command, slot);
		// True marks the command as taken, although nothing was done with it.
		return true;
	}
	const int argc = engine->Cmd_Argc();
	if (!V_CompareNoCase(command, "vban") && argc >= 2)
	{
		// The mask is hexadecimal; text that does not read leaves 0.
		const uint32 mask = static_cast<uint32>(strtoul(engine->Cmd_Argv(1), nullptr, 16));
		// Takes effect at the next refresh. For example, "vban 5" is binary 101 and silences slots
		// 0 and 2, which are players 1 and 3.
		g_VoiceSlots[slot].m_BanMask = mask;
		VoiceDebug("CVoiceGameMgr::ClientCommand: vban (0x%x) from %d\n", mask, slot);
		for (int i = 2; i < argc; ++i)
			VoiceDebug("CVoiceGameMgr::ClientCommand: invalid index (%d)\n", i);
		return true;
	}
	if (!V_CompareNoCase(command, "VModEnable") && argc >= 2)
	{
		// Text that is not a number reads as 0 and turns voice off.
		const bool enabled = atoi(engine->Cmd_Argv(1)) != 0;
		VoiceDebug("CVoiceGameMgr::ClientCommand: VModEnable (%d)\n", enabled ? 1 : 0);
		g_VoiceSlots[slot].m_bModEnabled = enabled;
		// The client has answered, so a request still waiting is dropped.
		g_VoiceSlots[slot].m_bRequestState = false;
		return true;
	}
	return false;
}

void CVoiceGameMgr::Update(double frameTime)
{
	m_UpdateInterval += frameTime;
	// UpdateMasks sets the sum back to 0, and the excess is not carried over. With frames of 0.125
	// s the third reaches 0.375 and refreshes; the next count starts from 0.
	if (m_UpdateInterval >= kMaskUpdateInterval)
		UpdateMasks();
}

void CVoiceGameMgr::UpdateMasks()
{
	m_UpdateInterval = 0.0;
	const bool allTalk = sv_alltalk.GetInt() != 0;
	CBasePlayer *players[VOICE_MAX_PLAYERS] = {};
	// Looked up once for the whole pass; empty slots stay null and are skipped both as listener
	// and as talker.
	for (int slot = 0; slot < m_nMaxPlayers; ++slot)
		players[slot] = ToBasePlayer(UTIL_PlayerAtIndex(slot + 1));
	for (int i = 0; i < m_nMaxPlayers; ++i)
	{
		CBasePlayer *listener = players[i];
		if (!listener)
			continue;
		VoiceSlot &voice = g_VoiceSlots[i];
		if (voice.m_bRequestState)
		{
			CSingleUserRecipientFilter filter(listener);
			UserMessageBegin(filter, "RequestState");
			FinishUserMessage();
			voice.m_bRequestState = false;
		}
		// Whom the rules let this client hear; nobody until it announced
		// voice support.
		uint32 gameRulesMask = 0;
		if (voice.m_bModEnabled)
		{
			for (int j = 0; j < m_nMaxPlayers; ++j)
			{
				// All-talk bypasses the helper altogether. Without all-talk and without a helper,
				// nobody is heard.
				if (players[j] && (allTalk || (m_pHelper && m_pHelper->CanPlayerHearPlayer(listener, players[j]))))
					gameRulesMask |= 1u << j;
			}
		}
		// A change in either mask sends both, so the client gets a matching pair.
		if (gameRulesMask != voice.m_SentGameRulesMask || voice.m_BanMask != voice.m_SentBanMask)
		{
			voice.m_SentGameRulesMask = gameRulesMask;
			voice.m_SentBanMask = voice.m_BanMask;
			CSingleUserRecipientFilter filter(listener);
			UserMessageBegin(filter, "VoiceMask");
			// The client reads these values by position: rules mask, ban mask, then the enabled
			// byte.
			WriteLong(static_cast<int>(gameRulesMask));
			WriteLong(static_cast<int>(voice.m_BanMask));
			WRITE_BYTE(voice.m_bModEnabled ? 1 : 0);
			FinishUserMessage();
		}
		if (!g_pVoiceServer)
			continue;
		// Rules mask 7 with ban mask 2 leaves 5, so slots 0 and 2 are heard and slot 1 is not. The
		// voice server gets this on every refresh, changed or not, and counts players from 1.
		const uint32 heard = gameRulesMask & ~voice.m_BanMask;
		for (int j = 0; j < m_nMaxPlayers; ++j)
			g_pVoiceServer->SetClientListening(i + 1, j + 1, (heard >> j) & 1);
	}
}

uint32 CVoiceGameMgr::BanMask(int slot) const
{
	// A slot out of range reads as no bans; the two queries below answer false for it.
	return ValidSlot(slot) ? g_VoiceSlots[slot].m_BanMask : 0;
}

bool CVoiceGameMgr::IsModEnabled(int slot) const
{
	return ValidSlot(slot) && g_VoiceSlots[slot].m_bModEnabled;
}

bool CVoiceGameMgr::WantsStateRequest(int slot) const
{
	return ValidSlot(slot) && g_VoiceSlots[slot].m_bRequestState;
}
