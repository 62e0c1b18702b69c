/*
 * Lets brushes lose health and break into pieces with a sound, an optional dropped object and an
 * optional explosion. Damage and the health inputs meet in ApplyHealthChange, which fires the
 * health output and, below 1 health, goes through BreakBy to Die. The Break input enters at
 * BreakBy, and a player's weight schedules Die as a think. Collisions only queue damage, which
 * comes back later through ApplyDamage. CPushable reuses the same damage and collision paths, but
 * takes damage only when its spawn flag makes it breakable.
 */
#include "server/mapents/breakable.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/icollideable.h"
#include "engine/iengineserver.h"
#include "engine/igameevents.h"
#include "engine/imodelinfo.h"
#include "engine/isoundemittersystem.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "server/effects/effectsserver.h"
#include "server/effects/explosion.h"
#include "game_shared/sound/soundemittersystem.h"
#include "server/effects/tempentssystem.h"
#include "server/mapents/brushes.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicsimpactdamage.h"
#include "server/physics/props.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier0/icommandline.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(func_breakable, CBreakable);
REGISTER_ENTITY_FACTORY(func_pushable, CPushable);

ConVar func_break_max_pieces("func_break_max_pieces", "15", FCVAR_ARCHIVE | FCVAR_REPLICATED);

namespace
{
const int kPushableCapability = 0x40;
const float kPushableMass = 30.0f;
const float kRemoveDelay = 0.1f;
const float kPieceSpeed = 200.0f;
const float kPieceLife = 2.5f;
const int kPieceRandomisation = 100;
const int kFollowingPieceFlag = 0x80;
const int kMaxDroppedEntities = 256;
const float kSoundAttenuation = 0.8f;

// The map's "spawnobject" number is the index into this table, so the unused entries must keep
// their places: removing one would shift every later number.
const char *const kSpawnObjects[] = {
	nullptr,
	"item_battery",
	"item_healthkit",
	"item_ammo_pistol",
	"item_ammo_pistol_large",
	"item_ammo_smg1",
	"item_ammo_smg1_large",
	"item_ammo_ar2",
	"item_ammo_ar2_large",
	"item_box_buckshot",
	"item_flare_round",
	"item_box_flare_rounds",
	"item_rpg_round",
	"unused (item_smg1_grenade) 13",
	"item_box_sniper_rounds",
	"unused (?] 15",
	"weapon_stunstick",
	"unused (weapon_ar1) 17",
	"weapon_ar2",
	"unused (?] 19",
	"weapon_rpg",
	"weapon_smg1",
	"unused (weapon_smg2) 22",
	"unused (weapon_slam) 23",
	"weapon_shotgun",
	"unused (weapon_molotov) 25",
	"item_dynamic_resupply",
};
// The empty entry 0 is not counted, so valid numbers run from 1 up to and including this one, 26
// here.
const int kSpawnObjectCount = static_cast<int>(sizeof(kSpawnObjects) / sizeof(kSpawnObjects[0])) - 1;

// Indexed by the map's "propdata" number; the order is part of the map format, and 0 means no prop
// data.
const char *const kPropDataBases[] = {
	nullptr,
	"Wooden.Tiny",
	"Wooden.Small",
	"Wooden.Medium",
	"Wooden.Large",
	"Wooden.Huge",
	"Metal.Small",
	"Metal.Medium",
	"Metal.Large",
	"Cardboard.Small",
	"Cardboard.Medium",
	"Cardboard.Large",
	"Stone.Small",
	"Stone.Medium",
	"Stone.Large",
	"Stone.Huge",
	"Glass.Small",
	"Plastic.Small",
	"Plastic.Medium",
	"Plastic.Large",
	"Pottery.Small",
	"Pottery.Medium",
	"Pottery.Large",
	"Pottery.Huge",
	"Glass.Window",
};
const int kPropDataCount = static_cast<int>(sizeof(kPropDataBases) / sizeof(kPropDataBases[0])) - 1;

const char *const kSoundsToPrecache[] = {
	"Breakable.MatGlass",
	"Breakable.MatWood",
	"Breakable.MatMetal",
	"Breakable.MatFlesh",
	"Breakable.MatConcrete",
	"Breakable.Computer",
	"Breakable.Crate",
	"Breakable.Glass",
	"Breakable.Metal",
	"Breakable.Flesh",
	"Breakable.Concrete",
	"Breakable.Ceiling",
};

// The damage sound a brush of the material makes when hit.
const char *DamageSoundName(int material)
{
	switch (material)
	{
	case matGlass:
	case matUnbreakableGlass:
		return "Breakable.MatGlass";
	case matWood:
		return "Breakable.MatWood";
	case matMetal:
		return "Breakable.MatMetal";
	case matCinderBlock:
	case matRocks:
		return "Breakable.MatConcrete";
	case matComputer:
		return "Breakable.Computer";
	default:
		// Materials without an entry, such as flesh and ceiling tile, take hits silently; callers
		// must expect null.
		return nullptr;
	}
}

// The material sounds of gibs and other users of PlayMaterialSound.
const char *BreakableMaterialSoundName(int material)
{
	switch (material)
	{
	case matFlesh:
	case matWeb:
		// Flesh and web do have a sound here, unlike in DamageSoundName.
		return "Breakable.MatFlesh";
	default:
		return material == matCeilingTile || material == matNone ? nullptr : DamageSoundName(material);
	}
}

const char *BreakSoundName(int material)
{
	switch (material)
	{
	case matGlass:
		return "Breakable.Glass";
	case matWood:
		return "Breakable.Crate";
	case matMetal:
		return "Breakable.Metal";
	case matFlesh:
	case matWeb:
		return "Breakable.Flesh";
	case matCinderBlock:
	case matRocks:
		return "Breakable.Concrete";
	case matCeilingTile:
		return "Breakable.Ceiling";
	case matComputer:
		return "Breakable.Computer";
	default:
		return nullptr;
	}
}

// A looked-up script sound from the entity of the index to the players
// within earshot, at the volume and pitch.
void EmitLookedUpSound(CBaseEntity *entity, int entityIndex, const SoundScriptParams &params, float volume,
	int pitch, IRecipientFilter &filter)
{
	EmitSoundParams emission;
	emission.m_nChannel = params.m_nChannel;
	emission.m_pSoundName = params.m_szSoundName;
	emission.m_flVolume = volume;
	emission.m_SoundLevel = params.m_nSoundLevel;
	emission.m_nPitch = pitch;
	CBaseEntity::EmitSound(filter, entityIndex, emission);
}

int RandomIntOrLow(int lo, int hi)
{
	// Without a random stream the low bound is returned, so callers get a fixed result instead of
	// a crash.
	return random_stream ? random_stream->RandomInt(lo, hi) : lo;
}

// A health sum that an int cannot hold stops at its limit.
int ClampedHealth(int64_t health)
{
	// The callers add in 64 bits first: INT_MAX plus 10 stays at INT_MAX instead of wrapping to a
	// negative health that would break the brush.
	return static_cast<int>(std::clamp<int64_t>(health, INT_MIN, INT_MAX));
}

float RandomFloatOrLow(float lo, float hi)
{
	return random_stream ? random_stream->RandomFloat(lo, hi) : lo;
}
} // namespace

