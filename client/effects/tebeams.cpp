/*
 * Fills the receive tables of the beam temp entities, registers their client classes and turns
 * each beam event into a call on the beam manager. A received event and most predicted operations
 * of C_TempEntsSystem meet in the same place: both fill the class's global receiver, then its
 * PostDataUpdate passes the fields on. The receivers are shared and keep their last values, so a
 * predicted operation has to write each field its PostDataUpdate reads before calling it. The
 * follow beam's predicted operation goes straight to the manager instead, and splines end in a
 * developer message.
 */
#include "client/effects/tebeams.h"

#include <cstddef>
#include <new>

#include "client/core/receivetable.h"
#include "client/effects/beams.h"
#include "client/effects/tempentssystem.h"
#include "client/effects/tetable.h"
#include "game/clientclass.h"
#include "tier0/dbg.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// "DT_BaseBeam": the look every beam shares (no base table).
TempEntityReceiveTable<16> s_BaseBeam;
// Every beam table but the spline's names this one as its base, so a change to the shared
// properties reaches seven classes at once.
ReceivePropTable &s_BaseBeamTable = s_BaseBeam.m_Table;

void BaseBeamProps(TempEntityReceiveTable<16> &t)
{
	t.Fields({TE_PROPS_BASEBEAM(TE_RECEIVE_PROP, C_TEBaseBeam)});
}

using BeamTable = TempEntityReceiveTable<8>;

BeamTable s_EntPointTable, s_EntsTable, s_LaserTable, s_PointsTable, s_RingTable, s_RingPointTable, s_SplineTable,
	s_FollowTable;

// Fills the tables from its constructor during static initialisation. Objects in one source file
// are constructed in the order they are defined, so s_BeamTables has to stay below the tables it
// fills.
struct BeamTables
{
	BeamTables()
	{
		// The shared properties are filled and finished before any table that refers to them.
		BaseBeamProps(s_BaseBeam);
		s_BaseBeam.Finish("DT_BaseBeam");

		s_EntPointTable.Base(&s_BaseBeamTable);
		s_EntPointTable.Fields({TE_PROPS_BEAMENTPOINT(TE_RECEIVE_PROP, C_TEBeamEntPoint)});
		s_EntPointTable.Finish("DT_TEBeamEntPoint");

		s_EntsTable.Base(&s_BaseBeamTable);
		s_EntsTable.Fields({TE_PROPS_BEAMENTS(TE_RECEIVE_PROP, C_TEBeamEnts)});
		s_EntsTable.Finish("DT_TEBeamEnts");

		s_LaserTable.Base(&s_BaseBeamTable);
		// The laser carries the same properties as the beam between entities, so it reuses that
		// list. C_TEBeamLaser and C_TEBeamEnts must therefore keep the same names for the members
		// in it.
		s_LaserTable.Fields({TE_PROPS_BEAMENTS(TE_RECEIVE_PROP, C_TEBeamLaser)});
		s_LaserTable.Finish("DT_TEBeamLaser");

		s_PointsTable.Base(&s_BaseBeamTable);
		s_PointsTable.Fields({TE_PROPS_BEAMPOINTS(TE_RECEIVE_PROP, C_TEBeamPoints)});
		s_PointsTable.Finish("DT_TEBeamPoints");

		s_RingTable.Base(&s_BaseBeamTable);
		s_RingTable.Fields({TE_PROPS_BEAMRING(TE_RECEIVE_PROP, C_TEBeamRing)});
		s_RingTable.Finish("DT_TEBeamRing");

		s_RingPointTable.Base(&s_BaseBeamTable);
		s_RingPointTable.Fields({TE_PROPS_BEAMRINGPOINT(TE_RECEIVE_PROP, C_TEBeamRingPoint)});
		s_RingPointTable.Finish("DT_TEBeamRingPoint");

		s_FollowTable.Base(&s_BaseBeamTable);
		s_FollowTable.Fields({TE_PROPS_BEAMFOLLOW(TE_RECEIVE_PROP, C_TEBeamFollow)});
		s_FollowTable.Finish("DT_TEBeamFollow");

		// No base table: the count and the points.
		s_SplineTable.Fields({TE_PROPS_BEAMSPLINE(TE_RECEIVE_PROP, C_TEBeamSpline)});
		s_SplineTable.Finish("DT_TEBeamSpline");
	}
} s_BeamTables;

