// Tesla arcs: the ring of a discharge, the arc count of "TeslaHitboxes" held
// to its bounds, and the impact glow's colour table.
#include "client/effects/tesla.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "../animation/animationfixture.h"
#include "client/core/cliententitylist.h"
#include "client/core/engineinterfaces.h"
#include "client/effects/clienteffects.h"
#include "client/effects/beams.h"
#include "game_shared/util/effectparams.h"
#include "host/studiomodel/studiomodel.h"
#include "sixtybonemodel.h"
#include "testglobals.h"

namespace
{
// Keeps the description of every beam asked for; makes none.
class CTeslaRecordingBeams final : public IViewRenderBeams
{
public:
	CTeslaRecordingBeams() : m_pSaved(g_pViewRenderBeams) { g_pViewRenderBeams = this; }
	~CTeslaRecordingBeams() { g_pViewRenderBeams = m_pSaved; }
	CTeslaRecordingBeams(const CTeslaRecordingBeams &) = delete;
	CTeslaRecordingBeams &operator=(const CTeslaRecordingBeams &) = delete;

	void StartUp() override {}
	void ShutDown() override {}
	void RemoveAllBeams() override {}
	void AdvanceBeams() override {}
	void DrawBeam(Beam_t *) override {}
	void DrawBeamEntity(C_Beam *) override {}
	void ReleaseEntityBeams(C_BaseEntity *) override {}
	Beam_t *MakeEntityBeam(int, int, int, int, float, float, float, float, float, float, float, float, int, float,
		float, float, float, int) override
	{
		return nullptr;
	}
	Beam_t *MakeEntityBeam(BeamCreateParams &) override { return nullptr; }
	Beam_t *MakeEntityPointBeam(int, const Vector *, int, const Vector *, int, int, float, float, float, float,
		float, float, float, float, int, float, float, float, float) override
	{
		return nullptr;
	}
	Beam_t *MakeEntityPointBeam(BeamCreateParams &params) override
	{
		m_EntityPoint.push_back(params);
		return nullptr;
	}
	Beam_t *MakePointBeam(const Vector &, const Vector &, int, int, float, float, float, float, float, float, float,
		float, int, float, float, float, float) override
	{
		return nullptr;
	}
	Beam_t *MakePointBeam(BeamCreateParams &params) override
	{
		m_Points.push_back(params);
		return nullptr;
	}
	Beam_t *MakeEntityRing(int, int, int, int, float, float, float, float, float, float, float, float, int, float,
		float, float, float, int) override
	{
		return nullptr;
	}
	Beam_t *MakeEntityRing(BeamCreateParams &) override { return nullptr; }
	Beam_t *MakePointRing(const Vector &, float, float, int, int, float, float, float, float, float, float, float,
		float, int, float, float, float, float, int) override
	{
		return nullptr;
	}
	Beam_t *MakePointRing(BeamCreateParams &) override { return nullptr; }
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

	std::vector<BeamCreateParams> m_Points;
	std::vector<BeamCreateParams> m_EntityPoint;

private:
	IViewRenderBeams *m_pSaved;
};

float YawOf(const Vector &v)
{
	return std::atan2(v.y, v.x) * (180.0f / 3.14159265f);
}

float AngleBetween(float a, float b)
{
	float d = std::fmod(b - a, 360.0f);
	if (d < 0.0f)
		d += 360.0f;
	return d;
}
} // namespace

