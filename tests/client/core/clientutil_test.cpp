/*
 * Checks the client's utility functions for text, angles, player lookup, water and bubbles, screen
 * projection, hashing and entity traces, many of them through tables of cases. Tests that need an
 * engine service save the global pointer, such as engine, enginetrace or modelinfoclient, put a
 * fake in its place, make their calls and put the saved pointer back, because the other tests of
 * the program share these globals. The projection tests use a fixture that connects the controls
 * library to a host panel system and sets a simple world-to-screen matrix, then undoes both.
 */
#include "client/core/clientutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/player/baseplayer.h"
#include "engine/textmessage.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "host/core/enginehost.h"
#include "host/core/titletexts.h"
#include "client/view/viewrender.h"
#include "engine/contents.h"
#include "engine/icollideable.h"
#include "engine/ienginetrace.h"
#include "game_shared/util/seededrandom.h"
#include "host/vgui/vguisystem.h"
#include "memoryfilesystem.h"
#include "panels/controls.h"
#include "testglobals.h"
#include "waterbelowtrace.h"
#include "tier1/angles.h"
#include "recordingclienttempents.h"

namespace
{
// The first case fills its buffer exactly: "*a*b&&c" is seven characters, and the terminator makes
// eight. An ampersand whose double does not fit is dropped whole, so "a&" in three bytes gives "a"
// and not "a&".
TEST(ClientUtil, CopyNameForDisplayMasksTokensAndFormatsAndDoublesAmpersandsThatFit)
{
	struct Case
	{
		const char *name;
		int size;
		const char *expected;
	} cases[] = {
		{"#a%b&c", 8, "*a*b&&c"},
		{"a#b", 8, "a#b"},      // only a leading hash is a token
		{"a&", 3, "a"},         // both copies and the terminator do not fit
		{"a&", 4, "a&&"},
		{"abcdef", 4, "abc"},
		{"%%", 1, ""},
		{nullptr, 4, ""},
	};
	for (const Case &c : cases)
	{
		char out[16];
		// The fill marks bytes that were not written. The largest case size is 8, so out[c.size]
		// is still inside the 16 bytes and must keep its x.
		memset(out, 'x', sizeof(out));
		CopyNameForDisplay(c.name, out, c.size);
		EXPECT_STREQ(out, c.expected) << (c.name ? c.name : "(null)") << " size " << c.size;
		EXPECT_EQ(out[c.size], 'x') << "wrote past the buffer";
	}
}

TEST(ClientUtil, StaticBuffersAreCutToTheirSize)
{
	const std::string longName(100, 'n');
	// A display name is cut to 64 characters and formatted text to 1023, the terminator not
	// counted.
	EXPECT_EQ(std::string(CopyNameForDisplayStatic(longName.c_str())), std::string(64, 'n'));
	const std::string longText(2000, 't');
	EXPECT_EQ(strlen(FormatToStaticBuffer("%s", longText.c_str())), 1023u);
	EXPECT_STREQ(FormatToStaticBuffer("%d-%s", 7, "x"), "7-x");
}

TEST(ClientUtil, ReadTextTokenSplitsWordsBreakCharactersQuotesAndSkipsComments)
{
	// The colon and the brace end a word and are tokens of their own. Both kinds of comment are
	// skipped, and a quoted token comes without its quotes.
	const char *text = "word:second // to the end\n /* block */ \"quoted text\"{x";
	const char *expected[] = {"word", ":", "second", "quoted text", "{", "x"};
	const bool expectedQuoted[] = {false, false, false, true, false, false};
	char token[32];
	// Starts as true, so that the first word shows the flag is also written for an unquoted token.
	bool quoted = true;
	for (size_t i = 0; i < std::size(expected); ++i)
	{
		// The answer is where the next call goes on reading. Null means there was no further
		// token, and the token buffer is then empty.
		text = ReadTextToken(text, token, sizeof(token), &quoted);
		ASSERT_NE(text, nullptr) << i;
		EXPECT_STREQ(token, expected[i]);
		EXPECT_EQ(quoted, expectedQuoted[i]) << i;
	}
	EXPECT_EQ(ReadTextToken(text, token, sizeof(token), &quoted), nullptr);
	EXPECT_STREQ(token, "");
	EXPECT_EQ(ReadTextToken("  /* never closed", token, sizeof(token), &quoted), nullptr);
	EXPECT_EQ(ReadTextToken(nullptr, token, sizeof(token), &quoted), nullptr);
}

TEST(ClientUtil, ReadTextTokenCutsALongTokenToTheBufferAndSkipsItsRest)
{
	char token[4];
	memset(token, 'x', sizeof(token));
	// Four bytes hold "abc" and the terminator. The rest, "defg", is skipped, so the next call
	// starts at "next" instead of answering "def". The quoted flag may be null.
	const char *rest = ReadTextToken("abcdefg next", token, 4, nullptr);
	EXPECT_STREQ(token, "abc");
	rest = ReadTextToken(rest, token, 4, nullptr);
	EXPECT_STREQ(token, "nex");
	// The last token was cut too, yet the answer is the empty string at the end of the text, not
	// null: null comes when a call finds no token.
	EXPECT_STREQ(rest, "");

	// For a quoted token the skipped rest reaches past the closing quote, so reading goes on at "
	// b".
	rest = ReadTextToken("\"a long quoted\" b", token, 4, nullptr);
	EXPECT_STREQ(token, "a l");
	EXPECT_STREQ(rest, " b");
}

TEST(ClientUtil, WrapAnglesOnceWrapsEachComponentOnce)
{
	// One turn at most is added or removed: 190 - 360 = -170, -190 + 360 = 170, but 900 - 360 =
	// 540 stays outside the half-turn range.
	QAngle angles(190.0f, -190.0f, 900.0f);
	WrapAnglesOnce(angles);
	EXPECT_EQ(angles, QAngle(-170.0f, 170.0f, 540.0f));
}

TEST(ClientUtil, AnglesSlerpTurnsTheShortWayRound)
{
	QAngle out;
	// From 350 to 10 the short way is 20 degrees through 360, so the middle is 0; averaging the
	// numbers would give 180. The result is normalized because 0 and 360 are the same direction.
	AnglesSlerp(QAngle(0, 350, 0), QAngle(0, 10, 0), 0.5f, out);
	EXPECT_NEAR(out.x, 0.0f, 1e-3f);
	EXPECT_NEAR(NormalizeAngle180(out.y), 0.0f, 1e-3f);
}

TEST(ClientUtil, IsClientIndexCoversThePlayerSlots)
{
	// The last argument sets two player slots. Slots count from 1, so 0 and 3 are outside.
	CScopedTestGlobals globals(gpGlobals, 0.0f, 0, 2);
	EXPECT_FALSE(IsClientIndex(0));
	EXPECT_TRUE(IsClientIndex(1));
	EXPECT_TRUE(IsClientIndex(2));
	EXPECT_FALSE(IsClientIndex(3));
	globals->m_flCurTime = 12.5f;
	EXPECT_FLOAT_EQ(CurrentClientTime(), 12.5f);
}


TEST(ClientUtil, FindTextMessageAnswersTheEnginesTitleRecordOrNull)
{
	// The engine holds the title of game/scripts/titles.txt.
	std::ifstream file(std::string(CEngineHost::GetDefaultGameDirectory()) + "/scripts/titles.txt");
	// The extra parentheses round the first iterator keep this from being read as a function
	// declaration.
	const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	CHostTitleTexts titles;
	titles.Parse(text.c_str());
	// Checked before the engine pointer is exchanged, because a failed ASSERT leaves the test at
	// once; the record is also dereferenced just below.
	ASSERT_NE(titles.Find("GAMETITLE"), nullptr);
	CFakeEngineClient fake;
	fake.m_Titles.emplace_back("GAMETITLE", *titles.Find("GAMETITLE"));
	IEngineClient *saved = engine;
	engine = &fake;

	const TextMessageRecord *title = FindTextMessage("GAMETITLE");
	ASSERT_NE(title, nullptr);
	EXPECT_STREQ(title->pMessage, "ZYRKAVEN");
	EXPECT_EQ(FindTextMessage("NO_SUCH_TITLE"), nullptr);
	engine = nullptr;
	EXPECT_EQ(FindTextMessage("GAMETITLE"), nullptr) << "no engine";
	engine = saved;
}

TEST(ClientUtil, GetClientPlayerByIndexAnswersOnlyPlayers)
{
	C_BasePlayer *player = new C_BasePlayer;
	player->InitNetworkedEntity(1, 1);
	// An entity that is not a player, in a slot of its own, shows that the lookup checks the kind
	// of entity and not just whether the slot is filled.
	C_BaseEntity *prop = new C_BaseEntity;
	prop->InitNetworkedEntity(3, 1);
	EXPECT_EQ(GetClientPlayerByIndex(1), player);
	EXPECT_EQ(GetClientPlayerByIndex(3), nullptr) << "a prop";
	EXPECT_EQ(GetClientPlayerByIndex(2), nullptr) << "an empty slot";
	EXPECT_EQ(GetClientPlayerByIndex(-1), nullptr);
	EXPECT_EQ(GetClientPlayerByIndex(100000), nullptr);
	prop->ReleaseObject();
	player->ReleaseObject();
}

TEST(ClientUtil, FindWaterSurfaceHeightHalvesToWithinAUnit)
{
	CWaterBelowTrace water(37.3f);
	IEngineTrace *saved = enginetrace;
	enginetrace = &water;
	// Seven halvings bring the range of 100 down to 100 / 128, about 0.78, which is under a unit.
	// The answer is therefore compared with a tolerance of 1 and not for equality.
	const float found = FindWaterSurfaceHeight(Vector(5, 5, 0), 0.0f, 100.0f);
	EXPECT_LE(std::fabs(found - 37.3f), 1.0f);
	EXPECT_FLOAT_EQ(FindWaterSurfaceHeight(Vector(0, 0, 0), 40.0f, 100.0f), 40.0f);  // dry at the bottom
	EXPECT_FLOAT_EQ(FindWaterSurfaceHeight(Vector(0, 0, 0), 0.0f, 30.0f), 30.0f);   // wet at the top
	EXPECT_FLOAT_EQ(FindWaterSurfaceHeight(Vector(0, 0, 0), 37.0f, 37.5f), 37.5f);  // already within a unit
	enginetrace = saved;
}

// The water below z 37.3: bubbles in a box rise to it from the box's floor,
// sent through the temp-entity system with the bubble sprite at speed 8.
TEST(ClientUtil, BubblesInABoxRiseFromItsFloorToTheWaterAboveItsCentre)
{
	CRecordingClientTempEnts tempEnts;
	CWaterBelowTrace water(37.3f);
	IEngineTrace *saved = enginetrace;
	enginetrace = &water;
	tempEnts.ClearRecorded();
	UTIL_BubblesInBox(Vector(0, 0, 4), Vector(10, 20, 16), 12);
	// Put back before the first ASSERT, so a failed check cannot leave the global pointing at a
	// local object.
	enginetrace = saved;
	ASSERT_EQ(tempEnts.Recorded().size(), 1u);
	const RecordedClientTempEnt &call = tempEnts.Recorded()[0];
	EXPECT_EQ(call.m_Call, "Bubbles");
	EXPECT_EQ(call.m_vecMins, Vector(0, 0, 4));
	EXPECT_EQ(call.m_vecMaxs, Vector(10, 20, 16));
	// The height is measured from the box's floor at z 4 to the water at 37.3, about 33.3, with
	// the one unit of tolerance that the surface search has.
	EXPECT_LE(std::fabs(call.m_flHeight - (37.3f - 4.0f)), 1.0f);
	EXPECT_EQ(call.m_nCount, 12);
	EXPECT_FLOAT_EQ(call.m_flSpeed, 8.0f);
	EXPECT_FLOAT_EQ(call.m_flDelay, 0.0f);
	tempEnts.ClearRecorded();
}

namespace
{
// The host's panel system (a 640 x 480 screen) and a view that looks along
// +x: screen x = y / x, screen y = z / x, depth x.
class ScreenProjectionTest : public testing::Test
{
protected:
	// s_pSystem must be set before the library is connected, because Factory answers from it. The
	// old matrix is saved before the test's own replaces it.
	void SetUp() override
	{
		s_pSystem = &m_System;
		InterfaceFactory factories[] = {&Factory};
		ASSERT_TRUE(vgui::ConnectControlsLibrary("CLIENT", factories, 1));
		m_Before = WorldToScreenMatrix();
		Matrix4x4 view{};
		// Row 0 picks y, row 1 picks z and row 3 picks x, the depth that the other two are divided
		// by.
		view[0][1] = 1.0f;
		view[1][2] = 1.0f;
		view[3][0] = 1.0f;
		SetWorldToScreenMatrix(view);
	}
	// Connecting again with a factory that finds nothing takes the panel system's services away
	// from the controls library before m_System is destroyed.
	void TearDown() override
	{
		SetWorldToScreenMatrix(m_Before);
		InterfaceFactory none[] = {&NoService};
		vgui::ConnectControlsLibrary("CLIENT", none, 1);
		s_pSystem = nullptr;
	}
	// The file system comes from memory and every other interface from the host's panel system, or
	// null when none is set. It is static because a factory is a plain function pointer.
	static void *Factory(const char *name, int32 *)
	{
		if (name && strcmp(name, FILESYSTEM_INTERFACE_VERSION) == 0)
			return static_cast<IFileSystem *>(&s_FileSystem);
		return s_pSystem ? s_pSystem->FindInterface(name) : nullptr;
	}
	static void *NoService(const char *, int32 *) { return nullptr; }

