// The observer views of a dead or spectating client player, over a small
// world: a floor at z = 0 and a wall whose face is on x = 300.
#include <gtest/gtest.h>

#include <cstring>

#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/hltvcamera.h"
#include "client/input/prediction.h"
#include "client/player/baseplayer.h"
#include "fakeengineclient.h"
#include "game_shared/entity/movekinds.h"
#include "game_shared/movement/gamemovement.h"
#include "game_shared/player/viewvectors.h"
#include "host/world/spatialpartition.h"
#include "host/world/tmap.h"
#include "host/world/tracer.h"
#include "host/world/world.h"
#include "testglobals.h"
#include "viewrollcases.h"

extern ConVar smoothstairs;

namespace
{
const char *const OBSERVER_WORLD = "tmap 1\n"
								   "box -2048 -2048 -64 2048 2048 0\n"
								   "box 300 -2048 0 400 2048 200\n";

class ClientObserverViews : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(CTmapLoader::Load(OBSERVER_WORLD, strlen(OBSERVER_WORLD), "test.tmap", "test", m_World), 0);
		m_Tracer.SetWorld(&m_World);
		m_Tracer.SetPartition(&m_Partition);
		m_Tracer.SetClientSide(true);
		m_Tracer.SetClientEntities(cl_entitylist);
		m_pTraceBefore = enginetrace;
		enginetrace = &m_Tracer;
		C_BaseEntity::SetAbsoluteRecomputeAllowed(true);
		m_Globals->m_flFrameTime = 0.015f;
		m_pWorldEntity = new C_BaseEntity;
		m_pWorldEntity->InitNetworkedEntity(0, 1);
		m_pPlayer = new C_BasePlayer;
		m_pPlayer->InitNetworkedEntity(1, 1);
		m_pPlayer->m_vecViewOffset = Vector(0, 0, 60);
	}
	void TearDown() override
	{
		m_pPlayer->ReleaseObject();
		m_pWorldEntity->ReleaseObject();
		enginetrace = m_pTraceBefore;
	}

	CHostWorld m_World;
	CSpatialPartition m_Partition;
	CTracer m_Tracer;
	IEngineTrace *m_pTraceBefore = nullptr;
	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	C_BaseEntity *m_pWorldEntity = nullptr;
	C_BasePlayer *m_pPlayer = nullptr;
};
} // namespace

// The death cam turns from the dead player's eyes to its killer's over three
// seconds (a third of the way a second) and backs away behind the view.
TEST_F(ClientObserverViews, TheDeathCamFacesTheKillerAfterThreeSeconds)
{
	C_BasePlayer *killer = new C_BasePlayer;
	killer->InitNetworkedEntity(2, 1);
	killer->m_vecViewOffset = Vector(0, 0, 60);
	killer->SetAbsoluteOrigin(Vector(0, 200, 0));
	m_pPlayer->m_iObserverMode = 1;
	m_pPlayer->SetObserverTarget(killer->GetRefEHandle());
	const struct
	{
		float sinceDeath;
		float yaw;
	} cases[] = {{0.0f, 0.0f}, {1.5f, 45.0f}, {3.0f, 90.0f}, {5.0f, 90.0f}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.sinceDeath);
		m_pPlayer->m_flDeathTime = m_Globals->m_flCurTime - c.sinceDeath;
		Vector origin;
		QAngle angles;
		float fov = 0.0f;
		m_pPlayer->ComputeDeathCamView(origin, angles, fov);
		EXPECT_NEAR(angles.x, 0.0f, 1e-3f);
		EXPECT_NEAR(angles.y, c.yaw, 1e-3f);
		EXPECT_EQ(fov, m_pPlayer->CurrentFOV());
	}
	// The camera has backed away 48 units a second from 16, behind the view.
	Vector origin;
	QAngle angles;
	float fov;
	m_pPlayer->m_flObserverChaseDistance = 90.0f;
	m_pPlayer->ComputeDeathCamView(origin, angles, fov);
	EXPECT_FLOAT_EQ(m_pPlayer->m_flObserverChaseDistance, 90.72f);
	EXPECT_NEAR(origin.y, -90.72f, 1e-3f);
	EXPECT_NEAR(origin.z, 60.0f, 1e-3f);
	killer->ReleaseObject();
}

// Behind a target 40 units in front of a wall, the chase camera stops at the
// wall (less its box's half size) rather than 96 units back; without a wall
// it goes the whole way.
TEST_F(ClientObserverViews, AWallBehindTheTargetStopsTheChaseView)
{
	C_BaseEntity *target = new C_BaseEntity;
	target->InitNetworkedEntity(3, 1);
	m_pPlayer->m_iObserverMode = 4;
	m_pPlayer->SetObserverTarget(target->GetRefEHandle());
	m_pPlayer->SetAbsoluteAngles(QAngle(0, 180, 0)); // looking along -x: the camera backs towards +x
	const struct
	{
		float targetX;
		float cameraX;
	} cases[] = {{260.0f, 294.0f}, {0.0f, 96.0f}};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.targetX);
		target->SetAbsoluteOrigin(Vector(c.targetX, 0, 40));
		m_pPlayer->m_flObserverChaseDistance = 96.0f;
		Vector origin(0, 0, 0);
		QAngle angles;
		float fov = 0.0f;
		m_pPlayer->ComputeChaseCamView(origin, angles, fov);
		EXPECT_NEAR(origin.x, c.cameraX, 0.1f);
		// A target that is no player is looked at from the dead view height.
		const CViewVectors *vectors = C_BasePlayer::GameViewVectors();
		EXPECT_NEAR(origin.z, 40.0f + (vectors ? vectors->m_vDeadViewHeight.z : 0.0f), 1e-3f);
		EXPECT_NEAR(angles.y, 180.0f, 1e-3f);
	}
	// Roaming watches no target: the player's own eyes.
	m_pPlayer->m_iObserverMode = 5;
	EXPECT_EQ(m_pPlayer->GetSpectatedTarget(), nullptr);
	Vector origin;
	QAngle angles;
	float fov;
	m_pPlayer->ComputeRoamingView(origin, angles, fov);
	EXPECT_EQ(origin, m_pPlayer->GetEyePoint());
	target->ReleaseObject();
}