// The other classes here are tied to a global receiver; the base has none, so its record carries a
// create function.
CClientClassRecord s_BaseBeamRecord("CTEBaseBeam", C_TEBaseBeam::CreateDynamic, nullptr, &s_BaseBeamTable);

// Packed colour and timing of a beam's look, as the manager takes them.
struct BeamLook
{
	// Here speed and frameRate are whole units, no longer tenths, and brightness is the receiver's
	// a.
	float fadeLength, brightness, speed, frameRate, r, g, b;
};

// Converts the integer fields to the floats the manager's calls take. Speed and frame rate arrive
// in tenths: an m_nSpeed of 25 becomes 2.5 and an m_nFrameRate of 100 becomes 10. Colours,
// brightness and fade length change type but not scale, so 255 stays 255.
BeamLook LookOf(const C_TEBaseBeam &beam)
{
	return {static_cast<float>(beam.m_nFadeLength), static_cast<float>(beam.a), beam.m_nSpeed * 0.1f,
		beam.m_nFrameRate * 0.1f, static_cast<float>(beam.r), static_cast<float>(beam.g), static_cast<float>(beam.b)};
}

// Fills a receiver's look from a predicted operation's arguments.
void SetLook(C_TEBaseBeam &beam, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,
	float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	// Writes all the fields of C_TEBaseBeam except m_nFlags, which the ring operations set
	// themselves. The receivers are reused, so a field left out here would carry the previous
	// beam's value into the next one.
	beam.m_nModelIndex = modelIndex;
	beam.m_nHaloIndex = haloIndex;
	beam.m_nStartFrame = startFrame;
	beam.m_nFrameRate = frameRate;
	beam.m_fLife = life;
	beam.m_fWidth = width;
	beam.m_fEndWidth = endWidth;
	beam.m_nFadeLength = fadeLength;
	beam.m_fAmplitude = amplitude;
	beam.r = r;
	beam.g = g;
	beam.b = b;
	beam.a = a;
	beam.m_nSpeed = speed;
}

// The beams between entities (plain: type -1; laser: type 8).
void PlayEntityBeam(const C_TEBaseBeam &beam, int startEntity, int endEntity, int type)
{
	// Without a beam manager the event is dropped, not queued; the other handlers that draw make
	// the same test.
	if (!g_pViewRenderBeams)
		return;
	const BeamLook look = LookOf(beam);
	// Most of these arguments are numbers that convert to one another silently, so a swapped pair
	// still compiles. Check the order against the manager's declaration when changing it.
	g_pViewRenderBeams->MakeEntityBeam(startEntity, endEntity, beam.m_nModelIndex, beam.m_nHaloIndex, 0.0f,
		beam.m_fLife, beam.m_fWidth, beam.m_fEndWidth, look.fadeLength, beam.m_fAmplitude, look.brightness,
		look.speed, beam.m_nStartFrame, look.frameRate, look.r, look.g, look.b, type);
}
} // namespace

