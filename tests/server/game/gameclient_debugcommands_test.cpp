// The players' collision and effect test commands against a wall 100 units
// ahead of the player: what "cast_ray" and "cast_hull" report and draw, the
// persistent lines of "drawline" and "drawcross", the effect
// "test_dispatcheffect" dispatches; the weapon swaps; "groundlist".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/idebugoverlay.h"
#include "game_shared/entity/entitydataobjects.h"
#include "recordingoverlay.h"
#include "recordingtempents.h"
#include "server/core/gameinterface.h"
#include "server/core/util/debugdraw.h"
#include "server/player/basecombatweapon.h"
#include "spewcapture.h"
#include "testworld.h"
#include "weapontest.h"

namespace
{
const char *const kViewModel = "models/weapons/v_zt.mdl";
const char *const kWorldModel = "models/weapons/w_zt.mdl";

// Fixture that points the global debugoverlay at its own recorder, so whatever a command draws
// lands in m_Overlay as data. The player stands at the origin looking along +x, and the wall's
// near face is at x = 100, which is where the numbers in the tests come from.
class DebugCommandsTest : public WeaponTestBase
{
protected:
	void SetUp() override
	{
		WeaponTestBase::SetUp();
		m_Engine.Globals().m_nMaxClients = 1;
		// Saved before the first assertion: if that one fails, the test body is skipped but
		// TearDown still runs, and it must have the real overlay to put back.
		m_pSavedOverlay = debugoverlay;
		debugoverlay = &m_Overlay;
		ASSERT_EQ(m_Wall.Problems(), 0);
		m_Context.ReserveEdict(1);
		m_pPlayer = Make<CBasePlayer>("player");
		m_pPlayer->SetAbsoluteOrigin(Vector(0.0f, 0.0f, 0.0f));
		m_pPlayer->pl.v_angle = QAngle(0.0f, 0.0f, 0.0f);
		m_Eye = m_pPlayer->GetEyePoint();
	}
	void TearDown() override
	{
		// m_Overlay dies with the fixture, so the global has to let go of it here or later drawing
		// would go through a dangling pointer.
		debugoverlay = m_pSavedOverlay;
		g_ServerGameClients.SetCommandSourceClient(-1);
		WeaponTestBase::TearDown();
	}
	// Runs the command as the player's client (or from the server console);
	// what it printed.
	CSpewCapture::Entry Run(const std::vector<std::string> &words, bool fromPlayer = true)
	{
		// Clients are counted from 0 while player entities start at 1, so entity 1 is client 0; -1
		// stands for the server console.
		g_ServerGameClients.SetCommandSourceClient(fromPlayer ? 0 : -1);
		CSpewCapture spew;
		m_Engine.SetCommand(words);
		// The lookup result is cast and used unchecked: words[0] must name a registered command,
		// not a variable.
		static_cast<ConCommand *>(ConVar_FindCommandBase(words[0].c_str()))->Run();
		m_Engine.SetCommand({});
		g_ServerGameClients.SetCommandSourceClient(-1);
		// The first two fields are fixed fillers. The text is everything printed during the run,
		// joined together, and it is the part the tests read.
		return {SPEW_MESSAGE, 0, spew.Text()};
	}
	// The persistent lines drawn now, newest last.
	std::vector<CRecordingOverlay::Line> PersistentLines()
	{
		// Emptied first because the recorder keeps adding: without this, lines from earlier
		// commands or an earlier call would count as drawn now. The caller gets a copy, which
		// later drawing does not touch.
		m_Overlay.m_Lines.clear();
		DrawDebugLines();
		return m_Overlay.m_Lines;
	}

	// A slab from x = 100 to 110, 128 units wide around y = 0 and reaching from z = -64 to 128. A
	// line at y = 300 passes it 236 units beyond its side.
	CTestWorld m_Wall{"box 100 -64 -64 110 64 128\n"};
	CRecordingOverlay m_Overlay;
	IDebugOverlay *m_pSavedOverlay = nullptr;
	CBasePlayer *m_pPlayer = nullptr;
	Vector m_Eye;
};
} // namespace

