// The spawners: how many break pieces a break makes (sizes from the network
// included), how pieces look and sound, shells and "cl_ejectbrass", calibre
// shells' silent bounces, and the sprite spawners' edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/core/engineinterfaces.h"
#include "client/effects/localtempentity.h"
#include "client/effects/tempents.h"
#include "convarscope.h"
#include "echosoundscripts.h"
#include "recordingenginesound.h"
#include "spewcapture.h"
#include "tempentstest.h"

namespace
{
// The manager is a reference into the scope, so the scope has to be declared, and therefore built,
// before it.
class TempEntSpawnersTest : public testing::Test
{
protected:
	// Returns how many pieces one break makes. The list is emptied first so that only this break
	// is counted, but its pieces stay alive afterwards, so a test that goes on to spawn directly
	// must call FreeAll itself.
	int BreakCount(const Vector &size, int count)
	{
		m_Manager.FreeAll();
		m_Manager.SpawnBreakPieces(Vector(0, 0, 0), QAngle(0, 0, 0), size, Vector(0, 0, 0), 10, 5, count, 2, 0);
		return m_Manager.ActiveCount();
	}

	CTempEntsTestScope m_Scope;
	CTempEnts &m_Manager = m_Scope.m_Manager;
};
} // namespace

TEST_F(TempEntSpawnersTest, ABreakOfCountZeroMakesPiecesByItsSize)
{
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// With count 0 the number of pieces is the sum of the three products of two sides, divided by
	// 432. Products, not squares, explain the last row: one negative side turns the sum negative,
	// which gives nothing.
	const struct
	{
		Vector size;
		// Zero asks for a number by size. A positive count is used as it stands up to the limit of
		// 15, and a negative one makes nothing.
		int count;
		int pieces;
	} cases[] = {
		{Vector(24, 24, 24), 0, 4},      // (576 + 576 + 576) / 432
		{Vector(240, 240, 240), 0, 15},  // 400, limited by "func_break_max_pieces"
		{Vector(10, 10, 10), 0, 0},      // below 1: nothing
		{Vector(24, 24, 24), 3, 3},
		{Vector(24, 24, 24), 40, 15},
		{Vector(24, 24, 24), -2, 0},
		// Sizes from the network that would overflow the conversion.
		{Vector(1e30f, 1e30f, 1e30f), 0, 15},
		{Vector(inf, 1, 1), 0, 15},
		{Vector(nan, 24, 24), 0, 0},
		{Vector(-1e30f, 1e30f, 1), 0, 0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(BreakCount(c.size, c.count), c.pieces) << c.size.x << " " << c.count;

	// The lower limit stays in force for the rest of the test; the 400 pieces worked out for this
	// size are now cut to 2.
	CVarScope limit(func_break_max_pieces, "2");
	EXPECT_EQ(BreakCount(Vector(240, 240, 240), 0), 2);
	// An unknown model breaks into nothing.
	m_Manager.FreeAll();
	// The size alone would give 4 pieces, cut to 2, so an empty list can only come from model 99.
	m_Manager.SpawnBreakPieces(Vector(0, 0, 0), QAngle(0, 0, 0), Vector(24, 24, 24), Vector(0, 0, 0), 0, 5, 0, 99, 0);
	EXPECT_EQ(m_Manager.ActiveCount(), 0);
}

TEST_F(TempEntSpawnersTest, GlassPiecesAreTranslucentAndBounceByTheirFlagsByte)
{
	// The rows with bit 0x01 or 0x20 expect render mode 2 and half alpha; the other two stay
	// opaque at 255.
	const struct
	{
		unsigned char flags;
		// The flags byte is read back as a signed value, so 0x84, which is 132, becomes 132 - 256
		// = -124.
		int bounce;
		int renderMode;
		int alpha;
	} cases[] = {{0x01, 1, 2, 128}, {0x08, 8, 0, 255}, {0x11, 0x11, 2, 128}, {0x20, 0x20, 2, 128},
		{0x84, -124, 0, 255}};
	for (const auto &c : cases)
	{
		m_Manager.FreeAll();
		// An explicit count of 1 leaves a single piece to inspect, whatever the size would give.
		m_Manager.SpawnBreakPieces(Vector(0, 0, 0), QAngle(0, 0, 0), Vector(24, 24, 24), Vector(0, 0, 50), 10, 5, 1,
			2, c.flags);
		ASSERT_EQ(m_Manager.ActiveCount(), 1);
		C_LocalTempEntity *piece = m_Scope.Active()[0];
		EXPECT_EQ(piece->m_nBounceSound, c.bounce) << int(c.flags);
		EXPECT_EQ(piece->m_nRenderMode, c.renderMode) << int(c.flags);
		EXPECT_EQ(piece->m_nBaseAlpha, c.alpha) << int(c.flags);
		// Flags are tested one at a time here, so others may be set as well.
		EXPECT_TRUE(piece->m_nTentFlags & TENT_FADE);
		EXPECT_TRUE(piece->m_nTentFlags & TENT_HALFGRAVITY);
		// The break's own upward speed is 50, and whatever spread is added must not reduce it.
		EXPECT_GE(piece->m_vecTentVelocity.z, 50.0f);
		// The box is 24 wide and centred on the origin, so a piece starts at most 12 from it.
		EXPECT_LE(std::fabs(piece->GetAbsoluteOrigin().x), 12.0f);
	}
}

TEST_F(TempEntSpawnersTest, ShellsFollowEjectBrassAndCalibreShellsBounceSilently)
{
	char shell, caliber;
	// Only slot 2 gets a model, which leaves type 0 valid but without one. The pointer is the
	// address of a local and serves just as a non-null value.
	m_Manager.m_pShellModels[2] = reinterpret_cast<const EngineModel *>(&shell);
	// The loop variable is a reference to the pointer, so the assignment fills the manager's array
	// and not a copy.
	for (const EngineModel *&model : m_Manager.m_pCaliberShellModels)
		model = reinterpret_cast<const EngineModel *>(&caliber);

	m_Manager.EjectShell(Vector(0, 0, 0), QAngle(0, 0, 0), QAngle(0, 90, 0), 2);
	m_Manager.EjectShell(Vector(0, 0, 0), QAngle(0, 0, 0), QAngle(0, 90, 0), 0); // no model for type 0
	m_Manager.EjectShell(Vector(0, 0, 0), QAngle(0, 0, 0), QAngle(0, 90, 0), 7); // no such type
	ASSERT_EQ(m_Manager.ActiveCount(), 1);
	C_LocalTempEntity *thrown = m_Scope.Active()[0];
	EXPECT_EQ(thrown->m_nBounceSound, 128);
	EXPECT_EQ(thrown->m_nTentFlags, TENT_FADE | TENT_HITWORLD | TENT_SPIN | TENT_GRAVITY);
	// The shell's own angles come from the third argument, not the second.
	EXPECT_EQ(thrown->GetAbsoluteAngles(), QAngle(0, 90, 0));
	EXPECT_GE(thrown->m_vecTentVelocity.x, 150.0f - 64.0f);
	m_Manager.FreeAll();

	// Brass stays off for the rest of the test, so the calibre shells below are made while the
	// setting is 0.
	CVarScope brass(cl_ejectbrass, "0");
	// The same type was thrown above, so only the setting can stop it now.
	m_Manager.EjectShell(Vector(0, 0, 0), QAngle(0, 0, 0), QAngle(0, 0, 0), 2);
	EXPECT_EQ(m_Manager.ActiveCount(), 0);
	// Indexed by shell type. The loop further down relies on the active list keeping the order in
	// which the shells were made.
	const int codes[] = {2048, 2048, 4096, 1024, 1024, 1024, 2048};
	for (int type = 0; type <= 6; ++type)
		m_Manager.EjectCaliberShell(Vector(0, 0, 0), QAngle(0, 0, 0), 100, type, nullptr);
	const std::vector<C_LocalTempEntity *> shells = m_Scope.Active();
	ASSERT_EQ(shells.size(), 7u) << "calibre shells ignore cl_ejectbrass";
	for (size_t i = 0; i < shells.size(); ++i)
	{
		EXPECT_EQ(shells[i]->m_nBounceSound, codes[i]) << i;
		EXPECT_EQ(shells[i]->m_nTentFlags, 0x1001286) << i;
		// Ten seconds from the scope's clock of 10.
		EXPECT_FLOAT_EQ(shells[i]->m_flDieTime, 20.0f);
	}

	// A calibre shell's bounce plays nothing; a plain shell's at speed plays.
	CEchoSoundScripts scripts;
	CRecordingEngineSound sound;
	// Both globals are saved because the replacements are locals; they must be put back before
	// those go out of scope.
	ISoundEmitterSystem *savedScripts = soundemitterbase;
	IEngineSound *savedSound = enginesound;
	soundemitterbase = &scripts;
	enginesound = &sound;
	for (C_LocalTempEntity *caliberShell : shells)
	{
		caliberShell->m_vecTentVelocity.Init(0, 0, -400);
		// Repeated twenty times per shell so that a sound played only on some bounces would still
		// show up.
		for (int i = 0; i < 20; ++i)
			m_Manager.PlayBounceSound(caliberShell, 1.0f);
	}
	EXPECT_TRUE(sound.m_Played.empty());
	// Only the bounce code changes; the shell and its speed of 400 stay the same, so the code
	// alone decides whether a sound is played.
	shells[0]->m_nBounceSound = 32;
	m_Manager.PlayBounceSound(shells[0], 1.0f);
	ASSERT_EQ(sound.m_Played.size(), 1u);
	EXPECT_EQ(sound.m_Played[0].m_Wave, "Bounce.Shell.wav");
	m_Manager.PlayBounceSound(shells[0], 0.0f);
	EXPECT_EQ(sound.m_Played.size(), 1u) << "no sound without damping";
	soundemitterbase = savedScripts;
	enginesound = savedSound;
}

TEST_F(TempEntSpawnersTest, SpriteSpawnersEdgeCases)
{
	// The lifetimes checked below are worked out from these ten frames.
	m_Scope.m_Models.m_nSpriteFrames = 10;
	// A line of one sprite puts it at the start.
	m_Manager.SpawnSpriteLine(Vector(5, 6, 7), Vector(100, 0, 0), 3, 1, 1, 1, 0, 255, 10);
	ASSERT_EQ(m_Manager.ActiveCount(), 1);
	EXPECT_EQ(m_Scope.Active()[0]->GetAbsoluteOrigin(), Vector(5, 6, 7));
	m_Manager.FreeAll();

	// Paused, an animated sprite is not made.
	m_Scope.m_Globals->m_flFrameTime = 0.0f;
	EXPECT_EQ(m_Manager.SpawnAnimatedSprite(Vector(0, 0, 0), 3, 0), nullptr);
	// Time has to run again before the next call, or it would be refused too.
	m_Scope.m_Globals->m_flFrameTime = 0.1f;
	C_LocalTempEntity *animated = m_Manager.SpawnAnimatedSprite(Vector(0, 0, 0), 3, 0);
	ASSERT_NE(animated, nullptr);
	// A frame rate of 0 is replaced by 10. Ten frames at that rate last one second, which gives
	// the die time of 11.
	EXPECT_FLOAT_EQ(animated->m_flFrameRate, 10.0f);
	EXPECT_FLOAT_EQ(animated->m_flDieTime, 11.0f);
	{
		CSpewCapture spew;
		// The index is known, as the break tests use it, but it is no sprite, so the call is
		// refused with a message.
		EXPECT_EQ(m_Manager.SpawnAnimatedSprite(Vector(0, 0, 0), 2, 10), nullptr);
		EXPECT_EQ(spew.DevText(), "No Sprite 2!\n");
	}

	// Lifetime 0 with ten frames: two seconds.
	C_LocalTempEntity *tent =
		m_Manager.SpawnSpriteTent(Vector(0, 0, 0), Vector(0, 0, 0), 1, 3, 5, 0, 0.5f, 0, 0, Vector(0, 0, 1));
	ASSERT_NE(tent, nullptr);
	EXPECT_FLOAT_EQ(tent->m_flDieTime, 12.0f);
	// The alpha of 0.5 is scaled to 255 and cut, not rounded: 127.5 becomes 127.
	EXPECT_EQ(tent->m_nBaseAlpha, 127);
	EXPECT_EQ(m_Manager.SpawnSpriteTent(Vector(0, 0, 0), Vector(0, 0, 0), 1, 0, 5, 0, 1, 1, 0, Vector(0, 0, 1)),
		nullptr);
}

TEST_F(TempEntSpawnersTest, CountsFromTheNetworkStopAtTheLimit)
{
	// Close to the largest float, so that the box's extent, 6e38, overflows to infinity.
	const float huge = 3e38f;
	m_Manager.SpawnBubbleBox(Vector(-huge, -huge, -huge), Vector(huge, huge, huge), 100, 3, 1 << 30, 10);
	EXPECT_EQ(m_Manager.ActiveCount(), MAX_TEMP_ENTITIES);
	m_Manager.FreeAll();
	// With the largest int as count, adding even one to it would overflow; the spawner must stop
	// when the manager is full.
	m_Manager.SpawnSpriteSpray(Vector(0, 0, 0), Vector(0, 0, 1), 3, std::numeric_limits<int>::max(), 100, 50);
	EXPECT_EQ(m_Manager.ActiveCount(), MAX_TEMP_ENTITIES);
	m_Manager.FreeAll();
	// Start and end coincide, so there is no direction to normalise, and both sprites must still
	// be made.
	m_Manager.SpawnSpriteLine(Vector(0, 0, 0), Vector(0, 0, 0), 3, 2, 1, 1, 1, 255, 10);
	EXPECT_EQ(m_Manager.ActiveCount(), 2) << "a line of no length puts both at the start";
}