// Six beams: four on the ring, each 60 degrees of yaw past the one before,
// two in random directions; with nothing to hit every arc runs to the full
// radius. Each is a tesla beam of the request's material, width, colour and
// time, with noise once.
TEST(TeslaTest, SixBeamsPutFourArcsRoundTheRing)
{
	CTeslaRecordingBeams beams;
	TeslaZapParams params;
	params.m_vecOrigin = Vector(10, 20, 30);
	params.m_vecAngles = QAngle(0, 45, 0);
	params.m_nEntIndex = -1;
	params.m_pModelName = "sprites/physbeam.vmt";
	params.m_flBeamWidth = 5.0f;
	params.m_nBeams = 6;
	params.m_vColor = Vector(1.0f, 0.5f, 0.0f);
	params.m_flTimeVisible = 0.25f;
	params.m_flRadius = 100.0f;
	FX_BuildTesla(params);
	ASSERT_EQ(beams.m_Points.size(), 6u);
	for (const BeamCreateParams &beam : beams.m_Points)
	{
		EXPECT_EQ(beam.m_nType, TE_BEAMTESLA);
		EXPECT_EQ(beam.m_vecStart, params.m_vecOrigin);
		EXPECT_NEAR((beam.m_vecEnd - params.m_vecOrigin).Length(), 100.0f, 1e-3f);
		EXPECT_STREQ(beam.m_pszModelName, "sprites/physbeam.vmt");
		EXPECT_FLOAT_EQ(beam.m_flWidth, 5.0f);
		EXPECT_FLOAT_EQ(beam.m_flLife, 0.25f);
		EXPECT_FLOAT_EQ(beam.m_flRed, 255.0f);
		EXPECT_FLOAT_EQ(beam.m_flGreen, 127.5f);
		EXPECT_EQ(beam.m_nFlags, 0x100);
		EXPECT_EQ(beam.m_nSegments, 20);
	}
	for (size_t i = 1; i < 4; ++i)
	{
		const float step = AngleBetween(YawOf(beams.m_Points[i - 1].m_vecEnd - params.m_vecOrigin),
			YawOf(beams.m_Points[i].m_vecEnd - params.m_vecOrigin));
		EXPECT_NEAR(step, 60.0f, 0.05f) << i;
	}
}

// magnitude + 0.5 truncated: 0.4 draws nothing, 0.5 one arc; a count from
// the network is held to a bound before it becomes an integer.
TEST(TeslaTest, TheHitboxArcCountRoundsAndIsBounded)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	const struct
	{
		float magnitude;
		int arcs;
	} cases[] = {{0.4f, 0}, {0.5f, 1}, {0.0f, 0}, {-3.0f, 0}, {2.6f, 3}, {nan, 0}, {1e30f, 64}, {inf, 64},
		{-inf, 0}};
	for (const auto &c : cases)
		EXPECT_EQ(TeslaHitboxArcCount(c.magnitude), c.arcs) << c.magnitude;
}

// A zap without its entity, and hit boxes on an entity the client lacks,
// draw nothing.
TEST(TeslaTest, EffectsWithoutTheirEntityDrawNothing)
{
	CTeslaRecordingBeams beams;
	CEffectParams data;
	data.m_hEntity = -1;
	data.m_flMagnitude = 3.0f;
	TeslaZapCallback(data);
	TeslaHitboxesCallback(data);
	EXPECT_TRUE(beams.m_EntityPoint.empty());
	EXPECT_TRUE(beams.m_Points.empty());
}

