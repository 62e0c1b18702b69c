// The beam temp entities: each receiver hands its fields to the beam manager
// (frame rate and speed in tenths, the fade as a float, the entity-beam
// type and the ring flags last); the predicted rings derive their end width
// from the spread and never fade; a spline draws nothing.
#include "client/effects/tebeams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/classmap.h"
#include "client/effects/beams.h"
#include "client/effects/tempentssystem.h"
#include "spewcapture.h"
#include "tetestsupport.h"

namespace
{
// Keeps each creation with its operation's name and its arguments.
class CRecordingBeams final : public IViewRenderBeams
{
public:
	// One recorded operation. Numbers and positions are kept in separate lists, so a test can
	// compare each with a single vector equality.
	struct Call
	{
		std::string m_Name;
		std::vector<float> m_Args; // in argument order, integers as floats
		// Start then end for the point beams, the centre alone for a point ring, empty for beams
		// and rings that run between entities.
		std::vector<Vector> m_Points;
	};

	void StartUp() override {}
	void ShutDown() override {}
	void RemoveAllBeams() override {}
	void AdvanceBeams() override {}
	void DrawBeam(Beam_t *) override {}
	void DrawBeamEntity(C_Beam *) override {}
	void ReleaseEntityBeams(C_BaseEntity *) override {}
	Beam_t *MakeEntityBeam(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale, float life,
		float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed, int startFrame,
		float frameRate, float r, float g, float b, int type) override
	{
		// Two entity numbers, then the 15 values laid out as in kLook, then the type: 18 in all.
		// The expected lists are built from the same three pieces, so a change of order here must
		// be made in kLook too.
		Add("EntityBeam", {}, {float(startEnt), float(endEnt), float(modelIndex), float(haloIndex), haloScale, life,
			width, endWidth, fadeLength, amplitude, brightness, speed, float(startFrame), frameRate, r, g, b,
			float(type)});
		// No beam is made, so whoever calls a creation on this recorder gets null back.
		return nullptr;
	}
	// The overloads that take BeamCreateParams record nothing. A receiver that switched to them
	// would leave m_Calls short and fail the size checks.
	Beam_t *MakeEntityBeam(BeamCreateParams &) override { return nullptr; }
	Beam_t *MakeEntityPointBeam(int startEnt, const Vector *start, int endEnt, const Vector *end, int modelIndex,
		int haloIndex, float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude,
		float brightness, float speed, int startFrame, float frameRate, float r, float g, float b) override
	{
		// Both points are dereferenced, so neither pointer may be null. This operation has no type
		// or flags, which leaves the 15 look values last.
		Add("EntityPointBeam", {*start, *end}, {float(startEnt), float(endEnt), float(modelIndex), float(haloIndex),
			haloScale, life, width, endWidth, fadeLength, amplitude, brightness, speed, float(startFrame), frameRate,
			r, g, b});
		return nullptr;
	}
	Beam_t *MakeEntityPointBeam(BeamCreateParams &) override { return nullptr; }
	Beam_t *MakePointBeam(const Vector &start, const Vector &end, int modelIndex, int haloIndex, float haloScale,
		float life, float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed,
		int startFrame, float frameRate, float r, float g, float b) override
	{
		// With no entity numbers in front and no flags behind, the arguments are the 15 look
		// values alone and compare directly with kLook.
		Add("PointBeam", {start, end}, {float(modelIndex), float(haloIndex), haloScale, life, width, endWidth,
			fadeLength, amplitude, brightness, speed, float(startFrame), frameRate, r, g, b});
		return nullptr;
	}
	Beam_t *MakePointBeam(BeamCreateParams &) override { return nullptr; }
	Beam_t *MakeEntityRing(int startEnt, int endEnt, int modelIndex, int haloIndex, float haloScale, float life,
		float width, float endWidth, float fadeLength, float amplitude, float brightness, float speed, int startFrame,
		float frameRate, float r, float g, float b, int flags) override
	{
		Add("EntityRing", {}, {float(startEnt), float(endEnt), float(modelIndex), float(haloIndex), haloScale, life,
			width, endWidth, fadeLength, amplitude, brightness, speed, float(startFrame), frameRate, r, g, b,
			float(flags)});
		return nullptr;
	}
	Beam_t *MakeEntityRing(BeamCreateParams &) override { return nullptr; }
	Beam_t *MakePointRing(const Vector &center, float startRadius, float endRadius, int modelIndex, int haloIndex,
		float haloScale, float life, float width, float endWidth, float fadeLength, float amplitude, float brightness,
		float speed, int startFrame, float frameRate, float r, float g, float b, int flags) override
	{
		// The two radii stand where the entity ring has its entity numbers; the look and the flags
		// follow in the same places.
		Add("PointRing", {center}, {startRadius, endRadius, float(modelIndex), float(haloIndex), haloScale, life,
			width, endWidth, fadeLength, amplitude, brightness, speed, float(startFrame), frameRate, r, g, b,
			float(flags)});
		return nullptr;
	}
	Beam_t *MakePointRing(BeamCreateParams &) override { return nullptr; }
	// Circle and follow beams also go unrecorded, as no case here expects one.
	Beam_t *MakeCircleBeam(int, const Vector &, const Vector &, int, int, float, float, float, float, float, float,
		float, float, int, float, float, float, float) override
	{
		return nullptr;
	}
	Beam_t *MakeCircleBeam(BeamCreateParams &) override { return nullptr; }
	Beam_t *MakeFollowBeam(int, int, int, float, float, float, float, float, float, float, float, float) override
	{
		return nullptr;
	}
	Beam_t *MakeFollowBeam(BeamCreateParams &) override { return nullptr; }
	void ReleaseBeam(Beam_t *) override {}
	void RefreshBeamFromParams(Beam_t *, BeamCreateParams &) override {}

