// The beam entity: its width limit on the wire, shapes and bounds, spline
// limits, who it is sent to, its time-scaled damage, and relinking after a
// restore.
#include <gtest/gtest.h>

#include "engine/checktransmitinfo.h"
#include "engine/edict.h"
#include "engine/imodelinfo.h"
#include "host/net/propertycodec.h"
#include "movertest.h"
#include "server/effects/beam.h"
#include "server/player/baseplayer.h"
#include "server/core/util/entityutils.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

#include "server/core/net/sendtable.h"

// The tests make beams on the fake engine and check their fields directly, while the network
// checks go through this table: one encodes a value with the property's own codec, another calls
// the table's proxy. Beams that join entities take them from Target(), and a beam's state carries
// over from step to step within a test.
extern SendPropTable DT_Beam;

namespace
{
class BeamTest : public MoverTest
{
protected:
	void SetUp() override
	{
		MoverTest::SetUp();
		// The sprite is registered and precaching allowed before a test can call Beam(), which
		// creates its beam from that model.
		m_Engine.AddModel("sprites/laser.vmt", MODEL_TYPE_SPRITE);
		SetPrecacheAllowed(true);
	}
	void TearDown() override
	{
		// Permission is withdrawn again before the base fixture goes down, so it does not stay on
		// for later tests.
		SetPrecacheAllowed(false);
		MoverTest::TearDown();
	}
	CBeam *Beam(float width = 10.0f)
	{
		CBeam *beam = CBeam::BeamCreate("sprites/laser.vmt", width);
		EXPECT_NE(beam, nullptr);
		// BeamCreate makes the entity without the fixture's Make, so it is handed to the context
		// here.
		m_Context.Track(beam);
		return beam;
	}
	CBaseEntity *Target(const char *name, const Vector &origin)
	{
		CBaseEntity *target = Make<CIoTestEntity>("info_target", name);
		target->SetAbsoluteOrigin(origin);
		return target;
	}
	// Encodes the value as the named property and decodes it again, so the result shows what range
	// and precision survive the wire. An unknown name fails the test and returns 0.
	static float SentFloat(const char *propName, float value)
	{
		const SendPropTable &table = DT_Beam;
		for (int i = 0; i < table.m_nProps; ++i)
		{
			const SendProp &prop = *table.GetProp(i);
			// Properties may have no name, and strcmp must not be given null.
			if (prop.m_pszName && !strcmp(prop.m_pszName, propName))
			{
				uint8 bytes[16] = {};
				CBitWriter writer(bytes, sizeof(bytes));
				PropertyCodec::WriteFloat(prop, value, writer);
				CBitReader reader(bytes, sizeof(bytes));
				return PropertyCodec::ReadFloat(prop, reader);
			}
		}
		ADD_FAILURE() << "no property " << propName;
		return 0.0f;
	}
};
} // namespace

TEST_F(BeamTest, WidthIsCappedAndTravelsAsTheCap)
{
	CBeam *beam = Beam(200.0f);
	EXPECT_FLOAT_EQ(beam->m_fWidth, 102.3f);
	EXPECT_FLOAT_EQ(beam->m_fEndWidth, 102.3f);
	EXPECT_NEAR(SentFloat("m_fWidth", beam->m_fWidth), 102.3f, 0.001f);
	Input(beam, "Width", Float(50.0f));
	EXPECT_FLOAT_EQ(beam->m_fWidth, 50.0f);
	// Colour inputs are held to 0..255: 300 becomes 255 and -5 becomes 0. Blue gets no input and
	// keeps its 255.
	Input(beam, "ColorRedValue", Float(300.0f));
	Input(beam, "ColorGreenValue", Float(-5.0f));
	EXPECT_EQ(beam->m_clrRender.r, 255);
	EXPECT_EQ(beam->m_clrRender.g, 0);
	EXPECT_EQ(beam->m_clrRender.b, 255);
}

