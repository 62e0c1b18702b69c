/*
 * Gives an animated entity collision bone by bone, through helper entities that each carry one
 * solid of its model. CBoneFollowerSet turns a bone name into a physics solid, creates a
 * CBoneFollower at that bone's transform, and on each UpdateFollowers call aims the follower's
 * physics shadow at the bone again. SyncFromPhysics copies the place of the physics object back to
 * the entity, while the event methods pass what happens to the follower on to its owner. The set
 * knows its owner and followers by handle, so a follower that is already gone is skipped.
 */
#include "server/physics/bonefollower.h"

#include "engine/imodelinfo.h"
#include "engine/iphysicscollision.h"
#include "engine/ivphysics.h"
#include "game_shared/animation/sequencemetrics.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/entity/effectflags.h"
#include "game_shared/entity/movekinds.h"
#include "server/animation/baseanimating.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/level/entityfactory.h"
#include "server/core/level/mapentities.h"
#include "server/core/net/sendtable.h"
#include "server/core/net/serverclass.h"
#include "server/core/util/debugdraw.h"
#include "server/core/util/entityutils.h"
#include "server/physics/physcollisionevents.h"
#include "game_shared/physics/physicsglue.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"

REGISTER_ENTITY_FACTORY(phys_bone_follower, CBoneFollower);

ConVar vcollide_wireframe("vcollide_wireframe", "0", FCVAR_CHEAT);

namespace
{
const uint16 kCallbackShadowCollision = 0x0004;
// Seconds a shadow is given to reach its bone. CDynamicProp::AnimThink updates its followers at
// the same 0.1 second spacing, so a shadow arrives about when the next target is set.
const float kFollowTime = 0.1f;
} // namespace

#define FOLLOWER_OFFSET(field) static_cast<int>(offsetof(CBoneFollower, field))

// The widths limit what clients can be told: 6 unsigned bits carry solids 0 to 63. Hit group and
// physics bone are not sent, as they only fill in server traces.
BEGIN_SEND_TABLE(DT_BoneFollower)
	MakeSendPropTable("baseclass", 0, &DT_BaseEntity),
	MakeSendPropInteger("m_modelIndex", FOLLOWER_OFFSET(m_modelIndex), 4, 11, 0),
	MakeSendPropInteger("m_solidIndex", FOLLOWER_OFFSET(m_solidIndex), 4, 6, SPROP_UNSIGNED),
END_SEND_TABLE(DT_BoneFollower)

IMPLEMENT_SERVER_CLASS_RECORD(CBoneFollower, DT_BoneFollower)

CServerClassRecord *CBoneFollower::GetNetworkClass()
{
	return &g_CBoneFollower_ServerClass;
}

BEGIN_DATADESC(CBoneFollower)
	DEFINE_FIELD(m_modelIndex, FIELD_MODELINDEX),
	DEFINE_FIELD(m_solidIndex, FIELD_INTEGER),
	DEFINE_FIELD(m_physicsBone, FIELD_INTEGER),
	DEFINE_FIELD(m_hitGroup, FIELD_INTEGER),
END_DATADESC()

bool CBoneFollower::InitFollower(CBaseEntity *owner, const char *modelName, PhysSolid &solid, const Vector &position,
	const QAngle &angles)
{
	AssignOwner(owner);
	AssignModel(modelName);
	AddEffectFlags(EF_NODRAW);
	// Read after AssignModel, so that it is the index of the model just set; the solid below is
	// built from it.
	m_modelIndex = m_nModelIndex;
	m_solidIndex = solid.index;
	SetAbsoluteOrigin(position);
	SetAbsoluteAngles(angles);
	SetMoveKind(MOVETYPE_PUSH);
	CollisionProp()->SetSolidKind(SOLID_VPHYSICS);
	// The group is copied once, here. A later change of the owner's group does not reach the
	// follower through this code.
	SetCollisionGroupValue(owner ? owner->m_CollisionGroup : 0);
	// These flags make traces call the entity's own test, RayTestCollision, which can then name
	// the owner in the result.
	CollisionProp()->AddSolidFlags(FSOLID_CUSTOMRAYTEST | FSOLID_CUSTOMBOXTEST);
	// Must be set before the object is created from these parameters. The cast matters because
	// pGameData is untyped: whoever reads it back has to get a CBaseEntity pointer.
	solid.params.pGameData = static_cast<CBaseEntity *>(this);
	IPhysicsObject *object = PhysCreateModelObject(this, m_modelIndex, position, angles, &solid);
	// On failure the entity keeps the owner, model and place set above but has no physics object,
	// and UpdateFollowers passes over it.
	if (!object)
		return false;
	// A shadow that collisions may neither move nor turn.
	object->SetShadow(1e4f, 1e4f, false, false);
	AssignPhysicsObject(object);
	Vector mins, maxs;
	if (g_pCollisionModels)
	{
		// Measured at the origin with no rotation, so the bounds are local to the follower and
		// stay valid as it moves.
		g_pCollisionModels->CollisionModelBounds(object->GetCollisionModel(), Vector(0.0f, 0.0f, 0.0f),
			QAngle(0.0f, 0.0f, 0.0f), &mins, &maxs);
		SetCollisionBounds(mins, maxs);
	}
	// Added to the flags already there, so the callbacks the object was created with are kept.
	object->SetCallbackFlags(object->GetCallbackFlags() | kCallbackShadowCollision);
	object->EnableGravity(false);
	if (IPhysicsShadowController *shadow = object->GetShadowController())
		shadow->SetPhysicallyControlled(true);
	return true;
}