// The result serves twice in Die: as the "material" of the break event and as the flags of the
// flying pieces. Materials not listed give 0.
int BreakableMaterialBreakFlag(int material)
{
	switch (material)
	{
	case matGlass:
		return 0x01;
	case matWood:
		return 0x08;
	case matMetal:
	case matComputer:
		return 0x02;
	case matFlesh:
	case matWeb:
		return 0x04;
	case matCinderBlock:
	case matRocks:
		return 0x40;
	default:
		return 0;
	}
}

// BreakTouch and Die are listed as functions because they are set as touch and think; a saved game
// can restore only function pointers it finds here.
BEGIN_DATADESC(CBreakable)
	DEFINE_FIELD(m_Material, FIELD_INTEGER),
	DEFINE_KEYFIELD(m_Explosion, FIELD_INTEGER, "explosion"),
	DEFINE_KEYFIELD(m_GibDir, FIELD_VECTOR, "gibdir"),
	DEFINE_FIELD(m_hBreaker, FIELD_EHANDLE),
	DEFINE_FIELD(m_angle, FIELD_FLOAT),
	DEFINE_FIELD(m_iszGibModel, FIELD_STRING),
	DEFINE_FIELD(m_iszSpawnObject, FIELD_STRING),
	DEFINE_KEYFIELD(m_ExplosionMagnitude, FIELD_INTEGER, "explodemagnitude"),
	DEFINE_KEYFIELD(m_flPressureDelay, FIELD_FLOAT, "PressureDelay"),
	DEFINE_KEYFIELD(m_iMinHealthDmg, FIELD_INTEGER, "minhealthdmg"),
	DEFINE_FIELD(m_bTookPhysicsDamage, FIELD_BOOLEAN),
	DEFINE_FIELD(m_iszPropData, FIELD_STRING),
	DEFINE_INPUT(m_impactEnergyScale, FIELD_FLOAT, "physdamagescale"),
	DEFINE_INPUTFUNC(FIELD_VOID, "Break", InputBreak),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "SetHealth", InputSetHealth),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "AddHealth", InputAddHealth),
	DEFINE_INPUTFUNC(FIELD_INTEGER, "RemoveHealth", InputRemoveHealth),
	DEFINE_ENTITYFUNC(BreakTouch),
	DEFINE_FUNCTION(Die),
	DEFINE_OUTPUT(m_OnBreak, "OnBreak"),
	DEFINE_OUTPUT(m_OnHealthChanged, "OnHealthChanged"),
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
	DEFINE_FIELD(m_explodeRadius, FIELD_FLOAT),
	DEFINE_FIELD(m_iszModelName, FIELD_STRING),
	DEFINE_FIELD(m_hPhysicsAttacker, FIELD_EHANDLE),
	DEFINE_FIELD(m_flLastPhysicsInfluenceTime, FIELD_TIME),
