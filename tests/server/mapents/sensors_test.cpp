// The angle, proximity and angular velocity sensors watching entities placed
// by the test, thinking tick by tick.
#include <gtest/gtest.h>

#include <cmath>

#include "logictest.h"
#include "nullphysicsobject.h"
#include "server/mapents/sensors.h"

namespace
{
// A physics object that reports a fixed angular velocity and the angles it
// is given.
class CSpinningObject final : public CNullPhysicsObject
{
public:
	// Fills in the angles alone and leaves the origin as the caller had it. Either pointer may be
	// null.
	void GetPosition(Vector *origin, QAngle *angles) const override
	{
		if (angles)
			*angles = m_Angles;
	}
	void GetVelocity(Vector *velocity, Vector *angularVelocity) const override
	{
		// The linear velocity is left unwritten, so only the angular part may be relied on.
		if (angularVelocity)
			*angularVelocity = m_AngularVelocity;
	}
	QAngle m_Angles = QAngle(0, 0, 0);
	Vector m_AngularVelocity = Vector(0, 0, 0);
};

// Places named targets and lets sensors find them by name. Sensors are spawned without an origin
// or angles, so the expected values take them to stand at the world origin facing +x.
class SensorTest : public LogicTest
{
protected:
	void TearDown() override
	{
		// The physics object is a local of the test body and is destroyed before TearDown runs.
		// Each entity must let go of its pointer before the base class cleans up, or the cleanup
		// could touch a dead object.
		m_Context.RemoveEntities([](CBaseEntity *entity) { entity->SwapPhysicsObject(nullptr); });
		LogicTest::TearDown();
	}
	CIoTestEntity *Place(const char *name, const Vector &origin, const QAngle &angles = QAngle(0, 0, 0))
	{
		CIoTestEntity *entity = Make<CIoTestEntity>("info_target", name);
		entity->SetAbsoluteOrigin(origin);
		entity->SetAbsoluteAngles(angles);
		return entity;
	}
	static CBaseEntity *Named(const char *name) { return gEntList.FindEntityNamed(nullptr, name); }
};
} // namespace

TEST_F(SensorTest, AngleToleranceIsTheCosineAndFacingMustLastTheDuration)
{
	CIoTestEntity *target = Place("eye", Vector(0, 0, 0), QAngle(0, 20, 0));
	Place("spot", Vector(100, 0, 0));
	CPointAngleSensor *sensor = MakeLogic<CPointAngleSensor>("point_anglesensor", 0,
		{{"target", "eye"}, {"lookatname", "spot"}, {"tolerance", "30"}, {"duration", "2"},
			{"OnFacingLookat", "probe,TakeString,facing,0,-1"}});
	// Cos 30 is 0.866. A target 20 degrees off gives a dot product of 0.940 and passes; 40 degrees
	// gives 0.766 and fails.
	EXPECT_NEAR(sensor->m_flDotTolerance, 0.866f, 0.001f);
	EXPECT_TRUE(sensor->IsFacingWithinTolerance(target, Named("spot"), nullptr)) << "20 degrees away";
	target->SetAbsoluteAngles(QAngle(0, 40, 0));
	EXPECT_FALSE(sensor->IsFacingWithinTolerance(target, Named("spot"), nullptr)) << "40 degrees away";

	sensor->ActivateOnLevelStart();
	target->SetAbsoluteAngles(QAngle(0, 0, 0));
	// Faces for 1.5 s, looks away for 0.1 s, then faces for 1.9 s. That is 3.4 s in all but never
	// 2 s in one stretch, so looking away has to restart the count.
	RunFor(1.5f);
	target->SetAbsoluteAngles(QAngle(0, 90, 0));
	RunFor(0.1f);
	target->SetAbsoluteAngles(QAngle(0, 0, 0));
	RunFor(1.9f);
	EXPECT_TRUE(Received().empty()) << "neither facing period has lasted 2 s";
	// Brings the second stretch to 2.1 s, past the duration. The 3 s after it would show a second
	// firing if the output repeated while the target kept facing.
	RunFor(0.2f);
	RunFor(3.0f);
	EXPECT_EQ(Received(), (Lines{"facing"})) << "once per facing period";
}

TEST_F(SensorTest, FacingPercentageRunsFromOneToZeroAtTheTolerance)
{
	CIoTestEntity *target = Place("eye", Vector(0, 0, 0));
	Place("spot", Vector(100, 0, 0));
	CPointAngleSensor *sensor = MakeLogic<CPointAngleSensor>("point_anglesensor", 0,
		{{"target", "eye"}, {"lookatname", "spot"}, {"tolerance", "60"}});
	sensor->ActivateOnLevelStart();
	struct Case
	{
		float yaw;
		float percentage;
	};
	// The tolerance of 60 degrees is a cosine of 0.5, where the scale reaches 0. Yaw 90 has a dot
	// product of 0, which the same straight scale would put at -1, so this case shows the lower
	// clamp.
	for (const Case &c : {Case{0.0f, 1.0f}, Case{60.0f, 0.0f}, Case{90.0f, 0.0f}})
	{
		target->SetAbsoluteAngles(QAngle(0, c.yaw, 0));
		RunFor(0.015f);
		EXPECT_NEAR(sensor->m_FacingPercentage.Get(), c.percentage, 0.001f) << "yaw " << c.yaw;
	}
	// The last case left the target at yaw 90, whose forward direction is +y.
	EXPECT_NEAR(sensor->m_TargetDir.Get().y, 1.0f, 0.001f);
}

