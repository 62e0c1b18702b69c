// The beam manager and beam drawing: the trail-point pool, the spare
// records, releases, advancing and expiry, and what each kind hands to its
// drawing routine.
#include "client/effects/beams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../animation/animationfixture.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/view/viewrender.h"
#include "client/world/beam.h"
#include "client/effects/spritemodeldata.h"
#include "client/world/meshbuilder.h"
#include "convarscope.h"
#include "fakeengineclient.h"
#include "fakemodelinfoclient.h"
#include "particletest.h"
#include "spewcapture.h"
#include "testglobals.h"
#include "tier0/icommandline.h"
#include "tier1/appsystems.h"

extern ConVar r_DrawBeams;

namespace
{
constexpr int kSprite = 3; // the fake model table's sprite

class BeamsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedModels = modelinfoclient;
		modelinfoclient = &m_Models;
		m_pSavedEngine = engine;
		engine = &m_Engine;
		m_pSavedList = cl_entitylist;
		cl_entitylist = &m_List;
		m_Globals->m_flFrameTime = 0.1f;
		// The sprite draws with "sprites/glow", whose frame and render mode
		// variables the tests read back.
		m_pSavedMaterials = g_pActiveMaterialSystem;
		g_pActiveMaterialSystem = &m_Materials;
		CParticleTestMaterial *glow = m_Materials.Add("sprites/glow", 64, 32);
		m_pFrameVar = glow->AddVar("$frame");
		m_pModeVar = glow->AddVar("$spriteRenderMode");
		ASSERT_TRUE(m_SpriteData.LoadFromFile("sprites/glow"));
		m_Models.m_pSpriteData = &m_SpriteData;
	}
	void TearDown() override
	{
		m_Beams.RemoveAllBeams();
		for (C_BaseEntity *entity : m_Entities)
			entity->ReleaseObject();
		m_SpriteData.Release();
		g_pActiveMaterialSystem = m_pSavedMaterials;
		cl_entitylist = m_pSavedList;
		engine = m_pSavedEngine;
		modelinfoclient = m_pSavedModels;
	}

	C_BaseEntity *Networked(int index, const Vector &origin)
	{
		C_BaseEntity *entity = new C_BaseEntity;
		entity->InitNetworkedEntity(index, 1);
		entity->SetAbsoluteOrigin(origin);
		m_Entities.push_back(entity);
		return entity;
	}
	void Release(C_BaseEntity *entity)
	{
		std::erase(m_Entities, entity);
		entity->ReleaseObject();
	}

	// A beam of the kind from (0, 0, 0) to `end`, not in the leaf system.
	Beam_t *Circle(int kind, const Vector &end, float life = 1.0f)
	{
		BeamCreateParams params;
		params.m_nType = kind;
		params.m_vecEnd = end;
		params.m_nModelIndex = kSprite;
		params.m_flLife = life;
		params.m_flWidth = 4.0f;
		params.m_flEndWidth = 4.0f;
		params.m_flBrightness = 255.0f;
		params.m_flRed = params.m_flGreen = params.m_flBlue = 255.0f;
		params.m_bRenderable = false;
		return m_Beams.MakeCircleBeam(params);
	}

	// What the beams drew since the last ClearMesh.
	const std::vector<CParticleTestMesh::Vertex> &Drawn() { return m_Materials.m_Mesh.m_Drawn; }
	int Draws() const { return m_Materials.m_Mesh.m_nDraws; }
	void ClearMesh()
	{
		m_Materials.m_Mesh.m_Drawn.clear();
		m_Materials.m_Mesh.m_nDraws = 0;
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	CParticleTestMaterials m_Materials;
	CSpriteModelData m_SpriteData;
	CParticleTestVar *m_pFrameVar = nullptr;
	CParticleTestVar *m_pModeVar = nullptr;
	IMaterialSystem *m_pSavedMaterials = nullptr;
	CFakeModelInfoClient m_Models;
	CFakeEngineClient m_Engine;
	CClientEntityList m_List;
	CViewRenderBeams m_Beams;
	std::vector<C_BaseEntity *> m_Entities;
	IModelInfoClient *m_pSavedModels = nullptr;
	IEngineClient *m_pSavedEngine = nullptr;
	CClientEntityList *m_pSavedList = nullptr;
};
} // namespace

