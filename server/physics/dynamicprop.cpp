/*
 * Runs model props that animate but are not moved by physics, ornaments that attach to other
 * entities, and two console commands for placing and turning entities. SpawnEntity settles class
 * name and solidity, starts an animation and builds collision, either as bone followers or as one
 * static object. From then on AnimThink is the engine of the prop: it starts pending sequences,
 * picks random ones, fires the outputs, moves the followers and advances the frame, and it must
 * reschedule itself to go on. COrnamentProp reuses all this but stays hidden and not solid until
 * it is attached.
 */
#include "server/physics/dynamicprop.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/imodelinfo.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/util/gametime.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/entitylist.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "server/physics/physicsprop.h"
#include "server/game/gamerules.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

REGISTER_ENTITY_FACTORY(dynamic_prop, CDynamicProp);
REGISTER_ENTITY_FACTORY(prop_dynamic, CDynamicProp);
REGISTER_ENTITY_FACTORY(prop_dynamic_override, CDynamicProp);
REGISTER_ENTITY_FACTORY(prop_dynamic_ornament, COrnamentProp);

// Animation event that sends its option text as an input to the prop itself.
#define AE_DYNAMICPROP_INPUT 1100
// The entity state bit a resting prop keeps (cleared while it animates).
#define EFL_DYNAMICPROP_RESTING EFL_CONSTRUCTED

namespace
{
float TickInterval()
{
	// The fallback serves calls made while the globals are not set.
	return gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.015f;
}
} // namespace

#define DYNPROP_OFFSET(field) static_cast<int>(offsetof(CDynamicProp, field))

// The comma expression runs the builder of the base table before taking its address, so the base
// is filled in whatever order the static objects are initialised.
BEGIN_SEND_TABLE(DT_DynamicProp)
	MakeSendPropTable("baseclass", 0, (DT_BreakableProp_BuildSendTable(), &DT_BreakableProp)),
	MakeSendPropInteger("m_bUseHitboxesForRenderBox", DYNPROP_OFFSET(m_bUseHitboxesForRenderBox), 1, 1,
		SPROP_UNSIGNED),
END_SEND_TABLE(DT_DynamicProp)

IMPLEMENT_SERVER_CLASS_RECORD(CDynamicProp, DT_DynamicProp)

CServerClassRecord *CDynamicProp::GetNetworkClass()
{
	return &g_CDynamicProp_ServerClass;
}

// "Enable" and "Disable" are second names for "TurnOn" and "TurnOff" and run the same handlers.
BEGIN_DATADESC(CDynamicProp)
	DEFINE_KEYFIELD(m_iszDefaultAnim, FIELD_STRING, "DefaultAnim"),
	DEFINE_KEYFIELD(m_bRandomAnimator, FIELD_BOOLEAN, "RandomAnimation"),
	DEFINE_FIELD(m_flNextRandAnim, FIELD_TIME),
	DEFINE_KEYFIELD(m_flMinRandAnimTime, FIELD_FLOAT, "MinAnimTime"),
	DEFINE_KEYFIELD(m_flMaxRandAnimTime, FIELD_FLOAT, "MaxAnimTime"),
	DEFINE_KEYFIELD(m_bStartDisabled, FIELD_BOOLEAN, "StartDisabled"),
	DEFINE_FIELD(m_bUseHitboxesForRenderBox, FIELD_BOOLEAN),
	DEFINE_FIELD(m_nPendingSequence, FIELD_SHORT),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetAnimation", InputSetAnimation),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetDefaultAnimation", InputSetDefaultAnimation),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOn", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "TurnOff", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "Enable", InputTurnOn),
	DEFINE_INPUTFUNC(FIELD_VOID, "Disable", InputTurnOff),
	DEFINE_INPUTFUNC(FIELD_VOID, "EnableCollision", InputEnableCollision),
	DEFINE_INPUTFUNC(FIELD_VOID, "DisableCollision", InputDisableCollision),
	DEFINE_OUTPUT(m_pOutputAnimBegun, "OnAnimationBegun"),
	DEFINE_OUTPUT(m_pOutputAnimOver, "OnAnimationDone"),
	DEFINE_FUNCTION(AnimThink),
END_DATADESC()

CDynamicProp::CDynamicProp()
{
	if (g_pGameRules && g_pGameRules->IsMultiplayerGame())
		TurnOnClientSideAnimation();
}