	// In order of creation, so the index tells which receiver made the call. Tests clear it
	// between phases.
	std::vector<Call> m_Calls;

private:
	// Takes the points first, while Call declares its arguments before its points; the braces
	// below put them back in member order.
	void Add(const char *name, std::vector<Vector> points, std::vector<float> args)
	{
		m_Calls.push_back({name, std::move(args), std::move(points)});
	}
};

// Puts the recorder in place of the global beam manager for one test. The receivers are globals
// that keep their fields from test to test, so each case sets the ones it relies on.
class TempEntityBeamsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSaved = g_pViewRenderBeams;
		// GoogleTest builds a new fixture for each test, so m_Calls starts empty here.
		g_pViewRenderBeams = &m_Beams;
	}
	// Runs before m_Beams is destroyed, so the global never points at a dead recorder.
	void TearDown() override { g_pViewRenderBeams = m_pSaved; }

	// The look every case shares: sprite 3, halo 4, frame 2, frame rate 100,
	// life 1.5, widths 6 and 2, fade 7, amplitude 0.5, colour 10 20 30
	// brightness 200, speed 50.
	static void SetLook(C_TEBaseBeam &beam)
	{
		beam.m_nModelIndex = 3;
		beam.m_nHaloIndex = 4;
		beam.m_nStartFrame = 2;
		// In tenths: 100 must reach the manager as 10, as the speed of 50 must arrive as 5.
		beam.m_nFrameRate = 100;
		beam.m_fLife = 1.5f;
		beam.m_fWidth = 6.0f;
		beam.m_fEndWidth = 2.0f;
		beam.m_nFadeLength = 7;
		beam.m_fAmplitude = 0.5f;
		beam.r = 10;
		beam.g = 20;
		beam.b = 30;
		beam.a = 200;
		beam.m_nSpeed = 50;
		// Not part of kLook: only the two ring operations pass it on, as their last argument. The
		// other receivers are given it too, and their expected lists show no trace of it.
		beam.m_nFlags = 0x10;
	}

	CRecordingBeams m_Beams;
	IViewRenderBeams *m_pSaved = nullptr;
};

// The look in the manager's order from the sprite on (halo scale 0).
const std::vector<float> kLook = {3, 4, 0, 1.5f, 6, 2, 7, 0.5f, 200, 5, 2, 10, 10, 20, 30};

