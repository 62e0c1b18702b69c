#include "client/scenes/voicestatus.h"

#include "client/core/calljournal.h"
#include "client/core/engineinterfaces.h"
#include "engine/iengineclient.h"

namespace
{
CVoiceStatus *s_pVoiceStatus = nullptr;
}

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
