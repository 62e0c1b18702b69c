/*
 * Fills a brush volume with drifting dust motes and plays a separate one-off dust effect. The
 * volume's creating update finds the material, starts the think and, for frozen dust, makes all
 * the motes at once; otherwise the think spawns them at the received rate. The embedded
 * CDustEffect then ages, moves and draws them, reading flags and limits from the volume it points
 * back to. The temporary entity shares only the table setup and hands its received values to
 * FX_Dust.
 */
#include "client/world/funcdust.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "client/core/clientthinklist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/networkedclass.h"
#include "client/core/receivetable.h"
#include "client/effects/effecthelpers.h"
#include "client/effects/effectprecache.h"
#include "client/effects/muzzleeffects.h"
#include "client/effects/particlemgr.h"
#include "engine/contents.h"
#include "engine/ienginetrace.h"
#include "game/clientclass.h"
#include "game_shared/util/envwindshared.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
const char *const kFuncDustMaterials[] = {"particle/sparkles", nullptr};
CClientEffectMaterials PrecacheFuncDust(kFuncDustMaterials);

ReceiveProp s_FuncDustProps[13];
ReceivePropTable s_FuncDustTable;
ReceiveProp s_TEDustProps[5];
ReceivePropTable s_TEDustTable;

#define DUST_OFFSET(field) static_cast<int>(offsetof(C_Func_Dust, field))
#define TEDUST_OFFSET(field) static_cast<int>(offsetof(C_TEDust, field))

struct DustTables
{
	DustTables()
	{
		ReceiveProp *p = s_FuncDustProps;
		int n = 0;
		MakeReceivePropInteger(p[n++], "should_never_see_this", 0, 4);
		MakeReceivePropInteger(p[n++], "m_Color", DUST_OFFSET(m_Color), 4);
		MakeReceivePropInteger(p[n++], "m_SpawnRate", DUST_OFFSET(m_SpawnRate), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flSizeMin", DUST_OFFSET(m_flSizeMin), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flSizeMax", DUST_OFFSET(m_flSizeMax), 4);
		MakeReceivePropInteger(p[n++], "m_LifetimeMin", DUST_OFFSET(m_LifetimeMin), 4);
		MakeReceivePropInteger(p[n++], "m_LifetimeMax", DUST_OFFSET(m_LifetimeMax), 4);
		MakeReceivePropInteger(p[n++], "m_DustFlags", DUST_OFFSET(m_DustFlags), 4);
		MakeReceivePropInteger(p[n++], "m_SpeedMax", DUST_OFFSET(m_SpeedMax), 4);
		MakeReceivePropInteger(p[n++], "m_DistMax", DUST_OFFSET(m_DistMax), 4);
		MakeReceivePropInteger(p[n++], "m_nModelIndex", static_cast<int>(offsetof(C_BaseEntity, m_nModelIndex)), 2);
		MakeReceivePropFloatDefault(p[n++], "m_FallSpeed", DUST_OFFSET(m_FallSpeed), 4);
		// Brings the box that spawning picks its points from. No base table is included, so other
		// base fields are not received through this one.
		MakeReceivePropTable(p[n++], "m_Collision", static_cast<int>(offsetof(C_BaseEntity, m_Collision)), 0,
			CollisionPropertyReceiveTable());
		s_FuncDustTable.Setup(p + 1, n - 1, "DT_Func_Dust");

		p = s_TEDustProps;
		n = 0;
		MakeReceivePropTable(p[n++], "baseclass", 0, 0, C_TEParticleSystem::GetReceiveTable());
		MakeReceivePropFloatDefault(p[n++], "m_flSize", TEDUST_OFFSET(m_flSize), 4);
		MakeReceivePropFloatDefault(p[n++], "m_flSpeed", TEDUST_OFFSET(m_flSpeed), 4);
		MakeReceivePropVector(p[n++], "m_vecDirection", TEDUST_OFFSET(m_vecDirection), 12, 0, ReceiveProxy_VectorToVector);
		// This table has no placeholder, so it starts at p itself.
		s_TEDustTable.Setup(p, n, "DT_TEDust");
	}
} s_DustTables;

CClientClassRecord s_FuncDustClass("CFunc_Dust", CreateNetworkedEntityOf<C_Func_Dust>, nullptr, &s_FuncDustTable);

// A uniform value lo..hi from the engine's stream; lo when hi is not above
// it.
float Uniform(float lo, float hi)
{
	return ParticleRandomFloat(lo, hi);
}
} // namespace

C_TEDust g_TEDust;
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEDust, "CTEDust", g_TEDust, &s_TEDustTable)

DEFINE_CLASS_RECORD_ACCESSORS(C_Func_Dust, s_FuncDustClass, s_FuncDustTable)

ReceivePropTable *C_TEDust::GetReceiveTable()
{
	return &s_TEDustTable;
}

