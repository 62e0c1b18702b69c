// Dynamic props: which classnames prop data refuses, the default animation
// restarting after every finished one, the input an animation event sends,
// collisions switched off by spawn flag, the bone followers' names, and the
// arguments "prop_dynamic_create" refuses and "ent_rotate"'s default turn.
#include "propfixture.h"

#include "iotestentity.h"
#include "server/core/io/eventqueue.h"
#include "server/physics/dynamicprop.h"
#include "server/physics/physsphere.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
class DynamicPropTest : public proptest::PropTest
{
protected:
	// The animated test model ("idle" loops, "shoot" runs 0.5 s once) with key
	// text; "shoot" sends the input "TurnOff" at its middle.
	void AddAnimatedModel(const char *path, const char *keyValues)
	{
		// A copy of the shared model, so that the added event and key text stay with this one
		// path.
		MdlModel model = testmodels::AnimModel();
		model.name = path;
		model.keyValues = keyValues;
		MdlEvent event;
		event.cycle = 0.5f;
		event.event = 1100;
		event.options = "TurnOff";
		// Index 2 is "shoot", the sequence that the tests expect when they ask for it by name.
		model.sequences[2].events.push_back(event);
		const int index = m_Models.Add(path, model);
		ASSERT_GT(index, 0);
		m_Collide.emplace_back(Vector(-8, -8, 0), Vector(8, 8, 16), "solid { \"index\" \"0\" \"mass\" \"20\" }");
		m_Engine.SetCollisionModelSet(index, &m_Collide.back().set);
	}

	// Runs the prop's thinks and the event queue for the seconds.
	void RunFor(CBaseEntity *entity, float seconds)
	{
		CEngineGlobals &globals = m_Engine.Globals();
		// The small addition keeps a time that falls right on a tick from losing that tick to
		// float rounding.
		const int last = globals.m_nTickCount + TimeToTick(seconds + 0.0001f);
		while (globals.m_nTickCount < last)
		{
			++globals.m_nTickCount;
			// Time is derived from the tick number instead of being summed up, so the two cannot
			// drift apart.
			globals.m_flCurTime = TickToTime(globals.m_nTickCount);
			// Thinks run before the queue, so an output fired by a think without delay arrives in
			// the same tick. Once the prop is marked for deletion it stops thinking, but events
			// are still delivered.
			if (!entity->IsMarkedForDeletion())
				PhysicsRunDueThinks(entity, THINK_RUN_ALL);
			g_EntityEventQueue.DeliverDueEvents();
		}
	}
};
} // namespace

TEST_F(DynamicPropTest, PropDataRefusesDynamicPropAndPropDynamicButNotTheOverride)
{
	AddAnimatedModel("models/sign.mdl", "prop_data { base Wooden.Small }");
	struct Case { const char *classname; bool kept; } cases[] = {
		{"dynamic_prop", false}, {"prop_dynamic", false}, {"prop_dynamic_override", true}};
	for (const Case &c : cases)
	{
		CDynamicProp *prop = SpawnProp<CDynamicProp>("models/sign.mdl", c.classname);
		ASSERT_NE(prop, nullptr) << c.classname;
		// Refused means marked for deletion: the pointer can still be read, since the delete list
		// has not been flushed yet.
		EXPECT_EQ(!prop->IsMarkedForDeletion(), c.kept) << c.classname;
		// All three classnames end up as "prop_dynamic", so after spawning the name no longer
		// tells which one the map used.
		EXPECT_STREQ(prop->GetClassname(), "prop_dynamic") << c.classname;
	}
}

TEST_F(DynamicPropTest, AFinishedAnimationRestartsTheDefaultAndReportsEachTime)
{
	AddAnimatedModel("models/machine.mdl", "");
	// Tick count and time are set together because RunFor computes the time from the ticks.
	m_Engine.Globals().m_nTickCount = 1000;
	m_Engine.Globals().m_flCurTime = TickToTime(1000);
	CIoTestEntity *probe = Make<CIoTestEntity>("info_target", "probe");
	// An output's text lists target, input, parameter, delay and number of firings; -1 sets no
	// limit, so the probe records every finish and every start.
	CDynamicProp *prop = SpawnProp<CDynamicProp>("models/machine.mdl", "prop_dynamic",
		{{"DefaultAnim", "shoot"}, {"OnAnimationDone", "probe,TakeString,done,0,-1"},
			{"OnAnimationBegun", "probe,TakeString,begun,0,-1"}});
	ASSERT_NE(prop, nullptr);
	ASSERT_FALSE(prop->IsMarkedForDeletion());
	EXPECT_EQ(prop->m_nSequence, 2);
	EXPECT_EQ(prop->GetEngineFlags() & EFL_CONSTRUCTED, 0) << "animating, not resting";

	// Each run takes 0.5 s and its end is noticed by the next think, at most about 0.1 s later.
	// Two runs thus end by about 1.2 s, and a third cannot end before 1.5 s.
	RunFor(prop, 1.35f);
	int done = 0, begun = 0;
	for (const CIoTestEntity::Received &received : probe->m_Received)
	{
		// A received value may carry no string, and a std::string must not be built from null.
		const std::string text = received.value.String() ? received.value.String() : "";
		done += text == "done";
		begun += text == "begun";
	}
	EXPECT_EQ(done, 2) << "0.5 s each, a think every 0.1 s";
	EXPECT_GE(begun, 2) << "the default restarts after each";
	EXPECT_EQ(prop->m_nSequence, 2);
	EXPECT_TRUE(prop->m_fEffects & EF_NODRAW) << "event 1100 sent \"TurnOff\" to the prop itself";

	// An unknown name prints and falls back to sequence 0.
	CSpewCapture spew;
	variant_t name;
	name.AssignString(MakePooledString("nosuch"));
	prop->ReceiveInput("SetAnimation", nullptr, nullptr, name, 0);
	EXPECT_NE(spew.Text().find("no sequence named:nosuch\n"), std::string::npos);
	EXPECT_EQ(prop->m_nSequence, 0);
}

