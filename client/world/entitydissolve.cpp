/*
 * Runs a dissolve from two sides that share one clock, the seconds since m_flStartTime. The think
 * tints and fades the parent model, attaches the motion controller and ends the effect; the draw
 * adds particles and arcs at the hitboxes' bones. The think passes m_bBurstOutward to the draw,
 * which uses it for kind 3, and the draw paces its own arcs through m_flNextArcTime. Physics calls
 * Simulate for the attached objects between thinks, so the controller must be gone before the
 * entity is.
 */
#include "client/world/entitydissolve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "client/animation/baseanimating.h"
#include "client/animation/clientragdoll.h"
#include "client/core/clientthinklist.h"
#include "client/core/debugdraw.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/beams.h"
#include "client/effects/clienteffects.h"
#include "client/effects/effectprecache.h"
#include "client/effects/particlemgr.h"
#include "client/effects/tesla.h"
#include "client/physics/clientphysics.h"
#include "client/view/viewrender.h"
#include "engine/contents.h"
#include "engine/edict.h"
#include "engine/ispatialpartition.h"
#include "engine/studio.h"
#include "game/clientclass.h"
#include "game_shared/animation/bonecache.h"
#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/entity/dissolvetypes.h"
#include "game_shared/util/gametime.h"
#include "game_shared/util/traces.h"
#include "tier1/convar.h"
#include "tier1/matrix3x4.h"
#include "tier1/mathlib.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

extern ConVar sv_gravity;

namespace
{
#define DISSOLVE_OFFSET(field) static_cast<int>(offsetof(C_EntityDissolve, field))

constexpr int kMaxPhysicsObjects = 32;
constexpr float kArcReach = 192.0f;
constexpr int kArcTries = 4;
// Weightless ragdolls move no faster than this (units a second).
constexpr float kWeightlessSpeed = 50.0f;

const char *const kDissolveMaterials[] = {"effects/tesla_glow_noz", "effects/spark", "effects/combinemuzzle2",
	nullptr};
CClientEffectMaterials PrecacheEffectBuild(kDissolveMaterials);

ReceiveProp s_DissolveProps[12];
ReceivePropTable s_DissolveTable;

struct DissolveTables
{
	// Slot 0 is a placeholder and is left out of Setup. The base class table and ten fields fill
	// the other 11 slots, so a new field also needs a larger s_DissolveProps.
	DissolveTables()
	{
		ReceiveProp *p = s_DissolveProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_BaseEntity::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flStartTime", DISSOLVE_OFFSET(m_flStartTime), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flFadeOutStart", DISSOLVE_OFFSET(m_flFadeOutStart), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flFadeOutLength", DISSOLVE_OFFSET(m_flFadeOutLength), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flFadeOutModelStart", DISSOLVE_OFFSET(m_flFadeOutModelStart), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flFadeOutModelLength", DISSOLVE_OFFSET(m_flFadeOutModelLength), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flFadeInStart", DISSOLVE_OFFSET(m_flFadeInStart), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flFadeInLength", DISSOLVE_OFFSET(m_flFadeInLength), 4);
		MakeReceivePropIntegerDefault(p[n++], "m_nDissolveType", DISSOLVE_OFFSET(m_nDissolveType), 4);
		MakeReceivePropVector(p[n++], "m_vDissolverOrigin", DISSOLVE_OFFSET(m_vDissolverOrigin), 12, 0,
			ReceiveProxy_VectorToVector);
		MakeReceivePropIntegerDefault(p[n++], "m_nMagnitude", DISSOLVE_OFFSET(m_nMagnitude), 4);
		s_DissolveTable.Setup(p + 1, n - 1, "DT_EntityDissolve");
	}
} s_DissolveTables;

CClientClassRecord s_DissolveClass("CEntityDissolve", CreateNetworkedEntityOf<C_EntityDissolve>, nullptr,
	&s_DissolveTable);

// Columns 0 to 2 of a bone matrix are the bone's axes in the world, and column 3 is its position.
Vector Column(const Matrix3x4 &m, int column)
{
	return Vector(m[0][column], m[1][column], m[2][column]);
}

// The 16-bit angle wrap: whole 65536ths of a turn.
float WrapAngle(float degrees)
{
	// The mask also brings negative angles into range: -90 becomes -16384 units, masked to 49152,
	// which is 270 degrees. 420 degrees becomes just under 60, as the fraction of a unit is
	// dropped.
	const auto units = static_cast<int>(std::fmod(degrees, 360.0f) * (65536.0f / 360.0f)) & 0xFFFF;
	return static_cast<float>(units) * (360.0f / 65536.0f);
}

Vector DirectionFrom(const Vector &from, const Vector &to)
{
	Vector direction = to - from;
	VectorNormalize(direction);
	return direction;
}
} // namespace