END_DATADESC()

CBreakable::CBreakable()
	: m_Material(matGlass), m_Explosion(expRandom), m_GibDir(0.0f, 0.0f, 0.0f), m_angle(0.0f),
	  m_iszGibModel(nullptr), m_iszSpawnObject(nullptr), m_ExplosionMagnitude(0), m_flPressureDelay(0.0f),
	  m_iMinHealthDmg(0), m_bTookPhysicsDamage(false), m_iszPropData(nullptr), m_impactEnergyScale(0.0f),
	  m_flDmgModBullet(1.0f), m_flDmgModClub(1.0f), m_flDmgModExplosive(1.0f),
	  m_iszPhysicsDamageTableName(nullptr), m_iszBreakableModel(nullptr), m_iBreakableSkin(0),
	  m_iBreakableCount(0), m_iMaxBreakableSize(0), m_iszBasePropData(nullptr), m_iInteractions(0),
	  m_explodeRadius(0.0f), m_iszModelName(nullptr), m_flLastPhysicsInfluenceTime(0.0f)
{
}

bool CBreakable::ApplyKeyValue(const char *key, const char *value)
{
	if (!V_CompareNoCase(key, "material"))
	{
		const int material = atoi(value);
		// A number outside the known materials becomes wood rather than being rejected.
		m_Material = material < matGlass || material >= matLastMaterial ? matWood : material;
		return true;
	}
	// These keys are accepted and dropped, so the base class does not see them.
	if (!V_CompareNoCase(key, "deadmodel") || !V_CompareNoCase(key, "shards") || !V_CompareNoCase(key, "lip"))
		return true;
	if (!V_CompareNoCase(key, "gibmodel"))
	{
		m_iszGibModel = MakePooledString(value);
		return true;
	}
	if (!V_CompareNoCase(key, "spawnobject"))
	{
		const int object = atoi(value);
		// Number 0 or one past the table leaves the brush with nothing to drop, without a warning.
		if (object > 0 && object <= kSpawnObjectCount)
			m_iszSpawnObject = MakePooledString(kSpawnObjects[object]);
		return true;
	}
	if (!V_CompareNoCase(key, "propdata"))
	{
		const int entry = atoi(value);
		// Number 0 is a quiet "no prop data"; a negative number or one above the table is reported
		// and ignored.
		if (entry > 0 && entry <= kPropDataCount)
			m_iszPropData = MakePooledString(kPropDataBases[entry]);
		else if (entry)
			Warning("func_breakable with invalid propdata %d.\n", entry);
		return true;
	}
	return BaseClass::ApplyKeyValue(key, value);
}

void CBreakable::SpawnEntity()
{
	// Prop data applied next may override the console's damage scales.
	m_flDmgModBullet = func_breakdmg_bullet.GetFloat();
	m_flDmgModClub = func_breakdmg_club.GetFloat();
	m_flDmgModExplosive = func_breakdmg_explosive.GetFloat();
	// Comes before the health is looked at below, so that any health the prop data sets counts.
	ApplyPropData();
	PrecacheAssets();

	// Such a brush ignores damage at first. A health input that changes its health to 1 or more
	// turns damage on, unless the trigger-only flag is set; see ApplyHealthChange.
	if (m_iHealth == 0 || (m_spawnflags & SF_BREAK_TRIGGER_ONLY))
	{
		if (m_Material == matGlass)
			StoreHealth(1);
		StoreTakeDamageMode(DAMAGE_NO);
	}
	else
	{
		StoreTakeDamageMode(DAMAGE_YES);
	}
	// At least 1, because ApplyHealthChange divides by it.
	m_iMaxHealth = std::max(m_iHealth, 1);

	CollisionProp()->SetSolidKind(SOLID_BSP);
	SetMoveKind(MOVETYPE_PUSH);
	// The yaw is put aside and the brush stands unrotated while whole; BreakBy gives the yaw back
	// just before the break.
	m_angle = GetLocalAngles().y;
	AssignLocalAngles(QAngle(0.0f, 0.0f, 0.0f));
	AssignModel(m_ModelName);
	// A trigger-only brush gets no touch function, so neither running into it nor standing on it
	// can break it.
	SetTouch((m_spawnflags & SF_BREAK_TRIGGER_ONLY) ? nullptr : static_cast<ENTITYFUNCPTR>(&CBreakable::BreakTouch));
	// Unbreakable glass drawn see-through still stops every trace as world.
	if (m_Material == matUnbreakableGlass && m_nRenderMode != 0)
		AddEntityFlags(FL_WORLDBRUSH);
	// A scale of 0 counts as not set and becomes 1, so 0 cannot be used to switch impact damage
	// off.
	if (m_impactEnergyScale == 0.0f)
		m_impactEnergyScale = 1.0f;
	BuildPhysicsObject();
}

