// Drawing client animated models: the model-render record the engine's
// model renderer journals, the draw switch, lighting from another entity
// and relative to a landmark, followers drawn after their parent, bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "animationfixture.h"
#include "client/animation/infolightingrelative.h"
#include "host/core/journal.h"
#include "tier1/convar.h"
#include "engine/icvar.h"
#include "host/core/enginehost.h"

// Draws walkers with DrawModel and reads back the "model" records the host's journal gained, then
// checks the bounds and the lighting offset, which need no draw. The fixture switches the host's
// journaling on before each test and off after it. The tests that draw clear the journal just
// before a draw, because records pile up otherwise. The draw switch is a console variable that
// outlives a test, so the test that changes it puts "1" back.
extern ConVar r_drawothermodels;

namespace
{
class ClientModelDrawingTest : public ClientAnimationTest
{
protected:
	// The host journals drawn models while its renderer is journaled.
	void SetUp() override
	{
		// The base set-up goes first: it binds the engine pointers that Make() and the draws in
		// the test bodies go through.
		ClientAnimationTest::SetUp();
		ICvar *cvars = static_cast<ICvar *>(CEngineHost::ClientFactory(CVAR_INTERFACE_VERSION, nullptr));
		m_pJournalRender = cvars ? cvars->FindVar("host_journal_render") : nullptr;
		// A fatal failure here makes gtest skip the test body but still run TearDown(), which is
		// why that one checks the pointer for null.
		ASSERT_NE(m_pJournalRender, nullptr);
		m_pJournalRender->SetStringValue("1");
	}
	void TearDown() override
	{
		if (m_pJournalRender)
			m_pJournalRender->SetStringValue("0");
		ClientAnimationTest::TearDown();
	}
	ConVar *m_pJournalRender = nullptr;
	// The result holds pointers into the journal, not copies, so the tests ask again after each
	// Clear().
	std::vector<const CHostJournal::Entry *> Drawn() { return m_Host.GetJournal().OfKind("model"); }
	static void SetDrawOtherModels(const char *value) { r_drawothermodels.SetStringValue(value); }
};
} // namespace

// Compares the whole field list at once, so a missing, extra or reordered field fails as well as a
// wrong value.
TEST_F(ClientModelDrawingTest, TheRecordNamesTheEntityModelPlacementSkinBodyAndLightingOrigin)
{
	// The walker is made first and so takes entity index 200, the number expected in the record;
	// the lamp takes 201.
	C_BaseAnimating *walker = Make("models/walker.mdl");
	C_BaseAnimating *lamp = Make("models/box.mdl");
	walker->AssignSequence(0);
	walker->SetAbsoluteOrigin(Vector(10.0f, 20.0f, 0.0f));
	walker->SetAbsoluteAngles(QAngle(0.0f, 90.0f, 0.0f));
	walker->m_nSkin = 1;
	walker->m_nBody = 4;
	walker->m_fEffects |= 0x100;  // blinks
	lamp->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 64.0f));
	// With this handle set, the record's lighting origin is the lamp's place, 0 0 64, and not the
	// walker's own 10 20 0.
	walker->m_hLightingOrigin = lamp->GetRefEHandle();
	walker->m_bReadyToDraw = true;
	m_Host.GetJournal().Clear();

	EXPECT_EQ(walker->DrawModel(STUDIO_RENDER), 1);
	const std::vector<const CHostJournal::Entry *> drawn = Drawn();
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(drawn[0]->m_Fields, (std::vector<std::pair<std::string, std::string>>{{"entity", "200"},
									  {"model", "models/walker.mdl"}, {"origin", "10 20 0"}, {"angles", "0 90 0"},
									  {"skin", "1"}, {"body", "4"}, {"flags", "65"}, {"lightingorigin", "0 0 64"}}));

	// Off draws nothing; 2 draws wireframes; not ready draws nothing.
	const struct
	{
		const char *m_pSetting;
		bool m_bReady;
		// The first character decides: a terminator at index 0 means that no record is expected.
		const char *m_pFlags;  // "" for no record
	} cases[] = {{"0", true, ""}, {"2", true, "97"}, {"1", false, ""}};
	// The last case sets the switch back to "1", so that readiness alone stops the draw. The 97 of
	// setting 2 is the plain draw's 65 plus 32.
	for (const auto &c : cases)
	{
		SetDrawOtherModels(c.m_pSetting);
		walker->m_bReadyToDraw = c.m_bReady;
		m_Host.GetJournal().Clear();
		walker->DrawModel(STUDIO_RENDER);
		const std::vector<const CHostJournal::Entry *> now = Drawn();
		// Fatal on purpose: now[0] is read below and must exist.
		ASSERT_EQ(now.size(), c.m_pFlags[0] ? 1u : 0u) << c.m_pSetting;
		if (c.m_pFlags[0])
		{
			EXPECT_EQ(now[0]->Field("flags"), c.m_pFlags);
		}
	}
	SetDrawOtherModels("1");
}

