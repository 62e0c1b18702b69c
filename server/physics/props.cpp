/*
 * Gives props their shared behaviour: a prop checks its model's prop data as it spawns, and a
 * breakable one then takes scaled damage, burns, explodes, breaks into pieces and answers the
 * physics gun. A hit passes through ApplyDamage, which scales and adjusts it, then the base class,
 * HandleKilled and BreakApart; inputs and the pressure think call BreakApart directly. Spawning
 * runs in a fixed order: precaching counts the break pieces, the model is assigned, its prop data
 * is applied, and only then is it decided whether damage can break the prop. Pickups and drops
 * record who last moved the prop, which BreakApart uses to credit an explosion. Fading and the
 * physics-gun animation run in named think contexts, apart from the main think used for breaking
 * under pressure.
 */
#include "server/physics/props.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "engine/igameevents.h"
#include "engine/imodelinfo.h"
#include "engine/ivphysics.h"
#include "engine/studio.h"
#include "game_shared/animation/modelkeyvalues.h"
#include "game_shared/util/gametime.h"
#include "server/core/net/serverclass.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/effects/explosion.h"
#include "server/effects/soundent.h"
#include "server/effects/tempentssystem.h"
#include "server/game/gamerules.h"
#include "game_shared/physics/breakpieces.h"
#include "server/physics/physicsprop.h"
#include "server/physics/physicssounds.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

// Fallback multipliers for PropDamageScale, which reads these three only when it is given no prop
// data.
ConVar func_breakdmg_bullet("func_breakdmg_bullet", "0.5");
ConVar func_breakdmg_club("func_breakdmg_club", "1.5");
ConVar func_breakdmg_explosive("func_breakdmg_explosive", "1.25");
// At 0, a prop in mode PM_NO_GIBS makes no server pieces; any other integer value lifts that
// limit.
ConVar breakable_disable_gib_limit("breakable_disable_gib_limit", "0");

// The kinds of damage that never hurt a prop.
#define DMG_NEVER_HURTS_PROPS 0x3f8000

// Header flag of models that never fade.
#define STUDIOHDR_FLAGS_NO_FORCED_FADE 0x800

namespace
{
// Physics-gun animation states.
enum PhysgunState
{
	// A prop with the detach activity goes through 0, 1 and 2 and can then be picked up. One with
	// the animate activity starts at 3, may pass 6, plays 4, may pass 7 and ends at 5, where
	// pickup is still refused. The state is a saved field, so renumbering would change what stored
	// values mean.
	PHYSGUN_DETACH_START = 0,
	PHYSGUN_DETACHING = 1,
	PHYSGUN_ALLOW_PICKUP = 2,
	PHYSGUN_ANIMATE_START = 3,
	PHYSGUN_ANIMATING = 4,
	PHYSGUN_ANIMATE_FINISHED = 5,
	PHYSGUN_ANIMATE_PRE = 6,
	PHYSGUN_ANIMATE_POST = 7,
};

// Model path to the number of pieces it breaks into directly. A stored 0 also counts as found, so
// a model without pieces is not examined again until the map is cleared.
std::map<string_t, int> g_BreakModelsPrecached;

// The activity alone is not enough: the model must also yield a sequence for it, or SpawnEntity
// goes on to its next choice of state.
bool HasPhysgunActivity(CBaseAnimating *entity, const char *name)
{
	const int activity = entity->FindActivityByName(name);
	return activity >= 0 && entity->SelectWeightedSequence(activity) >= 0;
}

} // namespace

// The caller owns the returned tree and has to Destroy it, as ApplyModelPropData does.
KeyValues *ModelKeyValues(int modelIndex)
{
	return modelinfo ? StudioModelKeyValues(modelinfo->GetStudiomodel(modelinfo->GetModel(modelIndex))) : nullptr;
}

namespace
{
void FireBreakPropEvent(int userId, int entityIndex)
{
	IGameEvent *event = gameeventmanager ? gameeventmanager->CreateEvent("break_prop") : nullptr;
	if (!event)
		return;
	event->SetInt("userid", userId);
	event->SetInt("entindex", entityIndex);
	gameeventmanager->FireEvent(event);
}

// A health plus a change, held to what an int can hold.
int ClampedHealthSum(int health, int64 change)
{
	// Added in 64 bits so that nothing wraps before the limits apply: 2147483647 plus 10 comes
	// back as 2147483647. The wide change also lets RemoveHealth negate the lowest int, which has
	// no positive counterpart in 32 bits.
	const int64 sum = static_cast<int64>(health) + change;
	return static_cast<int>(sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum));
}

float ClampedHealthFraction(int health, int maxHealth)
{
	// A maximum of 0 or less gives 0 instead of a division by zero. Health can be set above the
	// maximum, so 150 of 100 reports 1, and -20 of 100 reports 0.
	const float fraction = maxHealth > 0 ? static_cast<float>(health) / static_cast<float>(maxHealth) : 0.0f;
	return fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
}
} // namespace

// ---------------------------------------------------------------------------
// Damage scaling

float PropDamageScale(const CTakeDamageInfo &info, IBreakableWithPropData *propData)
{
	// The damage bits are tested independently, so their multipliers stack. Without prop data and
	// with the default settings, 10 points of bullet damage become 5, and bullet plus buckshot
	// gives 10 * 0.5 * 2 = 10.
	float damage = info.GetDamage();
	const int type = info.GetDamageType();
	if (type & DMG_BULLET)
	{
		float multiplier = propData ? propData->GetDmgModBullet() : func_breakdmg_bullet.GetFloat();
		// Buckshot doubles the damage only together with the bullet bit; alone it changes nothing.
		if (type & DMG_BUCKSHOT)
			multiplier *= 2.0f;
		damage *= multiplier;
	}
	if (type & DMG_CLUB)
		damage *= propData ? propData->GetDmgModClub() : func_breakdmg_club.GetFloat();
	if (type & DMG_BLAST)
		damage *= propData ? propData->GetDmgModExplosive() : func_breakdmg_explosive.GetFloat();
	// Both bits are required; slash or crush alone is not raised.
	if ((type & DMG_SLASH) && (type & DMG_CRUSH))
		damage *= 10.0f;
	// One bit of the mask is enough to cancel the whole hit, even when it also carries bullet or
	// blast damage.
	if (type & DMG_NEVER_HURTS_PROPS)
		return 0.0f;
	return damage;
}

// ---------------------------------------------------------------------------
// Break-model precache

