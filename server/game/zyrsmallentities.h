// Small map entities of the game:
//   zyr_bloom_controller (CZyrBloomController): the map's bloom amount for
//     the clients ("bloomamount", any case; every key is accepted); always
//     sent.
//   func_scoutwall (CFuncScoutWall): a static brush wall; use does nothing.
//   logic_game_message (CGameMessageEntity): "DisplayMessage" sends the
//     user message "GameMessage" with its "text" to the player in client
//     slot 1 only.
//   env_sparkler (CSparkler): a spark emitter the clients draw; "Toggle"
//     switches it, "Scale" sets its scale (0 for a value that is no float).
//   zyr_vip_entity (CZyrVIP): an animated figure that takes hits scaled by
//     hit group (head x4, chest x1.25, limbs x0.6).
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/player/basecombatcharacter.h"

class CZyrBloomController : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CZyrBloomController"; }
	const char *GetNetworkClassName() override { return "CZyrBloomController"; }
	CServerClassRecord *GetNetworkClass() override;
	bool ApplyKeyValue(const char *key, const char *value) override;
	int RecomputeTransmitState() override;

	float m_BloomAmount = 0.0f;
};

class CFuncScoutWall : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;

	const char *GetDeclaredClassName() override { return "CFuncScoutWall"; }
	void SpawnEntity() override;
	bool BuildPhysicsObject() override;
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override {}
};

class CGameMessageEntity : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CGameMessageEntity"; }
	void InputDisplayMessage(inputdata_t &data);

	string_t m_strText = nullptr;
};

class CSparkler : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CSparkler"; }
	const char *GetNetworkClassName() override { return "CSparkler"; }
	CServerClassRecord *GetNetworkClass() override;
	void SpawnEntity() override;

	void InputToggle(inputdata_t &data);
	void InputScale(inputdata_t &data);

	bool m_bEmit = false;
	float m_flScale = 0.0f;
};

class CZyrVIP : public CBaseCombatCharacter
{
public:
	typedef CBaseCombatCharacter BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CZyrVIP"; }
	void PrecacheAssets() override;
	void SpawnEntity() override;
	// The hit, its damage scaled by the hit group, into the multi-damage.
	void TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace) override;

	void AnimateThink();
};

// The damage factor of a hit group on the VIP figure.
float VipHitGroupScale(int hitGroup);

DECLARE_SEND_TABLE(DT_ZyrBloomController)
DECLARE_SEND_TABLE(DT_Sparkler)