DEFINE_CLASS_RECORD_ACCESSORS(C_EntityDissolve, s_DissolveClass, s_DissolveTable)

C_EntityDissolve::C_EntityDissolve() = default;

C_EntityDissolve::~C_EntityDissolve()
{
	m_pParticleEmitter.Clear();
}

void C_EntityDissolve::PrepareForRemoval()
{
	// The controller was created with this entity as its callback, so it is destroyed while the
	// entity still exists. Clearing the pointer keeps a second call from destroying it again.
	if (m_pMotionController && g_pPhysicsEnvironment)
		g_pPhysicsEnvironment->DestroyMotionController(m_pMotionController);
	m_pMotionController = nullptr;
	C_BaseEntity::PrepareForRemoval();
}

void C_EntityDissolve::OnDataChanged(int updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
	{
		// Set on creation only, so that later updates do not restart the pacing of the arcs.
		m_flNextArcTime = m_flStartTime;
		ScheduleClientThink(CLIENT_THINK_ALWAYS);
	}
}

void C_EntityDissolve::GetDrawBounds(Vector &mins, Vector &maxs)
{
	// The particles lie on the parent's hitboxes, so the parent's box stands for the dissolve.
	// Without a parent the box has no size.
	if (C_BaseEntity *parent = GetMoveParentEntity())
	{
		parent->GetDrawBounds(mins, maxs);
		return;
	}
	mins = maxs = GetAbsoluteOrigin();
}

float C_EntityDissolve::Elapsed() const
{
	return Now() - m_flStartTime;
}

// The fade-out test comes first, so a fade-in that runs past m_flFadeOutStart is cut short at 1.
// With a fade-in from 1 s lasting 2 s, and a later fade-out, 2 s gives 0.5. A fade-in length of 0
// never reaches the division, because no time lies strictly between two equal bounds.
float C_EntityDissolve::GetDarkenFraction() const
{
	const float t = Elapsed();
	if (t > m_flFadeOutStart)
		return 1.0f;
	if (t < m_flFadeInStart)
		return 0.0f;
	if (t > m_flFadeInStart && t < m_flFadeInStart + m_flFadeInLength)
		return (t - m_flFadeInStart) / m_flFadeInLength;
	return 1.0f;
}

// With a fade-out from 2 s lasting 2 s, 3 s gives 0.5 and anything past 4 s gives 0. A length of 0
// returns 0 as soon as the start has passed, before the division. Times before the fade-in count
// as not faded, whatever the fade-out start says.
float C_EntityDissolve::GetParticleFadeFraction() const
{
	const float t = Elapsed();
	if (t < m_flFadeInStart || !(t > m_flFadeOutStart))
		return 1.0f;
	const float u = t - m_flFadeOutStart;
	if (u > m_flFadeOutLength)
		return 0.0f;
	return 1.0f - u / m_flFadeOutLength;
}

