// The view effects: fades (their rise, hold and removal, how several combine,
// the stay-out and purge flags, the 256-fade limit, a fade of no duration),
// shakes (what removes them, the commands, the offset and roll they add),
// the "Shake" and "Fade" messages, and the "ViewEffects" saved block.
#include "client/view/vieweffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/view/vieweffectssaverestore.h"
#include "engine/edict.h"
#include "fakeengineclient.h"
#include "game_shared/save/saverestore.h"
#include "game_shared/save/saverestoreblockset.h"
#include "tier1/bitbuf.h"
#include "vstdlib/random.h"

namespace
{
// One value for all that GetFadeColor returns, so that a test can compare the colour, the alpha
// and the modulate flag in one expectation.
struct FadeColour
{
	int r, g, b, a;
	bool modulate;
	bool operator==(const FadeColour &o) const
	{
		return r == o.r && g == o.g && b == o.b && a == o.a && modulate == o.modulate;
	}
};

// GoogleTest finds this by argument-dependent lookup when an expectation fails, so it has to stay
// in the namespace of FadeColour. No code here calls it by name, hence the attribute.
[[maybe_unused]] void PrintTo(const FadeColour &c, std::ostream *os)
{
	*os << "(" << c.r << ", " << c.g << ", " << c.b << ") alpha " << c.a << (c.modulate ? " modulate" : "");
}

// The library's view effects, emptied before and after each test, at a time
// the test sets.
class ViewEffectsTest : public ::testing::Test
{
protected:
	// The globals, the random stream and the engine are replaced before the first reset, so the
	// effects work with the test's clock. The fixed seed makes the shakes the same in each run.
	void SetUp() override
	{
		m_pSavedGlobals = gpGlobals;
		m_pSavedRandom = random_stream;
		m_pSavedEngine = engine;
		gpGlobals = &m_Globals;
		random_stream = &m_Random;
		engine = &m_Engine;
		m_Random.SetSeed(7);
		At(100.0f);
		m_Effects.ResetForLevel();
	}
	void TearDown() override
	{
		m_Effects.ResetForLevel();
		// With no shakes left an update zeroes the offset and angle the
		// last one applied: later tests place views without them.
		m_Effects.UpdateShake();
		// The pointers are put back last: the reset and the update above still need the fixture's
		// objects, which are gone once the test ends.
		gpGlobals = m_pSavedGlobals;
		random_stream = m_pSavedRandom;
		engine = m_pSavedEngine;
	}
	void At(float time, float frameTime = 0.015f)
	{
		m_Globals.m_flCurTime = time;
		m_Globals.m_flFrameTime = frameTime;
	}
	FadeColour Colour()
	{
		// Reading the colour is also what drops fades that have run out, so tests call this before
		// they expect FadeCount to go down.
		uint8 r, g, b, a;
		bool modulate;
		m_Effects.GetFadeColor(nullptr, &r, &g, &b, &a, &modulate);
		return {r, g, b, a, modulate};
	}
	// A "Fade" message (10 bytes) as the server writes it.
	static void FadeMessage(int duration, int hold, int flags, int r, int g, int b, int a)
	{
		// Three 16-bit values and four bytes, 3 * 2 + 4 = 10, fill the buffer exactly. The order
		// of the writes is the message's format and must match what the handler reads.
		uint8 bytes[10];
		CBitWriter writer(bytes, sizeof(bytes));
		writer.WriteWord(duration);
		writer.WriteWord(hold);
		writer.WriteShort(flags);
		writer.WriteByte(r);
		writer.WriteByte(g);
		writer.WriteByte(b);
		writer.WriteByte(a);
		CBitReader reader(bytes, sizeof(bytes));
		// The handler is static and works on the shared view effects, the same object that
		// m_Effects refers to.
		CViewEffects::HandleFadeMessage(reader);
	}
	// A "Shake" message (13 bytes).
	static void ShakeMessage(int command, float amplitude, float frequency, float duration)
	{
		uint8 bytes[13];
		// One byte for the command and three floats: 1 + 3 * 4 = 13.
		CBitWriter writer(bytes, sizeof(bytes));
		writer.WriteByte(command);
		writer.WriteFloat(amplitude);
		writer.WriteFloat(frequency);
		writer.WriteFloat(duration);
		CBitReader reader(bytes, sizeof(bytes));
		CViewEffects::HandleShakeMessage(reader);
	}
	void Fade(int duration, int hold, int flags, int r, int g, int b, int a)
	{
		// Hands the record over directly, without a message. The casts cut the values to the field
		// widths, so colours above 255 would wrap.
		m_Effects.HandleFade(ScreenFadeRecord{static_cast<uint16>(duration), static_cast<uint16>(hold),
			static_cast<int16>(flags), static_cast<uint8>(r), static_cast<uint8>(g), static_cast<uint8>(b),
			static_cast<uint8>(a)});
	}
	void Shake(int command, float amplitude, float frequency, float duration)
	{
		m_Effects.HandleShake(ScreenShakeRecord{command, amplitude, frequency, duration});
	}