TEST_F(BeamsTest, TheTrailPointPoolIsSizedFromTheCommandLine)
{
	const std::string saved = CommandLine_Tier0()->GetCmdLine();
	const struct
	{
		const char *line;
		int points;
	} cases[] = {
		{"zyrhost", 2048},
		{"zyrhost -particles -5", 2048},
		{"zyrhost -particles 100", 512},
		{"zyrhost -particles 512", 512},
		{"zyrhost -particles 4096", 4096},
	};
	for (const auto &c : cases)
	{
		CommandLine_Tier0()->CreateCmdLine(c.line);
		CViewRenderBeams beams;
		beams.StartUp();
		EXPECT_EQ(beams.TrailPointPoolSize(), c.points) << c.line;
		EXPECT_EQ(beams.FreeTrailPointCount(), c.points) << c.line;
		beams.ShutDown();
		EXPECT_EQ(beams.TrailPointPoolSize(), 0);
	}
	CommandLine_Tier0()->CreateCmdLine(saved.c_str());
}

TEST_F(BeamsTest, ReleasingFortyBeamsKeepsThirtyTwoSpareRecords)
{
	Beam_t *made[40];
	for (Beam_t *&beam : made)
	{
		beam = Circle(TE_BEAMDISK, Vector(0, 0, 10));
		ASSERT_NE(beam, nullptr);
	}
	EXPECT_EQ(m_Beams.ActiveBeamCount(), 40);
	// Released while still active: each is unlinked first.
	for (Beam_t *beam : made)
		m_Beams.ReleaseBeam(beam);
	EXPECT_EQ(m_Beams.ActiveBeamCount(), 0);
	EXPECT_EQ(m_Beams.SpareBeamCount(), 32);
	// Spares are reused before anything is allocated.
	ASSERT_NE(Circle(TE_BEAMDISK, Vector(0, 0, 10)), nullptr);
	EXPECT_EQ(m_Beams.SpareBeamCount(), 31);
}

TEST_F(BeamsTest, ACreationWithoutAModelGivesNoBeamAndItsRecordExpiresAtTheNextAdvance)
{
	BeamCreateParams params;
	params.m_nModelIndex = -1;
	params.m_bRenderable = false;
	EXPECT_EQ(m_Beams.MakeCircleBeam(params), nullptr);
	EXPECT_EQ(m_Beams.ActiveBeamCount(), 1);
	m_Globals->m_flCurTime = 10.1f;
	m_Beams.AdvanceBeams();
	EXPECT_EQ(m_Beams.ActiveBeamCount(), 0);
}

TEST_F(BeamsTest, BeamsAdvanceAndExpireOnlyWhileTimeRuns)
{
	Circle(TE_BEAMDISK, Vector(0, 0, 10), 1.0f);
	Circle(TE_BEAMDISK, Vector(0, 0, 10), 0.0f); // forever
	m_Globals->m_flCurTime = 12.0f;
	m_Globals->m_flFrameTime = 0.0f;
	m_Beams.AdvanceBeams();
	EXPECT_EQ(m_Beams.ActiveBeamCount(), 2);
	m_Globals->m_flFrameTime = 0.1f;
	m_Beams.AdvanceBeams();
	ASSERT_EQ(m_Beams.ActiveBeamCount(), 1);
	EXPECT_TRUE(m_Beams.ActiveBeams()->flags & FBEAM_FOREVER);
}

TEST_F(BeamsTest, BoundsFollowTheKind)
{
	const struct
	{
		int kind;
		Vector end;
		Vector mins, maxs;
	} cases[] = {
		// A disk or cylinder spans its height's size, also below the start.
		{TE_BEAMDISK, Vector(0, 0, -20.5f), Vector(-20, -20, -20), Vector(20, 20, 20)},
		{TE_BEAMCYLINDER, Vector(0, 0, 16), Vector(-16, -16, -16), Vector(16, 16, 16)},
		{TE_BEAMPOINTS, Vector(10, -5, 0), Vector(0, -5, 0), Vector(10, 0, 0)},
	};
	for (const auto &c : cases)
	{
		Beam_t *beam = Circle(c.kind, c.end);
		ASSERT_NE(beam, nullptr);
		beam->UpdateBounds();
		Vector mins, maxs;
		beam->GetDrawBounds(mins, maxs);
		EXPECT_EQ(mins, c.mins) << c.kind;
		EXPECT_EQ(maxs, c.maxs) << c.kind;
	}
}

TEST_F(BeamsTest, APointRingWithEqualRadiiStaysAtItsCentreAndIsNeverDrawn)
{
	BeamCreateParams params;
	params.m_vecCenter.Init(5, 5, 5);
	params.m_flStartRadius = params.m_flEndRadius = 32.0f;
	params.m_nModelIndex = kSprite;
	params.m_flLife = 1.0f;
	params.m_bRenderable = false;
	Beam_t *ring = m_Beams.MakePointRing(params);
	ASSERT_NE(ring, nullptr);
	m_Beams.AdvanceBeams();
	EXPECT_EQ(ring->delta, Vector(0, 0, 0));
	m_Beams.DrawBeam(ring);
	EXPECT_EQ(Draws(), 0);
}