bool CDynamicProp::OverridesPropData()
{
	// True only until SpawnEntity renames the class to "prop_dynamic", so it has to be asked
	// during the base spawn or earlier.
	return !strcmp(GetClassname(), "prop_dynamic_override");
}

bool CDynamicProp::CollidesWithGroup(int collisionGroup, int contentsMask) const
{
	if (m_bDisableCollisions)
		return false;
	return BaseClass::CollidesWithGroup(collisionGroup, contentsMask);
}

void CDynamicProp::SpawnEntity()
{
	// Renamed before the prop-data checks: a "dynamic_prop" is refused exactly
	// like a "prop_dynamic".
	if (!strcmp(GetClassname(), "dynamic_prop"))
		m_iClassname = MakePooledString("prop_dynamic");
	// A prop without a solid gets a box that blocks nothing. Its kind is then no longer
	// SOLID_NONE, so BuildPhysicsObject can still make a static object for it unless the
	// no-physics spawn flag is set.
	if (!strcmp(GetClassname(), "prop_dynamic") && CollisionProp()->SolidKind() == SOLID_NONE)
	{
		CollisionProp()->SetSolidKind(SOLID_OBB);
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	}

	BaseClass::SpawnEntity();
	// The base spawn can refuse the prop; nothing more may be built on it then.
	if (IsMarkedForDeletion())
		return;
	// The override name has done its work in the base spawn, so from here on all variants share
	// one class name.
	if (!strcmp(GetClassname(), "dynamic_prop") || !strcmp(GetClassname(), "prop_dynamic_override"))
		m_iClassname = MakePooledString("prop_dynamic");

	AddEngineFlags(EFL_DYNAMICPROP_RESTING);
	if (m_bRandomAnimator || (m_iszDefaultAnim && m_iszDefaultAnim[0]))
	{
		RemoveEngineFlags(EFL_DYNAMICPROP_RESTING);
		if (m_bRandomAnimator)
		{
			SetThinkContext(static_cast<BASEPTR>(&CDynamicProp::AnimThink), 0.0f, nullptr);
			m_flNextRandAnim = Now() + RandomFloat(m_flMinRandAnimTime, m_flMaxRandAnimTime);
			// The 0.1 second margin makes the strict comparison in AnimThink succeed. With 7
			// seconds drawn at time 100, the change is due at 107 and the think runs at 107.1, so
			// 107 is less than the current time.
			ScheduleThink(m_flNextRandAnim + 0.1f);
		}
		else
			PlayAnimationByName(m_iszDefaultAnim);
	}

	BuildPhysicsObject();
	if (m_bStartDisabled)
		AddEffectFlags(EF_NODRAW);
	if (!m_bBlockLOSSetByPropData)
		ComputeBlocksSight();
	m_bUseHitboxesForRenderBox = (m_spawnflags & SF_DYNAMICPROP_USEHITBOX_FOR_RENDERBOX) != 0;
	// The flag is written directly, so the change has to be reported for clients to receive it.
	NoteNetworkVarChanged(&m_bUseHitboxesForRenderBox);
	m_bDisableCollisions = (m_spawnflags & SF_DYNAMICPROP_DISABLE_COLLISION) != 0;
}

void CDynamicProp::AfterRestore()
{
	BaseClass::AfterRestore();
	// Bone followers are not saved, and a prop that has them holds no object of its own, so this
	// also recreates the followers after a restore.
	if (!PhysicsObject())
		BuildPhysicsObject();
}

void CDynamicProp::PrepareForRemoval()
{
	// Followers are entities of their own and would outlive the prop if they were not removed
	// here.
	if (m_pBoneFollowers)
		m_pBoneFollowers->DestroyFollowers();
	BaseClass::PrepareForRemoval();
}

bool CDynamicProp::BuildPhysicsObject()
{
	KeyValues *values = ModelKeyValues(m_nModelIndex);
	KeyValues *followers = values ? values->LookupKey("bone_followers") : nullptr;
	if (followers)
	{
		// The followers do the colliding, so the prop's own hull must not block as well.
		CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
		if (!m_pBoneFollowers)
			m_pBoneFollowers = std::make_unique<CBoneFollowerSet>();
		for (KeyValues *key = followers->FirstValueChild(); key; key = key->NextValueSibling())
			m_pBoneFollowers->AddFollower(this, key->ReadString());
	}
	if (values)
		values->Destroy();
	// Tells only whether the block existed. The tree was destroyed above, so the pointer must not
	// be followed any more.
	if (followers)
		return true;
	// A solid prop gets its static object even with the no-physics flag; the flag counts only for
	// props that are not solid.
	if (CollisionProp()->SolidKind() != SOLID_NONE &&
		(CollisionProp()->IsSolid() || !(m_spawnflags & SF_DYNAMICPROP_NO_VPHYSICS)))
		CreateStaticPhysicsObject();
	return true;
}