int CBoneFollower::RecomputeTransmitState()
{
	// The variable is read only when the state is recomputed, so a new value has no effect on a
	// follower before then.
	return SetEdictTransmitFlags(vcollide_wireframe.GetInt() ? FL_EDICT_ALWAYS : FL_EDICT_DONTSEND);
}

int CBoneFollower::GetCapabilityFlags()
{
	CBaseEntity *owner = OwnerEntity();
	// With the owner's flags merged in, a player who aims at a follower finds the same use
	// abilities as on the owner. Followers stay out of saved games; CDynamicProp::AfterRestore
	// builds new ones.
	return (owner ? owner->GetCapabilityFlags() : 0) | BaseClass::GetCapabilityFlags() | FCAP_DONT_SAVE;
}

bool CBoneFollower::RayTestCollision(const CTraceRay &ray, unsigned int contentsMask, CTraceResult &trace)
{
	const PhysCollideSet *collide = modelinfo ? modelinfo->GetCollisionModelSet(m_modelIndex) : nullptr;
	// Reset before the checks, so that each early return leaves the caller a clean miss with
	// fraction 1.
	trace = CTraceResult{};
	trace.m_flFraction = 1.0f;
	if (!collide || !g_pCollisionModels || m_solidIndex < 0 || m_solidIndex >= collide->solidCount)
		return false;
	// Tested at the entity's own place, which is where SyncFromPhysics last put it, not at the
	// bone's present transform.
	g_pCollisionModels->TraceBox(ray, collide->solids[m_solidIndex], CurrentAbsOrigin(), CurrentAbsAngles(), &trace);
	if (trace.m_flFraction >= 1.0f)
		return false;
	trace.m_pEnt = OwnerEntity();
	trace.m_nHitGroup = m_hitGroup;
	trace.m_nPhysicsBone = static_cast<int16>(m_physicsBone);
	return true;
}

void CBoneFollower::SyncFromPhysics(IPhysicsObject *object)
{
	if (!object)
		return;
	Vector origin;
	QAngle angles;
	object->GetPosition(&origin, &angles);
	SetAbsoluteOrigin(origin);
	SetAbsoluteAngles(angles);
}

template <class Reaction> void CBoneFollower::AsOwner(IPhysicsObject *object, Reaction reaction)
{
	CBaseEntity *owner = OwnerEntity();
	if (!owner)
		return;
	// Remembered so that it can be put back after the reaction. An owner without an object takes
	// the assign branches: a CDynamicProp with followers, for instance, makes no static object, so
	// it gets the follower's object for the call and null afterwards.
	IPhysicsObject *own = owner->PhysicsObject();
	if (own)
		owner->SwapPhysicsObject(object);
	else
		owner->AssignPhysicsObject(object);
	reaction(owner);
	// The loan ends here. Without this step the owner would go on holding an object that belongs
	// to the follower.
	if (own)
		owner->SwapPhysicsObject(own);
	else
		owner->AssignPhysicsObject(nullptr);
}