void CBreakable::ApplyPropData()
{
	if (!m_iszPropData)
		return;
	const char *base = m_iszPropData;
	// Only the first four letters are compared, and their case matters.
	if (!strncmp(base, "None", 4))
		return;
	g_PropDataSystem.ParsePropBase(this, base);
}

void CBreakable::PrecacheAssets()
{
	const char *group;
	switch (m_Material)
	{
	case matGlass:
	case matUnbreakableGlass:
		group = "GlassChunks";
		break;
	case matMetal:
		group = "MetalChunks";
		break;
	case matCinderBlock:
	case matRocks:
		group = "ConcreteChunks";
		break;
	case matWood:
		group = "WoodChunks";
		break;
	// Materials without chunks of their own, computer and flesh among them, also land here: they
	// are reported and break into wood chunks.
	default:
	{
		const Vector &origin = CurrentAbsOrigin();
		Warning("%s (%s) at (%.3f %.3f %.3f) using obsolete or unknown material type.\n", GetClassname(),
			GetDebugLabel(this), origin.x, origin.y, origin.z);
		group = "WoodChunks";
		break;
	}
	}
	// The map's own gib model group wins over the one chosen by material.
	if (m_iszGibModel)
		group = m_iszGibModel;
	m_iszModelName = group[0] ? MakePooledString(group) : nullptr;

	// When resource lists are being made, every object the table can drop is precached, not just
	// the one this brush uses.
	if (CommandLine_Tier0()->FindParm("-makereslists"))
	{
		for (int i = 1; i <= kSpawnObjectCount; ++i)
		{
			// The comparison is nonzero when the names differ, so this passes over the "unused"
			// placeholders, which are not entity classes.
			if (V_CompareNoCaseN(kSpawnObjects[i], "unused", 6))
				UTIL_PrecacheOther(kSpawnObjects[i]);
		}
	}
	else if (m_iszSpawnObject)
	{
		UTIL_PrecacheOther(m_iszSpawnObject);
	}
	for (const char *sound : kSoundsToPrecache)
		PrecacheScriptSound(sound);
}

bool CBreakable::BuildPhysicsObject()
{
	CreateStaticPhysicsObject();
	return true;
}

void CBreakable::SetExplodeDamage(float value)
{
	// Stored whole: the integer conversion clamps what an int cannot hold.
	m_ExplosionMagnitude = ExplosionWholeNumber(value);
}

void CBreakable::SetInteraction(int interaction)
{
	// One bit of an int for each interaction, so only 0 to 31 fit; number 3 sets the bit worth 8.
	// Others are ignored, as a shift that wide is undefined.
	if (interaction >= 0 && interaction < 32)
		m_iInteractions |= 1 << interaction;
}

bool CBreakable::HasInteraction(int interaction)
{
	return interaction >= 0 && interaction < 32 && (m_iInteractions & (1 << interaction)) != 0;
}

void CBreakable::NotifyPickedUp(CBasePlayer *player, int reason)
{
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
}

void CBreakable::NotifyDropped(CBasePlayer *player, int reason)
{
	// Dropping renews the time, so the window of GetRecentPhysicsAttacker counts from the release
	// and not from the pick-up.
	m_hPhysicsAttacker = player;
	m_flLastPhysicsInfluenceTime = Now();
}

CBaseEntity *CBreakable::GetRecentPhysicsAttacker(float window)
{
	// The edge of the window still counts: dropped at 10 s with a window of 5 s, the player is
	// named up to 15 s. The handle also gives null once the player is gone.
	return Now() - m_flLastPhysicsInfluenceTime <= window ? m_hPhysicsAttacker.Get() : nullptr;
}

