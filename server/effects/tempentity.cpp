/*
 * Provides the machinery shared by the temp entities and the te_tester entity that replays one of
 * them. Constructing a temp entity links it into a global list, which PrecacheAll walks to load
 * assets and the tester searches by name. Create is the one way out: it looks up the object's
 * network record and has the engine play the object back with that table and class id. Helpers
 * build send properties, draw random numbers and find test points ahead of a position. The tester
 * is created unspawned, given its name and end time, then spawned, after which it runs its chosen
 * test at intervals until that time has passed.
 */
#include "server/effects/tempentity.h"

#include <cstdlib>
#include <cstring>

#include "engine/contents.h"
#include "engine/ienginerandom.h"
#include "engine/iengineserver.h"
#include "server/core/engineinterfaces.h"
#include "server/core/level/entityfactory.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/traces.h"
#include "tier0/dbg.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "tier1/strtools.h"

// The null is a constant initialiser, so it is in place before any global constructor runs. Temp
// entities in other source files can therefore link themselves in whatever the order of their
// construction.
CBaseTempEntity *CBaseTempEntity::s_pTempEntities = nullptr;

BEGIN_SEND_TABLE(DT_BaseTempEntity)
END_SEND_TABLE_BUILDER(DT_BaseTempEntity)

DECLARE_SERVER_CLASS_RECORD(CBaseTempEntity)

REGISTER_ENTITY_FACTORY(te_tester, CTempEntTester);

namespace
{
// The tester's lifetime bounds (seconds) and its replay interval.
constexpr int kMinTesterLife = 1;
constexpr int kMaxTesterLife = 1000;
constexpr float kTesterInterval = 1.0f;
// The decal tests' surface trace.
constexpr float kSurfaceTestHeight = 24.0f;
// From (0, 0, 0) at yaw 0 the trace runs from (50, 0, 24) to (1074, 0, 24).
constexpr float kSurfaceTestDistance = 50.0f;
constexpr float kSurfaceTraceLength = 1024.0f;
} // namespace

// Z is cleared before normalising, so the result is level and still of unit length. A view pitched
// 60 degrees down at yaw 0 gives (0.5, 0, -0.87), then (0.5, 0, 0), then (1, 0, 0); without the
// second step, test points would move closer as the view tilts.
Vector TempEntityFlatForward(const QAngle &angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	forward.z = 0.0f;
	VectorNormalize(forward);
	return forward;
}

Vector TempEntityRight(const QAngle &angles)
{
	Vector right;
	AnglesToVectors(angles, nullptr, &right, nullptr);
	return right;
}

// New objects go to the front, so the list runs from the last constructed to the first. Searches
// that stop at the first match depend on this order.
CBaseTempEntity::CBaseTempEntity(const char *name) : m_pszName(name), m_pNext(s_pTempEntities)
{
	s_pTempEntities = this;
}

CBaseTempEntity::~CBaseTempEntity()
{
	// Walks the links rather than the nodes, so removing the head needs no special case: the link
	// found may be the list head itself or the previous object's next pointer.
	for (CBaseTempEntity **link = &s_pTempEntities; *link; link = &(*link)->m_pNext)
	{
		if (*link == this)
		{
			*link = m_pNext;
			break;
		}
	}
}

CServerClassRecord *CBaseTempEntity::GetNetworkClass()
{
	return &g_CBaseTempEntity_ServerClass;
}

void CBaseTempEntity::RunTest(const Vector &origin, const QAngle &angles)
{
	Msg("%s\n", DebugName());
	SendToEveryPlayer(*this);
}

// The size is the 12 bytes of three floats. The bit count is left at -1 because the coordinate
// flag selects an encoding with its own width.
SendProp MakeTempEntityCoord(const char *name, int offset)
{
	return MakeSendPropVector(name, offset, 12, -1, SPROP_COORD);
}

SendProp MakeTempEntityCoordComponent(const char *name, int offset)
{
	return MakeSendPropFloat(name, -offset, 4, -1, SPROP_COORD);
}

SendProp MakeTempEntityUnsigned(const char *name, int offset, int bits)
{
	return MakeSendPropInteger(name, offset, 4, bits, SPROP_UNSIGNED);
}

SendProp MakeTempEntitySigned(const char *name, int offset, int bits)
{
	return MakeSendPropInteger(name, offset, 4, bits, 0);
}

// Reads a single byte, for fields such as bool or char. The four-byte makers would pick up the
// neighbouring bytes as well.
SendProp MakeTempEntityByte(const char *name, int offset, int bits)
{
	return MakeSendPropInteger(name, offset, 1, bits, SPROP_UNSIGNED);
}

int TempEntityPlayerBits()
{
	return FloorLog2(TEMP_ENTITY_MAX_PLAYERS);
}