void CDynamicProp::OnAnimEvent(AnimEvent *event)
{
	if (event->m_nEvent == AE_DYNAMICPROP_INPUT)
	{
		variant_t empty;
		// The option text is the input's name and no value goes with it: an event with the option
		// "TurnOff" hides the prop.
		ReceiveInput(event->m_pOptions ? event->m_pOptions : "", this, this, empty, 0);
		return;
	}
	BaseClass::OnAnimEvent(event);
}

void CDynamicProp::PlayAnimationByName(const char *name)
{
	if (!name || !name[0])
		return;
	const int sequence = FindSequenceByName(name);
	if (sequence >= 0)
	{
		PlaySequence(sequence);
		// Fires when the animation is requested, which can be before it starts if PlaySequence has
		// to wait for the data.
		m_pOutputAnimBegun.FireWithoutValue(nullptr, this);
		return;
	}
	// An unknown name falls back to sequence 0 without firing the output or scheduling a think.
	Msg("Dynamic prop %s: no sequence named:%s\n", GetDebugLabel(this), name);
	AssignSequence(0);
}

void CDynamicProp::StartSequenceNow(int sequence)
{
	m_flCycle = 0.0f;
	NoteNetworkVarChanged(&m_flCycle);
	StoreAnimTime(Now());
	ResetSequence(sequence);
	// The prop spawn leaves the playback rate at 0, which would hold the cycle
	// still for ever: no animation would finish and "OnAnimationDone" would
	// never fire. A started sequence plays at the normal rate.
	if (m_flPlaybackRate == 0.0f)
		StorePlaybackRate(1.0f);
	ToggleClientFrameReset();
	RemoveEngineFlags(EFL_DYNAMICPROP_RESTING);
}

void CDynamicProp::PlaySequence(int sequence)
{
	SetThinkContext(static_cast<BASEPTR>(&CDynamicProp::AnimThink), 0.0f, nullptr);
	// Data that is not loaded yet must not be played. The sequence is parked in m_nPendingSequence
	// and AnimThink tries again every tick until it can start.
	if (SequenceAnimDataLoaded(sequence))
	{
		StartSequenceNow(sequence);
		ScheduleThink(Now() + 0.1f);
	}
	else
	{
		m_nPendingSequence = static_cast<short>(sequence);
		ScheduleThink(Now());
	}
}

void CDynamicProp::AnimThink()
{
	// The value -1 means that nothing is waiting. While the data is missing the think ends here,
	// so no output fires and the frame does not advance.
	if (m_nPendingSequence != -1)
	{
		if (!SequenceAnimDataLoaded(m_nPendingSequence))
		{
			ScheduleThink(Now() + TickInterval());
			return;
		}
		StartSequenceNow(m_nPendingSequence);
		m_nPendingSequence = -1;
	}

	if (m_bRandomAnimator && m_flNextRandAnim < Now())
	{
		ResetSequence(SelectWeightedSequence(FindActivityByName("ACT_IDLE")));
		ToggleClientFrameReset();
		m_pOutputAnimBegun.FireWithoutValue(nullptr, this);
		// A new time is drawn at each change, so the pauses vary between the minimum and maximum.
		m_flNextRandAnim = Now() + RandomFloat(m_flMinRandAnimTime, m_flMaxRandAnimTime);
	}

	// Reached only by sequences that do not loop; a looping one never fires "OnAnimationDone" and
	// keeps thinking every 0.1 seconds. At the end a random prop sleeps until its next change and
	// a prop with a default animation plays that again. With neither, no further think is
	// scheduled here.
	if (m_flCycle >= 0.999f && !m_bSequenceLoops)
	{
		m_pOutputAnimOver.FireWithoutValue(nullptr, this);
		if (m_bRandomAnimator)
			ScheduleThink(m_flNextRandAnim + 0.1f);
		else if (m_iszDefaultAnim && m_iszDefaultAnim[0])
			PlayAnimationByName(m_iszDefaultAnim);
	}
	else
		ScheduleThink(Now() + 0.1f);

	// Followers are moved only from this think, so they stop getting new targets when it is no
	// longer scheduled. They are aimed before the frame advances.
	if (m_pBoneFollowers)
		m_pBoneFollowers->UpdateFollowers();
	AdvanceFrame();
	FireSequenceEvents(this);
}