int CBreakable::DrawDebugText()
{
	int line = BaseClass::DrawDebugText();
	if (!(m_debugOverlays & OVERLAY_TEXT_BIT))
		return line;
	char text[512];
	if (m_iMaxHealth)
	{
		snprintf(text, sizeof(text), "Health: %i", m_iHealth);
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	if (m_iszBasePropData)
	{
		snprintf(text, sizeof(text), "Base PropData: %s", static_cast<const char *>(m_iszBasePropData));
		DrawOverlayText(line++, text, 0.0f, 255, 255, 255, 255);
	}
	return line;
}

void CBreakable::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	// About half of the hits show an effect; the damage itself goes to the base class either way.
	if (RandomIntOrLow(0, 1) && trace)
	{
		if (m_Material == matComputer)
		{
			CEffectsServer::GetInstance()->Sparks(trace->m_vecEnd, 1, 1, nullptr);
			EmitSound("Breakable.Computer");
		}
		else if (m_Material == matUnbreakableGlass)
		{
			CEffectsServer::GetInstance()->ArmorRicochet(trace->m_vecEnd, -direction);
		}
	}
	BaseClass::TakeTracedHit(info, direction, trace);
}

const char *CBreakable::GetDamageDecalName(int damageType, char surfaceMaterial)
{
	if (m_Material == matGlass)
		return "GlassBreak";
	if (m_Material == matUnbreakableGlass)
		return "BulletProof";
	return BaseClass::GetDamageDecalName(damageType, surfaceMaterial);
}

int CBreakable::ApplyDamage(const CTakeDamageInfo &info)
{
	return BreakableApplyDamage(info);
}

// Kept apart from ApplyDamage so that CPushable can call it after its own flag test. Returns 0
// when the hit is ignored and 1 when it was dealt with, even if a filter refused it.
int CBreakable::BreakableApplyDamage(const CTakeDamageInfo &info)
{
	CTakeDamageInfo damage = info;
	// The threshold is compared before any scaling: with a minimum of 20, a hit of 19 is lost,
	// while a hit of 20 counts even if it is then scaled down to 5.
	if (m_takedamage == DAMAGE_NO || damage.GetDamage() < static_cast<float>(m_iMinHealthDmg))
		return 0;
	if (!DamageFilterAllows(damage))
	{
		m_bTookPhysicsDamage = false;
		return 1;
	}
	if (m_Material == matUnbreakableGlass)
		return 0;
	// Scaled on the copy, so the caller's damage info stays as it was.
	damage.SetDamage(PropDamageScale(damage, this));

	// The base lowers the health; the breakable applies the change itself so
	// that its output fires and it breaks.
	const int oldHealth = m_iHealth;
	BaseClass::ApplyDamage(damage);
	const int newHealth = m_iHealth;
	// The old health goes back so that ApplyHealthChange sees a difference. If the base took 50
	// down to 30, it is called with 30 while the field reads 50; without this step it would find
	// nothing changed and neither fire nor break.
	m_iHealth = oldHealth;
	const bool intact = ApplyHealthChange(newHealth, damage.AttackerEntity());
	// A broken brush has already made its break sound, and burning would repeat the hit sound at
	// each tick.
	if (intact && m_takedamage == DAMAGE_YES && !(damage.GetDamageType() & DMG_BURN))
		PlayDamageSound();
	return 1;
}

// The one place where health changes take effect. Returns false once the health has fallen below 1
// and the break was asked for, true while the brush stands.
bool CBreakable::ApplyHealthChange(int newHealth, CBaseEntity *activator)
{
	// No change, no output: setting the health to its present value does nothing at all.
	if (newHealth == m_iHealth)
		return true;
	StoreHealth(newHealth);
	if (m_iMaxHealth == 0)
		m_iMaxHealth = 1;
	// The output carries a share from 0 to 1: 30 of 50 gives 0.6, 150 of 100 stops at 1 and -20 at
	// 0.
	const float fraction = std::clamp(static_cast<float>(m_iHealth) / static_cast<float>(m_iMaxHealth), 0.0f, 1.0f);
	variant_t value;
	value.AssignFloat(fraction);
	m_OnHealthChanged.Fire(value, activator, this);
	if (m_iHealth < 1)
	{
		BreakBy(activator);
		return false;
	}
	// Reached by any change that leaves the brush whole, so a brush that spawned with 0 health can
	// be damaged after an input gives it some.
	StoreTakeDamageMode((m_spawnflags & SF_BREAK_TRIGGER_ONLY) ? DAMAGE_NO : DAMAGE_YES);
	return true;
}

void CBreakable::BreakBy(CBaseEntity *breaker)
{
	if (m_Material == matUnbreakableGlass)
		return;
	QAngle angles = GetLocalAngles();
	angles.y = m_angle;
	AssignLocalAngles(angles);
	// Stored before Die, which names the breaker in the game event and as the activator of
	// OnBreak.
	m_hBreaker = breaker;
	Die();
}