CBreakModelsPrecached g_BreakModelsPrecachedSystem;

void CBreakModelsPrecached::OnLevelUnloadAfterEntities()
{
	// A count kept into the next level would make PrecacheBreakModels return early, leaving the
	// model and its pieces without precaching there.
	g_BreakModelsPrecached.clear();
	ClearBreakModelListCache();
}

// Recurses through the pieces, their own pieces and so on, but returns only the number of direct
// pieces of this model.
int PrecacheBreakModels(string_t modelPath)
{
	auto found = g_BreakModelsPrecached.find(modelPath);
	if (found != g_BreakModelsPrecached.end())
		return found->second;
	// Nothing is stored for an empty name, so the message appears each time one is passed.
	if (!modelPath || !modelPath[0])
	{
		Msg("Trying to precache breakable prop, but has no model name\n");
		return 0;
	}
	const int modelIndex = CBaseEntity::PrecacheModelFile(modelPath);
	CUtlVector<BreakModelEntry> list;
	BuildBreakModelList(list, modelIndex, 0.0f, 0);
	// Entered before the pieces are, so a model that names itself ends here.
	g_BreakModelsPrecached[modelPath] = list.Count();
	for (int i = 0; i < list.Count(); ++i)
		PrecacheBreakModels(MakePooledString(list[i].modelName));
	return list.Count();
}

// ---------------------------------------------------------------------------
// CBaseProp

void CBaseProp::SpawnEntity()
{
	// A prop without a model name is removed before precaching, so the error model that
	// PrecacheAssets substitutes is not reached from here.
	if (!m_ModelName || !m_ModelName[0])
	{
		const Vector &origin = CurrentAbsOrigin();
		Warning("prop at %.0f %.0f %0.f missing modelname\n", origin.x, origin.y, origin.z);
		UTIL_RemoveEntity(this);
		return;
	}
	// This virtual call also lets CBreakableProp count its pieces. AssignModel has to come before
	// the prop data is applied, because that step finds the model through m_nModelIndex.
	PrecacheAssets();
	AssignModel(m_ModelName);

	// The data is applied even for a prop that overrides it; the override only skips the checks
	// that delete the prop.
	const PropDataParseResult result = ApplyModelPropData();
	if (!OverridesPropData())
	{
		// Three mismatches delete the prop: invalid data on any class, no data on exactly
		// "prop_physics", and valid data on anything not derived from CPhysicsProp. The second
		// goes by class name, so a derived physics prop with another class name may lack data.
		const char *message = nullptr;
		if (result == PARSE_FAILED_BAD_DATA)
			message = "%s at %.0f %.0f %0.f uses model %s, which has an invalid prop_data type. DELETED.\n";
		else if (result == PARSE_FAILED_NO_DATA && !strcmp(GetClassname(), "prop_physics"))
			message = "%s at %.0f %.0f %0.f uses model %s, which has no propdata which means it must be used on a "
					  "prop_static. DELETED.\n";
		else if (result == PARSE_SUCCEEDED && !dynamic_cast<CPhysicsProp *>(this))
			message = "%s at %.0f %.0f %0.f uses model %s, which has propdata which means that it be used on a "
					  "prop_physics. DELETED.\n";
		if (message)
		{
			const Vector &origin = CurrentAbsOrigin();
			DevWarning(message, GetClassname(), origin.x, origin.y, origin.z, m_ModelName);
			// The entity is only marked here and control returns to the derived spawn, which must
			// test IsMarkedForDeletion before going on.
			UTIL_RemoveEntity(this);
			return;
		}
	}

	// Defaults for a still prop that takes no damage. A derived class has to set its own damage
	// mode after calling this, or it is overwritten here.
	SetMoveKind(MOVETYPE_PUSH);
	StoreTakeDamageMode(DAMAGE_NO);
	SetThinkContext(nullptr, 0.0f, nullptr);
	StoreAnimTime(Now());
	m_flPlaybackRate = 0.0f;
	m_flCycle = 0.0f;
}

void CBaseProp::PrecacheAssets()
{
	// Substituting the error model keeps the precache call below from getting an empty name.
	if (!m_ModelName || !m_ModelName[0])
	{
		const Vector &origin = CurrentAbsOrigin();
		Msg("%s at (%.3f, %.3f, %.3f) has no model name!\n", GetClassname(), origin.x, origin.y, origin.z);
		m_ModelName = MakePooledString("models/error.mdl");
		RefreshTransmitState();
	}
	PrecacheModelFile(m_ModelName);
	PrecacheScriptSound("Metal.SawbladeStick");
	PrecacheScriptSound("PropaneTank.Burst");
	BaseClass::PrecacheAssets();
}

bool CBaseProp::ApplyKeyValue(const char *key, const char *value)
{
	// Returning true reports the key as handled while dropping its value, so a health set in the
	// level counts only for the two override classes. The key is matched without regard to case,
	// the class names exactly.
	if (!V_CompareNoCase(key, "health") && strcmp(GetClassname(), "prop_physics_override") &&
		strcmp(GetClassname(), "prop_dynamic_override"))
		return true;
	return BaseClass::ApplyKeyValue(key, value);
}

void CBaseProp::ActivateOnLevelStart()
{
	BaseClass::ActivateOnLevelStart();
	// A breakable prop that cannot break does not warn here, since its spawn clears the health and
	// uses DAMAGE_EVENTS_ONLY.
	if (m_takedamage == DAMAGE_NO && m_iHealth != 0)
		Warning("%s has a health specified in model '%s'. Use prop_physics or prop_dynamic instead.\n",
			GetClassname(), m_ModelName ? m_ModelName : "");
}

PropDataParseResult CBaseProp::ApplyModelPropData()
{
	// Missing key values and key values without a "prop_data" section give the same result,
	// PARSE_FAILED_NO_DATA.
	KeyValues *values = ModelKeyValues(m_nModelIndex);
	if (!values)
		return PARSE_FAILED_NO_DATA;
	PropDataParseResult result = PARSE_FAILED_NO_DATA;
	if (KeyValues *section = values->LookupKey("prop_data"))
		result = g_PropDataSystem.ParsePropSection(this, section, values);
	// The section belongs to this tree, so the tree can go only after the parse has finished.
	values->Destroy();
	return result;
}

