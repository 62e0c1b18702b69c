/*
 * Implements five independent map entities that share only the registration, networking and save
 * macros at the top. Values reach them through key values or inputs, and the networked ones pass
 * their fields on through send tables. The figure is the only one that thinks: its think function
 * reschedules itself, and hits on it are scaled before they join the multi-damage.
 */
#include "server/game/zyrsmallentities.h"

#include <cstdlib>

#include "game_shared/core/gameusermessages.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/net/serverclass.h"
#include "server/core/net/usermessages.h"
#include "server/core/util/entityutils.h"
#include "server/mapents/brushes.h"
#include "server/player/baseplayer.h"
#include "server/effects/networkedfield.h"
#include "tier1/strtools.h"

REGISTER_ENTITY_FACTORY(zyr_bloom_controller, CZyrBloomController);
REGISTER_ENTITY_FACTORY(func_scoutwall, CFuncScoutWall);
REGISTER_ENTITY_FACTORY(logic_game_message, CGameMessageEntity);
REGISTER_ENTITY_FACTORY(env_sparkler, CSparkler);
REGISTER_ENTITY_FACTORY(zyr_vip_entity, CZyrVIP);

// Carries the bloom amount alone, without the base entity's table, so position and model never
// reach the clients. SPROP_NOSCALE sends the float whole, which is why the bit count is 0.
BEGIN_SEND_TABLE(DT_ZyrBloomController)
	MakeSendPropFloat("m_BloomAmount", static_cast<int>(offsetof(CZyrBloomController, m_BloomAmount)), 4, 0,
		SPROP_NOSCALE),
END_SEND_TABLE(DT_ZyrBloomController)

BEGIN_SEND_TABLE(DT_Sparkler)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropInteger("m_bEmit", static_cast<int>(offsetof(CSparkler, m_bEmit)), 1, 1, SPROP_UNSIGNED),
	MakeSendPropFloat("m_flScale", static_cast<int>(offsetof(CSparkler, m_flScale)), 4, 0, SPROP_NOSCALE),
END_SEND_TABLE(DT_Sparkler)

IMPLEMENT_SERVER_CLASS_RECORD(CZyrBloomController, DT_ZyrBloomController)
IMPLEMENT_SERVER_CLASS_RECORD(CSparkler, DT_Sparkler)

BEGIN_DATADESC(CGameMessageEntity)
	DEFINE_KEYFIELD(m_strText, FIELD_STRING, "text"),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisplayMessage", InputDisplayMessage),
END_DATADESC()

BEGIN_DATADESC(CSparkler)
	DEFINE_FIELD(m_bEmit, FIELD_BOOLEAN),
	DEFINE_KEYFIELD(m_flScale, FIELD_FLOAT, "scale"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle),
	DEFINE_INPUTFUNC(FIELD_FLOAT, "Scale", InputScale),
END_DATADESC()

BEGIN_DATADESC(CZyrVIP)
	DEFINE_FUNCTION(AnimateThink),
END_DATADESC()

namespace
{
const char *const kVipModel = "models/Humans/Group02/male_02.mdl";
const float kVipAnimateInterval = 0.1f;
} // namespace

// ---------------------------------------------------------------------------
// zyr_bloom_controller

CServerClassRecord *CZyrBloomController::GetNetworkClass()
{
	return &g_CZyrBloomController_ServerClass;
}

bool CZyrBloomController::ApplyKeyValue(const char *key, const char *value)
{
	// A missing value, or text that is no number, gives 0. The base class is not asked about other
	// keys, so they have no effect here.
	if (!V_CompareNoCase(key, "bloomamount"))
		m_BloomAmount = value ? strtof(value, nullptr) : 0.0f;
	return true;
}

int CZyrBloomController::RecomputeTransmitState()
{
	return SetEdictTransmitFlags(FL_EDICT_ALWAYS);
}

// ---------------------------------------------------------------------------
// func_scoutwall

void CFuncScoutWall::SpawnEntity()
{
	AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	SetMoveKind(MOVETYPE_PUSH);
	AddEntityFlags(FL_WORLDBRUSH);
	BuildPhysicsObject();
}