void CBreakable::InputBreak(inputdata_t &data)
{
	// Goes past the health and the damage mode, so it also breaks brushes that take no damage, and
	// OnHealthChanged does not fire.
	BreakBy(data.pActivator);
}

void CBreakable::InputSetHealth(inputdata_t &data)
{
	ApplyHealthChange(data.value.Int(), data.pActivator);
}

void CBreakable::InputAddHealth(inputdata_t &data)
{
	ApplyHealthChange(ClampedHealth(static_cast<int64_t>(m_iHealth) + data.value.Int()), data.pActivator);
}

void CBreakable::InputRemoveHealth(inputdata_t &data)
{
	ApplyHealthChange(ClampedHealth(static_cast<int64_t>(m_iHealth) - data.value.Int()), data.pActivator);
}

void CBreakable::PlayDamageSound()
{
	int pitch = 100;
	// About one hit in three varies its pitch, from 95 to 129; the others play at 100.
	if (RandomIntOrLow(0, 2) == 0)
		pitch = 95 + RandomIntOrLow(0, 34);
	const float volume = RandomFloatOrLow(0.75f, 1.0f);
	int material = m_Material;
	// Half of the hits on a computer sound like metal.
	if (material == matComputer && RandomIntOrLow(0, 1))
		material = matMetal;
	const char *name = DamageSoundName(material);
	SoundScriptParams params;
	if (!name || !LookupSoundParameters(name, params))
		return;
	CPASAttenuationFilter filter(this, kSoundAttenuation);
	EmitLookedUpSound(this, EntityIndex(), params, volume, pitch, filter);
}

void CBreakable::PlayMaterialSound(int entityIndex, int material, float volume)
{
	const char *name = BreakableMaterialSoundName(material);
	SoundScriptParams params;
	if (!name || !LookupSoundParameters(name, params))
		return;
	CBaseEntity *entity = UTIL_EntityAtIndex(entityIndex);
	if (!entity)
		return;
	// Earshot follows the sound's own level here, whereas PlayDamageSound and Die use one fixed
	// attenuation.
	CPASAttenuationFilter filter(entity, params.m_nSoundLevel);
	EmitLookedUpSound(entity, entityIndex, params, volume, 100, filter);
}

void CBreakable::BreakTouch(CBaseEntity *other)
{
	if (!other || !other->IsPlayerClass() || m_Material == matUnbreakableGlass)
		return;
	if (m_spawnflags & SF_BREAK_TOUCH)
	{
		// A hundredth of the speed is the damage: a player at 300 units per second does 3, which
		// breaks a brush of up to 3 health and costs the player 0.75. A slower touch does no
		// damage at all.
		const float amount = other->GetSmoothVelocity().Length() * 0.01f;
		if (amount >= static_cast<float>(m_iHealth))
		{
			// Damage must be on, or BreakableApplyDamage would return at once.
			StoreTakeDamageMode(DAMAGE_YES);
			// Cleared before the damage, so that further contact does not start a second break.
			SetTouch(nullptr);
			CTakeDamageInfo crush(other, other, amount, DMG_CRUSH);
			ApplyDamage(crush);
			// Running into it hurts the player too.
			CTakeDamageInfo cut(this, this, amount / 4.0f, DMG_SLASH);
			Vector away = other->CurrentAbsOrigin() - CurrentAbsOrigin();
			ComputeDamageForceAlong(&cut, away, CurrentAbsOrigin(), 1.0f);
			other->TakeDamage(cut);
		}
	}
	if ((m_spawnflags & SF_BREAK_PRESSURE) && other->GroundEntity() == this)
	{
		PlayDamageSound();
		// Die runs from the think without passing BreakBy, so the breaker has to be stored here.
		m_hBreaker = other;
		SetThinkContext(static_cast<BASEPTR>(&CBreakable::Die), 0.0f, nullptr);
		// Otherwise a player who stays on the brush would push the break back with every touch.
		SetTouch(nullptr);
		ScheduleThink(Now() + m_flPressureDelay);
	}
}

void CBreakable::PhysicsCollided(int index, CGameCollisionEvent *event)
{
	BreakablePhysicsCollided(index, event);
}