TEST_F(DynamicPropTest, CollisionSwitchAndBoneFollowers)
{
	// The key "bone" appears twice; both values are kept, in the order of the text, instead of the
	// last one replacing the first.
	AddAnimatedModel("models/arm.mdl", "bone_followers { \"bone\" \"root\" \"bone\" \"hand\" }");
	CDynamicProp *arm = SpawnProp<CDynamicProp>("models/arm.mdl", "prop_dynamic_override",
		{{"solid", "6"}, {"spawnflags", "256"}});
	ASSERT_NE(arm, nullptr);
	EXPECT_EQ(arm->BoneFollowerNames(), (std::vector<std::string>{"root", "hand"}));
	EXPECT_TRUE(arm->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID) << "the followers are solid, not the prop";
	// The spawn flags value 256 is 0x100. It works apart from the solid flag above: the input
	// below restores collisions through this check.
	EXPECT_FALSE(arm->CollidesWithGroup(0, 0x1)) << "spawn flag 0x100";
	arm->ReceiveInput("EnableCollision", nullptr, nullptr, variant_t(), 0);
	EXPECT_TRUE(arm->CollidesWithGroup(0, 0x1));
}

TEST_F(DynamicPropTest, PropDynamicCreateRefusesPathsOutOfTheModelFolder)
{
	// Refused are a leading "..", an absolute path, a backslash, and ".." in the middle of a path.
	for (const char *argument : {"../cfg/server", "/etc/passwd", "props\\sign", "a/../../b"})
		EXPECT_EQ(RunCommand({"prop_dynamic_create", argument}),
			std::string("prop_dynamic_create: bad model name \"") + argument + "\"\n")
			<< argument;
	// The name passes the check, so no message appears; the command then stops because nobody
	// issued it.
	EXPECT_EQ(RunCommand({"prop_dynamic_create", "sign"}), "") << "no issuing player: nothing";
	EXPECT_EQ(RunCommand({"prop_dynamic_create"}), "");
}

TEST_F(DynamicPropTest, EntRotateTurnsTheAimedEntity75DegreesByDefault)
{
	// The issuing player first: client 1's edict must be free when reserved.
	m_Context.ReserveEdict(1);
	ASSERT_NE(Make<CBasePlayer>("player"), nullptr);
	CIoTestEntity *target = Make<CIoTestEntity>("info_target", "target");
	// Static because the service is a plain function pointer: a lambda converts to one only
	// without captures, and it can use a static local without capturing it.
	static CBaseEntity *s_target;
	s_target = target;
	// The services are global, so the previous function is kept here and put back at the end.
	const auto saved = g_EntityListServices.m_pfnFindEntityUnderAim;
	g_EntityListServices.m_pfnFindEntityUnderAim = [](CBaseEntity *) { return s_target; };
	RunCommand({"ent_rotate"});
	EXPECT_NEAR(target->GetLocalAngles().y, 7.5f, 1e-3f);
	RunCommand({"ent_rotate", "-30"});
	// The angle is added to the present one, not set: 7.5 - 30 = -22.5.
	EXPECT_NEAR(target->GetLocalAngles().y, -22.5f, 1e-3f);
	g_EntityListServices.m_pfnFindEntityUnderAim = saved;
}

TEST_F(DynamicPropTest, APropSphereHasRadius12WhateverItsModelAndNoPropDataCheck)
{
	// The model reaches 64 units each way, so a radius of 12 cannot have been taken from its
	// bounds.
	AddModel("models/big.mdl", "", Vector(-64, -64, -64), Vector(64, 64, 64));
	CPhysicsProp *sphere = SpawnProp("models/big.mdl", "prop_sphere");
	ASSERT_NE(sphere, nullptr);
	EXPECT_FALSE(sphere->IsMarkedForDeletion()) << "no prop data, yet not refused";
	ASSERT_NE(sphere->PhysicsObject(), nullptr);
	EXPECT_FLOAT_EQ(sphere->PhysicsObject()->GetSphereRadius(), 12.0f);
	EXPECT_EQ(sphere->CollisionProp()->BoxMaxs(), Vector(12, 12, 12));
	EXPECT_EQ(sphere->m_MoveType, MOVETYPE_VPHYSICS);
}