// Works on its own pair of times, so the model can vanish before its particles do. With a start of
// 2 s and a length of 0.5 s, 2.1 s gives 0.8.
float C_EntityDissolve::GetModelFadeFraction() const
{
	const float t = Elapsed();
	if (t < m_flFadeOutModelStart)
		return 1.0f;
	if (t > m_flFadeOutModelStart)
	{
		const float u = t - m_flFadeOutModelStart;
		if (u > m_flFadeOutModelLength)
			return 0.0f;
		return 1.0f - u / m_flFadeOutModelLength;
	}
	return 1.0f;
}

void C_EntityDissolve::RunClientThink()
{
	C_BaseEntity *parent = GetMoveParentEntity();
	C_BaseAnimating *model = parent ? parent->AsAnimating() : nullptr;
	if (!model)
		return;

	// The controller pointer doubles as the mark that this is done. If the model lists no physics
	// objects yet, the pointer stays null and the next think tries again.
	if (!m_pMotionController && m_nDissolveType == 0 && model->IsRagdolled() && g_pPhysicsEnvironment)
	{
		IPhysicsObject *objects[kMaxPhysicsObjects];
		const int count = model->ListPhysicsObjects(objects, kMaxPhysicsObjects);
		if (count > 0)
		{
			m_pMotionController = g_pPhysicsEnvironment->CreateMotionController(this);
			for (int i = 0; m_pMotionController && i < count; ++i)
				m_pMotionController->AttachObject(objects[i], true);
		}
	}

	// Fractions outside 0..1 (times from the wire) are held to the byte.
	const auto toByte = [](float fraction) {
		return static_cast<uint8>(std::clamp(fraction, 0.0f, 1.0f) * 255.0f);
	};
	// The tint is the reverse of the darkening: a fraction of 0.25 gives 0.75 * 255, cut to 191.
	const uint8 grey = toByte(1.0f - GetDarkenFraction());
	const uint8 alpha = toByte(GetModelFadeFraction());
	model->SetRenderModeValue(1); // transparent colour
	model->SetRenderColour(grey, grey, grey, alpha);

	// Set for every kind and not cleared again here; Bursting() limits its effect to kind 3.
	if (GetModelFadeFraction() <= 0.2f)
		m_bBurstOutward = true;

	// With the particles gone there is nothing left to find or draw, so the entity leaves the
	// client partition lists and the leaf system. One owned by the server stays until the server
	// removes it.
	if (GetParticleFadeFraction() <= 0.0f)
	{
		const SpatialPartitionHandle_t handle = CollisionProp()->GetPartitionHandle();
		if (partition && handle != PARTITION_INVALID_HANDLE)
			partition->Remove(PARTITION_CLIENT_SOLID_EDICTS | PARTITION_CLIENT_RESPONSIVE_EDICTS
					| PARTITION_CLIENT_NON_STATIC_EDICTS,
				handle);
		LeaveLeafSystem();
		if (!m_bServerOwned)
		{
			// The ragdoll is taken into a local first. After ReleaseObject the code touches only
			// that local and none of the dissolve's own members.
			auto *ragdoll = dynamic_cast<C_ClientRagdoll *>(model);
			ReleaseObject();
			if (ragdoll)
				ragdoll->m_bReleaseRagdoll = true;
		}
	}
}

IMotionEvent::simresult_e C_EntityDissolve::Simulate(IPhysicsMotionController *, IPhysicsObject *object,
	float deltaTime, Vector &linear, Vector &angular)
{
	return ApplyWeightlessMotion(object, deltaTime, linear, angular);
}

