// The small engine-facing objects beside the client entry: the voice
// questions the engine asks ("GameClientExports001"), the libraries the
// engine loads for the client ("VClientDllSharedAppSystems001") and the
// helper the voice status is given at start-up.
#pragma once

#include "game/ibaseclientdll.h"
#include "tier1/utlvector.h"

class IVoiceStatusHelper;

class CGameClientExports final : public IGameClientExports
{
public:
	// The engine's information about the player, looked up in the voice
	// status's blocked set; false without information or voice status.
	bool IsPlayerGameVoiceMuted(int clientIndex) override;
	void MutePlayerGameVoice(int clientIndex) override;
	void UnmutePlayerGameVoice(int clientIndex) override;
};

class CClientDLLSharedAppSystems final : public IClientDLLSharedAppSystems
{
public:
	// Two rows: "soundemittersystem.dll" with "VSoundEmitter002", then
	// "scenefilecache.dll" with "SceneFileCache001".
	CClientDLLSharedAppSystems();

	int Count() override { return m_Systems.Count(); }
	// Null outside the rows.
	const char *GetDllName(int index) override;
	const char *GetInterfaceName(int index) override;

private:
	struct AppSystemRow
	{
		const char *m_pModuleName;
		const char *m_pInterfaceName;
	};
	CUtlVector<AppSystemRow> m_Systems;
};

// The voice status's helper: name text always grey (128, 128, 128), no
// cursor work, speaker labels always allowed.
IVoiceStatusHelper *ClientVoiceStatusHelper();