// Takes the first list by value and extends that copy, so kLook can be passed again and again.
// Nested calls put entity numbers or radii before the look and the type or flags after it.
std::vector<float> Concat(std::vector<float> a, const std::vector<float> &b)
{
	a.insert(a.end(), b.begin(), b.end());
	return a;
}
} // namespace

// Each receiver's record names its network class, creates no entity, and
// answers its one object; the tables take the server's properties in order.
TEST_F(TempEntityBeamsTest, TheRecordsAndTablesFollowTheServer)
{
	// Properties of the shared base table appear with its name in front, a receiver's own without.
	// The order counts, since the lists are compared element by element: speed comes before the
	// colour and the flags come last.
	const std::vector<std::string> base = {"DT_BaseBeam.m_nModelIndex", "DT_BaseBeam.m_nHaloIndex",
		"DT_BaseBeam.m_nStartFrame", "DT_BaseBeam.m_nFrameRate", "DT_BaseBeam.m_fLife", "DT_BaseBeam.m_fWidth",
		"DT_BaseBeam.m_fEndWidth", "DT_BaseBeam.m_nFadeLength", "DT_BaseBeam.m_fAmplitude", "DT_BaseBeam.m_nSpeed",
		"DT_BaseBeam.r", "DT_BaseBeam.g", "DT_BaseBeam.b", "DT_BaseBeam.a", "DT_BaseBeam.m_nFlags"};
	// Copies the base list on each call and adds the receiver's own names behind it. The spline is
	// listed without this helper because its table holds none of the base properties.
	auto with = [&](std::vector<std::string> own) {
		std::vector<std::string> all = base;
		all.insert(all.end(), own.begin(), own.end());
		return all;
	};
	struct Case
	{
		C_BaseTempEntity *object;
		const char *network;
		std::vector<std::string> props;
	};
	const Case cases[] = {
		{&g_TEBeamEntPoint, "CTEBeamEntPoint",
			with({"m_nStartEntity", "m_nEndEntity", "m_vecStartPoint", "m_vecEndPoint"})},
		{&g_TEBeamEnts, "CTEBeamEnts", with({"m_nStartEntity", "m_nEndEntity"})},
		{&g_TEBeamLaser, "CTEBeamLaser", with({"m_nStartEntity", "m_nEndEntity"})},
		{&g_TEBeamPoints, "CTEBeamPoints", with({"m_vecStartPoint", "m_vecEndPoint"})},
		{&g_TEBeamRing, "CTEBeamRing", with({"m_nStartEntity", "m_nEndEntity"})},
		{&g_TEBeamRingPoint, "CTEBeamRingPoint", with({"m_vecCenter", "m_flStartRadius", "m_flEndRadius"})},
		{&g_TEBeamSpline, "CTEBeamSpline", {"m_nPoints", "m_vecPoints[0]", "m_vecPoints"}},
	};
	for (const Case &c : cases)
	{
		CClientClassRecord *record = c.object->GetNetworkClass();
		// Stops the test here, as the lines below read through the record.
		ASSERT_NE(record, nullptr) << c.network;
		EXPECT_STREQ(record->GetName(), c.network);
		EXPECT_EQ(record->m_pCreateFn, nullptr) << c.network;
		ASSERT_NE(record->m_pCreateEventFn, nullptr) << c.network;
		// The event function must hand back the very global object that the test fills, not a new
		// one. The cast gives both sides the same pointer type.
		EXPECT_EQ(record->m_pCreateEventFn(), static_cast<IClientNetworkable *>(c.object)) << c.network;
		EXPECT_EQ(ReceivedPropNames(record), c.props) << c.network;
	}

	// The base class: a create function of its own and no event.
	CClientClassRecord *baseRecord = nullptr;
	// The base class has no global receiver in the list above, so its record is looked up by name
	// in the linked list of all client classes.
	for (CClientClassRecord *record = g_pClientClassHead; record; record = record->GetNext())
	{
		if (std::string(record->GetName()) == "CTEBaseBeam")
			baseRecord = record;
	}
	ASSERT_NE(baseRecord, nullptr);
	EXPECT_EQ(baseRecord->GetTable(), C_TEBaseBeam::GetReceiveTable());
	EXPECT_EQ(baseRecord->m_pCreateEventFn, nullptr);
	EXPECT_NE(baseRecord->m_pCreateFn, nullptr);
}