// One long-lived object per class serves both received events and predicted operations. Nothing in
// this file resets one between uses.
C_TEBeamEntPoint g_TEBeamEntPoint;
C_TEBeamEnts g_TEBeamEnts;
C_TEBeamLaser g_TEBeamLaser;
C_TEBeamPoints g_TEBeamPoints;
C_TEBeamRing g_TEBeamRing;
C_TEBeamRingPoint g_TEBeamRingPoint;
C_TEBeamSpline g_TEBeamSpline;
C_TEBeamFollow g_TEBeamFollow;
// Each line ties a class to its network name, its global receiver and its table. The network name
// drops the underscore of the C++ name: C_TEBeamEnts is registered as CTEBeamEnts.
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBeamEntPoint, "CTEBeamEntPoint", g_TEBeamEntPoint, &s_EntPointTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBeamEnts, "CTEBeamEnts", g_TEBeamEnts, &s_EntsTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBeamLaser, "CTEBeamLaser", g_TEBeamLaser, &s_LaserTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBeamPoints, "CTEBeamPoints", g_TEBeamPoints, &s_PointsTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBeamRing, "CTEBeamRing", g_TEBeamRing, &s_RingTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBeamRingPoint, "CTEBeamRingPoint", g_TEBeamRingPoint, &s_RingPointTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBeamSpline, "CTEBeamSpline", g_TEBeamSpline, &s_SplineTable.m_Table)
IMPLEMENT_CLIENT_TEMP_ENTITY(C_TEBeamFollow, "CTEBeamFollow", g_TEBeamFollow, &s_FollowTable.m_Table)

CClientClassRecord *C_TEBaseBeam::GetNetworkClass()
{
	return &s_BaseBeamRecord;
}

ReceivePropTable *C_TEBaseBeam::GetReceiveTable()
{
	return &s_BaseBeamTable;
}

IClientNetworkable *C_TEBaseBeam::CreateDynamic(int entityIndex, int serialNumber)
{
	// The nothrow form makes a failed allocation give null instead of throwing, which is what the
	// test below relies on.
	C_TEBaseBeam *beam = new (std::nothrow) C_TEBaseBeam;
	if (!beam)
		return nullptr;
	// The object joins the dynamic list under the given entity index and serial number before the
	// caller sees it.
	beam->JoinDynamicList(entityIndex, serialNumber);
	return static_cast<IClientNetworkable *>(beam);
}

void C_TEBeamEntPoint::PostDataUpdate(int /*updateType*/)
{
	if (!g_pViewRenderBeams)
		return;
	const BeamLook look = LookOf(*this);
	// Each end goes over both as an entity number and as a point. The point addresses lie inside
	// the receiver, so they are never null here, and the next event overwrites what they point to.
	g_pViewRenderBeams->MakeEntityPointBeam(m_nStartEntity, &m_vecStartPoint, m_nEndEntity, &m_vecEndPoint,
		m_nModelIndex, m_nHaloIndex, 0.0f, m_fLife, m_fWidth, m_fEndWidth, look.fadeLength, m_fAmplitude,
		look.brightness, look.speed, m_nStartFrame, look.frameRate, look.r, look.g, look.b);
}

void C_TEBeamEnts::PostDataUpdate(int /*updateType*/)
{
	PlayEntityBeam(*this, m_nStartEntity, m_nEndEntity, -1);
}

void C_TEBeamLaser::PostDataUpdate(int /*updateType*/)
{
	PlayEntityBeam(*this, m_nStartEntity, m_nEndEntity, TE_BEAMLASER);
}

void C_TEBeamPoints::PostDataUpdate(int /*updateType*/)
{
	if (!g_pViewRenderBeams)
		return;
	const BeamLook look = LookOf(*this);
	g_pViewRenderBeams->MakePointBeam(m_vecStartPoint, m_vecEndPoint, m_nModelIndex, m_nHaloIndex, 0.0f, m_fLife,
		m_fWidth, m_fEndWidth, look.fadeLength, m_fAmplitude, look.brightness, look.speed, m_nStartFrame,
		look.frameRate, look.r, look.g, look.b);
}

void C_TEBeamRing::PostDataUpdate(int /*updateType*/)
{
	if (!g_pViewRenderBeams)
		return;
	const BeamLook look = LookOf(*this);
	// Of the beams in this file, the two ring kinds are the ones that pass m_nFlags to the
	// manager.
	g_pViewRenderBeams->MakeEntityRing(m_nStartEntity, m_nEndEntity, m_nModelIndex, m_nHaloIndex, 0.0f, m_fLife,
		m_fWidth, m_fEndWidth, look.fadeLength, m_fAmplitude, look.brightness, look.speed, m_nStartFrame,
		look.frameRate, look.r, look.g, look.b, m_nFlags);
}