void CBaseProp::ComputeBlocksSight()
{
	// To block sight the box must exceed 30 units on every axis and 40 on at least one: 35 x 35 x
	// 41 blocks, while 40 x 40 x 40 and 100 x 100 x 20 do not. The flag is only added here, so a
	// large box does not clear one set earlier.
	const Vector size = CollisionProp()->BoxMaxs() - CollisionProp()->BoxMins();
	const bool blocks = size.x > 30.0f && size.y > 30.0f && size.z > 30.0f &&
		(size.x > 40.0f || size.y > 40.0f || size.z > 40.0f);
	if (!blocks)
		AddEngineFlags(EFL_DONTBLOCKLOS);
}

void CBaseProp::DrawDebugShapes()
{
	BaseClass::DrawDebugShapes();
	if (!(m_debugOverlays & OVERLAY_PROP_DEBUG))
		return;
	int r = 255, g = 255, b = 255;
	if (m_takedamage == DAMAGE_NO)
		g = b = 0;
	else if (m_takedamage == DAMAGE_YES)
	{
		// Health 100 gives 191 + 64 = 255 and health 1 gives about 66, so a nearly broken prop
		// still shows a visible green. Values outside 0 to 255 are held to that range.
		float green = static_cast<float>(m_iHealth) * 1.91f + 64.0f;
		green = green < 0.0f ? 0.0f : (green > 255.0f ? 255.0f : green);
		r = b = 0;
		g = static_cast<int>(green);
	}
	DebugDraw::EntityBox(this, r, g, b, 0, 0.0f);
}

namespace
{
void PropDebugCommand()
{
	for (CBaseEntity *entity = gEntList.EntityAfter(nullptr); entity; entity = gEntList.EntityAfter(entity))
	{
		// The bit is flipped on each prop separately, so props whose settings already differ go on
		// differing.
		if (dynamic_cast<CBaseProp *>(entity))
			entity->m_debugOverlays ^= OVERLAY_PROP_DEBUG;
	}
}

ConCommand prop_debug("prop_debug", PropDebugCommand,
	"Toggle prop debug mode. If on, props will show colorcoded bounding boxes. Red means ignore all damage. White "
	"means respond physically to damage but never break. Green maps health in the range of 100 down to 1.",
	FCVAR_CHEAT);
} // namespace

// ---------------------------------------------------------------------------
// CBreakableProp

BEGIN_SEND_TABLE(DT_BreakableProp)
	MakeSendPropTable("baseclass", 0, (DT_BaseAnimating_BuildSendTable(), &DT_BaseAnimating)),
END_SEND_TABLE(DT_BreakableProp)

IMPLEMENT_SERVER_CLASS_RECORD(CBreakableProp, DT_BreakableProp)

CServerClassRecord *CBreakableProp::GetNetworkClass()
{
	return &g_CBreakableProp_ServerClass;
}

// Functions used as a think or touch need an entry here so that a saved game can restore the
// pointer. DEFINE_INPUT makes "physdamagescale" both a key and an input.
BEGIN_DATADESC(CBreakableProp)
	DEFINE_KEYFIELD(m_explodeDamage, FIELD_FLOAT, "ExplodeDamage"),
	DEFINE_KEYFIELD(m_explodeRadius, FIELD_FLOAT, "ExplodeRadius"),
	DEFINE_KEYFIELD(m_iMinHealthDmg, FIELD_INTEGER, "minhealthdmg"),
	DEFINE_FIELD(m_createTick, FIELD_INTEGER),
	DEFINE_FIELD(m_hBreaker, FIELD_EHANDLE),
	DEFINE_KEYFIELD(m_PerformanceMode, FIELD_INTEGER, "PerformanceMode"),
	DEFINE_FIELD(m_flDmgModBullet, FIELD_FLOAT),
	DEFINE_FIELD(m_flDmgModClub, FIELD_FLOAT),
	DEFINE_FIELD(m_flDmgModExplosive, FIELD_FLOAT),
	DEFINE_FIELD(m_iszPhysicsDamageTableName, FIELD_STRING),
	DEFINE_FIELD(m_iszBreakableModel, FIELD_STRING),
	DEFINE_FIELD(m_iBreakableSkin, FIELD_INTEGER),
	DEFINE_FIELD(m_iBreakableCount, FIELD_INTEGER),
	DEFINE_FIELD(m_iMaxBreakableSize, FIELD_INTEGER),
	DEFINE_FIELD(m_iszBasePropData, FIELD_STRING),
	DEFINE_FIELD(m_iInteractions, FIELD_INTEGER),
	DEFINE_FIELD(m_iNumBreakableChunks, FIELD_INTEGER),
	DEFINE_FIELD(m_nPhysgunState, FIELD_CHARACTER),
	DEFINE_KEYFIELD(m_iszPuntSound, FIELD_STRING, "puntsound"),
	DEFINE_KEYFIELD(m_flPressureDelay, FIELD_FLOAT, "PressureDelay"),
	DEFINE_FIELD(m_preferredCarryAngles, FIELD_VECTOR),
	DEFINE_INPUT(m_impactEnergyScale, FIELD_FLOAT, "physdamagescale"),
	DEFINE_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE),
	DEFINE_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME),
	DEFINE_FIELD(m_bOriginalBlockLOS, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bBlockLOSSetByPropData, FIELD_BOOLEAN),
	DEFINE_FIELD(m_bIsWalkableSetByPropData, FIELD_BOOLEAN),
	DEFINE_FIELD(m_hLastAttacker, FIELD_EHANDLE),
	DEFINE_FIELD(m_hFlareEnt, FIELD_EHANDLE),
	DEFINE_INPUTFUNC(FIELD_VOID, "Break", InputBreak),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetHealth", InputSetHealth),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "AddHealth", InputAddHealth),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "RemoveHealth", InputRemoveHealth),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnablePhyscannonPickup", InputEnablePhyscannonPickup),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisablePhyscannonPickup", InputDisablePhyscannonPickup),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnablePuntSound", InputEnablePuntSound),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisablePuntSound", InputDisablePuntSound),
	DEFINE_OUTPUT(m_OnBreak, "OnBreak"),
	DEFINE_OUTPUT(m_OnHealthChanged, "OnHealthChanged"),
	DEFINE_OUTPUT(m_OnPhysCannonDetach, "OnPhysCannonDetach"),
	DEFINE_OUTPUT(m_OnPhysCannonAnimatePreStarted, "OnPhysCannonAnimatePreStarted"),
	DEFINE_OUTPUT(m_OnPhysCannonAnimatePullStarted, "OnPhysCannonAnimatePullStarted"),
	DEFINE_OUTPUT(m_OnPhysCannonAnimatePostStarted, "OnPhysCannonAnimatePostStarted"),
	DEFINE_OUTPUT(m_OnPhysCannonPullAnimFinished, "OnPhysCannonPullAnimFinished"),
	DEFINE_FUNCTION(BreakThink),
	DEFINE_FUNCTION(AnimateThink),
	DEFINE_FUNCTION(RampToDefaultFadeScale),
	DEFINE_ENTITYFUNC(BreakablePropTouch),