int TempEntityRandomInt(int low, int high)
{
	// Uses the engine's stream when it is connected and the library generator otherwise, so tests
	// also work without the interface.
	return random_stream ? random_stream->RandomInt(low, high) : RandomInt(low, high);
}

float TempEntityRandomFloat(float low, float high)
{
	return random_stream ? random_stream->RandomFloat(low, high) : RandomFloat(low, high);
}

void SendToEveryPlayer(CBaseTempEntity &entity)
{
	CBroadcastRecipientFilter filter;
	entity.Create(filter, 0.0f);
}

void CBaseTempEntity::Create(IRecipientFilter &filter, float delay)
{
	CServerClassRecord *record = GetNetworkClass();
	// Without an engine or a record the send is dropped silently. The object itself is passed, so
	// its fields must be complete before this point.
	if (!engine || !record)
		return;
	engine->PlaybackTempEntity(filter, delay, this, record->GetTable(), record->m_ClassID);
}

void CBaseTempEntity::PrecacheAll()
{
	for (CBaseTempEntity *entity = s_pTempEntities; entity; entity = entity->m_pNext)
		entity->PrecacheAssets();
}

Vector TempEntityTestPoint(const Vector &origin, const QAngle &angles, float height, float distance)
{
	Vector point = origin;
	point.z += height;
	return point + TempEntityFlatForward(angles) * distance;
}

Vector TempEntitySurfacePoint(const Vector &origin, const QAngle &angles)
{
	const Vector start = TempEntityTestPoint(origin, angles, kSurfaceTestHeight, kSurfaceTestDistance);
	const Vector end = start + TempEntityFlatForward(angles) * kSurfaceTraceLength;
	CTraceResult trace;
	UTIL_TraceLineIgnore(start, end, MASK_SOLID_BRUSHONLY, nullptr, COLLISION_GROUP_NONE, &trace);
	// If nothing is hit, this is the far end of the trace, so callers get a point in either case.
	return trace.m_vecEnd;
}

// ---------------------------------------------------------------------------
// The tester.

CTempEntTester *CTempEntTester::CreateTester(const Vector &origin, const QAngle &angles, const char *lifetime,
	const char *name)
{
	if (!lifetime || !lifetime[0] || !name || !name[0])
	{
		Msg("Usage:  te <lifetime> <entname>\n");
		return nullptr;
	}
	// Text that is not a number gives 0 and so ends up as 1 second; 5000 becomes 1000.
	int life = atoi(lifetime);
	if (life < kMinTesterLife)
		life = kMinTesterLife;
	if (life > kMaxTesterLife)
		life = kMaxTesterLife;

	char fragment[MAX_NAME];
	// Works on a lower-case copy, because strstr in SpawnEntity distinguishes case and the name
	// compared there is lowered too.
	V_CopyString(fragment, name, sizeof(fragment));
	V_ToLower(fragment);

	// The entity must stay unspawned until its name is set, since SpawnEntity searches with it at
	// once.
	CTempEntTester *tester =
		static_cast<CTempEntTester *>(CBaseEntity::CreateUnspawned("te_tester", origin, angles, nullptr));
	if (!tester)
		return nullptr;
	V_CopyString(tester->m_szClass, fragment, sizeof(tester->m_szClass));
	// Stored as an absolute time: a life of 5 requested at time 100 ends at 105.
	tester->m_flLifeTime = gpGlobals->m_flCurTime + static_cast<float>(life);
	tester->SpawnEntity();
	return tester;
}

void CTempEntTester::SpawnEntity()
{
	AddEffectFlags(EF_NODRAW);
	m_pCurrent = nullptr;
	for (CBaseTempEntity *entity = CBaseTempEntity::ListHead(); entity; entity = entity->NextInList())
	{
		char name[MAX_NAME];
		V_CopyString(name, entity->DebugName(), sizeof(name));
		V_ToLower(name);
		// Any part of a name matches, and the first hit in list order wins. "bsp" finds "BSP
		// Decal", while "decal" takes whichever decal kind was constructed last.
		if (strstr(name, m_szClass))
		{
			m_pCurrent = entity;
			break;
		}
	}
	if (!m_pCurrent)
	{
		DevMsg("Couldn't find temp entity '%s'\n", m_szClass);
		UTIL_RemoveEntity(this);
		return;
	}
	ScheduleThink(gpGlobals->m_flCurTime);
}

void CTempEntTester::RunThink()
{
	if (m_pCurrent)
	{
		m_pCurrent->RunTest(CurrentAbsOrigin(), CurrentAbsAngles());
		// The next run is booked before the end time is checked, so the test plays at least once.
		// On the last run control falls through to the removal.
		ScheduleThink(gpGlobals->m_flCurTime + kTesterInterval);
		if (gpGlobals->m_flCurTime < m_flLifeTime)
			return;
	}
	UTIL_RemoveEntity(this);
}
