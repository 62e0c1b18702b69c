/*
 * Carries a pick-up item through its life: SpawnEntity builds its physics and arms ItemTouch,
 * which runs a series of refusals before the player gets it. A taken item is either removed or
 * hidden by RespawnCopy, whose timed think, Materialize, rebuilds the physics and arms the touch
 * again. The touch and think functions are the item's state, so each step sets or clears them. The
 * placeholder entity at the top only creates another entity and deletes itself.
 */
#include "server/mapents/items.h"

#include <strings.h>

#include "engine/contents.h"
#include "engine/ivphysics.h"
#include "game_shared/util/textparsing.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/util/editorbridge.h"
#include "server/core/util/entityutils.h"
#include "server/physics/iservervehicle.h"
#include "server/player/basecombatweapon.h"
#include "server/player/baseplayer.h"
#include "server/game/gamerules.h"
#include "tier0/dbg.h"

REGISTER_ENTITY_FACTORY(world_items, CWorldItem);

BEGIN_DATADESC(CItem)
	DEFINE_FIELD(m_bActivateWhenAtRest, FIELD_BOOLEAN),
	DEFINE_ENTITYFUNC(ItemTouch),
	DEFINE_FUNCTION(Materialize),
	DEFINE_FUNCTION(ComeToRest),
	DEFINE_OUTPUT(m_OnPlayerTouch, "OnPlayerTouch"),
END_DATADESC()

BEGIN_DATADESC(CWorldItem)
	DEFINE_KEYFIELD(m_iType, FIELD_INTEGER, "type"),
END_DATADESC()

namespace
{
// The engine flags an item carries, and the one that keeps a player from
// taking items.
constexpr int kItemEngineFlags = EFL_DONTBLOCKLOS | 0x00200000;
constexpr float kTriggerBloat = 24.0f;
constexpr float kCarriedTriggerBloat = 48.0f;
// The one answer of ItemRespawnMode that keeps the entity for another round; any other answer
// removes it once taken.
constexpr int kRespawnReuse = 5;
constexpr int kEventStartTouchingWater = 0;
constexpr int kTypeBattery = 44;
constexpr int kTypeSuit = 45;
} // namespace