void CBoneFollower::PhysicsCollided(int index, CGameCollisionEvent *event)
{
	// The index is handed on unchanged: the event still lists the follower's object in that slot,
	// and AsOwner makes it the owner's object during the call.
	AsOwner(event->pObjects[index], [&](CBaseEntity *owner) { owner->PhysicsCollided(index, event); });
}

void CBoneFollower::ShadowPhysicsCollided(int index, CGameCollisionEvent *event)
{
	AsOwner(event->pObjects[index], [&](CBaseEntity *owner) { owner->ShadowPhysicsCollided(index, event); });
}

void CBoneFollower::PhysicsFrictionEvent(IPhysicsObject *object, float energy, int surface, int otherSurface)
{
	AsOwner(object, [&](CBaseEntity *owner) { owner->PhysicsFrictionEvent(object, energy, surface, otherSurface); });
}

void CBoneFollower::TakeTracedHit(const CTakeDamageInfo &info, const Vector &direction, CTraceResult *trace)
{
	if (CBaseEntity *owner = OwnerEntity())
		owner->FilteredTracedHit(info, direction, trace);
	else
		BaseClass::TakeTracedHit(info, direction, trace);
}

void CBoneFollower::ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value)
{
	if (CBaseEntity *owner = OwnerEntity())
		owner->ReceiveUse(activator, caller, useType, value);
	else
		BaseClass::ReceiveUse(activator, caller, useType, value);
}

void CBoneFollower::HandleTouch(CBaseEntity *other)
{
	if (CBaseEntity *owner = OwnerEntity())
		owner->HandleTouch(other);
	else
		BaseClass::HandleTouch(other);
}

void CBoneFollower::DrawDebugShapes()
{
	if (m_debugOverlays & (OVERLAY_BBOX_BIT | OVERLAY_ABSBOX_BIT))
	{
		const StudioHeader *header = modelinfo ? modelinfo->GetStudiomodel(modelinfo->GetModel(m_modelIndex)) : nullptr;
		if (header && header->m_nHitboxSetCount > 0)
		{
			const StudioHitboxSet *set = header->HitboxSetAt(0);
			for (int i = 0; i < set->m_nHitboxCount; ++i)
			{
				const StudioHitbox *box = set->HitboxAt(i);
				// The bone index is checked before BoneAt uses it; boxes that belong to other
				// solids are left out.
				if (box->m_nBone < 0 || box->m_nBone >= header->m_nBoneCount ||
					header->BoneAt(box->m_nBone)->m_nPhysicsBone != m_solidIndex)
					continue;
				DebugDraw::OrientedBox(CurrentAbsOrigin(), box->m_vecMins, box->m_vecMaxs, CurrentAbsAngles(), 255,
					255, 0, 0, 0.0f);
			}
		}
	}
	if (m_debugOverlays & OVERLAY_ABSBOX_BIT)
		BaseClass::DrawDebugShapes();
}

namespace
{
CBaseEntity *AnimatingOwner(CBaseEntity *owner)
{
	// Keeps m_hOuter either empty or on an animating entity. With it empty, CreateFollower finds
	// no model and fails with its warning.
	return owner && owner->AsAnimating() ? owner : nullptr;
}
}  // namespace

void CBoneFollowerSet::InitFollowers(CBaseEntity *owner, int count, const char *const *boneNames)
{
	// Meant for an empty set: CreateFollower clears the handle of an entry without removing the
	// entity it named. A bone that fails keeps its entry, so entry i still belongs to
	// boneNames[i].
	m_hOuter = AnimatingOwner(owner);
	if (count < 0)
		count = 0;
	m_iNumBones = count;
	m_physBones.SetCount(count);
	for (int i = 0; i < count; ++i)
		CreateFollower(m_physBones[i], boneNames ? boneNames[i] : nullptr);
}

bool CBoneFollowerSet::AddFollower(CBaseEntity *owner, const char *boneName)
{
	m_hOuter = AnimatingOwner(owner);
	// Raised even when the creation fails, since the entry stays. The count is therefore one of
	// entries, not of living followers.
	m_iNumBones++;
	const int index = m_physBones.AddToTail();
	return CreateFollower(m_physBones[index], boneName);
}