	static inline CMemoryFileSystem s_FileSystem;
	CHostVGui m_System;
	Matrix4x4 m_Before{};
	static inline CHostVGui *s_pSystem = nullptr;
};
} // namespace

TEST_F(ScreenProjectionTest, PointsAheadBecomePixelsAndPointsBehindAreOffTheScreen)
{
	struct ProjectionCase
	{
		Vector position;
		const Vector *offset;
		bool ahead;
		int x, y;
	};
	static const Vector back(-5.0f, 0.0f, 0.0f);
	static const Vector farBack(-20.0f, 0.0f, 0.0f);
	// First case: 5 / 10 = 0.5 and 2.5 / 10 = 0.25, so x = 320 + 0.5 * 320 = 480 and y = 240 -
	// 0.25 * 240 = 180. Screen y grows downwards, hence the minus. In the last case the limit
	// applies to the distance from the centre, and the 320 is added after it.
	const ProjectionCase cases[] = {
		{Vector(10, 5, 2.5f), nullptr, true, 480, 180},
		{Vector(10, 5, 2.5f), &back, true, 640, 120},   // (5, 5, 2.5)
		{Vector(10, -5, -2.5f), nullptr, true, 160, 300},
		{Vector(-10, 0, 0), nullptr, false, -640, -640}, // behind
		{Vector(10, 0, 0), &farBack, false, -640, -640}, // moved behind by the offset
		// Just in front of the eye plane, far to the side: the pixel stops
		// at 2^24 instead of overflowing an int.
		{Vector(0.002f, 1.0e6f, 0), nullptr, true, 16777216 + 320, 240},
	};
	for (const auto &c : cases)
	{
		// Starts at a value that no case expects, so a point behind the eye must also write its
		// -640 to both coordinates.
		int x = 1;
		int y = 1;
		EXPECT_EQ(ProjectToScreenPixels(c.position, x, y, c.offset), c.ahead) << c.position.x;
		EXPECT_EQ(x, c.x) << c.position.x;
		EXPECT_EQ(y, c.y) << c.position.x;
	}
}

TEST(ClientUtil, ScreenPixelFromFloatTruncatesWithinTwoToThe24AndTakesNaNAsZero)
{
	// Truncation goes towards zero, so -12.9 gives -12 and not -13. Values too large for an int,
	// and infinity, stop at 2^24 = 16777216 with their sign kept.
	const struct
	{
		float value;
		int pixel;
	} cases[] = {{12.9f, 12}, {-12.9f, -12}, {3.0e9f, 16777216}, {-3.0e9f, -16777216},
		{std::numeric_limits<float>::infinity(), 16777216}, {std::numeric_limits<float>::quiet_NaN(), 0}};
	for (const auto &c : cases)
		EXPECT_EQ(ScreenPixelFromFloat(c.value), c.pixel) << c.value;
}

TEST(ClientUtil, HashSeedAndNameIsTheCrcOfBothSeedsLowByteFirstAndTheName)
{
	// The standard CRC-32 of 01 00 00 00 02 00 00 00 'a' 'b' 'c', and of
	// ff ff ff ff 04 03 02 01.
	EXPECT_EQ(HashSeedAndName(1, 2, "abc"), 0xf7f3e7d5u);
	// A null name adds no bytes, so the checksum covers just the eight bytes of the two seeds.
	EXPECT_EQ(HashSeedAndName(-1, 0x01020304, nullptr), 0x37ea84e5u);
}
} // namespace