END_DATADESC()

CBreakableProp::CBreakableProp()
{
	// A fade scale of 1 becomes the default in SpawnEntity unless something changes it before
	// then.
	m_fadeMinDist = -1.0f;
	m_fadeMaxDist = 0.0f;
	m_flFadeScale = 1.0f;
}

void CBreakableProp::SpawnEntity()
{
	m_flDefaultFadeScale = m_flFadeScale;
	// Set before the base spawn because that is where the prop data is parsed; resetting the
	// multipliers afterwards would discard values it had supplied.
	m_flDmgModBullet = m_flDmgModClub = m_flDmgModExplosive = 1.0f;
	CBaseProp::SpawnEntity();
	// The base spawn may have removed the prop over a missing model name or unsuitable prop data.
	if (IsMarkedForDeletion())
		return;

	const struct StudioHeader *header = modelinfo ? modelinfo->GetStudiomodel(modelinfo->GetModel(m_nModelIndex)) : nullptr;
	// With both values at 0 the prop never fades, and a later ramp finishes on its first step
	// because the scale already equals the default.
	if (header && (header->m_nFlags & STUDIOHDR_FLAGS_NO_FORCED_FADE))
		m_flFadeScale = m_flDefaultFadeScale = 0.0f;
	else
		m_flFadeScale = m_flDefaultFadeScale;
	NoteNetworkVarChanged(&m_flFadeScale);

	// The count from prop data is used only when the model itself lists no pieces.
	if (m_iNumBreakableChunks == 0 && m_iszBreakableModel && m_iBreakableCount > 0)
		m_iNumBreakableChunks = m_iBreakableCount;

	// Damage can break the prop only if it has health and something to show for it: pieces or one
	// of these interactions. With health 50 and neither, its health becomes 0 and hits only cause
	// events, though the Break input still works.
	const bool breaks = m_iNumBreakableChunks != 0 || HasInteraction(PROPINTER_PHYSGUN_BREAK_EXPLODE) ||
		HasInteraction(PROPINTER_PHYSGUN_FIRST_BREAK) || HasInteraction(PROPINTER_FIRE_FLAMMABLE) ||
		HasInteraction(PROPINTER_FIRE_IGNITE_HALFHEALTH) || HasInteraction(PROPINTER_FIRE_EXPLOSIVE_RESIST);
	if (m_iHealth != 0 && breaks)
		StoreTakeDamageMode(DAMAGE_YES);
	else
	{
		StoreHealth(0);
		StoreTakeDamageMode(DAMAGE_EVENTS_ONLY);
	}

	// At least 1, so that the reported health fraction has a valid divisor.
	m_iMaxHealth = m_iHealth > 0 ? m_iHealth : 1;
	// ApplyDamage compares this with the current tick, so that a hit on the tick of spawning takes
	// no health.
	m_createTick = gpGlobals ? gpGlobals->m_nTickCount : 0;
	// Zero counts as unset, so an explicit scale of 0 also becomes 0.1.
	if (m_impactEnergyScale == 0.0f)
		m_impactEnergyScale = 0.1f;
	m_preferredCarryAngles = QAngle(-5.0f, 0.0f, 0.0f);

	// The animate activity takes precedence when a model has both; without either the prop can be
	// picked up at once.
	if (HasPhysgunActivity(this, "ACT_PHYSCANNON_ANIMATE"))
		m_nPhysgunState = PHYSGUN_ANIMATE_START;
	else if (HasPhysgunActivity(this, "ACT_PHYSCANNON_DETACH"))
		m_nPhysgunState = PHYSGUN_DETACH_START;
	else
		m_nPhysgunState = PHYSGUN_ALLOW_PICKUP;

	m_hLastAttacker = nullptr;
	m_hBreaker = nullptr;
	SetTouch(static_cast<ENTITYFUNCPTR>(&CBreakableProp::BreakablePropTouch));
}

void CBreakableProp::PrecacheAssets()
{
	// The count has to be known before the base spawn returns, as SpawnEntity then uses it to
	// choose the damage mode.
	m_iNumBreakableChunks = PrecacheBreakModels(m_ModelName);
	if (m_iszPuntSound)
		PrecacheScriptSound(m_iszPuntSound);
	BaseClass::PrecacheAssets();
}

void CBreakableProp::SetPropDataBlocksLOS(bool blocks)
{
	// Marked for either answer, so a value chosen by the prop data can be told from an untouched
	// flag.
	m_bBlockLOSSetByPropData = true;
	if (blocks)
		RemoveEngineFlags(EFL_DONTBLOCKLOS);
	else
		AddEngineFlags(EFL_DONTBLOCKLOS);
}

void CBreakableProp::SetPropDataIsAIWalkable(bool walkable)
{
	m_bIsWalkableSetByPropData = true;
	if (walkable)
		RemoveEngineFlags(EFL_DONTWALKON);
	else
		AddEngineFlags(EFL_DONTWALKON);
}

void CBreakableProp::FireHealthChanged(CBaseEntity *activator)
{
	variant_t value;
	value.AssignFloat(ClampedHealthFraction(m_iHealth, m_iMaxHealth));
	m_OnHealthChanged.Fire(value, activator, this);
}