bool CWorldItem::ApplyKeyValue(const char *key, const char *value)
{
	if (!strcasecmp(key, "type"))
	{
		int type = 0;
		UTIL_ParseInts(&type, 1, value);
		m_iType = type;
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CWorldItem::SpawnEntity()
{
	const char *classname = nullptr;
	if (m_iType == kTypeBattery)
		classname = "item_battery";
	else if (m_iType == kTypeSuit)
		classname = "item_suit";

	// An unknown type leaves classname null and goes straight to the warning without trying to
	// create anything.
	CBaseEntity *item = classname ? CreateSpawned(classname, GetLocalOrigin(), GetLocalAngles(), nullptr) : nullptr;
	if (item)
	{
		// Name, target and flags are copied after CreateSpawned has returned, so nothing done
		// inside that call can depend on them.
		item->m_target = m_target;
		item->m_iName = m_iName;
		// Clearing with 0 and then setting leaves exactly the placeholder's flags, whatever the
		// new item had set for itself.
		item->AndSpawnFlags(0);
		item->OrSpawnFlags(m_spawnflags);
	}
	else
	{
		Warning("unable to create world_item %d\n", m_iType);
	}
	// Runs whether or not an item was made. No member may be used after it.
	UTIL_DeleteEntityNow(this);
}

bool UTIL_ItemReachableByPlayer(CBaseEntity *item, CBasePlayer *player)
{
	if (!item || !player)
		return false;
	if (player->HasVehicle())
		return true;
	Vector centre = item->GetWorldCentre();
	// GetPosition overwrites the centre, so the trace starts where the physics object is.
	if (IPhysicsObject *object = item->PhysicsObject())
		object->GetPosition(&centre, nullptr);
	CTraceFilterSkipTwoEntities filter(item, player, COLLISION_GROUP_NONE);
	CTraceResult trace;
	UTIL_TraceLineFilter(centre, player->GetEyePoint(), MASK_SOLID_BASE, &filter, &trace);
	// A fraction of 1 means the line ran its whole length; anything in the way gives a smaller
	// one.
	return trace.m_flFraction == 1.0f;
}

void CItem::SpawnEntity()
{
	if (g_pGameRules && !g_pGameRules->AllowsEntitySpawn(this))
	{
		UTIL_RemoveEntity(this);
		return;
	}
	SetMoveKind(MOVETYPE_FLYGRAVITY);
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	AddEngineFlags(kItemEngineFlags);
	SetCollisionGroupValue(COLLISION_GROUP_WEAPON);
	CollisionProp()->SetTriggerBloat(true, kTriggerBloat);
	SetTouch(static_cast<ENTITYFUNCPTR>(&CItem::ItemTouch));
	// On failure the item has already asked for its own removal, so the rest of the set-up is
	// skipped.
	if (!SetUpPhysics())
		return;
	StoreTakeDamageMode(1);
}

// Shared by the first spawn and by Materialize. The solid flags are worked out once and used by
// both the physics path and the box fallback, so an item behaves alike under either.
bool CItem::SetUpPhysics()
{
	int solidFlags = CollisionProp()->SolidFlagBits() | FSOLID_NOT_STANDABLE;
	// An item that waits to come to rest is no trigger yet and cannot be touched as one;
	// ComeToRest adds the flag later.
	if (!m_bActivateWhenAtRest)
		solidFlags |= FSOLID_TRIGGER;
	if (CreatePhysicsFromModel(SOLID_VPHYSICS, solidFlags, false))
		return true;
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->SetSolidFlagBits(solidFlags);
	// Reached only without a physics object, as nothing else would bring the box down to the
	// floor. A result of 0 means no floor was found.
	if (UTIL_SettleOnFloor(this, MASK_SOLID_BASE) == 0)
	{
		const Vector &origin = CurrentAbsOrigin();
		Warning("Item %s fell out of level at %f,%f,%f\n", GetClassname(), origin.x, origin.y, origin.z);
		UTIL_RemoveEntity(this);
		return false;
	}
	return true;
}

void CItem::PrecacheAssets()
{
	PrecacheScriptSound("Item.Materialize");
}

int CItem::GetCapabilityFlags()
{
	return BaseClass::GetCapabilityFlags() | FCAP_IMPULSE_USE | FCAP_WCEDIT_POSITION;
}

void CItem::HandleEntityEvent(int event, int data)
{
	BaseClass::HandleEntityEvent(event, data);
	if (event == kEventStartTouchingWater)
	{
		// Takes over the item's single main think; ComeToRest does nothing unless
		// m_bActivateWhenAtRest is still set.
		SetThinkContext(static_cast<BASEPTR>(&CItem::ComeToRest), 0.0f, nullptr);
		ScheduleThink(gpGlobals->m_flCurTime + 0.1f);
	}
}

void CItem::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	if (CBasePlayer *player = ToBasePlayer(activator))
		player->PickUpPhysicsObject(this, true);
}

void CItem::NotifyPickedUp(CBasePlayer *player, int reason)
{
	// Other reasons leave the bounds as they are.
	if (reason == 0)
		CollisionProp()->SetTriggerBloat(true, kCarriedTriggerBloat);
}

void CItem::NotifyDropped(CBasePlayer *player, int reason)
{
	CollisionProp()->SetTriggerBloat(true, kTriggerBloat);
}

void CItem::ItemTouch(CBaseEntity *other)
{
	// A vehicle touches for its driver; nothing without one.
	if (other && other->GetVehicleInterface())
		other = other->GetVehicleInterface()->PassengerInRole(0);
	CBasePlayer *player = ToBasePlayer(other);
	if (!player || (player->GetEngineFlags() & EFL_NO_WEAPON_PICKUP))
		return;
	if (g_pGameRules && !g_pGameRules->CanPlayerHaveItem(player, this))
		return;
	if (zu2_episodic.GetInt() != 0 && !UTIL_ItemReachableByPlayer(this, player))
		return;
	// Comes last because a true result means the player has already taken the item; every test
	// that may refuse must run before it.
	if (!PlayerTouchTest(player))
		return;
	m_OnPlayerTouch.FireWithoutValue(player, this);
	// Disarmed at once, so that a further touch cannot give the same item twice while it waits for
	// removal or respawn.
	SetTouch(nullptr);
	SetThinkContext(nullptr, 0.0f, nullptr);
	if (g_pGameRules)
		g_pGameRules->OnPlayerGotItem(player, this);
	if (g_pGameRules && g_pGameRules->ItemRespawnMode(this) == kRespawnReuse)
		RespawnCopy();
	else
		UTIL_RemoveEntity(this);
}

// Returns this same entity, not a new one. It gives up its physics object before it is moved, and
// Materialize makes a fresh one at the new place.
CBaseEntity *CItem::RespawnCopy()
{
	SetTouch(nullptr);
	AddEffectFlags(EF_NODRAW);
	ReleasePhysicsObject();
	SetMoveKind(MOVETYPE_NONE);
	CollisionProp()->SetSolidKind(SOLID_BBOX);
	CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
	if (g_pGameRules)
	{
		SetAbsoluteOrigin(g_pGameRules->ItemRespawnOrigin(this));
		SetAbsoluteAngles(g_pGameRules->ItemRespawnAngles(this));
	}
	UTIL_SettleOnFloor(this, MASK_SOLID_BASE);
	RemoveDecals();
	SetThinkContext(static_cast<BASEPTR>(&CItem::Materialize), 0.0f, nullptr);
	// Without game rules the delay is 0 and the item comes back where it was taken.
	ScheduleThink(gpGlobals->m_flCurTime + (g_pGameRules ? g_pGameRules->ItemRespawnTime(this) : 0.0f));
	return this;
}

void CItem::Materialize()
{
	SetUpPhysics();
	// An item that was never hidden gets its physics and touch back without sound or flash.
	if (m_fEffects & EF_NODRAW)
	{
		EmitSound("Item.Materialize");
		AndEffects(~EF_NODRAW);
		RefreshTransmitState();
		TriggerMuzzleFlash();
	}
	SetTouch(static_cast<ENTITYFUNCPTR>(&CItem::ItemTouch));
}

void CItem::ComeToRest()
{
	if (!m_bActivateWhenAtRest)
		return;
	// Cleared so that this happens once, and so that a later SetUpPhysics makes the item a trigger
	// straight away.
	m_bActivateWhenAtRest = false;
	CollisionProp()->AddSolidFlags(FSOLID_TRIGGER);
	SetThinkContext(nullptr, 0.0f, nullptr);
}
