// Tank trains and their drivers.
//
// "func_tanktrain" (CFuncTankTrain): a track train that only blast damage
// hurts; it ignores what blocks it, and on death stops taking damage, lies
// dead and fires "OnDeath" with the attacker as activator.
//
// "tanktrain_ai" (CTankTrainAI): drives the track train its target names
// towards a chase target ("TargetEntity"): every 0.5 s it finds which way
// along the track leads sooner to the node nearest the target and sends the
// train that way at full speed (the wanted direction's sign times the
// train's maximum), with engine and tread loops on the train while it moves.
// When the train dies or is gone it removes the train, what hangs on it and
// itself.
//
// "tanktrain_aitarget" (CTankTargetChange): when used, hands its
// "newtarget" to the drivers its target names.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"
#include "server/core/io/variant.h"
#include "server/mapents/functracktrain.h"

class CSoundPatch;

class CFuncTankTrain : public CFuncTrackTrain
{
public:
	typedef CFuncTrackTrain BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CFuncTankTrain"; }
	void SpawnEntity() override;
	// Only blast damage.
	int ApplyDamage(const CTakeDamageInfo &info) override;
	void HandleKilled(const CTakeDamageInfo &info) override;
	void HandleBlocked(CBaseEntity *blocker) override {}

	CBaseEntityOutput m_OnDeath;
};

// Which way along the track from the start node (at the start position)
// leads sooner to the node nearest the destination: 1 forward, -1 back, 0
// when that node is the start node or within 10 units of the start
// position, or when there is no start node or it has no next node.
int PathFindDirection(CPathTrack *start, const Vector &startPosition, const Vector &destination);

class CTankTrainAI : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	CTankTrainAI();
	~CTankTrainAI() override;
	// The train's engine and tread sounds stop when the driver is removed,
	// while the train may still be named (the destructor stops them for a
	// driver deleted without removal).
	void StopLoopedSounds() override;

	const char *GetDeclaredClassName() override { return "CTankTrainAI"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ActivateOnLevelStart() override;
	void RunThink() override;

	void StartEngineSounds();
	void StopEngineSounds();
	void ShutDownSounds();

	void InputTargetEntity(inputdata_t &data);

	CFuncTrackTrain *Train() const;

	CHandle<CBaseEntity> m_hTrain;
	CHandle<CBaseEntity> m_hTargetEntity;
	int32 m_soundPlaying = 0;
	CSoundPatch *m_soundTreads = nullptr;
	CSoundPatch *m_soundEngine = nullptr;
	string_t m_startSoundName = nullptr;
	string_t m_engineSoundName = nullptr;
	string_t m_movementSoundName = nullptr;
	string_t m_targetEntityName = nullptr;
};

class CTankTargetChange : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	CTankTargetChange();

	const char *GetDeclaredClassName() override { return "CTankTargetChange"; }
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	variant_t m_newTarget;
	string_t m_newTargetName = nullptr;
};