TEST_F(BeamTest, ShapesSetTheirEndsAndTheBoundsCoverBoth)
{
	CBaseEntity *a = Target("a", Vector(0, 0, 0));
	CBaseEntity *b = Target("b", Vector(100, -50, 20));
	CBeam *beam = Beam();
	beam->EntsInit(a, b);
	EXPECT_EQ(beam->m_nBeamType, BEAM_ENTS);
	EXPECT_EQ(beam->m_nNumBeamEnts, 2);
	EXPECT_EQ(beam->GetStartEntityPtr(), a);
	EXPECT_EQ(beam->GetEndEntityPtr(), b);
	EXPECT_EQ(beam->OwnerEntity(), a);
	EXPECT_EQ(beam->GetEndPos(), Vector(100, -50, 20));
	// The midpoint of the two ends: half of (100, -50, 20).
	EXPECT_EQ(beam->GetWorldCentre(), Vector(50, -25, 10));
	EXPECT_NE(b->GetEngineFlags() & EFL_FORCE_CHECK_TRANSMIT, 0);

	beam->PointsInit(Vector(10, 10, 10), Vector(-10, 30, 10));
	EXPECT_EQ(beam->m_nBeamType, BEAM_POINTS);
	EXPECT_EQ(beam->GetStartPos(), Vector(10, 10, 10));
	// The box is relative to the start: the end lies at (-20, 20, 0) from it, and each axis takes
	// the smaller value for the mins and the larger for the maxs. The beam's width of 10 adds
	// nothing.
	EXPECT_EQ(beam->CollisionProp()->BoxMins(), Vector(-20, 0, 0));
	EXPECT_EQ(beam->CollisionProp()->BoxMaxs(), Vector(0, 20, 0));
}

TEST_F(BeamTest, ASplineTakesAtMostTenEntities)
{
	CBaseEntity *targets[12];
	for (int i = 0; i < 12; ++i)
		targets[i] = Target(nullptr, Vector(static_cast<float>(i), 0, 0));
	CBeam *beam = Beam();
	{
		// The inner scope ends this capture before the next begins, so each text holds just its
		// own error.
		CSpewCapture spew;
		beam->SplineInit(12, targets, nullptr);
		EXPECT_EQ(spew.Text(), "ERROR: Max of 10 ents allowed for spline beam.\n");
	}
	// Too many entities is reported but not refused: the first ten are kept, the last in slot 9.
	EXPECT_EQ(beam->m_nNumBeamEnts, 10);
	EXPECT_EQ(beam->m_hAttachEntity[9].Get(), targets[9]);

	CSpewCapture few;
	beam->SplineInit(1, targets, nullptr);
	EXPECT_EQ(few.Text(), "ERROR: Min of 2 ents required for spline beam.\n");
	// Too few is reported as well, yet the count still becomes 1.
	EXPECT_EQ(beam->m_nNumBeamEnts, 1);
}

TEST_F(BeamTest, AHiddenBeamIsNeverSentAndAVisibleOneBringsItsEntities)
{
	CBaseEntity *a = Target("a", Vector(0, 0, 0));
	CBaseEntity *b = Target("b", Vector(64, 0, 0));
	CBeam *beam = Beam();
	beam->EntsInit(a, b);
	CEdictBitSet sent = {};
	CCheckTransmitInfo info = {};
	// MarkForTransmit records entities by setting their index in this bit set.
	info.m_pTransmitEdict = &sent;
	beam->MarkForTransmit(&info, true);
	EXPECT_TRUE(sent.IsBitSet(a->EntityIndex()));
	EXPECT_TRUE(sent.IsBitSet(b->EntityIndex()));

	beam->TurnOff();
	EXPECT_EQ(beam->DecideTransmit(&info), FL_EDICT_DONTSEND);
	beam->AttachToParent(a, -1);
	EXPECT_EQ(beam->DecideTransmit(&info), FL_EDICT_DONTSEND) << "even with a parent in view";
	beam->TurnOn();
	a->AddEffectFlags(EF_NODRAW);
	// Compared with the parent's own answer, not a constant, after the parent has been hidden and
	// the beam turned on.
	EXPECT_EQ(beam->DecideTransmit(&info), a->DecideTransmit(&info)) << "a parented beam follows its parent";
}