void CDynamicProp::InputSetAnimation(inputdata_t &data)
{
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : data.value.ToText();
	PlayAnimationByName(name);
}

void CDynamicProp::InputSetDefaultAnimation(inputdata_t &data)
{
	// Only stored: it plays when the current animation ends. A value that is not a string clears
	// the default.
	m_iszDefaultAnim = data.value.FieldType() == FIELD_STRING ? data.value.String() : nullptr;
}

void CDynamicProp::InputTurnOn(inputdata_t &data)
{
	AndEffects(~EF_NODRAW);
	// A hidden entity may have been withheld from clients, so the transmit state is worked out
	// again once it is visible.
	RefreshTransmitState();
}

void CDynamicProp::InputTurnOff(inputdata_t &data)
{
	AddEffectFlags(EF_NODRAW);
}

// ---------------------------------------------------------------------------
// COrnamentProp

BEGIN_DATADESC(COrnamentProp)
	DEFINE_KEYFIELD(m_initialOwner, FIELD_STRING, "InitialOwner"),
	DEFINE_INPUTFUNC(FIELD_STRING, "SetAttached", InputSetAttached),
	DEFINE_INPUTFUNC(FIELD_VOID, "Detach", InputDetach),
END_DATADESC()

void COrnamentProp::HideDetached()
{
	// The common resting state of a new and a detached ornament: no owner, no movement, not solid,
	// not drawn.
	StoreOwnerEntity(nullptr);
	CollisionProp()->AddSolidFlags(FSOLID_NOT_SOLID);
	SetMoveKind(MOVETYPE_NONE);
	AddEffectFlags(EF_NODRAW);
}

void COrnamentProp::SpawnEntity()
{
	BaseClass::SpawnEntity();
	if (IsMarkedForDeletion())
		return;
	// Comes after the base spawn, which sets up solidity and drawing and could otherwise undo it.
	HideDetached();
}

void COrnamentProp::ActivateOnLevelStart()
{
	// The animated-model activation, skipping the prop's own health warning,
	// which names the ornament's advice instead.
	CBaseAnimating::ActivateOnLevelStart();
	if (m_takedamage == DAMAGE_NO && m_iHealth != 0)
		Warning("%s has a health specified in model '%s'. Use prop_physics or prop_dynamic instead.\n",
			GetClassname(), m_ModelName ? m_ModelName : "");
	// Done at activation rather than in SpawnEntity, because the entity named may spawn after the
	// ornament.
	if (m_initialOwner && m_initialOwner[0])
		AttachToNamed(m_initialOwner, nullptr, nullptr);
}

void COrnamentProp::AttachToNamed(const char *name, CBaseEntity *activator, CBaseEntity *caller)
{
	// Activator and caller let the search resolve names that refer to them; at level start both
	// are null.
	CBaseEntity *target = gEntList.FindEntityNamed(nullptr, name, nullptr, activator, caller);
	// An unknown name changes nothing: a hidden ornament stays hidden and an attached one stays
	// where it is.
	if (!target)
		return;
	AndEffects(~EF_NODRAW);
	RefreshTransmitState();
	AttachAndFollow(target, true);
}

void COrnamentProp::InputSetAttached(inputdata_t &data)
{
	const char *name = data.value.FieldType() == FIELD_STRING ? data.value.String() : data.value.ToText();
	if (name && name[0])
		AttachToNamed(name, data.pActivator, data.pCaller);
}

void COrnamentProp::InputDetach(inputdata_t &data)
{
	HideDetached();
}

// ---------------------------------------------------------------------------
// "prop_dynamic_create" and "ent_rotate"

QAngle SurfaceOrientation(const Vector &normal)
{
	// Builds axes whose up is the surface normal. For a floor, normal (0, 0, 1), left becomes (0,
	// 1, 0) and forward (1, 0, 0), so the prop stands unrotated.
	Vector left, forward;
	VectorCrossProduct(normal, Vector(1, 0, 0), left);
	// A normal along the x axis makes the first product zero, which cannot be normalised. Crossing
	// with z instead gives left (0, -1, 0) and forward (0, 0, 1) for the normal (1, 0, 0).
	if (left.Length() < 0.001f)
		VectorCrossProduct(normal, Vector(0, 0, 1), left);
	VectorNormalize(left);
	VectorCrossProduct(left, normal, forward);
	VectorNormalize(forward);
	Vector up = normal;
	VectorNormalize(up);
	Matrix3x4 matrix;
	Matrix3x4FromAxes(matrix, Vector(0, 0, 0), forward, left, up);
	QAngle angles;
	Matrix3x4ToAngles(matrix, angles);
	return angles;
}