void C_TEDust::PostDataUpdate(int)
{
	FX_Dust(m_vecOrigin, m_vecDirection, m_flSize, m_flSpeed);
}

// ---------------------------------------------------------------------------
// The motes.

CDustEffect::CDustEffect(C_Func_Dust *dust) : CParticleEffect("C_Func_Dust"), m_pDust(dust)
{
	// The effect lives inside its entity: the manager must never delete it.
	m_Flags &= ~FLAG_DELETE_WHEN_DETACHED;
}

float CDustEffect::LifeFade(const DustMote &mote) const
{
	if (m_pDust->m_DustFlags & C_Func_Dust::DUST_FLAG_FROZEN)
		return 1.0f;
	// A smooth rise and fall over the mote's life: 0 at birth, 0.5 at a quarter, 1 halfway and 0
	// again at the end.
	return (std::sin(2.0f * static_cast<float>(M_PI) * mote.m_flAge / mote.m_flLife - static_cast<float>(M_PI) * 0.5f) +
			   1.0f) *
		0.5f;
}

void CDustEffect::StepParticles(ParticleSimulateCursor *cursor)
{
	// Frozen motes neither age nor move, so they are never removed here.
	if (m_pDust->m_DustFlags & C_Func_Dust::DUST_FLAG_FROZEN)
		return;
	const float dt = cursor->m_flFrameTime;
	Vector wind;
	GetWindVelocity(ParticleEffectTime(), &wind);
	const float step = 50.0f * dt;
	for (auto *mote = static_cast<DustMote *>(cursor->GetFirst()); mote;
		 mote = static_cast<DustMote *>(cursor->GetNext()))
	{
		// The link is stored in the cursor before the mote can be freed, because it must not be
		// read from the mote afterwards.
		cursor->m_pNextParticle = mote->m_pNext;
		mote->m_flAge += dt;
		// Written as a negation so that a mote whose age or life is not a number is removed too.
		if (!(mote->m_flAge < mote->m_flLife))
		{
			cursor->FreeParticle(mote);
			continue;
		}
		// Only x and y are drawn towards the wind, by at most 50 units a second each second and
		// never past it. The fall speed in z stays as it was at spawning.
		for (int axis = 0; axis < 2; ++axis)
		{
			float &v = mote->m_vecVelocity[axis];
			if (v < wind[axis])
				v = std::fmin(v + step, wind[axis]);
			else if (v > wind[axis])
				v = std::fmax(v - step, wind[axis]);
		}
		mote->m_Pos += mote->m_vecVelocity * dt;
	}
}

void CDustEffect::DrawParticles(ParticleRenderCursor *cursor)
{
	CParticleMgr *manager = ParticleMgr();
	const float distMax = static_cast<float>(m_pDust->m_DistMax);
	for (auto *mote = static_cast<DustMote *>(cursor->GetFirst()); mote;)
	{
		const float fade = LifeFade(*mote);
		Vector view;
		ModelViewTransform(manager->m_mModelView, mote->m_Pos, view);
		// Non-finite depths and those outside the integer range become 0, so the cursor gets a
		// usable number.
		const float depth = std::isfinite(view.z) && std::fabs(view.z) < 2147483520.0f ? std::trunc(view.z) : 0.0f;
		// The view looks along negative z, so the sign is turned to make distances in front
		// positive.
		const float distance = -view.z;
		if (distance <= distMax && distMax > 0.0f)
		{
			// Fades linearly with distance: at 250 of 1000 units, a full life fade and alpha 200
			// give 150. The test above also keeps distMax from being zero here.
			const float alpha = (1.0f - distance / distMax) * fade * static_cast<float>(mote->m_Color[3]);
			float halfSize = mote->m_flSize;
			// Growing with distance cancels the perspective, so the mote keeps its size on screen.
			// A received size of 10 is stored as 0.001 and becomes 1 at 1000 units.
			if (m_pDust->m_DustFlags & C_Func_Dust::DUST_FLAG_CONSTANT_SIZE)
				halfSize *= distance;
			DrawFlatParticleQuad(cursor->GetDrawContext(), view,
				Vector(mote->m_Color[0], mote->m_Color[1], mote->m_Color[2]), alpha, halfSize);
		}
		// The cursor must move on for motes that were not drawn as well.
		mote = static_cast<DustMote *>(cursor->GetNext(depth));
	}
}

// ---------------------------------------------------------------------------
// The volume.

C_Func_Dust::C_Func_Dust() : m_Effect(this)
{
}

C_Func_Dust::~C_Func_Dust() = default;