// Static and free of entity state, so it can serve without a dissolve. The result is an
// acceleration in world axes, with no turning added.
IMotionEvent::simresult_e C_EntityDissolve::ApplyWeightlessMotion(IPhysicsObject *object, float deltaTime,
	Vector &linear, Vector &angular)
{
	// Slightly more than gravity, so the body drifts upward: at an sv_gravity of 600 the lift is
	// 612, a surplus of 12.
	linear.Init(0.0f, 0.0f, 1.02f * sv_gravity.GetFloat());
	angular.Init(0.0f, 0.0f, 0.0f);
	// The limit below divides by deltaTime, so a zero, negative or NaN step gets the lift alone.
	if (!object || !(deltaTime > 0.0f))
		return SIM_GLOBAL_ACCELERATION;
	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	// The limit judges the speed the lift would give by the end of this step, not the present
	// speed.
	velocity = velocity + linear * deltaTime;
	const float speed = velocity.Length();
	if (speed > kWeightlessSpeed)
	{
		// Both terms are negative, so max picks the gentler brake and a step takes off at most 40
		// units a second. From 70 the change over the step is -20, to 50; from 200 it is -40, to
		// 160, and later steps do the rest.
		const float change = std::max((kWeightlessSpeed - speed) / deltaTime, -40.0f / deltaTime);
		linear = linear + velocity * (change / speed);
	}
	return SIM_GLOBAL_ACCELERATION;
}

void C_EntityDissolve::EnsureEmitter()
{
	// One emitter serves every draw, and its sort position is set only when it is made. Creation
	// can fail, so the caller tests the pointer afterwards.
	if (m_pParticleEmitter)
		return;
	m_pParticleEmitter = CSimpleEmitter::Create("C_EntityDissolve");
	if (m_pParticleEmitter)
		m_pParticleEmitter->SetSortPosition(GetAbsoluteOrigin());
}

// Finds the bone axis that points most nearly along the view, then flattens the other two onto the
// plane facing the viewer. Those two make the sprite's axes, and the box's size along them sets
// the lengths.
void C_EntityDissolve::ComputeHitboxSprite(const StudioHitbox &box, const Matrix3x4 &bone, const Vector &viewOrigin,
	Vector &centre, Vector &xAxis, Vector &yAxis)
{
	TransformPoint3x4((box.m_vecMins + box.m_vecMaxs) * 0.5f, bone, centre);
	const Vector axes[3] = {Column(bone, 0), Column(bone, 1), Column(bone, 2)};
	const Vector toView = DirectionFrom(centre, viewOrigin);
	const float weights[3] = {std::fabs(DotProduct(toView, axes[0])), std::fabs(DotProduct(toView, axes[1])),
		std::fabs(DotProduct(toView, axes[2]))};
	int dominant = weights[0] > weights[1] ? 0 : 1;
	if (weights[2] > weights[dominant])
		dominant = 2;
	// The remaining two axes in cyclic order: a dominant axis of 2 leaves 0 and 1.
	const int xIndex = (dominant + 1) % 3;
	const int yIndex = (dominant + 2) % 3;

	const auto project = [&toView](const Vector &axis) {
		// Taking away the part along the view leaves the part across it. For unit bone axes at
		// right angles that part cannot be zero, since only the dominant axis can point straight
		// at the viewer.
		Vector flat = axis - toView * DotProduct(axis, toView);
		VectorNormalize(flat);
		return flat;
	};
	const Vector x = project(axes[xIndex]);
	const Vector y = project(axes[yIndex]);
	const Vector size = box.m_vecMaxs - box.m_vecMins;
	// The box's own side plus the share of its depth that shows when it is seen at a slant. Seen
	// square on, the depth adds nothing.
	const float xExtent = size[xIndex] * std::fabs(DotProduct(axes[xIndex], x))
		+ size[dominant] * std::fabs(DotProduct(axes[dominant], x));
	const float yExtent = size[yIndex] * std::fabs(DotProduct(axes[yIndex], y))
		+ size[dominant] * std::fabs(DotProduct(axes[dominant], y));
	// The doubling here and the halving below cancel, except for the floor: a side of 12 seen
	// square on gives a half-axis of 12, while a side of 4 gives 8, raised to 10, so a half-axis
	// of 5.
	const float xScale = std::max(2.0f * xExtent, 10.0f);
	const float yScale = std::max(2.0f * yExtent, 10.0f);
	xAxis = x * (xScale * 0.5f);
	yAxis = y * (yScale * 0.5f);
}

