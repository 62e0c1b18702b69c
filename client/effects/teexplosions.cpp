/*
 * Plays explosions, break models, physics props, dynamic lights and muzzle flashes, and kills the
 * temp entities attached to a player. Calls come from network updates, from the predicted
 * C_TempEntsSystem operations and from tool-record replays. Whichever route is taken, a recorded
 * effect goes through its one global receiver and then a common Play function or the explosion's
 * PostDataUpdate, so playing and recording stay together. Because the receivers are shared, values
 * from an earlier use remain until they are overwritten. Models are recorded by name and turned
 * back into indices on replay.
 */
#include "client/effects/teexplosions.h"

#include <cstddef>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/core/receivetable.h"
#include "client/effects/clienteffects.h"
#include "client/effects/explosioneffects.h"
#include "client/effects/itempents.h"
#include "client/effects/particleeffectbinding.h"
#include "client/effects/tempentreplay.h"
#include "client/effects/tempentssystem.h"
#include "client/effects/tereplay.h"
#include "client/effects/tetable.h"
#include "client/physics/ragdoll.h"
#include "engine/contents.h"
#include "engine/edict.h"
#include "engine/iefx.h"
#include "engine/ienginetrace.h"
#include "game/clientclass.h"
#include "game/ihandleentity.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/ieffects.h"
#include "game_shared/util/tracefilter.h"
#include "game_shared/util/traces.h"
#include "tier1/color.h"
#include "tier1/keyvalues.h"
#include "tier1/mathlib.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
#define TE_OFFSET(cls, field) static_cast<int>(offsetof(cls, field))

// Bit of the explosion's m_nFlags that leaves out the glow overlay; the explosion effect itself is
// still created.
constexpr int kNoOverlayFlag = 0x40;
// Units by which the start of the blast trace is lowered, so that the push also points upward.
constexpr float kBlastDrop = 32.0f;
constexpr int kRagdollPartitionList = PARTITION_CLIENT_RESPONSIVE_EDICTS;
// Seconds an overlay lives. KeepAlive fades with the literal factor 10, the inverse of this value,
// so the two must change together or the sprite vanishes early or is cut off while still bright.
constexpr float kOverlayLife = 0.1f;
// Units per second added to each sprite dimension, which comes to at most about 1.6 units over the
// overlay's life.
constexpr float kOverlayGrowth = 16.0f;

using TeTable = TempEntityReceiveTable<16>;

TeTable s_ExplosionTable, s_BreakModelTable, s_PhysicsPropTable, s_DynamicLightTable,
	s_MuzzleFlashTable, s_KillAttachmentsTable, s_ImpactTable;

// Builds the receive tables during static construction; the tables are declared above it so that
// they exist before being filled. The names passed to Finish are the network table names.
struct ExplosionTables
{
	ExplosionTables()
	{
		// The explosion's origin arrives in the particle system's table.
		TeTable &e = s_ExplosionTable;
		e.Base(C_TEParticleSystem::GetReceiveTable());
		e.Fields({TE_PROPS_EXPLOSION(TE_RECEIVE_PROP, C_TEExplosion)});
		e.Finish("DT_TEExplosion");

		TeTable &bm = s_BreakModelTable;
		bm.Fields({TE_PROPS_BREAKMODEL(TE_RECEIVE_PROP, C_TEBreakModel)});
		bm.Finish("DT_TEBreakModel");

		TeTable &pp = s_PhysicsPropTable;
		pp.Fields({TE_PROPS_PHYSICSPROP(TE_RECEIVE_PROP, C_TEPhysicsProp)});
		pp.Finish("DT_TEPhysicsProp");

		TeTable &dl = s_DynamicLightTable;
		dl.Fields({TE_PROPS_DYNAMICLIGHT(TE_RECEIVE_PROP, C_TEDynamicLight)});
		dl.Finish("DT_TEDynamicLight");

		TeTable &mf = s_MuzzleFlashTable;
		mf.Fields({TE_PROPS_MUZZLEFLASH(TE_RECEIVE_PROP, C_TEMuzzleFlash)});
		mf.Finish("DT_TEMuzzleFlash");

		s_KillAttachmentsTable.Fields({TE_PROPS_KILLPLAYERATTACHMENTS(TE_RECEIVE_PROP, C_TEKillPlayerAttachments)});
		s_KillAttachmentsTable.Finish("DT_TEKillPlayerAttachments");

		TeTable &im = s_ImpactTable;
		// The impact's props are listed by hand rather than through a shared macro, so a change to
		// its fields has to be repeated here. The flags prop is given size 1.
		im.Vec("m_vecOrigin", TE_OFFSET(C_TEImpact, m_vecOrigin));
		im.Vec("m_vecNormal", TE_OFFSET(C_TEImpact, m_vecNormal));
		im.Integer("m_iType", TE_OFFSET(C_TEImpact, m_iType));
		im.Integer("m_ucFlags", TE_OFFSET(C_TEImpact, m_ucFlags), 1);
		im.Finish("DT_TEImpact");
	}
} s_ExplosionTables;