int CBreakableProp::ApplyDamage(const CTakeDamageInfo &inputInfo)
{
	CTakeDamageInfo info = inputInfo;
	// The minimum is compared with the damage before scaling: with a minimum of 10, a hit of 15
	// passes even if a multiplier of 0.5 then leaves 7.5.
	if (info.GetDamage() < static_cast<float>(m_iMinHealthDmg))
		return 0;
	if (!DamageFilterAllows(info))
		return 1;

	// Only combat characters are remembered. A later hit by something else leaves the earlier
	// character in place, and BreakApart credits that one first.
	CBaseEntity *attacker = info.AttackerEntity();
	if (attacker && attacker->AsCombatCharacter())
		m_hLastAttacker = attacker;

	info.SetDamage(PropDamageScale(info, this));

	// Nothing is lost on the tick the prop appeared: outputs and forces only.
	if (gpGlobals && m_createTick == gpGlobals->m_nTickCount)
	{
		// The mode is changed for the base call alone and then put back. This path also returns
		// before any ignition and before OnHealthChanged.
		const uint8 mode = m_takedamage;
		StoreTakeDamageMode(DAMAGE_EVENTS_ONLY);
		const int result = BaseClass::ApplyDamage(info);
		StoreTakeDamageMode(mode);
		return result;
	}

	const int type = info.GetDamageType();
	// While the prop burns, burn damage counts only when it is marked direct.
	if (IsOnFire() && (type & DMG_BURN) && !(type & DMG_DIRECT))
		return 0;

	// Judged on the scaled damage, and judged again below if the blast is weakened.
	bool deadly = static_cast<float>(m_iHealth) <= info.GetDamage();
	// A blast that would destroy a resistant prop leaves it a little health, more the farther away
	// the inflictor is. At distance 128, r lies between 2.5 and 3, so 12.5 to 15 health is meant
	// to remain; under 32 it is 0.5 to 1.5. The hit is then no longer deadly, so a flammable prop
	// catches fire below instead of breaking at once.
	if (deadly && (type & DMG_BLAST) && HasInteraction(PROPINTER_FIRE_EXPLOSIVE_RESIST) && info.InflictorEntity())
	{
		const float distance = (GetWorldCentre() - info.InflictorEntity()->GetWorldCentre()).Length();
		float r;
		if (distance < 32.0f)
			r = RandomFloat(0.1f, 0.3f);
		else
		{
			const float scaled = 5.0f * (distance < 256.0f ? distance : 256.0f) / 256.0f;
			r = (scaled > 0.5f ? scaled : 0.5f) + RandomFloat(0.0f, 0.5f);
		}
		// Never more than the current health, which would make the damage negative and heal the
		// prop.
		const float remaining = static_cast<float>(m_iHealth) < 5.0f * r ? static_cast<float>(m_iHealth) : 5.0f * r;
		info.SetDamage(static_cast<float>(m_iHealth) - remaining);
		deadly = static_cast<float>(m_iHealth) <= info.GetDamage();
	}

	if (!deadly)
	{
		if (HasInteraction(PROPINTER_FIRE_FLAMMABLE) && ((type & DMG_BLAST) || (type & DMG_BURN)))
			SetOnFire(RandomFloat(10.0f, 15.0f), false, 0.0f, false);
		else if ((type & DMG_BULLET) && HasInteraction(PROPINTER_FIRE_IGNITE_HALFHEALTH))
		{
			// Uses the health that would be left: with a maximum of 100, health 60 and damage 10,
			// the result 50 is already low enough.
			if (static_cast<float>(m_iHealth) - info.GetDamage() <= static_cast<float>(m_iMaxHealth) / 2.0f)
			{
				if (!IsOnFire())
				{
					// The refill comes before the base call, so this hit still counts against the
					// full health: 100 less 10 leaves 90. If a bullet brings the prop down to half
					// while it is burning, the damage is raised to all its remaining health and it
					// breaks.
					StoreHealth(m_iMaxHealth);
					SetOnFire(RandomFloat(10.0f, 15.0f), false, 0.0f, false);
				}
				else
					info.SetDamage(static_cast<float>(m_iHealth));
			}
		}
	}

	const int result = BaseClass::ApplyDamage(info);
	// Fires even if the base call has just killed the prop, as removal only marks the entity for
	// deletion.
	FireHealthChanged(info.AttackerEntity());
	return result;
}

void CBreakableProp::HandleKilled(const CTakeDamageInfo &info)
{
	IPhysicsObject *object = PhysicsObject();
	// A frozen prop is released and given the force of the hit first, because BreakApart passes
	// the physics object's velocity on to the pieces. Breaking it before this would lose that
	// push.
	if (object && !object->IsMotionEnabled())
	{
		object->EnableMotion(true);
		PhysicsApplyDamage(info);
	}
	BreakApart(info.InflictorEntity(), info);
	BaseClass::HandleKilled(info);
}

CBaseEntity *CBreakableProp::GetRecentPhysicsAttacker(float window)
{
	// The end of the window is included. With a window of 2 and a last influence at time 10, the
	// attacker is returned up to time 12 and null after that.
	if (Now() - window <= m_flLastPhysicsInfluenceTime)
		return m_hPhysicsAttacker.Get();
	return nullptr;
}

