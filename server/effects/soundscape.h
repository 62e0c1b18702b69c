// Soundscapes: named sets of ambient sounds that the client plays around the
// listener. The server reads only their names (so that entities can store a
// soundscape as a number) and decides which soundscape entity each player
// hears, writing the choice into the player's audio parameters:
// - env_soundscape takes over for players in its radius and line of sight;
// - env_soundscape_triggerable also takes over through trigger volumes;
// - env_soundscape_proxy copies another soundscape's number and positions;
// - trigger_soundscape makes a triggerable soundscape active for players
//   who touch it.
// The soundscape system updates two soundscape entities a server frame.
#pragma once

#include "game_shared/core/gamesystem.h"
#include "game_shared/util/stringiddictionary.h"
#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "server/mapents/triggers/basetrigger.h"
#include "tier1/utlvector.h"

class CBasePlayer;
class CEnvSoundscape;
struct audioparams_t;

class CSoundscapeSystem : public CAutoGameSystemPerFrame
{
public:
	CSoundscapeSystem() : CAutoGameSystemPerFrame("CSoundscapeSystem") {}

	bool InitSystem() override { return Init(); }
	void ShutdownSystem() override;
	void OnLevelLoadBeforeEntities() override;
	void FrameUpdatePostEntityThink() override;

	// Reads the manifest and the files it names (and the map's own file).
	bool Init();
	virtual void AddSoundscapeFile(const char *path);
	int GetSoundscapeIndex(const char *name) const { return m_soundscapes.IdOf(name); }
	bool IsValidIndex(int index) const { return index >= 0 && index < m_soundscapeCount; }
	int SoundscapeCount() const { return m_soundscapeCount; }

	void AddSoundscapeEntity(CEnvSoundscape *entity);
	void RemoveSoundscapeEntity(CEnvSoundscape *entity);
	const CUtlVector<CEnvSoundscape *> &SoundscapeEntities() const { return m_soundscapeEntities; }

	// "sv_soundscape_printdebuginfo".
	void PrintDebugInfo() const;
	// "soundscape_flush": the names read again.
	void Flush();

private:
	void Clear();

	StringIdDictionary m_soundscapes;
	int m_soundscapeCount = 0;
	CUtlVector<CEnvSoundscape *> m_soundscapeEntities;
	int m_activeIndex = -1;
};

CSoundscapeSystem &Soundscapes();

class CEnvSoundscape : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	CEnvSoundscape();
	~CEnvSoundscape() override;

	const char *GetDeclaredClassName() override { return "CEnvSoundscape"; }
	int RecomputeTransmitState() override;
	void SpawnEntity() override;
	void PrecacheAssets() override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	// With the box, pivot or surrounding-box bits: a magenta line to the
	// single-player host when this is the soundscape it hears; then the
	// base drawing.
	void DrawDebugShapes() override;

	// One frame's choice among the players in its visible set.
	void Update();
	bool InRangeOfPlayer(CBasePlayer *player);
	void WriteAudioParamsTo(audioparams_t &audio, CBasePlayer *player);
	bool IsEnabled() const { return !m_bDisabled; }

	void InputEnable(inputdata_t &data);
	void InputDisable(inputdata_t &data);
	void InputToggleEnabled(inputdata_t &data);

	float m_flRadius = 0.0f;
	string_t m_soundscapeName = nullptr;
	CHandle<CBaseEntity> m_hProxySoundscape;
	string_t m_positionNames[8] = {};
	CUtlVector<CHandle<CBaseEntity>> m_hPlayersInPVS;
	float m_flNextUpdatePlayersInPVS = 0.0f;
	bool m_bDisabled = false;
	CBaseEntityOutput m_OnPlay;
	int m_soundscapeIndex = -1;
};

class CEnvSoundscapeTriggerable : public CEnvSoundscape
{
public:
	typedef CEnvSoundscape BaseClass;
	DECLARE_DATADESC();
	const char *GetDeclaredClassName() override { return "CEnvSoundscapeTriggerable"; }
};

class CEnvSoundscapeProxy : public CEnvSoundscape
{
public:
	typedef CEnvSoundscape BaseClass;
	DECLARE_DATADESC();
	const char *GetDeclaredClassName() override { return "CEnvSoundscapeProxy"; }
	void ActivateOnLevelStart() override;

	string_t m_MainSoundscapeName = nullptr;
};

class CTriggerSoundscape : public CBaseTrigger
{
public:
	typedef CBaseTrigger BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CTriggerSoundscape"; }
	void SpawnEntity() override;
	void ActivateOnLevelStart() override;
	void TouchBegins(CBaseEntity *other) override;
	void TouchEnds(CBaseEntity *other) override;
	void PlayerUpdateThink();

	string_t m_SoundscapeName = nullptr;
	CHandle<CBaseEntity> m_hSoundscape;
	CUtlVector<CHandle<CBaseEntity>> m_spectators;
};