TEST_F(BeamsTest, EachKindIsDrawnAndUnknownKindsWarn)
{
	const int kinds[] = {TE_BEAMPOINTS, TE_BEAMDISK, TE_BEAMCYLINDER, TE_BEAMRINGPOINT, TE_BEAMTESLA, TE_SPRITETRAIL, 12};
	for (int kind : kinds)
	{
		ClearMesh();
		Beam_t *beam = Circle(kind, Vector(0, 0, 10));
		ASSERT_NE(beam, nullptr);
		CSpewCapture spew;
		m_Beams.DrawBeam(beam);
		if (kind != TE_SPRITETRAIL && kind != 12)
		{
			EXPECT_EQ(Draws(), 1) << kind;
			EXPECT_FALSE(Drawn().empty()) << kind;
			EXPECT_EQ(spew.Text(), "");
		}
		else
		{
			EXPECT_EQ(Draws(), 0) << kind;
			EXPECT_EQ(spew.Text(), "CViewRenderBeams::DrawBeam:  Unknown beam type " + std::to_string(kind) + "\n");
		}
	}
}

TEST_F(BeamsTest, FrameColourAndRenderModeComeFromTheRecord)
{
	const struct
	{
		int frames;
		float frameRate, startFrame;
		int flags;
		float fraction;
		float expectedFrame;
		int expectedMode;
		float expectedRed;
	} cases[] = {
		// (10 s * 10 + 1) % 4 = 1; full colour at brightness 255.
		{4, 10.0f, 1.0f, 0, 0.0f, 1.0f, 5, 1.0f},
		// A sprite without frames shows frame 0, never a division by 0.
		{0, 10.0f, 1.0f, 0, 0.0f, 0.0f, 5, 1.0f},
		{-3, 10.0f, 1.0f, 0, 0.0f, 0.0f, 5, 1.0f},
		// Fading in at a quarter, solid.
		{1, 0.0f, 0.0f, FBEAM_FADEIN | FBEAM_SOLID, 0.25f, 0.0f, 0, 0.25f},
		{1, 0.0f, 0.0f, FBEAM_FADEOUT, 0.25f, 0.0f, 5, 0.75f},
	};
	for (const auto &c : cases)
	{
		ClearMesh();
		m_pFrameVar->m_flValue = -1.0f;
		m_pModeVar->m_flValue = -1.0f;
		m_Models.m_nSpriteFrames = c.frames;
		Beam_t *beam = Circle(TE_BEAMDISK, Vector(0, 0, 10));
		ASSERT_NE(beam, nullptr);
		beam->frameRate = c.frameRate;
		beam->frame = c.startFrame;
		beam->flags |= c.flags;
		beam->t = c.fraction;
		m_Beams.DrawBeam(beam);
		ASSERT_FALSE(Drawn().empty());
		EXPECT_EQ(m_pFrameVar->m_flValue, c.expectedFrame) << c.frames;
		EXPECT_EQ(m_pModeVar->GetIntValue(), c.expectedMode);
		// Red is the third byte in memory.
		EXPECT_EQ(Drawn()[0].m_Color[2], MeshBuilder::PackColorComponent(c.expectedRed));
	}
}

TEST_F(BeamsTest, DrawBeamsZeroDrawsNothingWhileBeamsStillExpire)
{
	CVarScope off(r_DrawBeams, "0");
	Beam_t *beam = Circle(TE_BEAMDISK, Vector(0, 0, 10));
	m_Beams.DrawBeam(beam);
	EXPECT_EQ(Draws(), 0);
	m_Globals->m_flCurTime = 12.0f;
	m_Beams.AdvanceBeams();
	EXPECT_EQ(m_Beams.ActiveBeamCount(), 0);
}

