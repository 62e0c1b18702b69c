// The push, teleport, gravity, impact and player-movement triggers.
#include <gtest/gtest.h>

#include "server/mapents/triggers/movementtriggers.h"
#include "triggertest.h"

namespace
{
// Checks how these triggers change a player's velocity, origin, angles, gravity and auto-movement
// flag. Walker supplies the solid, walking player, Enter and Leave start and end the touch by
// hand, and the effect is read straight off the player. Only the impact test runs the clock,
// because its trigger is switched on by an input and off again by a delay; its result reaches the
// probe as an output.
class MovementTriggerTest : public TriggerTest
{
protected:
	// A solid walking player.
	CBasePlayer *Walker(int slot)
	{
		CBasePlayer *player = Player(slot);
		player->CollisionProp()->SetSolidKind(SOLID_BBOX);
		player->SetCollisionBounds(Vector(-16, -16, 0), Vector(16, 16, 72));
		player->SetMoveKind(MOVETYPE_WALK);
		return player;
	}
};

// Compares each component within 0.01, because directions computed from angles leave small
// remainders: the cosine of 90 degrees is not exactly 0 in floating point.
void ExpectVector(const Vector &actual, const Vector &expected)
{
	EXPECT_NEAR(actual.x, expected.x, 0.01f);
	EXPECT_NEAR(actual.y, expected.y, 0.01f);
	EXPECT_NEAR(actual.z, expected.z, 0.01f);
}
} // namespace

TEST_F(MovementTriggerTest, PushGivesABaseVelocityAndOverlappingPushesAdd)
{
	// The direction is given as pitch, yaw and roll. Yaw 90 turns +x into +y, so speed 200 becomes
	// (0, 200, 0), while pitch -90 on the second push points straight up.
	CTriggerPush *push = SpawnTrigger<CTriggerPush>("trigger_push", SF_TRIGGER_ALLOW_CLIENTS, {{"pushdir", "0 90 0"}, {"speed", "200"}});
	CTriggerPush *up = SpawnTrigger<CTriggerPush>("trigger_push", SF_TRIGGER_ALLOW_CLIENTS, {{"pushdir", "-90 0 0"}});
	CBasePlayer *player = Walker(1);
	Enter(push, player);
	ExpectVector(player->m_vecBaseVelocity, Vector(0, 200, 0));
	EXPECT_TRUE(player->m_fFlags & FL_BASEVELOCITY);
	// Standing on a floor entity.
	CBaseEntity *floor = Make<CBaseEntity>("info_target");
	player->AssignGroundEntity(floor);
	// Stops the test if the player is not grounded, since the checks below that the ground is gone
	// would then pass without proving anything.
	ASSERT_TRUE(player->m_fFlags & FL_ONGROUND);
	// Read before the second push, because the lift is measured as one unit above this height.
	const float z = player->CurrentAbsOrigin().z;
	Enter(up, player);
	// Speed 0 is 100; both pushes add.
	ExpectVector(player->m_vecBaseVelocity, Vector(0, 200, 100));
	EXPECT_FLOAT_EQ(player->CurrentAbsOrigin().z, z + 1.0f) << "an upward push lifts off the ground";
	EXPECT_FALSE(player->m_fFlags & FL_ONGROUND);
	EXPECT_EQ(player->GroundEntity(), nullptr);
}

TEST_F(MovementTriggerTest, PushOnceKicksTheFirstAndIsGone)
{
	CTriggerPush *push = SpawnTrigger<CTriggerPush>("trigger_push", SF_TRIGGER_ALLOW_CLIENTS | SF_TRIG_PUSH_ONCE,
		{{"pushdir", "0 0 0"}, {"speed", "50"}});
	CBasePlayer *player = Walker(1);
	Enter(push, player);
	// The single push goes into the player's own velocity, not the base velocity: 50 along yaw 0
	// is (50, 0, 0).
	ExpectVector(player->GetLocalVelocity(), Vector(50, 0, 0));
	// Deletion is only marked at this point, so the trigger can still be asked about it.
	EXPECT_TRUE(push->IsMarkedForDeletion());
}