// Shared by the network update, the replay and the predicted call. The record is written even when
// there is no temp entity manager to spawn the pieces.
void PlayBreakModel(const C_TEBreakModel &m)
{
	if (g_pTempEntityManager)
		g_pTempEntityManager->SpawnBreakPieces(m.m_vecOrigin, m.m_angRotation, m.m_vecSize, m.m_vecVelocity,
			static_cast<float>(m.m_nRandomization), m.m_fTime, m.m_nCount, m.m_nModelIndex,
			static_cast<unsigned char>(m.m_nFlags));
	if (KeyValues *record = BeginTempEntityRecord(9, "TE_BreakModel"))
	{
		WriteTempEntityVector(record, "origin", m.m_vecOrigin);
		WriteTempEntityVector(record, "angles", Vector(m.m_angRotation.x, m.m_angRotation.y, m.m_angRotation.z));
		WriteTempEntityVector(record, "size", m.m_vecSize);
		WriteTempEntityVector(record, "vel", m.m_vecVelocity);
		// A model index belongs to the running session's list, so the record keeps the name and
		// ReplayBreakModel looks the index up again.
		record->WriteString("model", TempEntityModelName(m.m_nModelIndex));
		record->WriteInt("randomization", m.m_nRandomization);
		record->WriteInt("count", m.m_nCount);
		record->WriteFloat("duration", m.m_fTime);
		// The record keeps the whole flag value, while the spawn above gets its low 8 bits.
		record->WriteInt("flags", m.m_nFlags);
		PostTempEntityRecord(record);
	}
}

void PlayPhysicsProp(const C_TEPhysicsProp &p)
{
	if (g_pTempEntityManager)
		g_pTempEntityManager->PhysicsProp(p.m_nModelIndex, p.m_nSkin, p.m_vecOrigin, p.m_angRotation,
			p.m_vecVelocity, static_cast<unsigned char>(p.m_nFlags), p.m_nEffects);
	if (KeyValues *record = BeginTempEntityRecord(11, "TE_PhysicsProp"))
	{
		WriteTempEntityVector(record, "origin", p.m_vecOrigin);
		WriteTempEntityVector(record, "angles", Vector(p.m_angRotation.x, p.m_angRotation.y, p.m_angRotation.z));
		WriteTempEntityVector(record, "vel", p.m_vecVelocity);
		record->WriteString("model", TempEntityModelName(p.m_nModelIndex));
		// Only whether the flags are zero is recorded. Flags of 4, for example, are stored as 1
		// and come back from ReplayPhysicsProp as 1.
		record->WriteInt("breakmodel", p.m_nFlags != 0 ? 1 : 0);
		record->WriteInt("skin", p.m_nSkin);
		record->WriteInt("effects", p.m_nEffects);
		PostTempEntityRecord(record);
	}
}