void CBreakable::BreakablePhysicsCollided(int index, CGameCollisionEvent *event)
{
	BaseClass::PhysicsCollided(index, event);
	// A collision has two sides, 0 and 1, and index is this brush's own, so the negation picks the
	// hitter.
	const int other = !index;
	Vector position(0.0f, 0.0f, 0.0f);
	if (event->pInternalData)
		event->pInternalData->GetContactPoint(position);
	IPhysicsObject *object = event->pObjects[index];
	// Mass times velocity after the impact: 30 kg at 100 units per second gives 3000.
	Vector force = event->postVelocity[index] * (object ? object->GetMass() : 0.0f);
	if (force == Vector(0.0f, 0.0f, 0.0f))
	{
		// A motion-disabled brush does not move: the hitter's momentum.
		IPhysicsObject *otherObject = event->pObjects[other];
		force = event->postVelocity[other] * (otherObject ? otherObject->GetMass() : 0.0f);
	}

	float damage;
	int damageType = DMG_CRUSH;
	// Tested first, so it wins when the flag against physics damage is set as well. One point more
	// than the health is enough for any contact to break the brush, as long as no filter or damage
	// scale lowers it.
	if (m_spawnflags & SF_BREAK_PHYSICS_BREAK_IMMEDIATELY)
	{
		m_bTookPhysicsDamage = true;
		damage = static_cast<float>(m_iHealth) + 1.0f;
	}
	else if (m_spawnflags & SF_BREAK_DONT_TAKE_PHYSICS_DAMAGE)
	{
		return;
	}
	else
	{
		const char *table = m_iszPhysicsDamageTableName ? static_cast<const char *>(m_iszPhysicsDamageTableName)
														: nullptr;
		damage = CalculateDefaultPhysicsDamage(index, event, m_impactEnergyScale, true, damageType, table, false);
		// Written as a negation so that a result that is not a number is dropped too.
		if (!(damage > 0.0f))
			return;
	}
	CBaseEntity *hitter = event->pEntities[other];
	CTakeDamageInfo info(hitter, hitter, force, position, damage, damageType);
	// Queued rather than applied here: breaking releases the physics object, which must not happen
	// while the physics engine is still reporting the collision.
	PhysicsQueueCollisionDamage(this, info, event, index);
}

// Plays the break once: event and sound, pieces, then the brush leaves the world, and last come
// the dropped object and the explosion. The brush itself lives on for a moment, because callers
// such as BreakTouch still use it after this returns.
void CBreakable::Die()
{
	int pitch = 95 + RandomIntOrLow(0, 29);
	// The range is 95 to 124, and values from 98 to 102 snap to the natural pitch of 100.
	if (pitch > 97 && pitch < 103)
		pitch = 100;
	// The further the health is from zero, the louder the break: -10 adds 0.1, up to full volume.
	const float volume = std::min(RandomFloatOrLow(0.85f, 1.0f) + std::fabs(static_cast<float>(m_iHealth)) * 0.01f,
		1.0f);

	const char *soundName = BreakSoundName(m_Material);
	int breakFlag = BreakableMaterialBreakFlag(m_Material);
	const bool silent = m_Material == matUnbreakableGlass || m_Material == matNone;
	if (silent)
	{
		soundName = nullptr;
		breakFlag = 0;
	}
	else
	{
		CBaseEntity *breaker = m_hBreaker.Get();
		// The event is sent only when a player broke the brush; the sound below does not depend on
		// it.
		if (breaker && breaker->IsPlayerClass() && gameeventmanager)
		{
			if (IGameEvent *event = gameeventmanager->CreateEvent("break_breakable"))
			{
				event->SetInt("userid", engine ? engine->GetPlayerUserId(breaker->GetEdict()) : -1);
				event->SetInt("entindex", EntityIndex());
				event->SetInt("material", breakFlag);
				gameeventmanager->FireEvent(event);
			}
		}
		SoundScriptParams params;
		if (soundName && LookupSoundParameters(soundName, params))
		{
			CPASAttenuationFilter filter(this, kSoundAttenuation);
			EmitLookedUpSound(this, EntityIndex(), params, volume, pitch, filter);
		}
	}

	Vector velocity(0.0f, 0.0f, 0.0f);
	switch (m_Explosion)
	{
	case expRandom:
		break;
	case expDirected:
		// The minus sign sends the pieces against the attack direction, at 200 units per second.
		velocity = g_vecAttackDir * -kPieceSpeed;
		break;
	case expUsePrecise:
	{
		Vector forward;
		// The key holds angles, not a direction vector: "0 90 0" throws the pieces along +Y.
		AnglesToForward(m_GibDir, forward);
		velocity = forward * kPieceSpeed;
		break;
	}
	default:
		DevMsg("**ERROR - Unspecified gib dir method in func_breakable!\n");
		break;
	}

	const Vector spot = GetWorldCentre();
	const QAngle angles = CollisionProp()->CollisionAngles();
	const Vector size = CollisionProp()->BoxMaxs() - CollisionProp()->BoxMins();
	CPVSFilter filter(spot);
	// Half the surface of the box, with one piece for each 432 square units. A pane of 100 by 100
	// by 10 has 12000, so 27 pieces, cut to 15 by the default limit; a cube of 10 units has 300
	// and gives none.
	const float area = size.x * size.y + size.y * size.z + size.z * size.x;
	int pieces = static_cast<int>(area / 432.0f);
	pieces = std::min(pieces, func_break_max_pieces.GetInt());
	for (int i = 0; i < pieces; ++i)
	{
		// Picked anew for each piece, so one break can mix the models of its group.
		const char *chunk = g_PropDataSystem.PickChunkModel(m_iszModelName ? m_iszModelName : "", -1);
		// A group without models has nothing to show.
		if (!chunk || !modelinfo || !g_pTempEnts)
			continue;
		const int modelIndex = modelinfo->GetModelIndex(chunk);
		// Each call sends a single piece; all but the first carry the extra flag.
		g_pTempEnts->BreakModel(filter, 0.0f, &spot, &angles, &size, &velocity, modelIndex, kPieceRandomisation, 1,
			kPieceLife, breakFlag | (i > 0 ? kFollowingPieceFlag : 0));
	}

	DropStandingEntities();
	// Without a name the brush can no longer be found by inputs, including those that OnBreak
	// sends next.
	m_iName = nullptr;
	// Set before the object and the explosion are created, so the dying brush does not block them.
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	m_OnBreak.FireWithoutValue(m_hBreaker.Get(), this);
	ReleasePhysicsObject();
	// This also replaces Die as the think function after a pressure break, so it cannot run again
	// from there.
	SetThinkContext(static_cast<BASEPTR>(&CBaseEntity::SUB_Remove), 0.0f, nullptr);
	ScheduleThink(Now() + kRemoveDelay);

	if (m_iszSpawnObject)
		CBaseEntity::CreateSpawned(m_iszSpawnObject, spot, angles, this);
	// The radius alone decides whether there is an explosion; damage without a radius makes none.
	if (GetExplodeRadius() > 0.0f)
	{
		CreateExplosion(spot, angles, this, ExplosionWholeNumber(GetExplodeDamage()),
			ExplosionWholeNumber(GetExplodeRadius()), true, 0.0f, false, false);
	}
}