int C_EntityDissolve::DrawModelNow(int flags)
{
	// Each draw adds new particles, so a frame in which no time passes must add none, or they
	// would pile up while paused.
	if (!gpGlobals || gpGlobals->m_flFrameTime == 0.0f || !m_bReadyToDraw)
		return 0;
	C_BaseEntity *parent = GetMoveParentEntity();
	C_BaseAnimating *model = parent ? parent->AsAnimating() : nullptr;
	StudioModelHeader *studio = model ? model->StudioHeader() : nullptr;
	const int set = model ? model->HitboxSet() : -1;
	CBoneCache *cache = studio && set >= 0 ? model->GetBoneCache() : nullptr;
	// The cache is fetched only when there is a studio header and a valid set, so a non-null cache
	// vouches for both.
	if (!cache || studio->HitboxCount(set) <= 0)
		return 0;
	// The table starts out all null, so bones that get no matrix can be told apart and skipped
	// below.
	const Matrix3x4 *bones[MAXSTUDIOBONES] = {};
	cache->MapBonesToTable(bones, MAXSTUDIOBONES);

	EnsureEmitter();
	CSimpleEmitter *emitter = m_pParticleEmitter.Get();
	if (!emitter)
		return 0;

	// One value for the whole effect: it climbs from 0 to 1 with the darkening, then falls back to
	// 0 with the particles.
	float fade = GetDarkenFraction();
	if (fade >= 1.0f)
		fade = GetParticleFadeFraction();

	// Capped at the size of the boxes array, so hitboxes beyond it get no particles or arcs.
	const int boxCount = std::min(studio->HitboxCount(set), MAXSTUDIOBONES);
	const StudioHitbox *boxes[MAXSTUDIOBONES];
	for (int i = 0; i < boxCount; ++i)
		boxes[i] = studio->HitboxAt(i, set);
	// Arcs appear while the effect builds up or dies away, not while the fade stands at or near 1.
	if (fade < 0.99f && (m_nDissolveType == ENTITY_DISSOLVE_ELECTRICAL || m_nDissolveType == ENTITY_DISSOLVE_ELECTRICAL_LIGHT))
		EmitArcBurst(bones, MAXSTUDIOBONES, boxes, boxCount);

	// Shifts the particles along the view: 8 units away from the viewer at a fade of 1, 8 towards
	// it at 0.5 and 24 towards it at 0.
	const Vector skew = ActiveViewForward() * (8.0f - (1.0f - fade) * 32.0f);
	// A fade-out length of 0 (client dissolves) gives the full scale.
	const float ratio = Elapsed() / m_flFadeOutLength;
	// 0 / 0 is NaN, which clamp would pass through, hence the separate test; a positive time over
	// 0 is infinite and clamps to 1. With a length of 2 s, the scale stays at 0.75 until 1.5 s and
	// reaches 1 at 2 s.
	const float spriteScale = std::isnan(ratio) ? 1.0f : std::clamp(ratio, 0.75f, 1.0f);
	if (!m_hSparkMaterial)
		m_hSparkMaterial = ParticleMgr()->FindMaterial("effects/spark");
	if (!m_hGlowMaterial)
		m_hGlowMaterial = ParticleMgr()->FindMaterial("effects/combinemuzzle2");

	const bool bursting = Bursting();
	const float magnitude = static_cast<float>(m_nMagnitude);
	for (int i = 0; i < boxCount; ++i)
	{
		const StudioHitbox &box = *boxes[i];
		if (box.m_nBone < 0 || box.m_nBone >= MAXSTUDIOBONES || !bones[box.m_nBone])
			continue;
		Vector centre, x, y;
		ComputeHitboxSprite(box, *bones[box.m_nBone], ActiveViewOrigin(), centre, x, y);
		// The lengths are read before the axes are normalised, which would lose them. A half-axis
		// of 12 gives 9, so the offsets below scatter 4.5 units to either side.
		const float xLength = 0.75f * x.Length();
		const float yLength = 0.75f * y.Length();
		VectorNormalize(x);
		VectorNormalize(y);

		int smallCount = 2;
		// Follows the fade in whole steps: 1 gives 3 glows, 0.5 gives 1, and below a third there
		// are none, which also changes the sparks below.
		int glowCount = std::clamp(static_cast<int>(3.0f * std::clamp(fade, 0.0f, 1.0f)), 0, 3);
		if (bursting)
		{
			smallCount = 20;
			glowCount = 15;
		}
		const auto offset = [&] {
			return y * RandomFloat(-0.5f * yLength, 0.5f * yLength) + x * RandomFloat(-0.5f * xLength, 0.5f * xLength)
				+ skew;
		};

		for (int j = 0; j < smallCount; ++j)
		{
			const Vector position = centre + offset();
			// Two tries in three are dropped, so the 2 tries give about 0.7 sparks a hitbox each
			// draw, and the 20 of a burst about 7.
			if (RandomInt(0, 2) != 0)
				continue;
			auto *spark = static_cast<SimpleEmitterParticle *>(
				emitter->AddParticleAt(sizeof(SimpleEmitterParticle), m_hSparkMaterial, position));
			// No particle could be had, so the remaining boxes are given up for this draw. The
			// result is still 1, as earlier ones may have been added.
			if (!spark)
				return 1;
			spark->m_vecVelocity = bursting ? DirectionFrom(m_vDissolverOrigin, position) * magnitude
											: Vector(RandomFloat(-4.0f, 4.0f), RandomFloat(-4.0f, 4.0f),
												  RandomFloat(16.0f, 64.0f));
			// Drifting sparks always rise, so they get the larger random size. In a burst, those
			// thrown level or downward get the small one.
			float size = spark->m_vecVelocity.z > 0.0f ? RandomFloat(4.0f, 6.0f) * spriteScale : 2.0f * spriteScale;
			spark->m_flDieTime = RandomFloat(0.4f, 0.5f);
			if (glowCount != 0)
				spark->m_flRollDelta = RandomFloat(-8.0f, 8.0f);
			else
			{
				// With no glows around them the sparks live twice as long, 0.8 to 1 s, and are
				// small and slower to roll.
				spark->m_flDieTime *= 2.0f;
				size = 2.0f * spriteScale;
				spark->m_flRollDelta = RandomFloat(-4.0f, 4.0f);
				if (bursting)
				{
					spark->m_flDieTime *= 2.0f;
					spark->m_flRollDelta = RandomFloat(-1.0f, 1.0f);
				}
			}
			// The byte drops the fraction: 2 * 0.75 is 1.5 and is stored as 1.
			spark->m_uchStartSize = static_cast<unsigned char>(size);
			spark->m_flLifetime = 0.0f;
			spark->m_flRoll = static_cast<float>(RandomInt(0, 360));
			spark->m_uchColor[0] = spark->m_uchColor[1] = spark->m_uchColor[2] = 255;
			spark->m_uchStartAlpha = 255;
			spark->m_uchEndAlpha = 0;
			spark->m_uchEndSize = 0;
			spark->m_iFlags = 0;
		}

		for (int j = 0; j < glowCount; ++j)
		{
			const Vector position = centre + offset();
			auto *glow = static_cast<SimpleEmitterParticle *>(
				emitter->AddParticleAt(sizeof(SimpleEmitterParticle), m_hGlowMaterial, position));
			if (!glow)
				return 1;
			glow->m_vecVelocity.Init(RandomFloat(-4.0f, 4.0f), RandomFloat(-4.0f, 4.0f), RandomFloat(-64.0f, 128.0f));
			glow->m_uchStartSize = static_cast<unsigned char>(RandomFloat(8.0f, 12.0f) * spriteScale);
			// So short a life means the glow lasts only while draws keep adding new ones.
			glow->m_flDieTime = 0.1f;
			glow->m_flLifetime = 0.0f;
			glow->m_flRoll = static_cast<float>(RandomInt(0, 360));
			glow->m_flRollDelta = RandomFloat(-2.0f, 2.0f);
			glow->m_uchColor[0] = glow->m_uchColor[1] = glow->m_uchColor[2] = 255;
			glow->m_uchStartAlpha = 255;
			glow->m_uchEndAlpha = 0;
			glow->m_uchEndSize = 0;
			glow->m_iFlags = 0;
			// Replaces the drift set above: the glow flies straight away from the dissolver and
			// lives five times as long.
			if (bursting)
			{
				glow->m_vecVelocity = DirectionFrom(m_vDissolverOrigin, position) * magnitude;
				glow->m_flDieTime = 0.5f;
			}
		}
	}
	return 1;
}