	// A reference to the program's single instance, which is why both SetUp and TearDown have to
	// empty it.
	CViewEffects &m_Effects = *ViewEffects();
	CEngineGlobals m_Globals{};
	CUniformRandomStream m_Random;
	CFakeEngineClient m_Engine;
	CEngineGlobals *m_pSavedGlobals = nullptr;
	IUniformRandomStream *m_pSavedRandom = nullptr;
	IEngineClient *m_pSavedEngine = nullptr;
};
} // namespace

TEST_F(ViewEffectsTest, AFadeOutRisesOverItsDurationHoldsAndIsThenRemoved)
{
	// Times are sent in 1/512 of a second: 1024 is a rise of two seconds and 512 a hold of one, so
	// the fade ends at 103.
	FadeMessage(1024, 512, FFADE_OUT, 0, 0, 0, 255);
	const struct
	{
		float time;
		// The alpha rises by 255 / 2 = 127.5 a second: 63.75 after half a second shows as 64, and
		// 127.5 after one second as 128.
		int alpha;
	} cases[] = {{100.0f, 0}, {100.5f, 64}, {101.0f, 128}, {102.0f, 255}, {102.9f, 255}};
	for (const auto &c : cases)
	{
		At(c.time);
		EXPECT_EQ(Colour(), (FadeColour{0, 0, 0, c.alpha, false})) << c.time;
	}
	EXPECT_EQ(m_Effects.FadeCount(), 1);
	At(103.01f);
	EXPECT_EQ(Colour(), (FadeColour{0, 0, 0, 0, false}));
	EXPECT_EQ(m_Effects.FadeCount(), 0);
}

TEST_F(ViewEffectsTest, AFadeInHoldsThenFallsOverItsDuration)
{
	FadeMessage(1024, 512, FFADE_IN, 0, 0, 0, 255);
	const struct
	{
		float time;
		// The order is reversed: full until 101, then down to 0 at 103. Halfway the value is again
		// 127.5, but here it comes out as 127, not 128.
		int alpha;
	} cases[] = {{100.0f, 255}, {101.0f, 255}, {102.0f, 127}, {102.5f, 63}, {103.0f, 0}};
	for (const auto &c : cases)
	{
		At(c.time);
		EXPECT_EQ(Colour().a, c.alpha) << c.time;
	}
	At(103.01f);
	// Called only for its side effect of removing the finished fade; the colour itself is not
	// needed.
	Colour();
	EXPECT_EQ(m_Effects.FadeCount(), 0);
}

TEST_F(ViewEffectsTest, FadesAverageTheirColoursAndTakeTheLargestAlpha)
{
	EXPECT_EQ(Colour(), (FadeColour{0, 0, 0, 0, false}));
	Fade(0, 512, 0, 255, 0, 0, 100);
	Fade(0, 512, FFADE_MODULATE, 0, 0, 255, 200);
	// Red is (255 + 0) / 2 = 127 and blue likewise, the alpha is the larger of 100 and 200, and
	// one modulating fade is enough to set the flag for the result.
	EXPECT_EQ(Colour(), (FadeColour{127, 0, 127, 200, true}));
}