TEST_F(MovementTriggerTest, TeleportPutsFeetOnTheDestinationOrKeepsTheLandmarkOffset)
{
	CBaseEntity *dest = Make<CIoTestEntity>("info_teleport_destination", "dest");
	dest->SetAbsoluteOrigin(Vector(500, 0, 10));
	dest->SetAbsoluteAngles(QAngle(0, 90, 0));
	CTriggerTeleport *teleport = SpawnTrigger<CTriggerTeleport>("trigger_teleport", SF_TRIGGER_ALLOW_CLIENTS, {{"target", "dest"}});
	CBasePlayer *player = Walker(1);
	player->SetAbsoluteOrigin(Vector(10, 0, 0));
	// Replaces Walker's box, whose bottom is at the origin. With the bottom 36 below the origin,
	// feet at the destination's height 10 put the origin at 10 + 36 = 46; the old box could not
	// tell the two apart.
	player->SetCollisionBounds(Vector(-16, -16, -36), Vector(16, 16, 36));
	Enter(teleport, player);
	ExpectVector(player->CurrentAbsOrigin(), Vector(500, 0, 46));
	EXPECT_FLOAT_EQ(player->CurrentAbsAngles().y, 90.0f);

	CBaseEntity *landmark = Make<CIoTestEntity>("info_target", "mark");
	landmark->SetAbsoluteOrigin(Vector(500, 0, 10));
	CTriggerTeleport *keeping = SpawnTrigger<CTriggerTeleport>("trigger_teleport", SF_TRIGGER_ALLOW_CLIENTS,
		{{"target", "dest"}, {"landmark", "mark"}});
	// The player is (20, 5, 0) away from the landmark. The landmark shares the destination's
	// origin, so adding that offset to (500, 0, 10) gives (520, 5, 10) again.
	player->SetAbsoluteOrigin(Vector(520, 5, 10));
	player->SetAbsoluteAngles(QAngle(0, 10, 0));
	Enter(keeping, player);
	ExpectVector(player->CurrentAbsOrigin(), Vector(520, 5, 10));
	// With a landmark the player keeps its own yaw of 10 and does not take the destination's 90.
	EXPECT_FLOAT_EQ(player->CurrentAbsAngles().y, 10.0f);

	// No entity has this target name, so the player stays where the previous teleport left it.
	CTriggerTeleport *nowhere = SpawnTrigger<CTriggerTeleport>("trigger_teleport", SF_TRIGGER_ALLOW_CLIENTS, {{"target", "none"}});
	Enter(nowhere, player);
	ExpectVector(player->CurrentAbsOrigin(), Vector(520, 5, 10));
}

TEST_F(MovementTriggerTest, TeleportSkipsTheSpawnFlagWidening)
{
	// Looks wrong, kept: 0x200 alone admits nobody on a teleport, since the
	// client bit is never added.
	CTriggerTeleport *teleport = SpawnTrigger<CTriggerTeleport>("trigger_teleport", SF_TRIGGER_ONLY_CLIENTS_OUT_OF_VEHICLES, {});
	EXPECT_EQ(teleport->m_spawnflags, SF_TRIGGER_ONLY_CLIENTS_OUT_OF_VEHICLES);
	EXPECT_FALSE(teleport->AdmitsToucher(Walker(1)));
}

TEST_F(MovementTriggerTest, GravityIsHandedOutAndNeverRestored)
{
	CTriggerGravity *gravity = SpawnTrigger<CTriggerGravity>("trigger_gravity", 0, {{"gravity", "0.25"}});
	CBasePlayer *player = Walker(1);
	player->m_flGravity = 1.0f;
	Enter(gravity, player);
	EXPECT_FLOAT_EQ(player->m_flGravity, 0.25f) << "no admission test";
	Leave(gravity, player);
	EXPECT_FLOAT_EQ(player->m_flGravity, 0.25f) << "looks wrong, kept: leaving restores nothing";
}

TEST_F(MovementTriggerTest, ImpactActsOnlyForATenthAfterTheInput)
{
	CTriggerImpact *impact = SpawnTrigger<CTriggerImpact>("trigger_impact", SF_TRIGGER_ALLOW_ALL,
		{{"Magnitude", "200"}, {"Noise", "3"}, {"ImpactForce", "probe,TakeVector,,0,-1"}});
	// The noise key of 3 is clamped to 1.
	EXPECT_FLOAT_EQ(impact->m_flNoise, 1.0f);
	EXPECT_TRUE(impact->m_bDisabled);
	EXPECT_FALSE(impact->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER);
	Input(impact, "Impact");
	EXPECT_TRUE(impact->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER);
	// A tenth of a second is about 7 ticks of 0.015 seconds, so 0.12 seconds, or 8 ticks, is just
	// long enough to see the trigger switch off.
	RunFor(0.12f);
	EXPECT_FALSE(impact->CollisionProp()->SolidFlagBits() & FSOLID_TRIGGER);
	// The output fires once for the whole active time; the assert also guards the index below.
	ASSERT_EQ(m_pProbe->m_Received.size(), 1u);
	ExpectVector(m_pProbe->m_Received[0].value.VectorValue(), Vector(200, 0, 0));
}

TEST_F(MovementTriggerTest, PlayerMovementSwitchesAutoMovementWhileInside)
{
	CTriggerPlayerMovement *trigger;
	{
		// The capture lives only for this block, so it catches what the spawn prints and nothing
		// later. The pointer is declared outside to outlive it.
		CSpewCapture spew;
		trigger = SpawnTrigger<CTriggerPlayerMovement>("trigger_playermovement",
			SF_TRIGGER_ALLOW_CLIENTS | SF_TRIGGER_MOVE_AUTODISABLE_OLD, {});
	}
	// Full equality shows that the old bit is gone and the new one has taken its place, with the
	// client bit untouched.
	EXPECT_EQ(trigger->m_spawnflags, SF_TRIGGER_ALLOW_CLIENTS | SF_TRIGGER_MOVE_AUTODISABLE);
	CBasePlayer *player = Walker(1);
	Enter(trigger, player);
	EXPECT_FALSE(player->m_Local.m_bAllowAutoMovement);
	Leave(trigger, player);
	EXPECT_TRUE(player->m_Local.m_bAllowAutoMovement);
}