bool CFuncScoutWall::BuildPhysicsObject()
{
	// The solid kind is set before the physics object is made from it.
	CollisionProp()->SetSolidKind(SOLID_BSP);
	if (CreateStaticPhysicsObject())
		DisableCollisionsUnlessSolidModel(this);
	// True is returned even when no physics object could be made.
	return true;
}

// ---------------------------------------------------------------------------
// logic_game_message

void CGameMessageEntity::InputDisplayMessage(inputdata_t &data)
{
	CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(1));
	if (!player)
		return;
	CSingleUserRecipientFilter filter(player);
	// The filter has to be complete before the message is begun with it. From there on nothing may
	// return early, since a begun message must be finished.
	filter.UseReliableStream();
	UserMessageBegin(filter, "GameMessage");
	// A map that sets no text still sends the message, with an empty string.
	WriteString(m_strText ? m_strText : "");
	FinishUserMessage();
}

// ---------------------------------------------------------------------------
// env_sparkler

CServerClassRecord *CSparkler::GetNetworkClass()
{
	return &g_CSparkler_ServerClass;
}

void CSparkler::SpawnEntity()
{
	SetMoveKind(MOVETYPE_NONE);
	CollisionProp()->SetSolidKind(SOLID_NONE);
	SetCollisionBounds(Vector(-2.0f, -2.0f, -2.0f), Vector(2.0f, 2.0f, 2.0f));
	// The sparkler is given no model, and this flag keeps the transmit check from ruling it out
	// for that. It is set before the refresh, which works the state out anew.
	AddEngineFlags(EFL_FORCE_CHECK_TRANSMIT);
	RefreshTransmitState();
}

// Both inputs change networked fields: each change is reported, or the
// clients never hear of it (a map's toggled sparkler stayed dark).
void CSparkler::InputToggle(inputdata_t &data)
{
	StoreNetworkedField(this, m_bEmit, !m_bEmit);
}

void CSparkler::InputScale(inputdata_t &data)
{
	StoreNetworkedField(this, m_flScale, data.ValueAsFloat());
}

// ---------------------------------------------------------------------------
// zyr_vip_entity

float VipHitGroupScale(int hitGroup)
{
	// A hit of 20 becomes 80 on group 1, 25 on group 3 and 12 on groups 4 to 7. Group 2, and 0 for
	// a hit without a trace, leave it at 20.
	switch (hitGroup)
	{
	case 1:
		return 4.0f;
	case 3:
		return 1.25f;
	case 4:
	case 5:
	case 6:
	case 7:
		return 0.6f;
	default:
		return 1.0f;
	}
}

void CZyrVIP::PrecacheAssets()
{
	BaseClass::PrecacheAssets();
	PrecacheModelFile(kVipModel);
}

void CZyrVIP::SpawnEntity()
{
	BaseClass::SpawnEntity();
	AddEngineFlags(EFL_DONTBLOCKLOS);
	// The model must be precached before AssignModel uses it.
	PrecacheAssets();
	AssignModel(kVipModel);
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	// Bounds taken from the hitboxes let traces reach limbs outside the collision box, which the
	// hit-group scaling relies on.
	CollisionProp()->ChangeSurroundingBoundsKind(USE_HITBOXES);
	SetMoveKind(MOVETYPE_STEP);
	m_iHealth = 100;
	m_takedamage = 2;
	m_bAnimatedEveryTick = true;
	// The function is registered in the data description above, so a saved game can restore this
	// pointer.
	SetThinkContext(static_cast<BASEPTR>(&CZyrVIP::AnimateThink), 0.0f, nullptr);
	ScheduleThink(gpGlobals->m_flCurTime + kVipAnimateInterval);
	// Comes after AssignModel, because a sequence number only has meaning within a model.
	ResetSequence(1);
}

void CZyrVIP::AnimateThink()
{
	AdvanceFrame();
	// A think runs once per scheduling; without this line the figure would freeze after its first
	// step.
	ScheduleThink(gpGlobals->m_flCurTime + kVipAnimateInterval);
}

void CZyrVIP::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	// The caller's damage record is const and stays unscaled; only this copy is changed.
	CTakeDamageInfo scaled = info;
	scaled.ScaleDamage(VipHitGroupScale(trace ? trace->m_nHitGroup : 0));
	// The damage is gathered here and takes effect when the multi-damage is applied, so several
	// pellets can add up to one hit.
	AddMultiDamage(scaled, this);
}