// Unlike the other Play functions this one records nothing when the effect could not be made:
// without an engine light it returns before the record is begun.
void PlayDynamicLight(const C_TEDynamicLight &l, int key)
{
	DynamicLight *light = effects ? effects->AllocateDynamicLight(key) : nullptr;
	if (!light)
		return;
	light->m_vecOrigin = l.m_vecOrigin;
	// The receiver holds the colour as ints and each channel is cut to its low 8 bits, so 300
	// would become 44. The record below makes the same cut and therefore shows the colour that was
	// used.
	light->m_Red = static_cast<unsigned char>(l.r);
	light->m_Green = static_cast<unsigned char>(l.g);
	light->m_Blue = static_cast<unsigned char>(l.b);
	light->m_Exponent = static_cast<signed char>(l.exponent);
	light->m_flRadius = l.m_fRadius;
	// The light wants an absolute end time, not a duration: at time 20 with m_fTime 0.5 it dies at
	// 20.5. The record stores the duration, so a replay counts from its own start.
	light->m_flDie = Now() + l.m_fTime;
	light->m_flDecay = l.m_fDecay;
	if (KeyValues *record = BeginTempEntityRecord(0, "TE_DynamicLight"))
	{
		record->WriteFloat("duration", l.m_fTime);
		WriteTempEntityVector(record, "origin", l.m_vecOrigin);
		record->WriteFloat("radius", l.m_fRadius);
		record->WriteFloat("decay", l.m_fDecay);
		record->WriteColor("color", Color(static_cast<unsigned char>(l.r), static_cast<unsigned char>(l.g),
										static_cast<unsigned char>(l.b), 255));
		record->WriteInt("exponent", l.exponent);
		// Stored so that a replay asks for the light under the same key.
		record->WriteInt("lightindex", key);
		PostTempEntityRecord(record);
	}
}

// Plays and records the flash for both the network update and the predicted call.
void PlayMuzzleFlash(const C_TEMuzzleFlash &m)
{
	if (g_pClientEffects)
		g_pClientEffects->MuzzleFlash(m.m_vecOrigin, m.m_vecAngles, m.m_flScale, m.m_nType);
	if (KeyValues *record = BeginTempEntityRecord(3, "TE_MuzzleFlash"))
	{
		WriteTempEntityVector(record, "origin", m.m_vecOrigin);
		WriteTempEntityVector(record, "angles", Vector(m.m_vecAngles.x, m.m_vecAngles.y, m.m_vecAngles.z));
		record->WriteFloat("scale", m.m_flScale);
		record->WriteInt("type", m.m_nType);
		PostTempEntityRecord(record);
	}
}
} // namespace

// The one receiver of each class, filled in turn by network messages, predicted calls and replays.
// Code that fills one must set every field the play step reads, or a value from the previous
// effect shows through.
C_TEExplosion g_TEExplosion;
C_TEBreakModel g_TEBreakModel;
C_TEPhysicsProp g_TEPhysicsProp;
C_TEDynamicLight g_TEDynamicLight;
C_TEMuzzleFlash g_TEMuzzleFlash;
C_TEKillPlayerAttachments g_TEKillPlayerAttachments;
C_TEImpact g_TEImpact;
// Ties each class to its network name, its receiver and the table filled above.
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEExplosion, "CTEExplosion", g_TEExplosion, &s_ExplosionTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBreakModel, "CTEBreakModel", g_TEBreakModel, &s_BreakModelTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEPhysicsProp, "CTEPhysicsProp", g_TEPhysicsProp, &s_PhysicsPropTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEDynamicLight, "CTEDynamicLight", g_TEDynamicLight, &s_DynamicLightTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEMuzzleFlash, "CTEMuzzleFlash", g_TEMuzzleFlash, &s_MuzzleFlashTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEKillPlayerAttachments, "CTEKillPlayerAttachments", g_TEKillPlayerAttachments,
	&s_KillAttachmentsTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEImpact, "CTEImpact", g_TEImpact, &s_ImpactTable.m_Table)

// ---------------------------------------------------------------------------
// The explosion

IterationRetval_t CRagdollExplosionEnumerator::EnumerateElement(IHandleEntity *handleEntity)
{
	// Only collects. The pushes wait until the partition has finished its walk, so that no entity
	// is moved or changed while it is being enumerated.
	C_BaseEntity *entity =
		handleEntity && cl_entitylist ? cl_entitylist->GetEntityFromHandle(handleEntity->GetEntityHandle()) : nullptr;
	// Ragdolls made in the current tick are left out of the push. An entity that no longer
	// resolves is skipped, and the walk goes on either way.
	if (entity && !WasRagdollCreatedThisTick(entity))
		m_Entities.push_back(entity);
	return ITERATION_CONTINUE;
}

// Call this after the enumeration has returned; it pushes what was gathered.
void CRagdollExplosionEnumerator::PushCollected()
{
	for (C_BaseEntity *entity : m_Entities)
		Push(entity);
	// Empties the list, so a second call does not push the same entities twice.
	m_Entities.clear();
}

