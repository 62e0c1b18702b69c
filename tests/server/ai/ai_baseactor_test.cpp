/*
 * Checks where an actor looks and what its face does: the timed queues of look targets, the limits
 * of head and eyes, and the flex controllers set by commands or expression files. It also covers
 * restoring a saved look queue and furniture that no hit wears down. Interest depends on the
 * clock, so tests move the time instead of waiting. The file system, the loaded expression files
 * and the once-only report are shared by the whole program, so a test that touches them has to
 * allow for earlier tests or put things back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "actortest.h"
#include "convarscope.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/save/saverestore.h"
#include "server/ai/npc_furniture.h"
#include "server/animation/flexcycler.h"
#include "spewcapture.h"
#include "host/studiomodel/expressionfile.h"
#include "memoryfilesystem.h"
#include "game_shared/animation/flexexpressions.h"
#include "game_shared/choreography/choreoevent.h"
#include "game_shared/choreography/choreoscene.h"
#include "server/animation/baseflex.h"

// The face fixture below swaps this program-wide pointer for its own file system and later puts it
// back.
extern IFileSystem *g_pFullFileSystem;

namespace
{
class BaseActorTest : public ActorTest
{
};

// Moves on by one character after each match, so overlapping matches count too: "aa" occurs twice
// in "aaa".
size_t CountOccurrences(const std::string &text, const std::string &what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		++count;
	return count;
}

TEST_F(BaseActorTest, InterestEasesInOverTheRampAndOutAtTheEnd)
{
	CAI_InterestTarget queue;
	// The ramp is kept as a fraction of the duration: 0.3 of 2 seconds is 0.15. Elapsed time is
	// scaled the same way, so the last ramp runs from t = 0.85 to 1.
	queue.AddPosition(Vector(100, 0, 64), 0.8f, 2.0f, 0.3f);
	ASSERT_EQ(queue.Count(), 1);
	EXPECT_FLOAT_EQ(queue[0].m_flRamp, 0.15f);
	const float start = Now();
	SetTime(start + 0.15f);  // t = 0.075
	EXPECT_NEAR(queue[0].Interest(), 0.8f * (1.0f - std::pow(0.2f, 0.5f)), 1e-5f);
	SetTime(start + 1.0f);  // between the ramps
	// The ease-in curve is still the one in force here: t = 0.5 gives 1 - 0.2^3.33, about 0.995,
	// so the interest is near 0.796 and not quite 0.8.
	EXPECT_NEAR(queue[0].Interest(), 0.8f * (1.0f - std::pow(0.2f, 0.5f / 0.15f)), 1e-5f);
	SetTime(start + 1.85f);  // t = 0.925: g = 0.5 of the ease-out
	EXPECT_NEAR(queue[0].Interest(), 0.8f * 0.5f, 1e-4f);
	SetTime(start + 2.5f);  // past the end
	EXPECT_EQ(queue[0].Interest(), 0.0f);
	// An expired entry stays in the queue with no interest until Cleanup takes it out.
	queue.Cleanup();
	EXPECT_EQ(queue.Count(), 0);
}

TEST_F(BaseActorTest, AnEntityAddedTwiceInATickMergesOnlyWithoutARamp)
{
	CBaseEntity *target = Make("info_target", "spot");
	CAI_InterestTarget queue;
	queue.AddEntity(target, 0.9f, 1.0f, 0.0f);
	// The clock has not moved, so this add falls in the same tick. The weaker 0.4 does not lower
	// the 0.9 already held.
	queue.AddEntity(target, 0.4f, 1.0f, 0.0f);
	ASSERT_EQ(queue.Count(), 1);
	EXPECT_EQ(queue[0].m_flInterest, 0.9f);
	// A ramped add still replaces the unramped entry (merging this tick);
	// the ramped entry it leaves is never merged.
	queue.AddEntity(target, 0.5f, 1.0f, 0.5f);
	ASSERT_EQ(queue.Count(), 1);
	EXPECT_EQ(queue[0].m_flInterest, 0.9f);
	queue.AddEntity(target, 0.6f, 1.0f, 0.5f);
	EXPECT_EQ(queue.Count(), 2) << "an entry with a ramp never merges";
	// With two entries for one target, Find gives the first.
	EXPECT_EQ(queue.Find(target), 0);

	// A position replaces an equal one without merging its importance.
	queue.RemoveAll();
	queue.AddPosition(Vector(1, 2, 3), 0.9f, 1.0f, 0.0f);
	queue.AddPosition(Vector(1, 2, 3), 0.2f, 1.0f, 0.0f);
	ASSERT_EQ(queue.Count(), 1);
	EXPECT_EQ(queue[0].m_flInterest, 0.2f);
}

TEST_F(BaseActorTest, HeadTargetValidityFollowsTheHeadsFacingAndHorizontalDistance)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f);
	const Vector eyes = actor->GetEyePoint();
	EXPECT_NEAR(actor->HeadTargetValidity(eyes + Vector(100, 0, 0)), 1.0f, 1e-4f);
	// Validity grows by a ninth for each unit beyond the first: 5.5 units give 4.5 / 9 = 0.5, and
	// 10 units would give the full 1.
	EXPECT_NEAR(actor->HeadTargetValidity(eyes + Vector(5.5f, 0, 0)), (5.5f - 1.0f) * 0.11111111f, 1e-4f);
	EXPECT_EQ(actor->HeadTargetValidity(eyes + Vector(-100, 0, 0)), 0.0f) << "straight behind";
	EXPECT_EQ(actor->HeadTargetValidity(eyes + Vector(0.5f, 0, 40)), 0.0f) << "within a unit horizontally";
	// The eyes may still take a point the head would not turn to.
	EXPECT_TRUE(actor->ValidEyeTarget(eyes + Vector(100, 0, 0)));
	EXPECT_FALSE(actor->ValidEyeTarget(eyes + Vector(-100, 0, 0)));
}

TEST_F(BaseActorTest, ALookTargetCutsTheRandomLookShortAndDelaysTheNext)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f);
	const float now = Now();
	actor->m_randomLookQueue.AddPosition(Vector(100, 50, 64), 0.4f, 3.0f, 0.6f);
	actor->AddLookTargetPos(Vector(100, 0, 64), 1.0f, 1.0f, 0.0f);
	actor->UpdateHeadTurn(0.1f);
	ASSERT_EQ(actor->m_randomLookQueue.Count(), 1);
	// The random look is not removed: its end moves from now + 3 to now + 0.4.
	EXPECT_NEAR(actor->m_randomLookQueue[0].m_flEndTime, now + 0.2f + 0.2f, 1e-4f);
	EXPECT_GE(actor->m_flNextRandomLookTime, now + 1.0f);

	// Clearing the current random target makes the next come no sooner
	// than a second later.
	CBaseEntity *target = Make("info_target", "spot");
	// Emptied first, so that the entity is the only random target and ClearLookTarget has to find
	// it in this queue.
	actor->m_randomLookQueue.RemoveAll();
	actor->m_randomLookQueue.AddEntity(target, 0.4f, 0.5f, 0.0f);
	actor->ClearLookTarget(target);
	EXPECT_EQ(actor->m_randomLookQueue.Count(), 0);
	EXPECT_FLOAT_EQ(actor->m_flNextRandomLookTime, now + 1.0f);
}

TEST_F(BaseActorTest, TheModelBindsTheEightServerControllersAndAnUnlistedNameIsReportedOnce)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f);
	// Eight flex controllers and three pose parameters; a negative index would mean that the name
	// was not bound.
	for (int index : {actor->m_FlexweightBodyRightLeft, actor->m_FlexweightChestRightLeft,
			 actor->m_FlexweightHeadForwardBack, actor->m_FlexweightHeadRightLeft, actor->m_FlexweightHeadUpDown,
			 actor->m_FlexweightHeadTilt, actor->m_FlexweightGestureUpDown, actor->m_FlexweightGestureRightLeft,
			 actor->m_ParameterHeadYaw, actor->m_ParameterBodyYaw, actor->m_ParameterGestureHeight})
		EXPECT_GE(index, 0);
	EXPECT_TRUE(CAI_BaseActor::IsServerSideFlexController("HEAD_TILT"));

	// A name off the list ends nothing: it binds none, and is reported once
	// in the program's run (here, unless an earlier test or run of this one
	// reported one), never again.
	CSpewCapture spew;
	// The model does have a jaw_drop controller, as the face tests below show, so the -1 comes
	// from the server's list and not from the model.
	EXPECT_EQ(actor->FindServerFlexController("jaw_drop"), -1);
	EXPECT_LE(CountOccurrences(spew.Text(), "IsServerSideFlexController"), 1u) << spew.Text();
	spew.Clear();
	EXPECT_EQ(actor->FindServerFlexController("smile"), -1);
	EXPECT_EQ(CountOccurrences(spew.Text(), "IsServerSideFlexController"), 0u) << spew.Text();
}

TEST_F(BaseActorTest, ALookQueueRestoresTheEntriesItsDataHold)
{
	// A saved count far beyond the entries written restores those entries.
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	ASSERT_NE(buffer, nullptr);
	{
		CSave save(buffer);
		// Only one entry follows this count, so the restore has to stop where the data end instead
		// of trusting the number.
		const int32 count = 1000000;
		save.WriteInt(&count);
		CAI_InterestTarget_t entry;
		entry.m_eType = CAI_InterestTarget_t::LOOKAT_POSITION;
		entry.m_flInterest = 0.5f;
		save.WriteAll(&entry, CAI_InterestTarget_t::BuildDataDescMap());
	}
	// Made exactly as large as the bytes written, so nothing readable lies behind the single
	// entry.
	CSaveRestoreBuffer *copy = InitSaveRestoreBuffer(buffer->GetPosition());
	memcpy(copy->m_pBaseData, buffer->m_pBaseData, static_cast<size_t>(buffer->GetPosition()));
	// Field names are looked up through the symbol table, so the data alone would not be enough.
	// Only the pointers are copied, and the first buffer is kept until the restore is over.
	memcpy(static_cast<void *>(copy->m_pSymbols), buffer->m_pSymbols, sizeof(char *) * SAVERESTORE_SYMBOL_COUNT);
	CAI_InterestTarget queue;
	// An entry from before the restore, with interest 1. The count of 1 and interest of 0.5 below
	// show that restoring replaces the old contents and does not add to them.
	queue.AddPosition(Vector(9, 9, 9), 1.0f, 1.0f, 0.0f);
	{
		CRestore restore(copy);
		SaveRestoreFieldInfo info = {&queue, &queue, nullptr};
		InterestTargetSaveRestoreOps()->Restore(info, &restore);
	}
	FreeSaveRestoreBuffer(copy);
	FreeSaveRestoreBuffer(buffer);
	ASSERT_EQ(queue.Count(), 1);
	EXPECT_EQ(queue[0].m_flInterest, 0.5f);
}

TEST_F(BaseActorTest, TheFaceCommandsSetTheTalkersTargets)
{
	CFlextalkActor *actor = MakeActor<CFlextalkActor>(Vector(0, 0, 0), 0.0f, "talker", "cycler_actor");
	const int jaw = actor->FlexControllerIndexOf("jaw_drop");
	const int corner = actor->FlexControllerIndexOf("corner_depressor");
	const int wrinkler = actor->FlexControllerIndexOf("wrinkler");
	const int chest = actor->FlexControllerIndexOf("chest_rightleft");
	ASSERT_GE(jaw, 0);
	ASSERT_GE(chest, 0);
	// A value set beforehand, so that its drop to 0 can be seen.
	actor->m_flextarget[chest] = 0.5f;
	actor->ApplyExpressionText("+3");
	EXPECT_FLOAT_EQ(actor->m_flextarget[jaw], 0.3f);
	EXPECT_FLOAT_EQ(actor->m_flextarget[corner], 0.7f);
	EXPECT_EQ(actor->m_flextarget[chest], 0.0f) << "controllers outside the table drop to 0";

	// A face number without a row changes nothing.
	for (const char *text : {"+7", "+-1", "+99999999999", "+x"})
	{
		actor->ApplyExpressionText(text);
		EXPECT_FLOAT_EQ(actor->m_flextarget[jaw], 0.3f) << text;
	}

	// Names joined by a plus sign each go to 1, and a lone minus sign brings them back to 0.
	actor->ApplyExpressionText("jaw_drop+wrinkler");
	EXPECT_EQ(actor->m_flextarget[jaw], 1.0f);
	EXPECT_EQ(actor->m_flextarget[wrinkler], 1.0f);
	actor->ApplyExpressionText("-");
	EXPECT_EQ(actor->m_flextarget[jaw], 0.0f);
	EXPECT_EQ(actor->m_flextarget[wrinkler], 0.0f);

	// Listing the controllers also empties the variable, which is checked below. The scope puts
	// the old value back for later tests.
	CVarScope expression(flex_expression, "?");
	CSpewCapture spew;
	actor->ApplyExpressionText("?");
	EXPECT_EQ(CountOccurrences(spew.Text(), "\"jaw_drop\" "), 1u);
	EXPECT_STREQ(flex_expression.GetString(), "");
}

TEST_F(BaseActorTest, FurnitureOutlivesEveryHit)
{
	CNPC_Furniture *furniture = MakeActor<CNPC_Furniture>(Vector(0, 0, 0), 0.0f, "chair", "npc_furniture");
	furniture->StoreTakeDamageMode(3);
	// The first hit is five times the health; the second is too large for a 32-bit integer, so it
	// also covers the conversion of damage to health points.
	for (float damage : {5000.0f, 1.0e12f})
	{
		furniture->StoreHealth(1000);
		furniture->ApplyDamage(CTakeDamageInfo(nullptr, nullptr, damage, DMG_GENERIC));
		EXPECT_EQ(furniture->m_iHealth, 1000) << damage;
		EXPECT_EQ(furniture->m_lifeState, LIFE_ALIVE) << damage;
	}
}
// A random face takes its expressions from files already loaded (the
// phoneme files a scene loads), never reading one itself.
class ActorFaceTest : public ActorTest
{
protected:
	void SetUp() override
	{
		ActorTest::SetUp();
		// Swapped after the base SetUp and put back before the base TearDown, so the base fixture
		// works with the original file system both times.
		m_pSavedFiles = std::exchange(g_pFullFileSystem, &m_Files);
		// With a single expression in the file the random choice has one outcome: jaw_drop at 0.5.
		const char *text = "tvfe 1\nkey jaw_drop\nexpression open jaw_drop 0.5\n";
		std::vector<uint8> bytes;
		std::vector<std::string> problems;
		ASSERT_TRUE(WriteExpressionFile(text, strlen(text), "random", bytes, problems));
		m_Files.AddFile("expressions/random.vfe", std::string(bytes.begin(), bytes.end()), "GAME");
	}
	void TearDown() override
	{
		// The manager outlives the test. A file left loaded would spoil a later check that starts
		// from a count of 0, as the one below does.
		g_FlexSceneFileManager.ShutdownSystem();
		g_pFullFileSystem = m_pSavedFiles;
		ActorTest::TearDown();
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
};

TEST_F(ActorFaceTest, ARandomFaceUsesOnlyAnExpressionFileAlreadyLoaded)
{
	CGenericActor *actor = MakeActor(Vector(0, 0, 0), 0.0f, "actor");
	CChoreoScene scene(nullptr);
	CChoreoEvent event(&scene, CChoreoEvent::GENERIC, "face", "AI_RANDOMFACEFLEX");
	event.SetParameters2("random");
	CFlexSceneEvent record;
	const int jaw = actor->FlexControllerIndexOf("jaw_drop");
	ASSERT_GE(jaw, 0);

	EXPECT_FALSE(actor->RandomFaceFlex(&record, &scene, &event)) << "on disk but not loaded: not read";
	EXPECT_EQ(g_FlexSceneFileManager.FileCount(), 0);
	// The load is asked for here, outside the actor. The same call to RandomFaceFlex that failed
	// above then succeeds.
	ASSERT_NE(g_FlexSceneFileManager.FindFile(actor, "random", true), nullptr);
	EXPECT_TRUE(actor->RandomFaceFlex(&record, &scene, &event));
	EXPECT_FLOAT_EQ(actor->m_flextarget[jaw], 0.5f);
	EXPECT_GT(record.m_flNextActionTime, Now());
}
} // namespace