// For (14, 3, 0) the nearest point is the end (10, 0, 0), 4 along and 3 across, so the distance is
// 5 and gets a minus sign. The fraction is a length along the line and is not limited to the
// segment, here 14 of 10. A point level with an end, as in the fourth case, still counts as beside
// the segment and stays positive.
TEST(ClientUtil, SignedDistanceToSegmentIsNegativeWhenTheClosestPointIsAnEnd)
{
	const Vector start(0, 0, 0), end(10, 0, 0);
	const struct
	{
		Vector point;
		float distance;
		float fraction;
		Vector closest;
	} cases[] = {
		{Vector(5, 3, 0), 3.0f, 5.0f, Vector(5, 0, 0)},
		{Vector(14, 3, 0), -5.0f, 14.0f, Vector(10, 0, 0)},
		{Vector(-3, 4, 0), -5.0f, -3.0f, Vector(0, 0, 0)},
		{Vector(10, 0, 2), 2.0f, 10.0f, Vector(10, 0, 0)},
	};
	for (const auto &c : cases)
	{
		float fraction = 0.0f;
		Vector closest;
		EXPECT_FLOAT_EQ(SignedDistanceToSegment(c.point, start, end, &fraction, &closest), c.distance)
			<< c.point.x << " " << c.point.y;
		EXPECT_FLOAT_EQ(fraction, c.fraction);
		EXPECT_EQ(closest, c.closest);
	}
	// Both outputs are optional.
	EXPECT_FLOAT_EQ(SignedDistanceToSegment(Vector(14, 3, 0), start, end, nullptr, nullptr), -5.0f);
}