void C_TEBeamRingPoint::PostDataUpdate(int /*updateType*/)
{
	if (!g_pViewRenderBeams)
		return;
	const BeamLook look = LookOf(*this);
	g_pViewRenderBeams->MakePointRing(m_vecCenter, m_flStartRadius, m_flEndRadius, m_nModelIndex, m_nHaloIndex,
		0.0f, m_fLife, m_fWidth, m_fEndWidth, look.fadeLength, m_fAmplitude, look.brightness, look.speed,
		m_nStartFrame, look.frameRate, look.r, look.g, look.b, m_nFlags);
}

void C_TEBeamSpline::PostDataUpdate(int /*updateType*/)
{
	DevMsg(1, "Beam spline with %i points received\n", m_nPoints);
}

void C_TempEntsSystem::BeamEntPoint(IRecipientFilter &filter, float delay, int startEntity, const Vector *start,
	int endEntity, const Vector *end, int modelIndex, int haloIndex, int startFrame, int frameRate, float life,
	float width, float endWidth, int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	// The test comes before any write, so a suppressed call leaves the shared receiver as it was.
	if (SuppressTempEntity(filter))
		return;
	C_TEBeamEntPoint &beam = g_TEBeamEntPoint;
	beam.m_nStartEntity = startEntity;
	beam.m_nEndEntity = endEntity;
	// A null point is stored as the origin. Skipping the write instead would leave the previous
	// beam's point in the receiver: with a null start and entity 5, the manager gets entity 5 and
	// (0, 0, 0).
	beam.m_vecStartPoint = start ? *start : Vector(0.0f, 0.0f, 0.0f);
	beam.m_vecEndPoint = end ? *end : Vector(0.0f, 0.0f, 0.0f);
	SetLook(beam, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength, amplitude, r, g,
		b, a, speed);
	// The handler ignores the update type; the call itself is what makes the beam.
	beam.PostDataUpdate(DATA_UPDATE_CREATED);
}

void C_TempEntsSystem::BeamEnts(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
	float amplitude, int r, int g, int b, int a, int speed)
{
	if (SuppressTempEntity(filter))
		return;
	g_TEBeamEnts.m_nStartEntity = startEntity;
	g_TEBeamEnts.m_nEndEntity = endEntity;
	SetLook(g_TEBeamEnts, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength,
		amplitude, r, g, b, a, speed);
	g_TEBeamEnts.PostDataUpdate(DATA_UPDATE_CREATED);
}

void C_TempEntsSystem::BeamPoints(IRecipientFilter &filter, float delay, const Vector *start, const Vector *end,
	int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth,
	int fadeLength, float amplitude, int r, int g, int b, int a, int speed)
{
	if (SuppressTempEntity(filter))
		return;
	// Null ends become the world origin, so a call with both ends null gives a beam from (0, 0, 0)
	// to (0, 0, 0).
	g_TEBeamPoints.m_vecStartPoint = start ? *start : Vector(0.0f, 0.0f, 0.0f);
	g_TEBeamPoints.m_vecEndPoint = end ? *end : Vector(0.0f, 0.0f, 0.0f);
	SetLook(g_TEBeamPoints, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength,
		amplitude, r, g, b, a, speed);
	g_TEBeamPoints.PostDataUpdate(DATA_UPDATE_CREATED);
}

void C_TempEntsSystem::BeamLaser(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, float endWidth, int fadeLength,
	float amplitude, int r, int g, int b, int a, int speed)
{
	if (SuppressTempEntity(filter))
		return;
	g_TEBeamLaser.m_nStartEntity = startEntity;
	g_TEBeamLaser.m_nEndEntity = endEntity;
	SetLook(g_TEBeamLaser, modelIndex, haloIndex, startFrame, frameRate, life, width, endWidth, fadeLength,
		amplitude, r, g, b, a, speed);
	// The operation stores the same fields as BeamEnts; the laser type is chosen by this
	// receiver's handler.
	g_TEBeamLaser.PostDataUpdate(DATA_UPDATE_CREATED);
}