void CBreakable::DropStandingEntities()
{
	Vector mins, maxs;
	CollisionProp()->LocalBoxToWorldBox(CollisionProp()->BoxMins(), CollisionProp()->BoxMaxs(), &mins, &maxs);
	// The box reaches 1 unit below and 8 above, since what stands on the brush lies outside its
	// bounds: a top at 64 is searched up to 72.
	mins.z -= 1.0f;
	maxs.z += 8.0f;
	CBaseEntity *list[kMaxDroppedEntities];
	CFlaggedEntitiesEnum standing(list, kMaxDroppedEntities, FL_ONGROUND);
	const int count = UTIL_CollectEntitiesInBox(mins, maxs, &standing);
	// Without this they would go on resting on a ground that is about to vanish, and not fall.
	for (int i = 0; i < count; ++i)
		list[i]->AssignGroundEntity(nullptr);
}

// ---------------------------------------------------------------------------
// func_pushable

void CPushable::SpawnEntity()
{
	// Without the flag the brush skips the breakable set-up: no touch function, no prop data and
	// no damage mode.
	if (m_spawnflags & SF_PUSH_BREAKABLE)
	{
		BaseClass::SpawnEntity();
		return;
	}
	PrecacheAssets();
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	SetMoveKind(MOVETYPE_PUSH);
	AssignModel(m_ModelName);
	BuildPhysicsObject();
}

int CPushable::GetCapabilityFlags()
{
	return CBaseEntity::GetCapabilityFlags() | kPushableCapability;
}

int CPushable::ApplyDamage(const CTakeDamageInfo &info)
{
	// The hit is reported as taken, but the health stays as it is.
	if (!(m_spawnflags & SF_PUSH_BREAKABLE))
		return 1;
	return BreakableApplyDamage(info);
}

void CPushable::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	CBaseEntity::ReceiveUse(activator, caller, useType, value);
}

bool CPushable::BuildPhysicsObject()
{
	// The mass is fixed, whatever the size of the model; if no object could be made there is
	// nothing to set.
	if (IPhysicsObject *object = CreatePhysicsFromModel(SOLID_VPHYSICS, 0, false))
		object->SetMass(kPushableMass);
	return true;
}

void CPushable::PhysicsCollided(int index, CGameCollisionEvent *event)
{
	// Being pushed by a player does it no harm.
	CBaseEntity *other = event->pEntities[!index];
	if (other && other->IsPlayerClass())
	{
		// Calls the entity base directly, so a player's contact does no damage even with the flag
		// that breaks the brush at any collision.
		CBaseEntity::PhysicsCollided(index, event);
		return;
	}
	BreakablePhysicsCollided(index, event);
}