// A clip against one entity reaches the engine only for an entity that
// collides with the group under the mask: a debris entity only with the
// debris bit; otherwise the trace is empty (nothing hit, fraction 1).
TEST(ClientUtil, TraceAgainstEntityClipsOnlyAnEntityThatCollidesWithTheGroup)
{
	// Tells the ways into the engine apart: a clip against an entity is counted and leaves a
	// fraction of 0.25, a clip against a shape records the shape's solid kind and owner, and an
	// empty trace keeps fraction 1.
	class CClipCount final : public IEngineTrace
	{
	public:
		void TraceRay(const CTraceRay &ray, uint32, ITraceFilter *, CTraceResult *trace) override
		{
			EmptyTraceResult(ray, trace);
		}
		void ClipRayToEntity(const CTraceRay &ray, uint32, IHandleEntity *, CTraceResult *trace) override
		{
			EmptyTraceResult(ray, trace);
			trace->m_flFraction = 0.25f;
			++m_nClips;
		}
		void ClipRayToCollideable(const CTraceRay &ray, uint32, ICollideable *shape, CTraceResult *trace) override
		{
			EmptyTraceResult(ray, trace);
			m_nShapeSolid = shape->SolidKind();
			m_pShapeOwner = shape->GetOwnerHandle();
		}
		int m_nClips = 0;
		int m_nShapeSolid = -1;
		IHandleEntity *m_pShapeOwner = nullptr;
	} clips;
	IEngineTrace *saved = enginetrace;
	enginetrace = &clips;
	C_BaseEntity plain, debris;
	debris.m_CollisionGroup = COLLISION_GROUP_DEBRIS;
	CTraceRay ray;
	ray.InitLine(Vector(0, 0, 0), Vector(100, 0, 0));
	const struct
	{
		C_BaseEntity *entity;
		unsigned int mask;
		float fraction;
	} cases[] = {
		{&plain, CONTENTS_SOLID, 0.25f},
		{&debris, CONTENTS_SOLID, 1.0f},
		{&debris, CONTENTS_SOLID | CONTENTS_DEBRIS, 0.25f},
		{nullptr, CONTENTS_SOLID, 1.0f},
	};
	int expectedClips = 0;
	for (const auto &c : cases)
	{
		CTraceResult trace;
		// No trace gives -1, so each case shows that the result is written, also for a null entity
		// and for one that is not clipped.
		trace.m_flFraction = -1.0f;
		UTIL_TraceAgainstEntity(ray, c.mask, c.entity, 0, &trace);
		EXPECT_FLOAT_EQ(trace.m_flFraction, c.fraction);
		// A fraction below 1 means the engine was asked. The running count is 1, 1, 2, 2 over the
		// four cases.
		expectedClips += c.fraction < 1.0f ? 1 : 0;
		EXPECT_EQ(clips.m_nClips, expectedClips);
	}
	// A brush volume that is solid to nothing (a weather volume) is clipped
	// by its brush: the engine gets its shape as a solid brush.
	CFakeModelInfoClient models;
	IModelInfoClient *savedModels = modelinfoclient;
	modelinfoclient = &models;
	C_BaseEntity volume;
	volume.m_pModel = models.GetModel(1);
	CTraceResult trace;
	UTIL_TraceAgainstEntity(ray, CONTENTS_SOLID, &volume, 0, &trace);
	EXPECT_EQ(clips.m_nShapeSolid, SOLID_BSP);
	EXPECT_EQ(clips.m_pShapeOwner, static_cast<IHandleEntity *>(&volume));
	// The count has not moved: the volume went to the engine as a shape and not through the entity
	// clip.
	EXPECT_EQ(clips.m_nClips, expectedClips);
	// The volume is destroyed after modelinfoclient is put back, so it gives up the fake's model
	// first.
	volume.m_pModel = nullptr;
	modelinfoclient = savedModels;
	enginetrace = saved;
}