TEST_F(DebugCommandsTest, CastsReportTheHitAndDrawTheirPathAndTheNormalForTenSeconds)
{
	const std::string ray = Run({"cast_ray"}).text;
	EXPECT_NE(ray.find("position 0.00, 0.00, 0.00\nangles 0.00, 0.00, 0.00\n"), std::string::npos) << ray;
	EXPECT_NE(ray.find("Hit: hitbox 0, hitgroup 0, physics bone 0, solid "), std::string::npos) << ray;
	ASSERT_EQ(m_Overlay.m_Lines.size(), 2u);
	const auto &path = m_Overlay.m_Lines[0];
	EXPECT_EQ(path.from, m_Eye);
	EXPECT_NEAR(path.to.x, 100.0f, 0.1f);
	EXPECT_EQ((std::vector<int>{path.r, path.g, path.b}), (std::vector<int>{0, 255, 0}));
	EXPECT_EQ(path.duration, 10.0f);
	const auto &normal = m_Overlay.m_Lines[1];
	// The wall faces the player, so its normal runs back along -x: 12 units for the ray, 24 for
	// the hull below.
	EXPECT_NEAR(normal.to.x - normal.from.x, -12.0f, 0.01f);
	EXPECT_EQ((std::vector<int>{normal.r, normal.g, normal.b}), (std::vector<int>{255, 255, 0}));

	m_Overlay.m_Lines.clear();
	Run({"cast_hull"});
	ASSERT_EQ(m_Overlay.m_SweptBoxes.size(), 1u);
	EXPECT_NEAR(m_Overlay.m_SweptBoxes[0].end.x, 100.0f - 16.0f, 0.1f) << "the 32-unit cube stops at its face";
	EXPECT_EQ(m_Overlay.m_SweptBoxes[0].maxs, Vector(16.0f, 16.0f, 16.0f));
	ASSERT_EQ(m_Overlay.m_Lines.size(), 1u);
	EXPECT_NEAR(m_Overlay.m_Lines[0].to.x - m_Overlay.m_Lines[0].from.x, -24.0f, 0.01f);
	EXPECT_EQ(m_Overlay.m_Lines[0].b, 64);

	// Looking away from the wall into empty space, or from the console:
	// nothing.
	m_Overlay.m_Lines.clear();
	m_pPlayer->pl.v_angle = QAngle(0.0f, 180.0f, 0.0f);
	EXPECT_EQ(Run({"cast_ray"}).text, "");
	// Facing the wall again, so that the silence of the next run comes from the missing player and
	// not from an empty view.
	m_pPlayer->pl.v_angle = QAngle(0.0f, 0.0f, 0.0f);
	EXPECT_EQ(Run({"cast_ray"}, false).text, "");
	EXPECT_TRUE(m_Overlay.m_Lines.empty());
}

TEST_F(DebugCommandsTest, PersistentLinesAreRedThroughTheWallAndWhiteBesideIt)
{
	// The ring of persistent lines is the library's: other lines may be in
	// it, in any order. Ours are found by their ends.
	auto drawn = [&](const Vector &from, const Vector &to) {
		for (const CRecordingOverlay::Line &line : PersistentLines())
		{
			// Exact comparison works because the ends are small whole numbers, which a float holds
			// without rounding.
			if (line.from == from && line.to == to)
				return line;
		}
		// A non-fatal failure, since the fatal ASSERT macros cannot be used in a lambda that
		// returns a value. The test goes on with a blank line.
		ADD_FAILURE() << "no line drawn from " << from.x << " " << from.y << " " << from.z;
		return CRecordingOverlay::Line{};
	};
	// Same height and length, different y: the first line crosses the slab between x = 100 and
	// 110, the second runs clear of it.
	Run({"drawline", "0", "0", "10", "200", "0", "10"});
	Run({"drawline", "0", "300", "10", "200", "300", "10"});
	const auto blocked = drawn(Vector(0.0f, 0.0f, 10.0f), Vector(200.0f, 0.0f, 10.0f));
	const auto clear = drawn(Vector(0.0f, 300.0f, 10.0f), Vector(200.0f, 300.0f, 10.0f));
	EXPECT_EQ((std::vector<int>{blocked.r, blocked.g, blocked.b}), (std::vector<int>{255, 0, 0}));
	EXPECT_EQ((std::vector<int>{clear.r, clear.g, clear.b}), (std::vector<int>{255, 255, 255}));
	EXPECT_TRUE(clear.noDepthTest);

	// The four diagonals of the 10-unit cube around the point.
	Run({"drawcross", "50", "300", "0"});
	const Vector centre(50.0f, 300.0f, 0.0f);
	// Listing just the lower corners names each diagonal once, as the other end is the mirrored
	// corner: -5 -5 -5 gives the line from 45 295 -5 to 55 305 5.
	for (const Vector &corner : {Vector(-5, -5, -5), Vector(-5, 5, -5), Vector(5, 5, -5), Vector(5, -5, -5)})
		EXPECT_EQ(drawn(centre + corner, centre - corner).r, 255);
}