// Called on each draw that allows arcs, but does nothing until the clock passes m_flNextArcTime.
// The next time is set before any box is picked, so a burst whose bones are missing still uses up
// its turn.
void C_EntityDissolve::EmitArcBurst(const Matrix3x4 *const *bones, int boneCount, const StudioHitbox *const *boxes,
	int boxCount)
{
	const float now = Now();
	if (m_flNextArcTime > now || boxCount <= 0)
		return;
	// The time left until the fade-out, from its full length down to 0. The inner max keeps the
	// upper bound from falling below the lower one, which clamp does not allow.
	const float d = std::clamp(m_flStartTime + m_flFadeOutStart - now, 0.0f, std::max(m_flFadeOutStart, 0.0f));
	const float s = m_flFadeOutStart > 0.0f ? d / m_flFadeOutStart : 0.0f;
	const float spline = 3.0f * s * s - 2.0f * s * s * s;
	const float tick = gpGlobals ? gpGlobals->m_flIntervalPerTick : 0.015f;
	// The smoothed share of time left shortens the wait as the fade-out nears: from 0.4 s to two
	// ticks for the first kind, from 1 s to 0.3 s for the other. Halfway, with a tick of 0.015 s,
	// the waits are 0.215 s and 0.65 s.
	const float delay = m_nDissolveType == ENTITY_DISSOLVE_ELECTRICAL ? 2.0f * tick + spline * (0.4f - 2.0f * tick)
																: 0.3f + 0.7f * spline;
	m_flNextArcTime = now + delay;

	// The first two arcs are turned 120 degrees apart from a shared random yaw, and the third goes
	// in any direction. Each picks its box separately, so two may start from the same bone.
	const float baseYaw = RandomFloat(0.0f, 360.0f);
	for (int i = 0; i < 3; ++i)
	{
		const StudioHitbox *box = boxes[RandomInt(0, boxCount - 1)];
		if (box->m_nBone < 0 || box->m_nBone >= boneCount || !bones[box->m_nBone])
			continue;
		if (i < 2)
			EmitArc(*bones[box->m_nBone], false, WrapAngle(static_cast<float>(i * 120) + baseYaw));
		else
			EmitArc(*bones[box->m_nBone], true, 0.0f);
	}
}