TEST_F(BeamsTest, AHaloBeamSeenWithinOneWidthDrawsOnlyItsHalo)
{
	BeamCreateParams params;
	params.m_nType = TE_BEAMPOINTS;
	params.m_vecEnd.Init(100, 0, 0);
	params.m_nModelIndex = kSprite;
	params.m_nHaloIndex = kSprite;
	params.m_flHaloScale = 3.0f;
	params.m_flWidth = params.m_flEndWidth = 4.0f;
	params.m_flBrightness = 255.0f;
	params.m_flRed = params.m_flGreen = params.m_flBlue = 255.0f;
	params.m_bRenderable = false;
	Beam_t *beam = m_Beams.MakeCircleBeam(params);
	ASSERT_NE(beam, nullptr);
	const struct
	{
		Vector view;
		float core;
		float haloSize; // 0: no halo
	} cases[] = {
		// Behind the start on the line's side, one width off: no core.
		{Vector(-10, 4, 0), 0.0f, 0.0f},
		// Half a width off, ahead of the start: the halo at its largest
		// (twice its scale), no core.
		{Vector(50, 2, 0), 0.0f, 6.0f},
		// One width off: (4 - 16) / (2 - 16) + 1 of the scale.
		{Vector(50, 4, 0), 0.0f, 3.0f * (12.0f / 14.0f + 1.0f)},
		// Four widths off: the whole core.
		{Vector(50, 16, 0), 1.0f, 3.0f},
	};
	// The active view is the renderer's: it is put back after.
	const Vector savedOrigin = ActiveViewOrigin();
	const QAngle savedAngles = ActiveViewAngles();
	const int savedId = ActiveViewId();
	for (const auto &c : cases)
	{
		ClearMesh();
		SetActiveView(c.view, QAngle(0, 0, 0), 0);
		m_Beams.DrawBeam(beam);
		// The core: a strip of two points in the core's brightness.
		ASSERT_GE(Drawn().size(), 4u);
		EXPECT_EQ(Drawn()[0].m_Color[2], MeshBuilder::PackColorComponent(c.core));
		if (c.haloSize == 0.0f)
		{
			EXPECT_EQ(Drawn().size(), 4u);
			continue;
		}
		// Then the halo: a quad facing the view (up is +z), in glow mode,
		// twice its size tall.
		ASSERT_EQ(Drawn().size(), 8u);
		EXPECT_EQ(m_pModeVar->GetIntValue(), 3);
		EXPECT_FLOAT_EQ((Drawn()[5].m_Pos[2] - Drawn()[4].m_Pos[2]) * 0.5f, c.haloSize);
	}
	SetActiveView(savedOrigin, savedAngles, savedId);
}

TEST(BeamEntityHaloProxy, ClampsAndNeverDividesByZero)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const struct
	{
		float haloScale, width, endWidth, expected;
	} cases[] = {
		{2.0f, 4.0f, 0.0f, 8.0f}, {2.0f, 4.0f, 2.0f, 5.0f}, {100.0f, 4.0f, 1.0f, 8.0f},
		{0.0f, 4.0f, 2.0f, 1.0f}, {nan, 4.0f, 2.0f, 8.0f}, {-5.0f, 4.0f, 1.0f, 1.0f},
	};
	for (const auto &c : cases)
		EXPECT_EQ(BeamEntityHaloProxySize(c.haloScale, c.width, c.endWidth), c.expected) << c.haloScale;
}

TEST_F(BeamsTest, AnEntityBeamFollowsItsEntitiesAndEndsOneAdvanceAfterItsEndEntityGoes)
{
	C_BaseEntity *start = Networked(5, Vector(0, 0, 0));
	C_BaseEntity *end = Networked(6, Vector(0, 0, 64));
	BeamCreateParams params;
	params.m_pStartEnt = start;
	params.m_pEndEnt = end;
	params.m_nModelIndex = kSprite;
	params.m_bRenderable = false;
	// A lifetime needs entities with models: these have none.
	params.m_flLife = 1.0f;
	EXPECT_EQ(m_Beams.MakeEntityBeam(params), nullptr);
	params.m_flLife = 0.0f;
	Beam_t *beam = m_Beams.MakeEntityBeam(params);
	ASSERT_NE(beam, nullptr);
	// A beam without a lifetime is forever: it keeps its last points.
	beam->flags &= ~FBEAM_FOREVER;
	beam->die = 20.0f;
	EXPECT_EQ(beam->delta, Vector(0, 0, 64));
	end->SetAbsoluteOrigin(Vector(0, 0, 32));
	m_Beams.AdvanceBeams();
	EXPECT_EQ(beam->delta, Vector(0, 0, 32));
	Release(end);
	m_Beams.AdvanceBeams();
	EXPECT_EQ(beam->die, 10.0f);
	EXPECT_EQ(m_Beams.ActiveBeamCount(), 1);
	m_Globals->m_flCurTime = 10.1f;
	m_Beams.AdvanceBeams();
	EXPECT_EQ(m_Beams.ActiveBeamCount(), 0);
}