// Frame rate 100 is 10 frames a second, speed 50 scrolls at 5; entity beams
// carry type -1 (plain) or 8 (laser), rings their flags; an entity number
// 0x3005 goes to the manager whole (entity 5, attachment 3).
TEST_F(TempEntityBeamsTest, ReceiversHandTheirFieldsToTheBeamManager)
{
	SetLook(g_TEBeamEntPoint);
	// 0x3005 is 5 in the low 12 bits and 3 above them. As a float it is 12293, which is held
	// exactly, so the recorded number can be compared without loss.
	g_TEBeamEntPoint.m_nStartEntity = 0x3005;
	g_TEBeamEntPoint.m_nEndEntity = 0;
	g_TEBeamEntPoint.m_vecStartPoint.Init(1, 2, 3);
	g_TEBeamEntPoint.m_vecEndPoint.Init(4, 5, 6);
	// The manager is called from within PostDataUpdate, so the fields must be filled first. The
	// order of these six updates fixes the indices into m_Calls below.
	g_TEBeamEntPoint.PostDataUpdate(DATA_UPDATE_CREATED);

	SetLook(g_TEBeamEnts);
	g_TEBeamEnts.m_nStartEntity = 1;
	g_TEBeamEnts.m_nEndEntity = 2;
	g_TEBeamEnts.PostDataUpdate(DATA_UPDATE_CREATED);

	// Same look and same entities as the plain beam before it, so only the type tells the two
	// recorded calls apart.
	SetLook(g_TEBeamLaser);
	g_TEBeamLaser.m_nStartEntity = 1;
	g_TEBeamLaser.m_nEndEntity = 2;
	g_TEBeamLaser.PostDataUpdate(DATA_UPDATE_CREATED);

	SetLook(g_TEBeamPoints);
	g_TEBeamPoints.m_vecStartPoint.Init(7, 8, 9);
	g_TEBeamPoints.m_vecEndPoint.Init(10, 11, 12);
	g_TEBeamPoints.PostDataUpdate(DATA_UPDATE_CREATED);

	SetLook(g_TEBeamRing);
	g_TEBeamRing.m_nStartEntity = 1;
	g_TEBeamRing.m_nEndEntity = 2;
	g_TEBeamRing.PostDataUpdate(DATA_UPDATE_CREATED);

	SetLook(g_TEBeamRingPoint);
	g_TEBeamRingPoint.m_vecCenter.Init(0, 0, 64);
	g_TEBeamRingPoint.m_flStartRadius = 16.0f;
	g_TEBeamRingPoint.m_flEndRadius = 256.0f;
	g_TEBeamRingPoint.PostDataUpdate(DATA_UPDATE_CREATED);

	// An assertion that ends the test, because calls[0] to calls[5] are read below.
	ASSERT_EQ(m_Beams.m_Calls.size(), 6u);
	const auto &calls = m_Beams.m_Calls;
	EXPECT_EQ(calls[0].m_Name, "EntityPointBeam");
	// Floats are compared exactly, so the scaled frame rate and speed must come out as precisely
	// 10 and 5.
	EXPECT_EQ(calls[0].m_Args, Concat({float(0x3005), 0}, kLook));
	EXPECT_EQ(calls[0].m_Points, (std::vector<Vector>{Vector(1, 2, 3), Vector(4, 5, 6)}));
	EXPECT_EQ(calls[1].m_Name, "EntityBeam");
	EXPECT_EQ(calls[1].m_Args, Concat(Concat({1, 2}, kLook), {-1}));
	EXPECT_EQ(calls[2].m_Name, "EntityBeam");
	EXPECT_EQ(calls[2].m_Args, Concat(Concat({1, 2}, kLook), {8}));
	EXPECT_EQ(calls[3].m_Name, "PointBeam");
	EXPECT_EQ(calls[3].m_Args, kLook);
	EXPECT_EQ(calls[3].m_Points, (std::vector<Vector>{Vector(7, 8, 9), Vector(10, 11, 12)}));
	EXPECT_EQ(calls[4].m_Name, "EntityRing");
	EXPECT_EQ(calls[4].m_Args, Concat(Concat({1, 2}, kLook), {0x10}));
	EXPECT_EQ(calls[5].m_Name, "PointRing");
	EXPECT_EQ(calls[5].m_Args, Concat(Concat({16, 256}, kLook), {0x10}));
	EXPECT_EQ(calls[5].m_Points, (std::vector<Vector>{Vector(0, 0, 64)}));
}

