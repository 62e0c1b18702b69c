#include "client/scenes/voicestatus.h"

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "engine/iengineclient.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"

namespace
{
CVoiceStatus *s_pVoiceStatus = nullptr;
constexpr int kLocalSpeaker = -1;
constexpr int kLocalAcknowledge = -2;
} // namespace

ConVar voice_modenable("voice_modenable", "1", FCVAR_ARCHIVE, "Enable/disable voice in this mod.");
ConVar voice_clientdebug("voice_clientdebug", "0");

void CVoiceStatus::Init(IVoiceStatusHelper *helper, uintp parentPanel)
{
	CallJournal_Record("CVoiceStatus::Init");
	m_pHelper = helper;
	m_ParentPanel = parentPanel;
}

bool CVoiceStatus::IsPlayerBlocked(const EnginePlayerInfo &player) const
{
	return m_BlockedUserIDs.Find(player.m_nUserID) >= 0;
}

void CVoiceStatus::SetPlayerBlockedState(int clientIndex, bool blocked)
{
	EnginePlayerInfo player;
	if (!engine || !engine->GetPlayerInfo(clientIndex, &player))
		return;
	if (blocked)
	{
		if (m_BlockedUserIDs.Find(player.m_nUserID) < 0)
			m_BlockedUserIDs.AddToTail(player.m_nUserID);
	}
	else
	{
		m_BlockedUserIDs.FindAndRemove(player.m_nUserID);
	}
}

void CreateVoiceStatus()
{
	if (!s_pVoiceStatus)
		s_pVoiceStatus = new CVoiceStatus;
}

CVoiceStatus *GetVoiceStatus()
{
	return s_pVoiceStatus;
}

void DeleteVoiceStatus()
{
	CallJournal_Record("DeleteVoiceStatus");
	delete s_pVoiceStatus;
	s_pVoiceStatus = nullptr;
}

void CVoiceStatus::Frame(float frameTime)
{
	CallJournal_RecordFrame("CVoiceStatus::Frame");
}

void CVoiceStatus::LeaveSquelchMode()
{
	CallJournal_Record("CVoiceStatus::LeaveSquelchMode");
}

void CVoiceStatus::DrawSpeakingIcons()
{
	CallJournal_RecordFrame("CVoiceStatus::DrawSpeakingIcons");
}

void CVoiceStatus::UpdateSpeakerStatus(int entityIndex, bool talking)
{
	if (!m_ParentPanel)
		return;
	if (voice_clientdebug.GetInt())
		Msg("CVoiceStatus::UpdateSpeakerStatus: ent %d talking = %d\n", entityIndex, talking ? 1 : 0);
	if (entityIndex >= 1 && entityIndex <= 32)
	{
		const uint32 bit = 1u << (entityIndex - 1);
		if (talking)
		{
			m_SpeakingPlayers |= bit;
			m_PlayersWhoTalked |= bit;
		}
		else
		{
			m_SpeakingPlayers &= ~bit;
		}
	}
	else if (entityIndex == kLocalSpeaker)
	{
		m_bLocalSpeaking = talking;
		if (talking && engine)
			engine->ClientCmd("voice_modenable 1");
	}
	else if (entityIndex == kLocalAcknowledge)
	{
		m_bLocalAcknowledged = talking;
	}
}

bool CVoiceStatus::IsPlayerSpeaking(int player) const
{
	return player >= 1 && player <= 32 && (m_SpeakingPlayers & (1u << (player - 1))) != 0;
}