TEST_F(BeamTest, DamageGrowsWithTheTimeSinceTheLastCall)
{
	CBaseEntity *victim = Target("victim", Vector(50, 0, 0));
	victim->m_takedamage = 2;
	victim->m_iHealth = 100;
	CBeam *beam = Beam();
	beam->m_flDamage = 10.0f;
	CTraceResult miss = {};
	miss.m_flFraction = 1.0f;
	// A trace with fraction 1 hits nothing, so this call does no damage and the next one counts
	// from it.
	beam->BeamDamage(&miss);
	m_Engine.Globals().m_flCurTime += 0.5f;
	CTraceResult hit = {};
	hit.m_flFraction = 0.5f;
	hit.m_pEnt = victim;
	hit.m_vecEnd = Vector(50, 0, 0);
	beam->BeamDamage(&hit);
	// 10 damage a second over 0.5 s is 5, so 100 becomes 95.
	EXPECT_EQ(victim->m_iHealth, 95);
	EXPECT_FLOAT_EQ(beam->m_flFireTime, Now());

	// The clock has not moved since the last hit, so time-scaled damage would be nothing; the
	// instant form takes off its 7 in full.
	beam->BeamDamageInstant(&hit, 7.0f);
	EXPECT_EQ(victim->m_iHealth, 88);
}

TEST_F(BeamTest, PrecacheLinksTheOwnerAndEndEntityAgain)
{
	CBaseEntity *a = Target("a", Vector(0, 0, 0));
	CBaseEntity *b = Target("b", Vector(64, 0, 0));
	CBeam *beam = Beam();
	// Fields are set one by one instead of through EntsInit, leaving the attachment slots for
	// PrecacheAssets to fill: slot 0 from the owner, slot 1 from the end entity.
	beam->SetType(BEAM_ENTS);
	beam->m_nNumBeamEnts = 2;
	beam->AssignOwner(a);
	beam->m_hEndEntity = b;
	beam->PrecacheAssets();
	EXPECT_EQ(beam->m_hAttachEntity[0].Get(), a);
	EXPECT_EQ(beam->m_hAttachEntity[1].Get(), b);
}

TEST_F(BeamTest, ThePredictableIdGoesOnlyToTheOwnerWhoCreatedIt)
{
	const SendProp *table = nullptr;
	for (int i = 0; i < DT_Beam.GetNumProps(); ++i)
		if (!strcmp(DT_Beam.GetProp(i)->GetName(), "beampredictable_id"))
			table = DT_Beam.GetProp(i);
	ASSERT_NE(table, nullptr);
	// Edicts are reserved in turn so that the owner is player 1, whose client slot is 0.
	m_Context.ReserveEdict(1);
	CBasePlayer *first = Make<CBasePlayer>("player");
	m_Context.ReserveEdict(2);
	Make<CBasePlayer>("player");
	CBeam *beam = Beam();
	beam->AssignOwner(first);
	// Runs the proxy for a given creator slot and returns the recipients as a bit mask, bit 0
	// being slot 0. A null from the proxy counts as nobody.
	auto Sent = [&](int creatorSlot) {
		// Clears the id left by the previous call; a negative slot leaves it so.
		beam->m_PredictableID.SetRaw(0);
		if (creatorSlot >= 0)
		{
			beam->m_PredictableID.SetCommandNumber(5);
			beam->m_PredictableID.SetPlayerIndex(creatorSlot);
		}
		SendProxyRecipients recipients;
		// Starts from everyone, so a bit missing afterwards was removed by the proxy.
		recipients.SetAllRecipients();
		const void *passed = table->GetDataTableProxyFn()(table, beam, beam, &recipients, 0);
		return passed ? recipients.m_Bits[0] : 0u;
	};
	EXPECT_EQ(Sent(0), 1u) << "made by its owner (slot 0): the owner alone";
	EXPECT_EQ(Sent(1), 0u) << "made by the other player: nobody";
	EXPECT_EQ(Sent(-1), 0u) << "no id: nobody";
}