// A predicted ring with spread 20 gets end width 2.0 and no fade; the other
// predicted beams play like their receivers; a spline draws no beam, whether
// received or predicted, and says so at developer level 1; nothing plays
// while prediction suppresses effects.
TEST_F(TempEntityBeamsTest, PredictedBeamsAndSplines)
{
	COnePlayerFilter filter;
	const Vector centre(0, 0, 32);
	// A ring takes one spread, here 20, where the laser call below takes an end width and a fade
	// length. The values around it match SetLook, which lets the expected lists start from kLook.
	g_TempEntsSystem.BeamRingPoint(filter, 0.0f, &centre, 8.0f, 64.0f, 3, 4, 2, 100, 1.5f, 6.0f, 20, 0.5f, 10, 20,
		30, 200, 50, 0x10);
	g_TempEntsSystem.BeamRing(filter, 0.0f, 1, 2, 3, 4, 2, 100, 1.5f, 6.0f, 20, 0.5f, 10, 20, 30, 200, 50, 0x10);
	g_TempEntsSystem.BeamLaser(filter, 0.0f, 1, 2, 3, 4, 2, 100, 1.5f, 6.0f, 2.0f, 7, 0.5f, 10, 20, 30, 200, 50);
	ASSERT_EQ(m_Beams.m_Calls.size(), 3u);
	std::vector<float> ringLook = kLook;
	// 20 x 0.1 = 2, which is also the end width kLook already holds. The fade is what sets this
	// list apart from the receivers' look: 0 in place of 7.
	ringLook[5] = 2.0f; // end width: spread x 0.1
	ringLook[6] = 0.0f; // no fade
	EXPECT_EQ(m_Beams.m_Calls[0].m_Args, Concat(Concat({8, 64}, ringLook), {0x10}));
	EXPECT_EQ(m_Beams.m_Calls[1].m_Args, Concat(Concat({1, 2}, ringLook), {0x10}));
	EXPECT_EQ(m_Beams.m_Calls[2].m_Args, Concat(Concat({1, 2}, kLook), {8}));

	// Drops the three predicted beams, so the emptiness checks below speak only for the splines
	// and the suppressed beam.
	m_Beams.m_Calls.clear();
	{
		CSpewCapture spew;
		// Only the count is set, as the message reports nothing else. 6 received against 2
		// predicted keeps the two messages distinct.
		g_TEBeamSpline.m_nPoints = 6;
		g_TEBeamSpline.PostDataUpdate(DATA_UPDATE_CREATED);
		const Vector points[2] = {Vector(0, 0, 0), Vector(1, 1, 1)};
		g_TempEntsSystem.BeamSpline(filter, 0.0f, 2, points);
		EXPECT_TRUE(spew.Contains("Beam spline with 6 points received\n")) << spew.Text();
		EXPECT_TRUE(spew.Contains("Beam spline with 2 points invoked\n")) << spew.Text();
		// The developer text equals the whole text, so nothing was printed outside the developer
		// messages.
		EXPECT_EQ(spew.DevText(), spew.Text()) << "developer messages";
	}
	EXPECT_TRUE(m_Beams.m_Calls.empty()) << "a spline draws no beam";

	// The flag sits on the global system and would silence later tests too, so it is put back
	// before the result is checked.
	g_TempEntsSystem.m_bEventsSuppressed = true;
	g_TempEntsSystem.BeamEnts(filter, 0.0f, 1, 2, 3, 4, 2, 100, 1.5f, 6.0f, 2.0f, 7, 0.5f, 10, 20, 30, 200, 50);
	g_TempEntsSystem.m_bEventsSuppressed = false;
	EXPECT_TRUE(m_Beams.m_Calls.empty());
}