// Tries up to four lines from the bone's origin and keeps the first that hits something. The
// splash and glow need a hit in view, while the beam is made either way.
void C_EntityDissolve::EmitArc(const Matrix3x4 &bone, bool randomDirection, float yawOffset)
{
	const Vector start = Column(bone, 3);
	QAngle angles;
	Matrix3x4ToAngles(bone, angles);
	CTraceResult trace{};
	trace.m_flFraction = 1.0f;
	trace.m_vecEnd = start;
	C_BaseEntity *parent = GetMoveParentEntity();
	for (int attempt = 0; attempt < kArcTries; ++attempt)
	{
		Vector direction;
		if (randomDirection)
			direction.Init(RandomFloat(-1.0f, 1.0f), RandomFloat(-1.0f, 1.0f), RandomFloat(-1.0f, 1.0f));
		else
		{
			QAngle aim = angles;
			aim.y += yawOffset;
			AnglesToForward(aim, direction);
			// The random height makes each retry of an aimed arc differ, since its yaw stays
			// fixed. The direction is not normalised, so kArcReach is a scale and not a limit: a
			// fully diagonal random direction reaches about 333 units.
			direction.z = RandomFloat(-1.0f, 1.0f);
		}
		UTIL_TraceLineIgnore(start, start + direction * kArcReach, MASK_SHOT, parent, 0, &trace);
		if (r_visualizetraces.GetInt() != 0)
			DebugDrawRaisedLine(trace.m_vecStart, trace.m_vecEnd, 255, 0, 0, true, -1.0f);
		if (trace.m_flFraction < 1.0f)
			break;
	}

	if (trace.m_flFraction < 1.0f && !IsPointOccluded(trace.m_vecEnd, nullptr))
	{
		// Drawn back 8 units towards the viewer, so that the glow stands in front of the surface
		// it hit.
		const Vector point = trace.m_vecEnd - PrimaryViewForward() * 8.0f;
		// Through the effects interface: a splash no one can see, or one a
		// repeated prediction asks for, is not played.
		if (g_pClientEffects)
			g_pClientEffects->EnergySplash(point, PrimaryViewForward() * -1.0f, false);
		EffectRefPtr<CSimpleEmitter> dust = CSimpleEmitter::Create("dust");
		if (dust)
		{
			dust->SetSortPosition(point);
			const ParticleMaterialHandle material = dust->FindMaterial("effects/tesla_glow_noz");
			if (auto *glow = dust->AddDefaultParticle(material, point, RandomFloat(0.5f, 1.0f), 0))
			{
				glow->m_flLifetime = 0.0f;
				glow->m_vecVelocity.Init(0.0f, 0.0f, 0.0f);
				// Values above 1 are cut to 1, so about half the glows are full white and the rest
				// go down to 191.
				const auto grey = static_cast<unsigned char>(std::min(RandomFloat(0.75f, 1.25f), 1.0f) * 255.0f);
				glow->m_uchColor[0] = glow->m_uchColor[1] = glow->m_uchColor[2] = grey;
				glow->m_uchStartSize = static_cast<unsigned char>(RandomInt(6, 13));
				// The start size is at least 6, so taking 2 off cannot wrap the byte.
				glow->m_uchEndSize = static_cast<unsigned char>(glow->m_uchStartSize - 2);
				glow->m_uchStartAlpha = 255;
				glow->m_uchEndAlpha = 10;
				glow->m_flRoll = RandomFloat(0.0f, 360.0f);
				glow->m_flRollDelta = 0.0f;
			}
		}
	}
	// After four misses the end is that of the last line tried, so the arc reaches into open air.
	CreateArcBeam(start, trace.m_vecEnd);
}