TEST_F(SensorTest, ProximityMeasuresTheDistanceOrAlongTheAxis)
{
	// 100 units to the side: the plain distance is 100, while the part of it along the sensor's +x
	// axis is 0.
	Place("thing", Vector(0, 100, 0));
	CPointProximitySensor *plain = MakeLogic<CPointProximitySensor>("point_proximity_sensor", 0, {{"target", "thing"}});
	CPointProximitySensor *axis = MakeLogic<CPointProximitySensor>("point_proximity_sensor",
		SF_PROXIMITY_TEST_AGAINST_AXIS, {{"target", "thing"}});
	plain->ActivateOnLevelStart();
	axis->ActivateOnLevelStart();
	RunFor(0.015f);
	EXPECT_NEAR(plain->m_Distance.Get(), 100.0f, 0.001f);
	EXPECT_NEAR(axis->m_Distance.Get(), 0.0f, 0.001f) << "straight to the side of the sensor's forward axis";

	// Sent without a value, the input clears the target.
	Input(plain, "SetTargetEntity");
	EXPECT_EQ(plain->m_target, nullptr);
	EXPECT_EQ(plain->NextThinkTickOf(), -1) << "no target: no more thinking";
	Input(plain, "SetTargetEntity", StringValue("thing"));
	// Naming a target again has to restart the thinking that the cleared one stopped.
	EXPECT_GT(plain->NextThinkTickOf(), 0);
}

TEST_F(SensorTest, AngularVelocityCompareFiresAChangeAfterItHasStood)
{
	CIoTestEntity *wheel = Place("wheel", Vector(0, 0, 0));
	CPointAngularVelocitySensor *sensor = MakeLogic<CPointAngularVelocitySensor>("point_angularvelocitysensor", 0,
		{{"target", "wheel"}, {"threshold", "-5"}, {"OnGreaterThan", "probe,TakeString,gt,0,-1"},
			{"OnGreaterThanOrEqualTo", "probe,TakeString,ge,0,-1"}, {"OnEqualTo", "probe,TakeString,eq,0,-1"},
			{"OnLessThan", "probe,TakeString,lt,0,-1"}, {"OnLessThanOrEqualTo", "probe,TakeString,le,0,-1"}});
	// The sign is dropped: the threshold is compared with a speed, which has no direction.
	EXPECT_EQ(sensor->m_flThreshold, 5.0f);
	sensor->ActivateOnLevelStart();
	RunFor(0.1f);
	// A still wheel turns at 0, below the threshold of 5, hence -1.
	EXPECT_EQ(sensor->m_nLastCompareResult, -1) << "the first sample is stored without firing";

	// A turn of -5 has the size 5, which equals the threshold exactly.
	wheel->m_vecAngVelocity = QAngle(0, -5, 0);
	// The changed result must stand for a while before it fires: nothing yet after 0.15 s, but the
	// outputs have arrived by 0.25 s.
	RunFor(0.15f);
	EXPECT_TRUE(Received().empty());
	RunFor(0.1f);
	// Equality also satisfies both "or equal" outputs. The strict gt and lt are connected to show
	// that they stay quiet.
	EXPECT_EQ(Received(), (Lines{"eq", "le", "ge"}));
}

TEST_F(SensorTest, AngularVelocityOfAHeldPhysicsObjectIsZero)
{
	CIoTestEntity *wheel = Place("wheel", Vector(0, 0, 0));
	CSpinningObject object;
	object.m_AngularVelocity = Vector(0, 0, 300);
	wheel->SwapPhysicsObject(&object);
	wheel->m_MoveType = MOVETYPE_VPHYSICS;
	CPointAngularVelocitySensor *sensor =
		MakeLogic<CPointAngularVelocitySensor>("point_angularvelocitysensor", 0, {{"target", "wheel"}});
	// The sample looks at whether the angles moved since the last one, so an object held in place
	// counts as still whatever velocity it reports.
	EXPECT_EQ(sensor->SampleAngularVelocity(wheel), 0.0f) << "claims to turn, angles unchanged";
	object.m_Angles = QAngle(0, 90, 0);
	// Once the angles differ, the object's reported 300 is used; the 90 degrees only prove that it
	// moved.
	EXPECT_NEAR(sensor->SampleAngularVelocity(wheel), 300.0f, 0.001f);
}

TEST_F(SensorTest, AngularVelocityTestWithoutATargetFiresTheEqualOutputs)
{
	// No target key is given. OnLessThan is connected only to show that it does not fire.
	CPointAngularVelocitySensor *sensor = MakeLogic<CPointAngularVelocitySensor>("point_angularvelocitysensor", 0,
		{{"OnEqualTo", "probe,TakeString,eq,0,-1"}, {"OnLessThanOrEqualTo", "probe,TakeString,le,0,-1"},
			{"OnGreaterThanOrEqualTo", "probe,TakeString,ge,0,-1"}, {"OnLessThan", "probe,TakeString,lt,0,-1"}});
	Input(sensor, "Test");
	RunFor(0.015f);
	EXPECT_EQ(Received(), (Lines{"eq", "le", "ge"}));
}