TEST_F(ViewEffectsTest, AStayOutFadeStaysUntilClearedOrPurged)
{
	Fade(512, 0, FFADE_OUT | FFADE_STAYOUT, 255, 255, 255, 255);
	// Far past the end of the one-second rise; a fade without the stay-out flag would have been
	// removed by now.
	At(500.0f);
	EXPECT_EQ(Colour().a, 255);
	m_Effects.ClearStayOutFades();
	EXPECT_EQ(m_Effects.FadeCount(), 0);

	Fade(512, 0, FFADE_OUT | FFADE_STAYOUT, 255, 255, 255, 255);
	// Purging removes the fades already there and then adds the new one, so the count is 1, and
	// the green value tells which of the two remains.
	Fade(512, 512, FFADE_PURGE, 0, 255, 0, 50);
	ASSERT_EQ(m_Effects.FadeCount(), 1);
	EXPECT_EQ(m_Effects.FadeAt(0)->g, 255);
}

TEST_F(ViewEffectsTest, AFadeWithoutDurationHoldsForItsHoldTimeFromNow)
{
	Fade(0, 512, 0, 255, 0, 0, 255);
	// The hold of 512 is one second, so the fade is at full strength from the start and is gone
	// just after 101.
	At(100.9f);
	EXPECT_EQ(Colour(), (FadeColour{255, 0, 0, 255, false}));
	At(101.01f);
	EXPECT_EQ(Colour().a, 0);
	EXPECT_EQ(m_Effects.FadeCount(), 0);
}

TEST_F(ViewEffectsTest, OnlyTheNewest256FadesAreKept)
{
	for (int i = 0; i < 300; ++i)
		Fade(512, 512, 0, i % 256, 0, 0, 255);
	ASSERT_EQ(m_Effects.FadeCount(), CViewEffects::MAX_FADES);
	// Of 300 fades the first 300 - 256 = 44 are dropped, so the oldest one left is number 44. The
	// newest, number 299, has the red value 299 - 256 = 43.
	EXPECT_EQ(m_Effects.FadeAt(0)->r, 44);
	EXPECT_EQ(m_Effects.FadeAt(255)->r, 299 % 256);
}

TEST_F(ViewEffectsTest, ShakesThatCannotMoveTheViewAreRemovedAtTheNextUpdate)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const struct
	{
		// Each row has one value that rules the shake out: zero amplitude or frequency, a negative
		// duration, or a number that is not finite.
		float amplitude, frequency, duration;
	} cases[] = {{0.0f, 10.0f, 1.0f}, {5.0f, 0.0f, 1.0f}, {5.0f, 10.0f, -1.0f}, {nan, 10.0f, 1.0f},
		{5.0f, nan, 1.0f}, {5.0f, 10.0f, nan}, {inf, 10.0f, 1.0f}, {5.0f, inf, 1.0f}, {5.0f, 10.0f, inf}};
	for (const auto &c : cases)
	{
		ShakeMessage(SHAKE_START, c.amplitude, c.frequency, c.duration);
		// The message handler stores the shake without judging it; the update is where it is
		// thrown out.
		ASSERT_EQ(m_Effects.ShakeCount(), 1);
		m_Effects.UpdateShake();
		EXPECT_EQ(m_Effects.ShakeCount(), 0) << c.amplitude << " " << c.frequency << " " << c.duration;
		// Applied at full strength, so a value that is not a number left behind by the update
		// would show up in the origin or the roll.
		Vector origin(1.0f, 2.0f, 3.0f);
		QAngle angles(0.0f, 0.0f, 0.0f);
		m_Effects.ApplyShakeToView(origin, angles, 1.0f);
		EXPECT_EQ(origin, Vector(1.0f, 2.0f, 3.0f));
		EXPECT_EQ(angles[2], 0.0f);
	}
}