void CBreakableProp::BreakApart(CBaseEntity *breaker, const CTakeDamageInfo &info, bool remove)
{
	if (gameeventmanager)
	{
		CBasePlayer *player = dynamic_cast<CBasePlayer *>(breaker);
		// A breaker that is not a player is reported as user 0.
		const int userId = player && engine ? engine->GetPlayerUserId(player->GetEdict()) : 0;
		FireBreakPropEvent(userId, EntityIndex());
	}

	// Switched off before the output and the explosion run, since either could lead to new damage
	// on this prop and break it a second time.
	StoreTakeDamageMode(DAMAGE_NO);
	m_OnBreak.FireWithoutValue(breaker, this);
	// Made non-solid before the pieces appear in the same space; RecheckCollisionFilter below
	// makes the physics object take up the change.
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);

	Vector velocity(0.0f, 0.0f, 0.0f), angularVelocity(0.0f, 0.0f, 0.0f), origin;
	QAngle angles;
	IPhysicsObject *breakObject = PhysicsObjectForBreak();
	if (breakObject)
	{
		breakObject->GetVelocity(&velocity, &angularVelocity);
		breakObject->GetPosition(&origin, &angles);
		breakObject->RecheckCollisionFilter();
	}
	else
	{
		velocity = CurrentAbsVelocity();
		const QAngle &spin = m_vecAngVelocity;
		// Angles hold pitch, yaw and roll, while the vector holds turns about x, y and z, hence
		// the reordering: (10, 20, 30) becomes (30, 10, 20).
		angularVelocity = Vector(spin.z, spin.x, spin.y);
		origin = CurrentAbsOrigin();
		angles = CurrentAbsAngles();
	}
	PhysicsBreakSound(this, PhysicsObject(), CurrentAbsOrigin());

	// Credit goes to the last character that damaged the prop, then to whoever moved it within the
	// past 2 seconds, then to the attacker of this damage, which for the Break input is the prop
	// itself.
	CBaseEntity *attacker = m_hLastAttacker.Get();
	if (!attacker && m_hPhysicsAttacker.Get() && Now() - m_flLastPhysicsInfluenceTime <= 2.0f)
		attacker = m_hPhysicsAttacker.Get();
	if (!attacker)
		attacker = info.AttackerEntity();

	const bool explodeFire = HasInteraction(PROPINTER_PHYSGUN_BREAK_EXPLODE);
	bool exploded = false;
	// Either value above zero is enough, and the flag then keeps the fallback explosion further
	// down from adding a second one.
	if (m_explodeDamage > 0.0f || m_explodeRadius > 0.0f)
	{
		if (explodeFire)
			EmitSound("PropaneTank.Burst");
		CreateExplosion(GetWorldCentre(), angles, attacker, ExplosionWholeNumber(m_explodeDamage),
			ExplosionWholeNumber(m_explodeRadius), explodeFire ? 0x2468 : 0x2428, 0.0f, this);
		exploded = true;
	}

	OnBreakHook(velocity, angularVelocity, breaker);

	BreakPieceParams params;
	params.origin = origin;
	params.angles = angles;
	params.velocity = velocity;
	params.angularVelocity = angularVelocity;
	params.impactEnergyScale = m_impactEnergyScale;
	params.defaultBurstScale = 100.0f;
	// Pieces take over a group set on the prop; with none set they become interactive.
	params.defaultCollisionGroup = m_CollisionGroup != COLLISION_GROUP_NONE ? m_CollisionGroup : COLLISION_GROUP_INTERACTIVE;

	bool serverPieces = true;
	bool allowDefaultPieces = true;
	// In single player the server makes the pieces and default pieces are allowed. With several
	// clients and the setting on, the break mode decides: the default mode uses clients only, BOTH
	// uses both sides, and default pieces are off.
	if (gpGlobals && gpGlobals->m_nMaxClients > 1 && breakable_multiplayer.GetInt() != 0)
	{
		allowDefaultPieces = false;
		serverPieces = m_mpBreakMode == MULTIPLAYER_BREAK_SERVERSIDE || m_mpBreakMode == MULTIPLAYER_BREAK_BOTH;
		const bool clientPieces = m_mpBreakMode == MULTIPLAYER_BREAK_DEFAULT ||
			m_mpBreakMode == MULTIPLAYER_BREAK_CLIENTSIDE || m_mpBreakMode == MULTIPLAYER_BREAK_BOTH;
		if (clientPieces && g_pTempEnts)
		{
			// Limits the message to players in the potentially audible set around the prop's
			// centre.
			CPASFilter filter(GetWorldCentre());
			Vector objectVelocity(0.0f, 0.0f, 0.0f);
			if (PhysicsObject())
				PhysicsObject()->GetVelocity(&objectVelocity, nullptr);
			const Vector absOrigin = CurrentAbsOrigin();
			const QAngle absAngles = CurrentAbsAngles();
			g_pTempEnts->PhysicsProp(filter, -1.0f, m_nModelIndex, m_nSkin, &absOrigin, &absAngles,
				&objectVelocity, 1, m_fEffects);
		}
	}
	if (serverPieces && !(m_PerformanceMode == PM_NO_GIBS && breakable_disable_gib_limit.GetInt() == 0))
		PropBreakableCreateAll(m_nModelIndex, PhysicsObject(), params, this, -1, m_PerformanceMode == PM_FULL_GIBS,
			allowDefaultPieces);

	if (explodeFire)
	{
		if (!exploded)
			CreateExplosion(origin, angles, attacker, 1, ExplosionWholeNumber(m_explodeRadius), 0x428, 0.0f, this);
		// Each character's own damage filter is asked about the damage that broke the prop, so a
		// filter that rejects it also prevents the 30 second fire.
		for (CBaseEntity *entity = gEntList.FindEntityInSphere(nullptr, origin, m_explodeRadius); entity;
			 entity = gEntList.FindEntityInSphere(entity, origin, m_explodeRadius))
		{
			CBaseCombatCharacter *character = entity->AsCombatCharacter();
			if (character && entity->DamageFilterAllows(info))
				if (CBaseAnimating *animating = entity->AsAnimating())
					animating->SetOnFire(30.0f, true, 0.0f, false);
		}
	}

	// With remove false the broken entity stays, non-solid and taking no damage, and the caller
	// has to deal with it.
	if (remove)
		UTIL_RemoveEntity(this);
}

// Returns false only when the change broke the prop. Setting the same value fires no output and
// cannot break it, even at 0. The maximum is not raised, so 200 on a prop with maximum 100 reports
// a fraction of 1.
bool CBreakableProp::ChangeHealth(int health, CBaseEntity *activator)
{
	if (health == m_iHealth)
		return true;
	StoreHealth(health);
	if (m_iMaxHealth == 0)
		m_iMaxHealth = 1;
	FireHealthChanged(activator);
	if (m_iHealth >= 1)
		return true;
	CTakeDamageInfo info;
	info.SetAttacker(this);
	// Goes straight to BreakApart, bypassing damage scaling, filters and HandleKilled.
	BreakApart(activator, info);
	return false;
}

void CBreakableProp::InputBreak(inputdata_t &data)
{
	CTakeDamageInfo info;
	info.SetAttacker(this);
	BreakApart(data.pActivator, info);
}

void CBreakableProp::InputSetHealth(inputdata_t &data)
{
	// A value that is not an integer counts as 0 and so breaks a prop that has health; AddHealth
	// and RemoveHealth ignore such a value.
	ChangeHealth(data.value.FieldType() == FIELD_INTEGER ? data.value.Int() : 0, data.pActivator);
}

void CBreakableProp::InputAddHealth(inputdata_t &data)
{
	if (data.value.FieldType() == FIELD_INTEGER)
		ChangeHealth(ClampedHealthSum(m_iHealth, static_cast<int64>(data.value.Int())), data.pActivator);
}

void CBreakableProp::InputRemoveHealth(inputdata_t &data)
{
	if (data.value.FieldType() == FIELD_INTEGER)
		ChangeHealth(ClampedHealthSum(m_iHealth, -static_cast<int64>(data.value.Int())), data.pActivator);
}

void CBreakableProp::InputEnablePhyscannonPickup(inputdata_t &data)
{
	RemoveEntityFlags(FL_NO_PHYSCANNON_INTERACTION);
}