// Pushes one entity and returns the force used, or 0 when it was not pushed. The force falls
// linearly from the full magnitude at the origin to 0 at the radius: with magnitude 100 and radius
// 200, a centre 50 units away gets 100 - 50 * 100 / 200 = 75.
float CRagdollExplosionEnumerator::Push(C_BaseEntity *entity)
{
	// The radius is a divisor below, so zero has to be turned away here.
	if (!entity || m_flRadius == 0.0f)
		return 0.0f;
	const Vector centre = entity->CollisionProp()->WorldCentre();
	Vector direction = centre - m_vecOrigin;
	// Returns the length and leaves direction as a unit vector, which the impact trace below
	// depends on.
	const float distance = VectorNormalize(direction);
	const float force = m_flMagnitude - distance * m_flMagnitude / m_flRadius;
	// Written as a negated comparison so that a NaN force is rejected too, along with forces of 1
	// or less.
	if (!(force > 1.0f))
		return 0.0f;
	// The filter names no entity to ignore, so anything solid to the mask between the blast and
	// the target can block it.
	CTraceFilterSimple filter(nullptr, 0);
	CTraceResult trace;
	UTIL_TraceLineFilter(m_vecOrigin, centre, MASK_SHOT_HULL, &filter, &trace);
	// The entity counts as reached when the line is clear to its centre or when the first thing
	// hit is the entity itself.
	const bool reached = trace.m_flFraction >= 1.0f || reinterpret_cast<C_BaseEntity *>(trace.m_pEnt) == entity;
	if (!reached)
		return 0.0f;
	// The start is rewritten after the line test so that the segment handed on carries the force
	// as its length and direction. With force 75 along +x, start to end becomes (75, 0, 32) once
	// the drop is applied, which adds the lift.
	trace.m_vecStart = trace.m_vecEnd - direction * force;
	trace.m_vecStart.z -= kBlastDrop;
	entity->ApplyImpactTrace(&trace, DMG_BLAST, nullptr);
	return force;
}

// Advances the overlay by one frame and returns false once its life is over. The age is raised
// first, so a single frame of 0.1 seconds or longer ends it at once.
bool CExplosionOverlay::KeepAlive()
{
	const float frameTime = FrameTime();
	m_flAge += frameTime;
	if (m_flAge >= kOverlayLife)
		return false;
	// Bounded by the array size as well as the count, so a count that is too large cannot run past
	// the sprites.
	for (int i = 0; i < m_nSprites && i < MAX_SPRITES; ++i)
	{
		// The fade is computed from the stored base colour, not the current one, so it stays
		// linear and does not compound: at age 0.02 the colour is 0.8 of the base, at 0.05 it is
		// half.
		m_Sprites[i].m_vColor = m_vBaseColors[i] * (1.0f - m_flAge * 10.0f);
		m_Sprites[i].m_flHorzSize += frameTime * kOverlayGrowth;
		m_Sprites[i].m_flVertSize += frameTime * kOverlayGrowth;
	}
	return true;
}

// Frees every particle the cursor yields, so the explosion object itself keeps none alive.
void C_TEExplosion::StepParticles(ParticleSimulateCursor *cursor)
{
	if (!cursor)
		return;
	for (ParticleHeader *particle = cursor->GetFirst(); particle; particle = cursor->GetNext())
	{
		// The successor is saved in the cursor before the particle is freed, because its m_pNext
		// must not be read afterwards.
		cursor->m_pNextParticle = particle->m_pNext;
		cursor->FreeParticle(particle);
	}
}