// The predicted rings take a spread: the end width is a tenth of it and they
// never fade, whatever a received ring would carry.
void C_TempEntsSystem::BeamRing(IRecipientFilter &filter, float delay, int startEntity, int endEntity, int modelIndex,
	int haloIndex, int startFrame, int frameRate, float life, float width, int spread, float amplitude, int r, int g,
	int b, int a, int speed, int flags)
{
	if (SuppressTempEntity(filter))
		return;
	g_TEBeamRing.m_nStartEntity = startEntity;
	g_TEBeamRing.m_nEndEntity = endEntity;
	// A spread of 15 gives an end width of 1.5. The 0 after it is the fade length.
	SetLook(g_TEBeamRing, modelIndex, haloIndex, startFrame, frameRate, life, width, spread * 0.1f, 0, amplitude, r,
		g, b, a, speed);
	// SetLook leaves the flags alone, so they must be set here before the ring is made, or the
	// last ring's flags would apply.
	g_TEBeamRing.m_nFlags = flags;
	g_TEBeamRing.PostDataUpdate(DATA_UPDATE_CREATED);
}

void C_TempEntsSystem::BeamRingPoint(IRecipientFilter &filter, float delay, const Vector *center, float startRadius,
	float endRadius, int modelIndex, int haloIndex, int startFrame, int frameRate, float life, float width,
	int spread, float amplitude, int r, int g, int b, int a, int speed, int flags)
{
	if (SuppressTempEntity(filter))
		return;
	// A null centre puts the ring around the world origin rather than around the previous ring's
	// centre.
	g_TEBeamRingPoint.m_vecCenter = center ? *center : Vector(0.0f, 0.0f, 0.0f);
	g_TEBeamRingPoint.m_flStartRadius = startRadius;
	g_TEBeamRingPoint.m_flEndRadius = endRadius;
	SetLook(g_TEBeamRingPoint, modelIndex, haloIndex, startFrame, frameRate, life, width, spread * 0.1f, 0,
		amplitude, r, g, b, a, speed);
	g_TEBeamRingPoint.m_nFlags = flags;
	g_TEBeamRingPoint.PostDataUpdate(DATA_UPDATE_CREATED);
}

void C_TempEntsSystem::BeamSpline(IRecipientFilter &filter, float delay, int count, const Vector *points)
{
	if (SuppressTempEntity(filter))
		return;
	// Just the count is used, so points is not dereferenced and may be null.
	DevMsg(1, "Beam spline with %i points invoked\n", count);
}

void C_TEBeamFollow::PostDataUpdate(int /*updateType*/)
{
	if (!g_pViewRenderBeams)
		return;
	// This call takes no amplitude, speed or frame values, so LookOf is not needed. The brightness
	// comes last, after the colour, whereas the other beam calls take it before the speed.
	g_pViewRenderBeams->MakeFollowBeam(m_iEntIndex, m_nModelIndex, m_nHaloIndex, 0.0f, m_fLife, m_fWidth,
		m_fEndWidth, static_cast<float>(m_nFadeLength), static_cast<float>(r), static_cast<float>(g),
		static_cast<float>(b), static_cast<float>(a));
}

// The filter and delay are not used: the beam is made at once.
void C_TempEntsSystem::BeamFollow(IRecipientFilter &, float, int entityIndex, int modelIndex, int haloIndex,
	float life, float width, float endWidth, float fadeLength, float r, float g, float b, float a)
{
	if (!g_pViewRenderBeams)
		return;
	// The arguments are already floats and go over unchanged. Passing them through g_TEBeamFollow
	// would cut the fade length and colours to integers, 2.5 becoming 2; as it is, that receiver
	// keeps its last event.
	g_pViewRenderBeams->MakeFollowBeam(entityIndex, modelIndex, haloIndex, 0.0f, life, width, endWidth, fadeLength,
		r, g, b, a);
}