TEST_F(ClientModelDrawingTest, AFollowerDrawsAfterItsParentAndTheBoundsAreTheModelsWithTheSequences)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	C_BaseAnimating *follower = Make("models/walker.mdl");
	walker->AssignSequence(0);
	follower->AssignSequence(0);
	follower->AttachToParent(walker, 0);
	follower->SetEffectFlags(follower->GetEffectFlags() | EF_BONEMERGE);
	walker->m_bReadyToDraw = follower->m_bReadyToDraw = true;
	m_Host.GetJournal().Clear();
	// DrawModel is called on the follower alone, yet two records come out, the parent's ahead of
	// the follower's.
	EXPECT_EQ(follower->DrawModel(STUDIO_RENDER), 1);
	const std::vector<const CHostJournal::Entry *> drawn = Drawn();
	ASSERT_EQ(drawn.size(), 2u);
	EXPECT_EQ(drawn[0]->Field("entity"), "200");
	EXPECT_EQ(drawn[1]->Field("entity"), "201");
	EXPECT_EQ(drawn[1]->Field("flags"), "1");

	Vector mins, maxs;
	walker->GetDrawBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(-16.0f, -16.0f, 0.0f));
	EXPECT_EQ(maxs, Vector(16.0f, 16.0f, 72.0f));
	// Without a sequence the box collapses: its upper corner falls from (16 16 72) to zero.
	walker->AssignSequence(-1);
	walker->GetDrawBounds(mins, maxs);
	EXPECT_EQ(maxs, Vector(0.0f, 0.0f, 0.0f));
}

TEST_F(ClientModelDrawingTest, LightingRelativeToALandmarkAndWithoutOne)
{
	C_InfoLightingRelative relative;
	relative.SetAbsoluteOrigin(Vector(32.0f, 0.0f, 64.0f));
	Matrix3x4 offset, identity;
	SetIdentityMatrix3x4(identity);
	relative.GetLightingOffsetMatrix(offset);
	// A bitwise comparison, so the matrix must be the exact identity and not merely close to it.
	EXPECT_EQ(memcmp(&offset, &identity, sizeof(Matrix3x4)), 0);  // no landmark

	C_BaseAnimating *landmark = Make("models/box.mdl");
	landmark->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 64.0f));
	relative.m_hLightingLandmark = landmark->GetRefEHandle();
	relative.GetLightingOffsetMatrix(offset);
	Vector moved;
	Matrix3x4ColumnToVector(offset, 3, moved);
	// Column 3 is the translation. Both entities are unrotated, so it is the plain difference: (32
	// 0 64) - (0 0 64) = (32 0 0).
	EXPECT_EQ(moved, Vector(32.0f, 0.0f, 0.0f));
}

TEST_F(ClientModelDrawingTest, ABoneMergedFollowerIsBoundedByItsParentsBoxGrownByItsReach)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	C_BaseAnimating *follower = Make("models/walker.mdl");
	walker->AssignSequence(0);
	follower->AssignSequence(0);
	walker->SetAbsoluteOrigin(Vector(100.0f, 0.0f, 0.0f));
	follower->AttachToParent(walker, 0);
	Vector mins, maxs;
	follower->GetDrawBoundsWorld(mins, maxs);
	// Not bone-merged: its own box at its own place.
	EXPECT_NEAR(maxs.z - mins.z, 72.0f, 0.01f);

	// This flag is the one thing changed between the two calls, so the larger box comes from bone
	// merging and not from being attached.
	follower->SetEffectFlags(follower->GetEffectFlags() | EF_BONEMERGE);
	follower->GetDrawBoundsWorld(mins, maxs);
	// The walker's box (84 -16 0)-(116 16 72) grown on every side by the
	// follower's longest reach: its parent-relative origin (-100 0 0) is
	// longer than its render corners (|(16, 16, 72)| = 75.47).
	EXPECT_NEAR(follower->GetLocalPosition().Length(), 100.0f, 0.01f);
	const float reach = std::max(100.0f, std::sqrt(16.0f * 16.0f * 2.0f + 72.0f * 72.0f));
	// With a reach of 100 the box runs from (-16 -116 -100) to (216 116 172).
	const Vector expectedMins(84.0f - reach, -16.0f - reach, -reach);
	const Vector expectedMaxs(116.0f + reach, 16.0f + reach, 72.0f + reach);
	for (int axis = 0; axis < 3; ++axis)
	{
		EXPECT_NEAR(mins[axis], expectedMins[axis], 0.01f) << axis;
		EXPECT_NEAR(maxs[axis], expectedMaxs[axis], 0.01f) << axis;
	}
}
