/*
 * Gives the engine two static objects, registered under their interface names, and gives the voice
 * status its helper. Mute questions and changes go straight to the client's voice status and no
 * state is kept here. The list of shared libraries is filled once in its constructor and only read
 * afterwards.
 */
#include "client/core/clientexports.h"

#include "client/core/engineinterfaces.h"
#include "client/scenes/voicestatus.h"
#include "engine/iengineclient.h"
#include "engine/iscenefilecache.h"
#include "engine/isoundemittersystem.h"

namespace
{
CGameClientExports s_GameClientExports;
CClientDLLSharedAppSystems s_ClientDLLSharedAppSystems;

class CHLVoiceStatusHelper final : public IVoiceStatusHelper
{
public:
	void GetPlayerTextColor(int entityIndex, int color[3]) override
	{
		color[0] = color[1] = color[2] = 128;
	}
	void UpdateCursorState() override {}
	bool CanShowSpeakerLabels() override { return true; }
};
CHLVoiceStatusHelper s_VoiceStatusHelper;
} // namespace

REGISTER_INTERFACE_OBJECT(IGameClientExports, s_GameClientExports, GAMECLIENTEXPORTS_INTERFACE_VERSION);
REGISTER_INTERFACE_OBJECT(IClientDLLSharedAppSystems, s_ClientDLLSharedAppSystems, CLIENT_DLL_SHARED_APPSYSTEMS);

// Asks for the voice status on each call, so it may come into being or go away between calls.
bool CGameClientExports::IsPlayerGameVoiceMuted(int clientIndex)
{
	CVoiceStatus *voice = GetVoiceStatus();
	return voice && voice->IsPlayerBlocked(clientIndex);
}

// Without a voice status the request is dropped; it is not remembered for later.
void CGameClientExports::MutePlayerGameVoice(int clientIndex)
{
	if (CVoiceStatus *voice = GetVoiceStatus())
		voice->SetPlayerBlockedState(clientIndex, true);
}

void CGameClientExports::UnmutePlayerGameVoice(int clientIndex)
{
	if (CVoiceStatus *voice = GetVoiceStatus())
		voice->SetPlayerBlockedState(clientIndex, false);
}

CClientDLLSharedAppSystems::CClientDLLSharedAppSystems()
{
	// The order of the rows fixes the index the engine uses: 0 is the sound emitter, 1 the scene
	// file cache.
	m_Systems.AddToTail({"soundemittersystem.dll", SOUNDEMITTERSYSTEM_INTERFACE_VERSION});
	m_Systems.AddToTail({"scenefilecache.dll", SCENE_FILE_CACHE_INTERFACE_VERSION});
}

const char *CClientDLLSharedAppSystems::GetDllName(int index)
{
	// With two rows, indices 0 and 1 give a name, while -1 and 2 give null.
	return index >= 0 && index < m_Systems.Count() ? m_Systems[index].m_pModuleName : nullptr;
}

const char *CClientDLLSharedAppSystems::GetInterfaceName(int index)
{
	return index >= 0 && index < m_Systems.Count() ? m_Systems[index].m_pInterfaceName : nullptr;
}

IVoiceStatusHelper *ClientVoiceStatusHelper()
{
	return &s_VoiceStatusHelper;
}
