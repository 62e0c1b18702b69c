#include <gtest/gtest.h>

#include "engine/idebugoverlay.h"
#include "engine/iphysicscollision.h"
#include "entitytest.h"
#include "nullphysicsobject.h"
#include "recordingoverlay.h"
#include "server/core/engineinterfaces.h"
#include "server/core/entity/baseentity.h"
#include "server/core/util/entityutils.h"
#include "server/player/baseplayer.h"

namespace
{
// An object placed where the test says, whose collision model is a token.
class CPlacedObject final : public CNullPhysicsObject
{
public:
	const CPhysCollide *GetCollisionModel() const override { return reinterpret_cast<const CPhysCollide *>(this); }
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		if (origin)
			*origin = m_Origin;
		if (angles)
			*angles = m_Angles;
	}
	void LocalToWorld(Vector *world, const Vector &local) const override { *world = m_Origin + local; }
	Vector m_Origin{0.0f, 0.0f, 0.0f};
	QAngle m_Angles{0.0f, 0.0f, 0.0f};
};

// Every model is the same small box with its mass centre 4 units up.
class CBoxModels final : public IPhysicsCollision
{
public:
	void CollisionModelBounds(const CPhysCollide *, const Vector &origin, const QAngle &, Vector *mins,
		Vector *maxs) override
	{
		*mins = origin + Vector(-5.0f, -5.0f, 0.0f);
		*maxs = origin + Vector(5.0f, 5.0f, 8.0f);
	}
	void CollideGetMassCenter(const CPhysCollide *, Vector *centre) override { *centre = Vector(0.0f, 0.0f, 4.0f); }
};

class DebugShapesTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_pSavedOverlay = debugoverlay;
		m_pSavedModels = g_pCollisionModels;
		debugoverlay = &m_Overlay;
		g_pCollisionModels = &m_Models;
	}
	void TearDown() override
	{
		debugoverlay = m_pSavedOverlay;
		g_pCollisionModels = m_pSavedModels;
		EntityTest::TearDown();
	}

	CRecordingOverlay m_Overlay;
	CBoxModels m_Models;
	IDebugOverlay *m_pSavedOverlay = nullptr;
	IPhysicsCollision *m_pSavedModels = nullptr;
};
} // namespace

TEST_F(DebugShapesTest, APhysicsObjectShowsItsMassCentreAndWhereItHasDriftedTo)
{
	const struct
	{
		Vector objectOrigin;
		QAngle objectAngles;
		int moveType;
		bool drifted;
	} cases[] = {
		{Vector(1.5f, 0.0f, 0.0f), QAngle(0.0f, 1.5f, 0.0f), MOVETYPE_NONE, false},   // within 2 units and 2 degrees
		{Vector(2.5f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), MOVETYPE_NONE, true},    // 2.5 units away
		{Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 362.5f, 0.0f), MOVETYPE_NONE, true},  // 2.5 degrees, past a turn
		{Vector(0.0f, 0.0f, 0.0f), QAngle(0.0f, 359.0f, 0.0f), MOVETYPE_NONE, false}, // 1 degree the other way
		{Vector(9.0f, 0.0f, 0.0f), QAngle(0.0f, 0.0f, 0.0f), MOVETYPE_VPHYSICS, false}, // the object leads
	};
	// Lines are drawn for the listen server's player, who looks along +x at
	// the entity from behind the origin.
	m_Engine.Globals().m_nMaxClients = 1;
	m_Context.ReserveEdict(1);
	CBasePlayer *viewer = m_Context.Make<CBasePlayer>("player");
	ASSERT_NE(viewer, nullptr);
	viewer->SetAbsoluteOrigin(Vector(-100.0f, 0.0f, 0.0f));
	for (const auto &c : cases)
	{
		CBaseEntity *entity = Make("info_target");
		CPlacedObject object;
		object.m_Origin = c.objectOrigin;
		object.m_Angles = c.objectAngles;
		entity->SetMoveKind(c.moveType, 0);
		entity->m_pPhysicsObject = &object;
		entity->m_debugOverlays = OVERLAY_PIVOT_BIT;
		m_Overlay.Reset();
		entity->DrawDebugShapes();

		int drifted = 0;
		for (const CRecordingOverlay::Box &box : m_Overlay.m_Boxes)
		{
			if (box.r != 255 || box.g != 255 || box.b != 0)
				continue;
			++drifted;
			EXPECT_EQ(box.a, 16);
			EXPECT_EQ(box.origin, c.objectOrigin);
			EXPECT_EQ(box.angles, c.objectAngles);
			EXPECT_EQ(box.maxs, Vector(5.0f, 5.0f, 8.0f));
		}
		EXPECT_EQ(drifted, c.drifted ? 1 : 0) << c.objectOrigin.x << " " << c.objectAngles.y;

		// The red cross is centred on the mass centre, not the object's origin.
		const Vector centre = c.objectOrigin + Vector(0.0f, 0.0f, 4.0f);
		int crossLines = 0;
		for (const CRecordingOverlay::Line &line : m_Overlay.m_Lines)
		{
			if (line.r == 255 && line.g == 0 && line.b == 0 && ((line.from + line.to) * 0.5f - centre).Length() < 1e-3f)
				++crossLines;
		}
		EXPECT_GT(crossLines, 0);
		entity->m_pPhysicsObject = nullptr;
		UTIL_RemoveEntity(entity);
	}
}