TEST_F(DebugCommandsTest, TestDispatchEffectSendsTheEffectWhereTheViewMeetsTheWallOrEnds)
{
	CRecordingTempEnts tempEnts;
	EXPECT_EQ(Run({"test_dispatcheffect"}).text,
		" Usage: test_dispatcheffect <effect name> <distance away> <flags> <magnitude> <scale>\n "
		"\t\t defaults are: <distance 1024> <flags 0> <magnitude 0> <scale 0>\n");
	EXPECT_TRUE(tempEnts.m_Effects.empty());

	// The words after the name are distance, flags, magnitude and scale. A reach of 512 is more
	// than the 100 units to the wall, so the trace hits.
	Run({"test_dispatcheffect", "Sparks", "512", "3", "1.5", "2"});
	ASSERT_EQ(tempEnts.m_Effects.size(), 1u);
	const CEffectParams &hit = tempEnts.m_Effects[0].params;
	EXPECT_EQ(tempEnts.m_Effects[0].name, "Sparks");
	EXPECT_NEAR(hit.m_vOrigin.x, 100.0f, 0.1f);
	EXPECT_EQ(hit.m_vNormal, Vector(-1.0f, 0.0f, 0.0f));
	// The angles are those of the surface normal: -x is a yaw of 180, although the view itself has
	// yaw 0.
	EXPECT_NEAR(hit.m_vAngles.y, 180.0f, 0.01f);
	EXPECT_EQ(hit.m_nEntIndex, m_pPlayer->EntityIndex());
	EXPECT_EQ(hit.m_fFlags, 3);
	EXPECT_EQ(hit.m_flMagnitude, 1.5f);
	EXPECT_EQ(hit.m_flScale, 2.0f);

	// 50 units end halfway to the wall. The words left out take the defaults from the usage text,
	// hence flags 0 below.
	Run({"test_dispatcheffect", "Sparks", "50"});
	ASSERT_EQ(tempEnts.m_Effects.size(), 2u);
	const CEffectParams &miss = tempEnts.m_Effects[1].params;
	EXPECT_NEAR(miss.m_vOrigin.x, 50.0f, 0.01f) << "the end of a line short of the wall";
	EXPECT_EQ(miss.m_vNormal, Vector(1.0f, 0.0f, 0.0f)) << "the view's forward";
	EXPECT_EQ(miss.m_vAngles, QAngle(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(miss.m_fFlags, 0);
}

TEST_F(DebugCommandsTest, TheSwapsSelectTheirWeaponAndThenGoBackToTheLastOne)
{
	m_Models.Add(kViewModel, testmodels::WeaponViewModel());
	m_Models.Add(kWorldModel, testmodels::WeaponViewModel());
	TestAmmoType("zw_rounds", 100, 8);
	TestWeaponScript("weapon_zt", kViewModel, kWorldModel, 30, 30, "zw_rounds");
	TestWeaponScript("weapon_physcannon", kViewModel, kWorldModel, 30, 30, "zw_rounds");
	m_pPlayer->MakeViewModel(0);
	m_pPlayer->m_fFlags |= FL_NOTARGET;

	Run({"phys_swap"});
	EXPECT_TRUE(m_Engine.ClientCommands().empty()) << "no active weapon: nothing";

	auto give = [&](const char *classname) {
		CBaseCombatWeapon *weapon = Make<CBaseCombatWeapon>(classname);
		weapon->SpawnEntity();
		weapon->DefaultTouch(m_pPlayer);
		SetTime(Now() + 1.0f);
		return weapon;
	};
	CBaseCombatWeapon *gun = give("weapon_zt");
	CBaseCombatWeapon *cannon = give("weapon_physcannon");
	// Selected by hand so that the start does not depend on which weapon the pick-ups left active.
	m_pPlayer->SwitchToWeapon(gun);
	SetTime(Now() + 1.0f);
	ASSERT_EQ(m_pPlayer->ActiveWeapon(), gun);

	Run({"phys_swap"});
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), cannon);
	ASSERT_EQ(m_Engine.ClientCommands().size(), 1u);
	EXPECT_EQ(m_Engine.ClientCommands()[0], std::make_pair(m_pPlayer->EntityIndex(), std::string("cancelselect\n")));
	SetTime(Now() + 1.0f);
	Run({"phys_swap"});
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), gun) << "back to the last weapon";

	Run({"bug_swap"});
	EXPECT_EQ(m_pPlayer->ActiveWeapon(), gun) << "no bug bait carried";
	// One "cancelselect" for each swap made with a weapon in hand: two from phys_swap and one from
	// bug_swap, which sends it even though the weapon stays the same. The very first phys_swap
	// added none.
	EXPECT_EQ(m_Engine.ClientCommands().size(), 3u);
}