TEST_F(ViewEffectsTest, AShakeMovesTheViewByItsScaledOffsetAndRollUntilItEnds)
{
	Shake(SHAKE_START, 10.0f, 2.0f, 4.0f);
	At(101.0f);
	m_Effects.UpdateShake();
	const Vector offset = m_Effects.AppliedShakeOffset();
	const float roll = m_Effects.AppliedShakeAngle();
	ASSERT_NE(offset, Vector(0.0f, 0.0f, 0.0f));
	// The wave: the fraction left squared times the sine of time x rate.
	const screenshake_t *shake = m_Effects.ShakeAt(0);
	// The shake runs from 100 to 104, so at 101 three of its four seconds are left. The rate is
	// the frequency divided by this fraction and therefore climbs as the shake dies down.
	const float fraction = 3.0f / 4.0f;
	const float wave = fraction * fraction * std::sin(101.0f * (2.0f / fraction));
	EXPECT_FLOAT_EQ(offset.x, wave * shake->offset.x);
	EXPECT_FLOAT_EQ(roll, wave * shake->angle);
	// The roll is limited to a quarter of the amplitude: 10 / 4 = 2.5.
	EXPECT_LE(std::fabs(shake->angle), 2.5f);

	Vector origin(0.0f, 0.0f, 0.0f);
	QAngle angles(0.0f, 0.0f, 0.0f);
	// The factor scales the offset and the roll alike, and the result is added to the view passed
	// in, which starts at zero here.
	m_Effects.ApplyShakeToView(origin, angles, 0.1f);
	EXPECT_FLOAT_EQ(origin.y, offset.y * 0.1f);
	EXPECT_FLOAT_EQ(angles[2], roll * 0.1f);

	At(104.5f);
	m_Effects.UpdateShake();
	EXPECT_EQ(m_Effects.ShakeCount(), 0);
	// With the last shake gone, the update must also clear what it had applied before, or the view
	// would stay displaced.
	EXPECT_EQ(m_Effects.AppliedShakeOffset(), Vector(0.0f, 0.0f, 0.0f));
}