bool CBoneFollowerSet::CreateFollower(BoneFollowerEntry &entry, const char *boneName)
{
	entry.hFollower = nullptr;
	CBaseEntity *owner = m_hOuter.Get();
	CBaseAnimating *animating = owner ? owner->AsAnimating() : nullptr;
	StudioModelHeader *model = animating ? animating->StudioHeader() : nullptr;
	// A missing owner, model or name ends up as -1 too, so the one check below covers them all and
	// the pointers are valid after it.
	const int bone = model && boneName ? StudioBoneIndexByName(model, boneName) : -1;
	if (bone < 0)
	{
		Warning("ERROR: Tried to create bone follower on invalid bone %s\n", boneName ? boneName : "");
		return false;
	}
	entry.boneIndex = bone;
	const int physicsBone = animating->PhysicsBoneFor(bone);
	PhysSolid solid;
	if (!PhysParseModelSolid(solid, owner, animating->m_nModelIndex, physicsBone))
		return false;
	// The solid may belong to another bone than the one asked for. If a finger bone shares the
	// solid of the hand, the entry must follow the hand, or the solid would be placed with the
	// finger's transform.
	const int solidBone = StudioBoneIndexByName(model, solid.name);
	if (solidBone >= 0)
		entry.boneIndex = solidBone;
	else if (model->BoneCount() > 1)
		Warning("Can't find ragdoll bone %s for model %s\n", solid.name, model->Name());

	Matrix3x4 transform;
	animating->CopyBoneToWorld(entry.boneIndex, transform);
	Vector position;
	QAngle angles;
	Matrix3x4ToAngles(transform, angles);
	Matrix3x4ColumnToVector(transform, 3, position);

	// A follower whose physics object cannot be made stays without one: its
	// handle is still stored, so DestroyFollowers removes it with the rest.
	auto *follower = dynamic_cast<CBoneFollower *>(CreateEntityByName("phys_bone_follower"));
	if (follower)
	{
		const char *modelName = animating->m_ModelName ? static_cast<const char *>(animating->m_ModelName) : "";
		follower->InitFollower(owner, modelName, solid, position, angles);
		follower->m_hitGroup = 0;
		const int set = animating->HitboxSetIndex();
		// The first hit box on the same physics bone decides the hit group; with no match it stays
		// 0.
		for (int h = 0; h < model->HitboxCount(set); ++h)
		{
			const StudioHitbox *box = model->HitboxAt(h, set);
			if (box && animating->PhysicsBoneFor(box->m_nBone) == physicsBone)
			{
				follower->m_hitGroup = box->m_nGroup;
				break;
			}
		}
		follower->m_physicsBone = physicsBone;
		if (owner->GetEngineFlags() & EFL_DONTBLOCKLOS)
			follower->AddEngineFlags(EFL_DONTBLOCKLOS);
		else
			follower->RemoveEngineFlags(EFL_DONTBLOCKLOS);
	}
	// May be null when the entity could not be created; the result is still true, as the bone and
	// its solid were valid.
	entry.hFollower = follower;
	return true;
}

void CBoneFollowerSet::UpdateFollowers()
{
	CBaseEntity *owner = m_hOuter.Get();
	CBaseAnimating *animating = owner ? owner->AsAnimating() : nullptr;
	if (!animating)
		return;
	for (int i = 0; i < m_physBones.Count(); ++i)
	{
		CBaseEntity *follower = m_physBones[i].hFollower.Get();
		IPhysicsObject *object = follower ? follower->PhysicsObject() : nullptr;
		if (!object)
			continue;
		Matrix3x4 transform;
		animating->CopyBoneToWorld(m_physBones[i].boneIndex, transform);
		Vector position;
		QAngle angles;
		Matrix3x4ToAngles(transform, angles);
		Matrix3x4ColumnToVector(transform, 3, position);
		// Sets only a target for the physics simulation. The entity itself moves later, through
		// SyncFromPhysics.
		object->UpdateShadow(position, angles, false, kFollowTime);
	}
}

void CBoneFollowerSet::DestroyFollowers()
{
	for (int i = 0; i < m_physBones.Count(); ++i)
	{
		if (CBaseEntity *follower = m_physBones[i].hFollower.Get())
			UTIL_RemoveEntity(follower);
		m_physBones[i].hFollower = nullptr;
	}
	m_physBones.Purge();
	m_iNumBones = 0;
}

BoneFollowerEntry *CBoneFollowerSet::GetFollower(int index)
{
	if (index < 0 || index >= m_physBones.Count())
		return nullptr;
	// Points into the vector's storage, so it must not be kept across AddFollower, which may
	// reallocate, or DestroyFollowers.
	return &m_physBones[index];
}