// Runs for network, predicted and replayed explosions alike, from whatever the receiver holds.
// Recording and the ragdoll push come first because the water case returns early and would skip
// them.
void C_TEExplosion::PostDataUpdate(int /*updateType*/)
{
	if (KeyValues *record = BeginTempEntityRecord(19, "TE_Explosion"))
	{
		WriteTempEntityVector(record, "origin", m_vecOrigin);
		WriteTempEntityVector(record, "direction", m_vecNormal);
		record->WriteString("model", TempEntityModelName(m_nModelIndex));
		record->WriteFloat("scale", m_fScale);
		record->WriteInt("framerate", m_nFrameRate);
		record->WriteInt("flags", m_nFlags);
		record->WriteInt("materialtype", m_chMaterialType);
		record->WriteInt("radius", m_nRadius);
		record->WriteInt("magnitude", m_nMagnitude);
		PostTempEntityRecord(record);
	}

	// A zero radius or magnitude means no push. Replays clear m_bShouldAffectRagdolls for the
	// duration of their call, so they show the blast without moving ragdolls.
	if (m_nRadius != 0 && m_nMagnitude != 0 && m_bShouldAffectRagdolls && partition)
	{
		// The enumerator lives on the stack for this one blast; PushCollected must run before it
		// goes out of scope or the gathered ragdolls are never pushed.
		CRagdollExplosionEnumerator ragdolls(m_vecOrigin, static_cast<float>(m_nRadius),
			static_cast<float>(m_nMagnitude));
		partition->EnumerateElementsInSphere(kRagdollPartitionList, m_vecOrigin, static_cast<float>(m_nRadius),
			false, &ragdolls);
		ragdolls.PushCollected();
	}

	// Without the trace interface the contents count as empty, and the explosion is drawn as one
	// in air.
	const int contents = enginetrace ? enginetrace->GetPointContents(m_vecOrigin) : 0;
	// Under water a single water effect replaces both the overlay and the normal explosion effect.
	if (contents & CONTENTS_WATER)
	{
		GetWaterExplosionEffect().Create(m_vecOrigin, static_cast<float>(m_nMagnitude), m_fScale, m_nFlags);
		return;
	}
	if (!(m_nFlags & kNoOverlayFlag))
	{
		// Allocated on the heap because it outlives this call. Once TurnOn has put it on the
		// overlay list, the list is responsible for deleting it, so no pointer is kept here.
		CExplosionOverlay *overlay = new CExplosionOverlay;
		overlay->m_vPos = m_vecOrigin;
		overlay->m_nSprites = 1;
		overlay->m_vBaseColors[0].Init(1.0f, 0.9f, 0.7f);
		// The base colour is set as well as the sprite colour because KeepAlive recomputes the
		// latter from the former; with a base left unset the glow would not fade from this tint.
		overlay->m_Sprites[0].m_vColor = overlay->m_vBaseColors[0];
		overlay->m_Sprites[0].m_flHorzSize = 0.05f;
		overlay->m_Sprites[0].m_flVertSize = 0.025f;
		overlay->TurnOn();
		// A full overlay list refuses it: nobody would delete it.
		if (!overlay->IsListed())
			delete overlay;
	}
	GetBaseExplosionEffect().Create(m_vecOrigin, static_cast<float>(m_nMagnitude), m_fScale, m_nFlags);
}

void C_TEBreakModel::PostDataUpdate(int /*updateType*/)
{
	PlayBreakModel(*this);
}

void C_TEPhysicsProp::PostDataUpdate(int /*updateType*/)
{
	PlayPhysicsProp(*this);
}

void C_TEDynamicLight::PostDataUpdate(int /*updateType*/)
{
	// Network and predicted lights use the same fixed key; a replay uses the key from its record.
	PlayDynamicLight(*this, LIGHT_KEY);
}

void C_TEMuzzleFlash::PostDataUpdate(int /*updateType*/)
{
	PlayMuzzleFlash(*this);
}

void C_TEKillPlayerAttachments::PostDataUpdate(int /*updateType*/)
{
	// Takes the player number as received. This action writes no tool record.
	if (g_pTempEntityManager)
		g_pTempEntityManager->KillAttachedTents(m_nPlayer);
}

// ---------------------------------------------------------------------------
// Replays

void ReplayDynamicLight(KeyValues *record, IRecipientFilter & /*filter*/)
{
	// The replay fills the live receiver and not a copy, so the replayed values stay in it
	// afterwards.
	C_TEDynamicLight &light = g_TEDynamicLight;
	light.m_fTime = record->ReadFloat("duration", 0.0f);
	light.m_vecOrigin = ReadTempEntityVector(record, "origin");
	light.m_fRadius = record->ReadFloat("radius", 0.0f);
	light.m_fDecay = record->ReadFloat("decay", 0.0f);
	// The colour was stored as one value with alpha 255; the alpha is dropped here.
	const Color colour = record->ReadColor("color");
	light.r = colour.r();
	light.g = colour.g();
	light.b = colour.b();
	light.exponent = record->ReadInt("exponent", 0);
	// A record without "lightindex" falls back to the key that network lights use.
	PlayDynamicLight(light, record->ReadInt("lightindex", C_TEDynamicLight::LIGHT_KEY));
}