void CBreakableProp::InputDisablePhyscannonPickup(inputdata_t &data)
{
	AddEntityFlags(FL_NO_PHYSCANNON_INTERACTION);
}

void CBreakableProp::PlayPuntSound()
{
	if (m_bUsePuntSound && m_iszPuntSound)
		EmitSound(m_iszPuntSound);
}

void CBreakableProp::BreakablePropTouch(CBaseEntity *other)
{
	if (!other)
		return;
	if (m_spawnflags & SF_BREAKABLE_TOUCH)
	{
		// One point per 100 units of speed: something touching at 600 gives 6, enough for a prop
		// with up to 6 health. The prop is then hit for 6 and the toucher for 1.5.
		const float speed = other->GetSmoothVelocity().Length() * 0.01f;
		if (speed >= static_cast<float>(m_iHealth))
		{
			// The prop may be in a mode that loses no health. The hit still passes through
			// ApplyDamage, so its minimum, filter and scaling apply.
			StoreTakeDamageMode(DAMAGE_YES);
			ApplyDamage(CTakeDamageInfo(other, other, speed, DMG_CRUSH));
			CTakeDamageInfo hit(other, other, speed * 0.25f, DMG_SLASH);
			// Points from the prop to the toucher, so the force pushes the toucher away.
			Vector direction = other->CurrentAbsOrigin() - CurrentAbsOrigin();
			ComputeDamageForceAlong(&hit, direction, CurrentAbsOrigin(), 1.0f);
			other->TakeDamage(hit);
		}
	}
	if ((m_spawnflags & SF_BREAKABLE_PRESSURE) && other->GroundEntity() == this)
	{
		m_hBreaker = other;
		// Further touches update the breaker but do not restart the delay, so standing on the prop
		// cannot postpone the break.
		if (m_pfnThink != static_cast<BASEPTR>(&CBreakableProp::BreakThink))
		{
			SetThinkContext(static_cast<BASEPTR>(&CBreakableProp::BreakThink), 0.0f, nullptr);
			ScheduleThink(Now() + m_flPressureDelay);
		}
	}
}

void CBreakableProp::BreakThink()
{
	CTakeDamageInfo info;
	info.SetAttacker(this);
	// The handle gives null if the breaker no longer exists; the prop breaks all the same.
	BreakApart(m_hBreaker.Get(), info);
}

void CBreakableProp::SetOnFire(float lifetime, bool charactersOnly, float size, bool byLevelDesigner)
{
	// Applies to each caller: without the flammable interaction nothing ignites, and a burning
	// prop is not lit again.
	if ((m_fFlags & FL_ONFIRE) || !HasInteraction(PROPINTER_FIRE_FLAMMABLE))
		return;
	BaseClass::SetOnFire(lifetime, charactersOnly, size, byLevelDesigner);
	if (g_pGameRules && g_pGameRules->BurningPropsEmitLight())
		if (CBaseEntity *flame = m_hEffectEntity.Get())
			flame->AddEffectFlags(0x4);
	// A short danger sound lets AI characters react to the burning prop.
	CSoundEnt::InsertSound(SOUND_DANGER, CurrentAbsOrigin(), 128, 1.0f, this, 2);
}

// ---------------------------------------------------------------------------
// Physics pickup, fading and the physics-gun animation gate

void CBreakableProp::NotifyPickedUp(CBasePlayer *player, int reason)
{
	if (reason == PICKED_UP_BY_CANNON)
	{
		// While the cannon holds the prop, fading is off and a pending ramp is cancelled, so the
		// scale cannot climb in the player's grip. Any other reason schedules the ramp 2 seconds
		// ahead.
		SetThinkContext(nullptr, 0.0f, "FadeScaleThink");
		m_flFadeScale = 0.0f;
		NoteNetworkVarChanged(&m_flFadeScale);
	}
	else
	{
		SetThinkContext(static_cast<BASEPTR>(&CBreakableProp::RampToDefaultFadeScale), Now() + 2.0f,
			"FadeScaleThink");
		if (reason == PUNTED_BY_CANNON)
			PlayPuntSound();
	}
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
	// Read before the flag is added, or the prop's own setting would be lost. A held prop does not
	// block sight, and NotifyDropped restores what is stored here.
	m_bOriginalBlockLOS = !(m_iEFlags & EFL_DONTBLOCKLOS);
	AddEngineFlags(EFL_DONTBLOCKLOS);
}

void CBreakableProp::NotifyDropped(CBasePlayer *player, int reason)
{
	SetThinkContext(static_cast<BASEPTR>(&CBreakableProp::RampToDefaultFadeScale), Now() + 2.0f, "FadeScaleThink");
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
	if (reason == THROWN_BY_PLAYER)
		PlayPuntSound();
	if (m_bOriginalBlockLOS)
		RemoveEngineFlags(EFL_DONTBLOCKLOS);
	else
		AddEngineFlags(EFL_DONTBLOCKLOS);
}

bool CBreakableProp::HasCarryAngles(CBasePlayer *player)
{
	// The interaction that gives carry angles also removes the spin on launch, in
	// LaunchAngularImpulse.
	return HasInteraction(PROPINTER_PHYSGUN_LAUNCH_SPIN_Z);
}

Vector CBreakableProp::LaunchAngularImpulse()
{
	if (HasInteraction(PROPINTER_PHYSGUN_LAUNCH_SPIN_NONE) || HasInteraction(PROPINTER_PHYSGUN_LAUNCH_SPIN_Z))
		return Vector(0.0f, 0.0f, 0.0f);
	return CDefaultPlayerPickupVPhysics::LaunchAngularImpulse();
}

void CBreakableProp::RampToDefaultFadeScale()
{
	// Adds half the default per second, so a ramp from 0 takes about 2 seconds whatever the
	// default is. With a default of 1 and frames of 0.02 seconds, each step adds 0.01.
	m_flFadeScale += (gpGlobals ? gpGlobals->m_flFrameTime : 0.0f) * m_flDefaultFadeScale * 0.5f;
	if (m_flFadeScale >= m_flDefaultFadeScale)
	{
		m_flFadeScale = m_flDefaultFadeScale;
		SetThinkContext(nullptr, 0.0f, "FadeScaleThink");
	}
	else
		ScheduleThink(Now(), "FadeScaleThink");
	NoteNetworkVarChanged(&m_flFadeScale);
}