TEST_F(DebugCommandsTest, GroundListShowsWhoStandsOnWhatAndMismatchedLinks)
{
	g_DataObjectAccessSystem.InitSystem();  // the link stores, made at library start-up
	CBaseEntity *floor = Make<CBaseEntity>("func_floor");
	CBaseEntity *crate = Make<CBaseEntity>("prop_crate");
	CBaseEntity *stray = Make<CBaseEntity>("prop_stray");
	crate->AssignGroundEntity(floor);
	// Makes the floor's side of the link alone; stray's own ground entity stays unset, and that
	// disagreement is what the list marks as mismatched. AssignGroundEntity above set both sides
	// for the crate.
	LinkGround(floor, stray);
	const int f = floor->EntityIndex(), c = crate->EntityIndex(), s = stray->EntityIndex();

	const std::string one = Run({"groundlist", std::to_string(f)}, false).text;
	EXPECT_EQ(one, std::to_string(f) + " : func_floor (ground -1 NULL)\n" + "  01:  " + std::to_string(s) +
			" prop_stray\n   mismatched!!!\n" + "  02:  " + std::to_string(c) + " prop_crate\n")
		<< "the newest link first";

	const std::string all = Run({"groundlist"}, false).text;
	EXPECT_NE(all.find(one), std::string::npos);
	EXPECT_NE(all.find("--- 2 links\n"), std::string::npos) << all;
	// Gives stray the ground its bare link lacks, so that both entities then leave the floor from
	// a matching pair.
	stray->AssignGroundEntity(floor);
	crate->AssignGroundEntity(nullptr);
	stray->AssignGroundEntity(nullptr);
}

TEST_F(DebugCommandsTest, CreatePredictionErrorMovesTheFirstClientsPlayer63UnitsAlongX)
{
	m_pPlayer->SetAbsoluteOrigin(Vector(5.0f, 6.0f, 7.0f));
	Run({"CreatePredictionError"}, false);
	const Vector moved = m_pPlayer->CurrentAbsOrigin();
	// 5 + 63 = 68. The command comes from the server console and still moves the player of the
	// first client.
	EXPECT_FLOAT_EQ(moved.x, 68.0f);
	EXPECT_FLOAT_EQ(moved.y, 6.0f);
	EXPECT_FLOAT_EQ(moved.z, 7.0f);
}