TEST_F(ViewEffectsTest, ShakeCommandsStartStopAndRetuneTheLongestShake)
{
	// The first shake is the longer one, 5 seconds against 2, so the two commands that follow must
	// change it and leave the second alone.
	Shake(SHAKE_START, 1.0f, 1.0f, 5.0f);
	Shake(SHAKE_START, 1.0f, 1.0f, 2.0f);
	Shake(SHAKE_AMPLITUDE, 7.0f, 0.0f, 0.0f);
	// Each command uses only its own field: the zero amplitude sent along here must not overwrite
	// the 7 set just before.
	Shake(SHAKE_FREQUENCY, 0.0f, 9.0f, 0.0f);
	EXPECT_EQ(m_Effects.ShakeAt(0)->amplitude, 7.0f);
	EXPECT_EQ(m_Effects.ShakeAt(0)->frequency, 9.0f);
	EXPECT_EQ(m_Effects.ShakeAt(1)->amplitude, 1.0f);

	// A rumble-only shake moves nothing.
	Shake(SHAKE_STOP, 0.0f, 0.0f, 0.0f);
	Shake(SHAKE_START_RUMBLEONLY, 10.0f, 2.0f, 4.0f);
	At(101.0f);
	m_Effects.UpdateShake();
	// The count of 1 also shows that the stop command removed the two earlier shakes, neither of
	// which had run out by 101. The rumble-only shake is kept until its time is over, though it
	// adds no offset or roll.
	EXPECT_EQ(m_Effects.ShakeCount(), 1);
	EXPECT_EQ(m_Effects.AppliedShakeOffset(), Vector(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(m_Effects.AppliedShakeAngle(), 0.0f);

	// At most 32 started; unknown commands do nothing.
	for (int i = 0; i < 40; ++i)
		Shake(SHAKE_START, 1.0f, 1.0f, 1.0f);
	Shake(9, 1.0f, 1.0f, 1.0f);
	// The rumble-only shake is still there and counts towards the limit, so fewer than 32 of the
	// 40 starts are accepted.
	EXPECT_EQ(m_Effects.ShakeCount(), CViewEffects::MAX_SHAKES);
}

TEST_F(ViewEffectsTest, TheSavedBlockRoundTripsAtVersionTwoAndOtherVersionsAreSkipped)
{
	Fade(1024, 512, FFADE_OUT | FFADE_MODULATE, 10, 20, 30, 200);
	Shake(SHAKE_START, 3.0f, 4.0f, 5.0f);
	At(101.0f);
	// The update gives the shake an offset, an angle and a next time, so the comparison after the
	// restore covers these fields with values in use.
	m_Effects.UpdateShake();
	// Copies, not references, because the effects are emptied before each restore.
	const screenfade_t fade = *m_Effects.FadeAt(0);
	const screenshake_t shake = *m_Effects.ShakeAt(0);

	ISaveRestoreBlockHandler *handler = GetViewEffectsSaveRestoreBlockHandler();
	EXPECT_STREQ(handler->GetBlockName(), "ViewEffects");
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	ASSERT_NE(buffer, nullptr);
	int bodyAt = 0;
	{
		CSave save(buffer);
		handler->WriteSaveHeaders(&save);
		// The position between the header and the body is kept, since the restore below has to
		// seek to it after reading the header.
		bodyAt = save.GetWritePos();
		handler->Save(&save);
	}
	// The saved bytes are kept aside so that both passes start from the same image.
	const std::vector<char> image(buffer->m_pBaseData, buffer->m_pBaseData + buffer->m_nUsedSize);
	for (const int16 version : {int16(2), int16(3)})
	{
		m_Effects.ResetForLevel();
		// A fade that differs from the saved one: it must be replaced when the block is read and
		// must survive when the block is skipped.
		Fade(512, 512, 0, 1, 1, 1, 1);
		memcpy(buffer->m_pBaseData, image.data(), image.size());
		// The version is the first 16-bit value of the block, so overwriting two bytes is enough
		// to present the same data as another version.
		memcpy(buffer->m_pBaseData, &version, sizeof(version));
		// Both the position and the data pointer go back to the start, as saving has moved them to
		// the end.
		buffer->SetPosition(0);
		buffer->m_pCurrentData = buffer->m_pBaseData;
		{
			CRestore restore(buffer);
			handler->ReadRestoreHeaders(&restore);
			restore.SetReadPos(bodyAt);
			handler->Restore(&restore, false);
		}
		// The count is 1 either way, so the red value decides: 1 is the fade added above, 10 the
		// saved one.
		ASSERT_EQ(m_Effects.FadeCount(), 1) << version;
		if (version == 3)
		{
			EXPECT_EQ(m_Effects.FadeAt(0)->r, 1);
			EXPECT_EQ(m_Effects.ShakeCount(), 0);
			continue;
		}
		const screenfade_t &read = *m_Effects.FadeAt(0);
		EXPECT_EQ(read.Speed, fade.Speed);
		EXPECT_EQ(read.End, fade.End);
		EXPECT_EQ(read.Reset, fade.Reset);
		EXPECT_EQ((std::vector<int>{read.r, read.g, read.b, read.alpha, read.Flags}),
			(std::vector<int>{10, 20, 30, 200, FFADE_OUT | FFADE_MODULATE}));
		ASSERT_EQ(m_Effects.ShakeCount(), 1);
		const screenshake_t &readShake = *m_Effects.ShakeAt(0);
		// Exact comparison is right here, because the floats are expected to come back as the same
		// values and are not computed again.
		EXPECT_EQ(readShake.endtime, shake.endtime);
		EXPECT_EQ(readShake.duration, shake.duration);
		EXPECT_EQ(readShake.amplitude, shake.amplitude);
		EXPECT_EQ(readShake.frequency, shake.frequency);
		EXPECT_EQ(readShake.nextShake, shake.nextShake);
		EXPECT_EQ(readShake.offset, shake.offset);
		EXPECT_EQ(readShake.angle, shake.angle);
	}
	FreeSaveRestoreBuffer(buffer);
}

TEST_F(ViewEffectsTest, ARestoreAcrossALevelTransitionKeepsTheCurrentEffects)
{
	Fade(512, 512, 0, 9, 9, 9, 9);
	CSaveRestoreBuffer *buffer = InitSaveRestoreBuffer(0);
	ASSERT_NE(buffer, nullptr);
	// This flag marks a level transition. Nothing was written to the buffer, so the restore must
	// return without reading effects or clearing the present ones.
	buffer->m_GameInfo.fUseLandmark = 1;
	{
		CRestore restore(buffer);
		m_Effects.RestoreState(&restore, false);
	}
	EXPECT_EQ(m_Effects.FadeCount(), 1);
	FreeSaveRestoreBuffer(buffer);
}