void ReplayBreakModel(KeyValues *record, IRecipientFilter & /*filter*/)
{
	C_TEBreakModel &model = g_TEBreakModel;
	model.m_vecOrigin = ReadTempEntityVector(record, "origin");
	model.m_angRotation = ReadTempEntityAngles(record, "angles");
	model.m_vecSize = ReadTempEntityVector(record, "size");
	model.m_vecVelocity = ReadTempEntityVector(record, "vel");
	// Turns the recorded name back into this session's index; a record without a model passes an
	// empty name.
	model.m_nModelIndex = TempEntityModelIndex(record->ReadString("model", ""));
	model.m_nRandomization = record->ReadInt("randomization", 0);
	model.m_nCount = record->ReadInt("count", 0);
	model.m_fTime = record->ReadFloat("duration", 0.0f);
	model.m_nFlags = record->ReadInt("flags", 0);
	PlayBreakModel(model);
}

void ReplayPhysicsProp(KeyValues *record, IRecipientFilter & /*filter*/)
{
	C_TEPhysicsProp &prop = g_TEPhysicsProp;
	prop.m_vecOrigin = ReadTempEntityVector(record, "origin");
	prop.m_angRotation = ReadTempEntityAngles(record, "angles");
	prop.m_vecVelocity = ReadTempEntityVector(record, "vel");
	prop.m_nModelIndex = TempEntityModelIndex(record->ReadString("model", ""));
	// The record holds a yes or no, so the flags come back as exactly 1 or 0 and other bits are
	// not restored.
	prop.m_nFlags = record->ReadInt("breakmodel", 0) != 0 ? 1 : 0;
	prop.m_nSkin = record->ReadInt("skin", 0);
	prop.m_nEffects = record->ReadInt("effects", 0);
	PlayPhysicsProp(prop);
}

void ReplayExplosion(KeyValues *record, IRecipientFilter & /*filter*/)
{
	C_TEExplosion &explosion = g_TEExplosion;
	explosion.m_vecOrigin = ReadTempEntityVector(record, "origin");
	explosion.m_vecNormal = ReadTempEntityVector(record, "direction");
	explosion.m_nModelIndex = TempEntityModelIndex(record->ReadString("model", ""));
	explosion.m_fScale = record->ReadFloat("scale", 0.0f);
	explosion.m_nFrameRate = record->ReadInt("framerate", 0);
	explosion.m_nFlags = record->ReadInt("flags", 0);
	explosion.m_chMaterialType = static_cast<unsigned char>(record->ReadInt("materialtype", 0));
	explosion.m_nRadius = record->ReadInt("radius", 0);
	explosion.m_nMagnitude = record->ReadInt("magnitude", 0);
	// The switch lives in the shared receiver, so it is set back to true after the call. Left
	// false, it would keep a later explosion from pushing ragdolls unless that one set it itself,
	// as the predicted call does.
	explosion.m_bShouldAffectRagdolls = false;
	explosion.PostDataUpdate(DATA_UPDATE_CREATED);
	explosion.m_bShouldAffectRagdolls = true;
}

// ---------------------------------------------------------------------------
// The predicted operations

void C_TempEntsSystem::BreakModel(IRecipientFilter &filter, float delay, const Vector *position,
	const QAngle *angles, const Vector *size, const Vector *velocity, int modelIndex, int randomization, int count,
	float time, int flags)
{
	// A suppressed call or a null argument leaves the receiver untouched, and nothing is played or
	// recorded. The predicted operations below follow the same pattern.
	if (SuppressTempEntity(filter) || !position || !angles || !size || !velocity)
		return;
	C_TEBreakModel &model = g_TEBreakModel;
	model.m_vecOrigin = *position;
	model.m_angRotation = *angles;
	model.m_vecSize = *size;
	model.m_vecVelocity = *velocity;
	model.m_nModelIndex = modelIndex;
	model.m_nRandomization = randomization;
	model.m_nCount = count;
	model.m_fTime = time;
	model.m_nFlags = flags;
	PlayBreakModel(model);
}

