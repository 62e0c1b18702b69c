#include <gtest/gtest.h>

#include "npctest.h"
#include "savedlevelbuffer.h"
#include "server/ai/ai_behaviorhost.h"

namespace
{
// A behaviour that keeps a number and counts what the host tells it; its
// StartTask either consumes the task (leaving the handled flag set) or
// declines through the default.
class CCountingBehavior : public CAI_BehaviorBase
{
public:
	const char *GetBehaviorName() override { return "Counting"; }
	void OnTakeControl() override { ++m_nTakeControl; }
	void OnReleaseControl() override { ++m_nReleaseControl; }
	bool WantsControl() override { return m_bWantsControl; }
	void CollectConditions() override {}
	void StartTask(const AI_TaskEntry *task) override
	{
		++m_nStartTask;
		if (!m_bConsumesTasks)
			CAI_BehaviorBase::StartTask(task);
	}

	int m_nTakeControl = 0;
	int m_nReleaseControl = 0;
	int m_nStartTask = 0;
	bool m_bConsumesTasks = true;
	bool m_bWantsControl = true;
	int m_nValue = 0;
};

// Two described behaviours (the save matches them by class name).
class CFirstBehavior : public CCountingBehavior
{
public:
	DECLARE_DATADESC_MAP()
	DataDescMap *GetDataDescription() override { return &m_DataMap; }
};
class CSecondBehavior : public CCountingBehavior
{
public:
	DECLARE_DATADESC_MAP()
	DataDescMap *GetDataDescription() override { return &m_DataMap; }
};

BEGIN_SIMPLE_DATADESC(CFirstBehavior)
	DEFINE_FIELD(m_nValue, FIELD_INTEGER),
END_DATADESC()
BEGIN_SIMPLE_DATADESC(CSecondBehavior)
	DEFINE_FIELD(m_nValue, FIELD_INTEGER),
END_DATADESC()

// Two described behaviours after one without a description of its own
// (which writes no record).
class CTwoBehaviorNpc : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	bool BuildBehaviors() override
	{
		AddBehavior(&m_Plain);
		AddBehavior(&m_First);
		AddBehavior(&m_Second);
		return true;
	}

	CCountingBehavior m_Plain;
	CFirstBehavior m_First;
	CSecondBehavior m_Second;
};

class BehaviorHostTest : public NpcTest
{
};

TEST_F(BehaviorHostTest, AHandledBehaviourConsumesTheTaskAndADecliningOneLeavesItToTheNpc)
{
	CTwoBehaviorNpc *npc = MakeNpc<CTwoBehaviorNpc>(Vector(0, 0, 0), 0.0f);
	npc->SwitchRunningBehavior(&npc->m_First);
	npc->SwitchRunningBehavior(&npc->m_First);
	EXPECT_EQ(npc->m_First.m_nTakeControl, 1) << "switching to the running behaviour changes nothing";

	const AI_TaskEntry wait = {TASK_WAIT, 5.0f};
	npc->m_flWaitFinished = 0.0f;
	npc->StartTask(&wait);
	EXPECT_EQ(npc->m_First.m_nStartTask, 1);
	EXPECT_EQ(npc->m_flWaitFinished, 0.0f) << "the NPC's own task start did not run";

	npc->m_First.m_bConsumesTasks = false;
	npc->StartTask(&wait);
	EXPECT_NEAR(npc->m_flWaitFinished, Now() + 5.0f, 1e-4f);

	// With its flag set the release never happens, whatever the behaviour wants.
	npc->m_First.m_bWantsControl = false;
	EXPECT_FALSE(npc->ReleaseRunningBehavior(&npc->m_First, true));
	EXPECT_EQ(npc->ActiveBehavior(), &npc->m_First);
	EXPECT_TRUE(npc->ReleaseRunningBehavior(&npc->m_First, false));
	EXPECT_EQ(npc->ActiveBehavior(), nullptr);
	EXPECT_EQ(npc->m_First.m_nReleaseControl, 1);
}

TEST_F(BehaviorHostTest, ASaveWithTheSecondBehaviourRunningRestoresItRunning)
{
	CTwoBehaviorNpc *npc = MakeNpc<CTwoBehaviorNpc>(Vector(0, 0, 0), 0.0f);
	npc->m_First.m_nValue = 11;
	npc->m_Second.m_nValue = 22;
	npc->m_Plain.m_nValue = 33;
	npc->SwitchRunningBehavior(&npc->m_Second);
	CTwoBehaviorNpc *restored = MakeNpc<CTwoBehaviorNpc>(Vector(0, 0, 0), 0.0f);
	ASSERT_TRUE(SaveAndRestoreState(npc, restored));
	EXPECT_EQ(restored->ActiveBehavior(), &restored->m_Second);
	EXPECT_EQ(restored->m_First.m_nValue, 11);
	EXPECT_EQ(restored->m_Second.m_nValue, 22);
	// The undescribed behaviour carries nothing, and the block reads no
	// further than the records it holds.
	EXPECT_EQ(restored->m_Plain.m_nValue, 0);
}
} // namespace