// The player the broadcast camera watches is interpolated even without a
// model; others keep the entity's rule (no model: not interpolated).
TEST_F(ClientObserverViews, TheCamerasTargetPlayerIsInterpolated)
{
	C_BasePlayer *watched = new C_BasePlayer;
	watched->InitNetworkedEntity(4, 1);
	EXPECT_FALSE(watched->WantsInterpolation());
	C_HLTVCamera &camera = *GetBroadcastCamera();
	const int primaryBefore = camera.m_iPrimaryTarget;
	camera.m_iPrimaryTarget = 4;
	EXPECT_TRUE(watched->WantsInterpolation());
	EXPECT_FALSE(m_pPlayer->WantsInterpolation()) << "not the local player, not watched, no model";
	camera.m_iPrimaryTarget = primaryBefore;
	watched->ReleaseObject();
}

// The player's own view over stairs: standing on the world, a step up lifts
// the eye at 150 units a second and a step down lowers it as fast, never more
// than 18 units behind the body; "smoothstairs" 0 moves it at once, and a
// prediction pass neither smooths nor moves the smoothing on.
TEST_F(ClientObserverViews, TheEyeFollowsAStepAtASpeedNeverFarBehind)
{
	const auto eyeZ = [&]() {
		Vector origin;
		QAngle angles;
		float fov = 0.0f;
		m_pPlayer->ComputePlayerView(origin, angles, fov);
		return origin.z;
	};
	// 0.015 s frames: 2.25 units a frame.
	const struct
	{
		const char *what;
		float step;
		int smoothing;
		bool predicting;
		float eye[3]; // the eye's height above the body in three frames
		float after;  // and in a fourth frame outside prediction
	} cases[] = {
		{"16 up", 16.0f, 1, false, {46.25f, 48.5f, 50.75f}, 53.0f},
		{"30 down, 18 behind", -30.0f, 1, false, {78.0f, 75.75f, 73.5f}, 71.25f},
		{"turned off", 16.0f, 0, false, {60.0f, 60.0f, 60.0f}, 60.0f},
		{"while predicting", 16.0f, 1, true, {60.0f, 60.0f, 60.0f}, 46.25f},
	};
	for (const auto &c : cases)
	{
		SCOPED_TRACE(c.what);
		smoothstairs.SetIntValue(c.smoothing);
		// In the air the heights are only noted.
		m_pPlayer->AssignGroundEntity(nullptr);
		m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, 0));
		EXPECT_FLOAT_EQ(eyeZ(), 60.0f);
		m_pPlayer->AssignGroundEntity(m_pWorldEntity);
		m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, c.step));
		prediction->SetPredicting(c.predicting);
		for (float expected : c.eye)
			EXPECT_FLOAT_EQ(eyeZ() - c.step, expected);
		prediction->SetPredicting(false);
		EXPECT_FLOAT_EQ(eyeZ() - c.step, c.after);
	}
	smoothstairs.SetIntValue(1);

	// A crouch changes the eye offset with the height: the eye moves at once.
	m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, 0));
	eyeZ();
	m_pPlayer->SetAbsoluteOrigin(Vector(0, 0, 16));
	m_pPlayer->m_vecViewOffset = Vector(0, 0, 28);
	EXPECT_FLOAT_EQ(eyeZ(), 44.0f);
}

// The view rolls with the sideways speed (none in noclip) and turns by the
// view punch; the field of view is the current one and the chase distance of
// an earlier observer view is dropped.
TEST_F(ClientObserverViews, ThePlayersViewRollsSidewaysAndTakesThePunch)
{
	CFakeEngineClient fakeEngine;
	IEngineClient *engineBefore = engine;
	engine = &fakeEngine;
	fakeEngine.m_ViewAngles = QAngle(10.0f, 20.0f, 0.0f);
	sv_rollangle.SetFloatValue(2.0f);
	m_pPlayer->m_Local.m_vecPunchAngle = QAngle(1.0f, -2.0f, 0.5f);
	for (const ViewRollCase &c : kViewRollCases)
	{
		SCOPED_TRACE(c.roll);
		m_pPlayer->StoreMoveType(static_cast<uint8>(c.moveType));
		m_pPlayer->SetAbsoluteVelocity(c.velocity);
		m_pPlayer->m_flObserverChaseDistance = 50.0f;
		Vector origin;
		QAngle angles;
		float fov = 0.0f;
		m_pPlayer->ComputePlayerView(origin, angles, fov);
		EXPECT_NEAR(angles.z, c.roll + 0.5f, 1e-4f);
		EXPECT_FLOAT_EQ(angles.x, 11.0f);
		EXPECT_FLOAT_EQ(angles.y, 18.0f);
		EXPECT_EQ(m_pPlayer->m_flObserverChaseDistance, 0.0f);
		EXPECT_EQ(fov, m_pPlayer->CurrentFOV());
	}
	sv_rollangle.SetFloatValue(0.0f);
	engine = engineBefore;
}