void C_TempEntsSystem::DynamicLight(IRecipientFilter &filter, float delay, const Vector *origin, int r, int g, int b,
	int exponent, float radius, float time, float decay)
{
	// Suppression is tested before the origin, and the origin is the one argument here that can be
	// null.
	if (SuppressTempEntity(filter) || !origin)
		return;
	C_TEDynamicLight &light = g_TEDynamicLight;
	light.m_vecOrigin = *origin;
	SetDynamicLightFields(light, r, g, b, exponent, radius, time, decay);
	PlayDynamicLight(light, C_TEDynamicLight::LIGHT_KEY);
}

void C_TempEntsSystem::Explosion(IRecipientFilter &filter, float delay, const Vector *position, int modelIndex,
	float scale, int frameRate, int flags, int radius, int magnitude, const Vector *normal, unsigned char materialType)
{
	if (SuppressTempEntity(filter) || !position)
		return;
	C_TEExplosion &explosion = g_TEExplosion;
	explosion.m_vecOrigin = *position;
	SetExplosionFields(explosion, modelIndex, scale, frameRate, flags, radius, magnitude);
	// The normal is optional. A null one is stored as zero, since skipping the assignment would
	// leave the previous explosion's normal in the receiver.
	explosion.m_vecNormal = normal ? *normal : Vector(0.0f, 0.0f, 0.0f);
	explosion.m_chMaterialType = materialType;
	// Set explicitly, so a predicted explosion pushes ragdolls whatever state the receiver was
	// left in.
	explosion.m_bShouldAffectRagdolls = true;
	explosion.PostDataUpdate(DATA_UPDATE_CREATED);
}

void C_TempEntsSystem::KillPlayerAttachments(IRecipientFilter &filter, float delay, int player)
{
	// Uses no receiver: the player number goes straight to the manager, as in the network update.
	if (SuppressTempEntity(filter))
		return;
	if (g_pTempEntityManager)
		g_pTempEntityManager->KillAttachedTents(player);
}

// The predicted flash is always of type 0, whatever type it is given.
void C_TempEntsSystem::MuzzleFlash(IRecipientFilter &filter, float delay, const Vector &origin, const QAngle &angles,
	float scale, int type)
{
	if (SuppressTempEntity(filter))
		return;
	C_TEMuzzleFlash &flash = g_TEMuzzleFlash;
	flash.m_vecOrigin = origin;
	flash.m_vecAngles = angles;
	flash.m_flScale = scale;
	// Since the receiver is what gets recorded, the tool record shows type 0 as well.
	flash.m_nType = 0;
	PlayMuzzleFlash(flash);
}

void C_TempEntsSystem::PhysicsProp(IRecipientFilter &filter, float delay, int modelIndex, int skin,
	const Vector *position, const QAngle *angles, const Vector *velocity, int flags, int effects)
{
	if (SuppressTempEntity(filter) || !position || !angles || !velocity)
		return;
	C_TEPhysicsProp &prop = g_TEPhysicsProp;
	prop.m_nModelIndex = modelIndex;
	prop.m_nSkin = skin;
	prop.m_vecOrigin = *position;
	prop.m_angRotation = *angles;
	prop.m_vecVelocity = *velocity;
	// All the flags are kept here and their low 8 bits reach the spawn; the tool record reduces
	// them to zero or nonzero.
	prop.m_nFlags = flags;
	prop.m_nEffects = effects;
	PlayPhysicsProp(prop);
}

namespace
{
// The replays of this file's tool records, by kind.
CTempEntityReplayRegistration s_DynamicLightRegistration(0, ReplayDynamicLight);
// The number must equal the kind passed to BeginTempEntityRecord for the same effect: 9 in
// PlayBreakModel. A mismatch would hand a record to a function that reads other keys.
CTempEntityReplayRegistration s_BreakModelRegistration(9, ReplayBreakModel);
// Kind 11 is written by PlayPhysicsProp.
CTempEntityReplayRegistration s_PhysicsPropRegistration(11, ReplayPhysicsProp);
// Kind 19 is written by C_TEExplosion::PostDataUpdate, which the replay calls again.
CTempEntityReplayRegistration s_ExplosionRegistration(19, ReplayExplosion);
} // namespace