void CBreakableProp::CopyFadeFrom(CBreakableProp *other)
{
	m_flDefaultFadeScale = other->m_flDefaultFadeScale;
	m_flFadeScale = other->m_flFadeScale;
	NoteNetworkVarChanged(&m_flFadeScale);
	// An unfinished ramp is continued on this prop at the other's think time, but no earlier than
	// the next frame.
	if (m_flFadeScale != m_flDefaultFadeScale)
	{
		float when = other->NextThinkTimeOrNever("FadeScaleThink");
		const float next = Now() + (gpGlobals ? gpGlobals->m_flFrameTime : 0.0f);
		if (when < next)
			when = next;
		SetThinkContext(static_cast<BASEPTR>(&CBreakableProp::RampToDefaultFadeScale), when, "FadeScaleThink");
	}
}

// Returns false and changes nothing when the model has no sequence for the activity, which callers
// use to skip the optional stages.
bool CBreakableProp::PlayPhysgunActivity(const char *name, float rate)
{
	const int activity = FindActivityByName(name);
	const int sequence = activity >= 0 ? SelectWeightedSequence(activity) : -1;
	if (sequence < 0)
		return false;
	ResetSequence(sequence);
	m_flPlaybackRate = rate;
	// Clients react to a change of this value, not to the value itself, so it is flipped to
	// restart the animation.
	m_bClientSideFrameReset = !m_bClientSideFrameReset;
	NoteNetworkVarChanged(&m_bClientSideFrameReset);
	return true;
}

// More than a query: each call can move the animation on, so detaching and the main pull advance
// only while the physics gun keeps asking. PHYSGUN_ALLOW_PICKUP is the one state that answers
// true.
bool CBreakableProp::AllowsPickupBy(CBasePlayer *player, int reason)
{
	const float frameTime = gpGlobals ? gpGlobals->m_flFrameTime : 0.0f;
	switch (m_nPhysgunState)
	{
	case PHYSGUN_DETACH_START:
		// Played at rate 0 because the next state moves the cycle by hand.
		PlayPhysgunActivity("ACT_PHYSCANNON_DETACH", 0.0f);
		m_nPhysgunState = PHYSGUN_DETACHING;
		return false;
	case PHYSGUN_DETACHING:
	{
		// A pull advances by one frame, any other reason by half a second. On a 2 second sequence
		// each punt adds 0.25, so four complete it; a sequence without duration completes at once.
		const float advance = reason != PICKED_UP_BY_CANNON ? 0.5f : frameTime;
		const float duration = CurrentSequenceDuration();
		m_flCycle += duration > 0.0f ? advance / duration : 1.0f;
		if (m_flCycle >= 1.0f)
		{
			m_flCycle = 1.0f;
			m_bSequenceFinished = true;
		}
		m_bClientSideFrameReset = !m_bClientSideFrameReset;
		FireSequenceEvents(this);
		if (m_bSequenceFinished)
		{
			m_flPlaybackRate = 1.0f;
			m_nPhysgunState = PHYSGUN_ALLOW_PICKUP;
			m_OnPhysCannonDetach.FireWithoutValue(nullptr, this);
		}
		// Also refused on the call that completes the detach; the following one succeeds.
		return false;
	}
	case PHYSGUN_ALLOW_PICKUP:
		return true;
	case PHYSGUN_ANIMATE_START:
		// A punt cannot start the pull animation or, in the next state, advance it.
		if (reason == PUNTED_BY_CANNON)
			return false;
		if (PlayPhysgunActivity("ACT_PHYSCANNON_ANIMATE_PRE", 1.0f))
		{
			m_nPhysgunState = PHYSGUN_ANIMATE_PRE;
			m_OnPhysCannonAnimatePreStarted.FireWithoutValue(nullptr, this);
			// The stages before and after the pull run on this think, so they finish even if the
			// player stops pulling.
			SetThinkContext(static_cast<BASEPTR>(&CBreakableProp::AnimateThink), Now() + 0.1f, "PropAnimateThink");
			return false;
		}
		PlayPhysgunActivity("ACT_PHYSCANNON_ANIMATE", 1.0f);
		m_nPhysgunState = PHYSGUN_ANIMATING;
		m_OnPhysCannonAnimatePullStarted.FireWithoutValue(nullptr, this);
		// Falls through so that the first pull already advances the animation by a frame.
		[[fallthrough]];
	case PHYSGUN_ANIMATING:
		if (reason == PUNTED_BY_CANNON)
			return false;
		AdvanceFrameBy(frameTime);
		if (m_bSequenceFinished)
		{
			if (PlayPhysgunActivity("ACT_PHYSCANNON_ANIMATE_POST", 1.0f))
			{
				m_nPhysgunState = PHYSGUN_ANIMATE_POST;
				SetThinkContext(static_cast<BASEPTR>(&CBreakableProp::AnimateThink), Now() + 0.1f,
					"PropAnimateThink");
				m_OnPhysCannonAnimatePostStarted.FireWithoutValue(nullptr, this);
			}
			else
			{
				m_nPhysgunState = PHYSGUN_ANIMATE_FINISHED;
				m_OnPhysCannonPullAnimFinished.FireWithoutValue(nullptr, this);
			}
		}
		return false;
	// The stages before and after the pull and the finished state all refuse the pickup.
	default:
		return false;
	}
}

void CBreakableProp::AnimateThink()
{
	// Returning without a new schedule lets the think end once the state has moved on by other
	// means.
	if (m_nPhysgunState != PHYSGUN_ANIMATE_PRE && m_nPhysgunState != PHYSGUN_ANIMATE_POST)
		return;
	// The step equals the think interval, so the animation plays in real time.
	AdvanceFrameBy(0.1f);
	ScheduleThink(Now() + 0.1f, "PropAnimateThink");
	if (!m_bSequenceFinished)
		return;
	if (m_nPhysgunState == PHYSGUN_ANIMATE_PRE)
	{
		// From here the main animation is advanced by AllowsPickupBy, not by this think.
		m_nPhysgunState = PHYSGUN_ANIMATING;
		PlayPhysgunActivity("ACT_PHYSCANNON_ANIMATE", 1.0f);
		m_OnPhysCannonAnimatePullStarted.FireWithoutValue(nullptr, this);
	}
	else
	{
		m_nPhysgunState = PHYSGUN_ANIMATE_FINISHED;
		m_OnPhysCannonPullAnimFinished.FireWithoutValue(nullptr, this);
	}
	// Cancels the think scheduled above, which is needed only while a stage is still playing.
	SetThinkContext(nullptr, 0.0f, "PropAnimateThink");
}