// "CommandPointer" colours 0 to 3 turn on a glow of the table's colour one
// unit above the point; 4 draws nothing. The glow fades linearly from its
// base colour and is gone at 0.1 s.
TEST(TeslaTest, ImpactGlowsComeFromTheColourTableAndFadeInATenthOfASecond)
{
	CGlowOverlaySystem &glows = GlowOverlaySystem();
	const int before = glows.Count();
	CEffectParams data;
	data.m_vOrigin = Vector(1, 2, 3);
	data.m_nColor = 4;
	CommandPointerCallback(data);
	EXPECT_EQ(glows.Count(), before);
	data.m_nColor = 2;
	CommandPointerCallback(data);
	ASSERT_EQ(glows.Count(), before + 1);
	auto *overlay = dynamic_cast<CImpactOverlay *>(glows.m_GlowOverlays[glows.m_GlowOverlays.Tail()]);
	ASSERT_NE(overlay, nullptr);
	EXPECT_EQ(overlay->m_vPos, Vector(1, 2, 4));
	EXPECT_EQ(overlay->m_vBaseColors[0], Vector(0, 1, 0));
	EXPECT_NE(dynamic_cast<CWarpOverlay *>(overlay), nullptr) << "drawn as the warp overlay's quad";

	CScopedTestGlobals globals(gpGlobals);
	gpGlobals->m_flFrameTime = 0.03125f;
	EXPECT_TRUE(overlay->KeepAlive());
	EXPECT_NEAR(overlay->m_Sprites[0].m_vColor.y, 0.6875f, 1e-5f);
	EXPECT_TRUE(overlay->KeepAlive());
	EXPECT_TRUE(overlay->KeepAlive());
	EXPECT_NEAR(overlay->m_Sprites[0].m_vColor.y, 0.0625f, 1e-5f);
	EXPECT_FALSE(overlay->KeepAlive()) << "0.1 s old";
	delete overlay;
	EXPECT_EQ(glows.Count(), before);
}

namespace
{
// The sixty-bone character (20 hit boxes in set 0) in a client entity list.
class TeslaHitboxesTest : public ClientAnimationTest
{
protected:
	void SetUp() override
	{
		ClientAnimationTest::SetUp();
		m_pSavedList = cl_entitylist;
		cl_entitylist = &m_List;
		MdlModel source = sixtybone::MakeModel();
		std::vector<uint8> bytes;
		ASSERT_TRUE(WriteStudioModel(source, bytes));
		m_Host.GetModelInfo().GetStudioModels().Add("models/teslasixty.mdl", bytes);
		m_pBody = Make("models/teslasixty.mdl");
		m_pBody->AssignSequence(0);
		Matrix3x4 bones[MAXSTUDIOBONES];
		ASSERT_TRUE(m_pBody->SetupBones(bones, MAXSTUDIOBONES, BONE_USED_BY_ANYTHING, Now()));
	}
	void TearDown() override
	{
		ClientAnimationTest::TearDown();
		cl_entitylist = m_pSavedList;
	}

	CClientEntityList m_List;
	CClientEntityList *m_pSavedList = nullptr;
	C_BaseAnimating *m_pBody = nullptr;
};
} // namespace

// Magnitude 0.4 draws no arc, 0.5 one arc across two of the body's hit boxes
// (1 to 20), 2.6 three; each with hit-box attachments.
TEST_F(TeslaHitboxesTest, TheMagnitudeRoundsToTheNumberOfArcsAcrossTheHitboxes)
{
	ASSERT_EQ(m_pBody->StudioHeader()->HitboxCount(0), 20);
	CEffectParams data;
	data.m_hEntity = static_cast<int>(m_pBody->GetRefEHandle().ToInt());
	data.m_flScale = 2.0f;
	for (const auto &[magnitude, arcs] : {std::pair{0.4f, 0}, std::pair{0.5f, 1}, std::pair{2.6f, 3}})
	{
		CTeslaRecordingBeams beams;
		data.m_flMagnitude = magnitude;
		DispatchEffect("TeslaHitboxes", data);
		int bodyArcs = 0;
		for (const BeamCreateParams &beam : beams.m_EntityPoint)
		{
			EXPECT_EQ(beam.m_nFlags, 0x400);
			EXPECT_EQ(beam.m_pStartEnt, m_pBody);
			EXPECT_GE(beam.m_nStartAttachment, 1);
			EXPECT_LE(beam.m_nStartAttachment, 20);
			if (beam.m_pEndEnt == m_pBody)
			{
				++bodyArcs;
				EXPECT_GE(beam.m_nEndAttachment, 1);
				EXPECT_LE(beam.m_nEndAttachment, 20);
			}
		}
		EXPECT_EQ(bodyArcs, arcs) << magnitude;
	}
}