TEST_F(BeamsTest, AFollowBeamLaysTrailPointsAndGivesThemAllBackWhenReleased)
{
	m_Beams.StartUp();
	const int pool = m_Beams.FreeTrailPointCount();
	C_BaseEntity *rocket = Networked(7, Vector(0, 0, 0));
	Beam_t *beam = m_Beams.MakeFollowBeam(7, kSprite, 0, 0.0f, 2.0f, 4.0f, 4.0f, 0.0f, 255, 255, 255, 255);
	ASSERT_NE(beam, nullptr);
	beam->delta.Init(1, 0, 0); // long enough to be drawn
	m_Beams.DrawBeam(beam);
	EXPECT_EQ(m_Beams.FreeTrailPointCount(), pool - 1);
	// Standing still lays nothing; 32 units on lays the next point.
	rocket->SetAbsoluteOrigin(Vector(31, 0, 0));
	m_Beams.AdvanceBeams();
	m_Beams.DrawBeam(beam);
	EXPECT_EQ(m_Beams.FreeTrailPointCount(), pool - 1);
	rocket->SetAbsoluteOrigin(Vector(40, 0, 0));
	m_Beams.AdvanceBeams();
	m_Beams.DrawBeam(beam);
	EXPECT_EQ(m_Beams.FreeTrailPointCount(), pool - 2);
	// Released while active and before its points expire: all come back.
	m_Beams.ReleaseBeam(beam);
	EXPECT_EQ(m_Beams.ActiveBeamCount(), 0);
	EXPECT_EQ(m_Beams.FreeTrailPointCount(), pool);
	m_Beams.ShutDown();
}

TEST_F(BeamsTest, ABeamEntityKeepsItsReceivedAttachmentsToTheTenSlots)
{
	// A spline draws (segments - 1) points per span between its control
	// points: ten slots give 9 spans, four give 3, none draw nothing.
	const int received[3] = {40, -3, 4};
	size_t vertices[3] = {};
	for (int i = 0; i < 3; ++i)
	{
		ClearMesh();
		C_Beam entity;
		entity.SetModelByNumber(kSprite);
		entity.m_nBeamType = 4; // spline
		entity.m_nNumBeamEnts = received[i];
		entity.m_fWidth = 4.0f;
		entity.m_vecEndPos.Init(0, 0, 100);
		m_Beams.DrawBeamEntity(&entity);
		vertices[i] = Drawn().size();
	}
	EXPECT_GT(vertices[2], 0u);
	EXPECT_EQ(vertices[0], 3 * vertices[2]);
	EXPECT_EQ(vertices[1], 0u);
}

namespace
{
class BeamEndpointTest : public ClientAnimationTest
{
};
} // namespace

TEST_F(BeamEndpointTest, AHitBoxEndIsThePointOfTheBoxNearestTheViewElseTheDrawOrigin)
{
	C_BaseAnimating *walker = Make("models/walker.mdl");
	walker->AssignSequence(walker->FindSequenceByName("idle"));
	walker->SetAbsoluteOrigin(Vector(100.0f, -50.0f, 8.0f));
	const Vector savedOrigin = PrimaryViewOrigin();
	const QAngle savedAngles = PrimaryViewAngles();
	// The view far to the walker's side, level with its head.
	const Vector head = walker->GetAbsoluteOrigin() + Vector(0.0f, 0.0f, 74.0f);
	SetPrimaryView(head + Vector(0.0f, -1000.0f, 0.0f), QAngle(0, 90, 0));

	// Hit box 1 (the head, index 0): clamped into the box, so on its face
	// toward the view, near the head.
	Vector end;
	ASSERT_TRUE(FindBeamEndpoint(walker, 1, true, end));
	EXPECT_LT((end - head).Length(), 16.0f);
	EXPECT_LT(end.y, head.y);
	Vector again;
	SetPrimaryView(head + Vector(0.0f, 1000.0f, 0.0f), QAngle(0, -90, 0));
	ASSERT_TRUE(FindBeamEndpoint(walker, 1, true, again));
	EXPECT_GT(again.y, end.y);

	// No such hit box (0, past the set) and no attachment: the draw origin.
	for (int index : {0, 999})
	{
		ASSERT_TRUE(FindBeamEndpoint(walker, index, true, end)) << index;
		EXPECT_EQ(end, walker->GetDrawOrigin()) << index;
	}
	ASSERT_TRUE(FindBeamEndpoint(walker, 999, false, end));
	EXPECT_EQ(end, walker->GetDrawOrigin());
	EXPECT_FALSE(FindBeamEndpoint(nullptr, 1, true, end));
	SetPrimaryView(savedOrigin, savedAngles);
}