namespace
{
void PropDynamicCreateCommand()
{
	if (!engine || engine->Cmd_Argc() != 2)
		return;
	const char *argument = engine->Cmd_Argv(1);
	// Checked before the name becomes part of a file path.
	if (!SafeModelArgument(argument))
	{
		Msg("prop_dynamic_create: bad model name \"%s\"\n", argument);
		return;
	}
	CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(1));
	if (!player)
		return;
	Vector forward;
	AnglesToForward(player->GetEyeOrientation(), forward);
	const Vector start = player->GetEyePoint();
	CTraceResult trace;
	UTIL_TraceLineIgnore(start, start + forward * 56755.84f, 0x202400B, player, COLLISION_GROUP_NONE, &trace);
	if (trace.m_flFraction >= 1.0f)
		return;

	char path[512];
	snprintf(path, sizeof(path), "models/%s.mdl", argument);
	const int modelIndex = modelinfo ? modelinfo->GetModelIndex(path) : -1;
	// The index must be above 0 and have a model behind it; otherwise the command ends without
	// creating an entity.
	if (modelIndex <= 0 || !modelinfo->GetModel(modelIndex))
		return;

	const QAngle angles = SurfaceOrientation(trace.m_Plane.normal);
	CBaseEntity *prop = CreateEntityByName("dynamic_prop");
	if (!prop)
		return;
	char text[128];
	snprintf(text, sizeof(text), "%.10f %.10f %.10f", trace.m_vecEnd.x, trace.m_vecEnd.y, trace.m_vecEnd.z);
	// All keys have to be applied before RunEntitySpawn, since spawning reads them.
	prop->ApplyKeyValue("origin", text);
	snprintf(text, sizeof(text), "%.10f %.10f %.10f", angles.x, angles.y, angles.z);
	prop->ApplyKeyValue("angles", text);
	prop->ApplyKeyValue("model", path);
	prop->ApplyKeyValue("solid", modelinfo->GetCollisionModelSet(modelIndex) ? "6" : "2");
	prop->ApplyKeyValue("fademindist", "-1");
	prop->ApplyKeyValue("fademaxdist", "0");
	prop->ApplyKeyValue("fadescale", "1");
	// These times matter only if random animation is turned on, which the command does not do.
	prop->ApplyKeyValue("MinAnimTime", "5");
	prop->ApplyKeyValue("MaxAnimTime", "10");
	RunEntitySpawn(prop);
	// The level has already started, so the activation that map entities get then is run by hand.
	if (!prop->IsMarkedForDeletion())
		prop->ActivateOnLevelStart();
}

void EntRotateCommand()
{
	CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(1));
	if (!engine || !player || !g_EntityListServices.m_pfnFindEntityUnderAim)
		return;
	CBaseEntity *entity = g_EntityListServices.m_pfnFindEntityUnderAim(player);
	if (!entity)
		return;
	const float degrees = engine->Cmd_Argc() > 1 ? static_cast<float>(atof(engine->Cmd_Argv(1))) : 7.5f;
	// The text may parse as infinity or not a number, which would spoil the entity's angles.
	if (!std::isfinite(degrees))
		return;
	Matrix3x4 current, turn, result;
	AnglesToMatrix3x4(entity->GetLocalAngles(), current);
	AnglesToMatrix3x4(QAngle(0.0f, degrees, 0.0f), turn);
	// The turn is the right-hand factor, so it goes around the entity's own up axis: a tilted prop
	// spins on its base, not around the world's vertical.
	ConcatMatrix3x4(current, turn, result);
	QAngle angles;
	Matrix3x4ToAngles(result, angles);
	entity->AssignLocalAngles(angles);
}

ConCommand prop_dynamic_create("prop_dynamic_create", PropDynamicCreateCommand,
	"Creates a dynamic prop with a specific .mdl aimed away from where the player is looking.\n\tArguments: {.mdl "
	"name}",
	FCVAR_CHEAT);
ConCommand ent_rotate("ent_rotate", EntRotateCommand, "Rotates an entity by a specified # of degrees", FCVAR_CHEAT);
} // namespace