void C_Func_Dust::OnDataChanged(int updateType)
{
	BaseClass::OnDataChanged(updateType);
	if (updateType == DATA_UPDATE_CREATED)
	{
		// Must come before the burst below, which creates its motes with this material.
		m_hMaterial = m_Effect.FindMaterial("particle/sparkles");
		m_Effect.SetSortPosition(GetWorldCentre());
		ScheduleClientThink(CLIENT_THINK_ALWAYS);
		if (m_DustFlags & DUST_FLAG_FROZEN)
		{
			// The burst is as many motes as the rate, held to what a binding
			// can hold.
			const int burst = std::clamp(m_SpawnRate, 0, kMaxParticles);
			for (int i = 0; i < burst; ++i)
				AttemptSpawnMote();
		}
	}
	// Each update restarts the timer, so a changed rate takes effect at the next think, whose
	// first mote is due at once.
	m_flAccumulator = 0.0f;
	m_flSpawnInterval = 1.0f / static_cast<float>(m_SpawnRate);
}

void C_Func_Dust::RunClientThink()
{
	if (m_DustFlags & DUST_FLAG_FROZEN)
		return;
	if ((m_DustFlags & DUST_FLAG_CONTINUOUS) && m_flSpawnInterval > 0.0f)
	{
		// After a long frame only a tenth of a second is made up for, about ten motes at a rate of
		// 100.
		float dt = std::fmin(gpGlobals ? gpGlobals->m_flFrameTime : 0.0f, 0.1f);
		if (dt >= 0.0f)
		{
			// A huge received rate makes the interval tiny: one think spawns
			// at most as many motes as the effect can hold, and the rest of
			// the frame's time is dropped.
			int spawned = 0;
			// With an interval of 0.02, 0.01 still to wait and a frame of 0.04, two motes are made
			// and the 0.01 left over shortens the next wait to 0.01. Failed attempts count towards
			// the limit too, so the loop ends even when nothing can be spawned.
			while (dt >= m_flAccumulator && spawned < kMaxParticles)
			{
				dt -= m_flAccumulator;
				m_flAccumulator = m_flSpawnInterval;
				AttemptSpawnMote();
				++spawned;
			}
			// True only when the limit stopped the loop; the next mote is then a full interval
			// away.
			if (dt >= m_flAccumulator)
				m_flAccumulator = m_flSpawnInterval;
			else
				m_flAccumulator -= dt;
		}
	}
	Vector mins, maxs;
	CollisionProp()->LocalBoxToWorldBox(GetBoxMins(), GetBoxMaxs(), &mins, &maxs);
	// Widened by the largest size, since a mote centred on the box's side reaches beyond it.
	const Vector grow(m_flSizeMax, m_flSizeMax, m_flSizeMax);
	m_Effect.GetBinding().SetBounds(mins - grow, maxs + grow, true);
}

bool C_Func_Dust::AttemptSpawnMote()
{
	if (!enginetrace)
		return false;
	Vector mins, maxs;
	CollisionProp()->LocalBoxToWorldBox(GetBoxMins(), GetBoxMaxs(), &mins, &maxs);
	// The box can be larger than the brush, so points are tried until one lies inside. Ten misses
	// give up, which bounds the cost for a thin or slanted brush.
	for (int attempt = 0; attempt < 10; ++attempt)
	{
		const float r1 = ParticleRandomFloat(0.0f, 1.0f);
		const float r2 = ParticleRandomFloat(0.0f, 1.0f);
		const float r3 = ParticleRandomFloat(0.0f, 1.0f);
		const Vector point(mins.x + r1 * (maxs.x - mins.x), mins.y + r2 * (maxs.y - mins.y),
			mins.z + r3 * (maxs.z - mins.z));
		// Inside the brush: its own model holds the point as solid (the
		// volume itself collides with nothing).
		if (!(enginetrace->GetPointContentsOfCollideable(CollisionProp(), point) & CONTENTS_SOLID))
			continue;

		auto *mote = static_cast<DustMote *>(m_Effect.GetBinding().NewParticle(sizeof(DustMote), m_hMaterial));
		// With no particle to be had another point would not help, so the remaining tries are
		// dropped.
		if (!mote)
			return false;
		mote->m_Pos = point;
		const float speed = static_cast<float>(m_SpeedMax);
		mote->m_vecVelocity = RandomVectorInRange(-speed, speed);
		mote->m_vecVelocity.z -= m_FallSpeed;
		mote->m_flAge = 0.0f;
		mote->m_flLife = Uniform(static_cast<float>(m_LifetimeMin), static_cast<float>(m_LifetimeMax));
		float sizeMin = m_flSizeMin, sizeMax = m_flSizeMax;
		if (m_DustFlags & DUST_FLAG_CONSTANT_SIZE)
		{
			// Made tiny because DrawParticles multiplies the size by the distance.
			sizeMin *= 0.0001f;
			sizeMax *= 0.0001f;
		}
		mote->m_flSize = Uniform(sizeMin, sizeMax);
		// Unpacks from the lowest byte up: 0x80FFC040 gives 64, 192, 255 and, as the alpha, 128.
		for (int i = 0; i < 4; ++i)
			mote->m_Color[i] = static_cast<unsigned char>((m_Color >> (8 * i)) & 0xFF);
		return true;
	}
	return false;
}