// Makes one jagged beam from the bone to the arc's end, and does nothing without the beam
// renderer. The parent is given as the start entity along with the start point.
void C_EntityDissolve::CreateArcBeam(const Vector &start, const Vector &end)
{
	if (!g_pViewRenderBeams)
		return;
	BeamCreateParams beam;
	beam.m_nType = 9; // tesla
	beam.m_pStartEnt = GetMoveParentEntity();
	beam.m_vecStart = start;
	beam.m_vecEnd = end;
	beam.m_pszModelName = "sprites/lgtning.vmt";
	beam.m_flHaloScale = 0.0f;
	// A random life lets the arcs of one burst go out at different moments.
	beam.m_flLife = RandomFloat(0.25f, 1.0f);
	// The beam narrows from this width to 1 at the far end.
	beam.m_flWidth = RandomFloat(8.0f, 14.0f);
	beam.m_flEndWidth = 1.0f;
	beam.m_flFadeLength = 0.5f;
	beam.m_flAmplitude = 24.0f;
	beam.m_flBrightness = 255.0f;
	beam.m_flSpeed = 150.0f;
	beam.m_nStartFrame = 0;
	beam.m_flFrameRate = 30.0f;
	beam.m_flRed = beam.m_flGreen = beam.m_flBlue = 255.0f;
	beam.m_nSegments = 18;
	beam.m_bRenderable = true;
	beam.m_nFlags = 0;
	g_pViewRenderBeams->MakePointBeam(beam);
}
