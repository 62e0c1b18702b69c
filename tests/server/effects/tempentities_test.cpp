// The temp-entity kinds, the temp-entity system and the registration list:
// the prediction rule, what each kind's create function and test put on the
// wire (decoded as a client would, through the host's encoding), the wire
// formats the clients rely on, the tables' shapes, and the fixed order of
// the network classes and of the list the tester walks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entitytest.h"
#include "game_shared/entity/multidamage.h"
#include "game_shared/entity/takedamageinfo.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/net/serverclass.h"
#include "server/effects/effectsserver.h"
#include "server/effects/tebeams.h"
#include "server/effects/tebubbles.h"
#include "server/effects/tedecals.h"
#include "server/effects/teimpacts.h"
#include "server/effects/teparticles.h"
#include "server/effects/tempentssystem.h"
#include "server/effects/tesprites.h"
#include "server/player/baseplayer.h"
#include "server/player/weaponeffects.h"
#include "tier1/strtools.h"
#include "vstdlib/random.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace
{
// The g_TE objects are globals that outlive a test, so their fields still hold what the last send
// or RunTest put there. Tests send through the TE_ functions, g_pTempEnts or RunTest, then read
// the decoded fields with Sent.
class TempEntitiesTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Engine.Globals().m_nMaxClients = 4;
		m_Engine.Globals().m_flCurTime = 10.0f;
	}
	void TearDown() override
	{
		// The predicting player is kept by every prediction system, outside the fixture. It is
		// cleared before the base teardown deletes the players, so no system is left pointing at
		// one.
		IPredictionSystem::SetPredictingPlayerForAll(nullptr);
		EntityTest::TearDown();
	}
	CBasePlayer *Player(int index)
	{
		// Reserving the edict first makes the new player take this index, which is the number seen
		// in the recipients.
		m_Context.ReserveEdict(index);
		return Make<CBasePlayer>("player");
	}
	// Call this only after a send, because the EXPECT reports an empty list but does not stop the
	// call to back().
	const CFakeEngine::TempEntitySent &Last()
	{
		EXPECT_FALSE(m_Engine.TempEntities().empty());
		return m_Engine.TempEntities().back();
	}
	// Gives a field as decoded text. With nothing sent it answers "(none)", so the comparison
	// fails with a readable value.
	std::string Sent(const char *field) { return m_Engine.TempEntities().empty() ? "(none)" : Last().Field(field); }

	// Left empty in most tests: with no predicting player an empty filter still sends once, so the
	// wire checks need no players.
	CRecipientFilter m_Filter;
};

// The names come in table order, which is the order of the wire. A table that has a parent lists
// it as "baseclass".
std::vector<std::string> PropertyNames(const SendPropTable &table)
{
	std::vector<std::string> names;
	for (int i = 0; i < table.GetNumProps(); i++)
		names.push_back(table.GetProp(i)->GetName());
	return names;
}
} // namespace

TEST_F(TempEntitiesTest, KindsStartWithTheirStartingValues)
{
	// Fresh instances, as the singletons are before their first send; they
	// leave the list again when they go.
	Player(1);
	CBroadcastRecipientFilter everyone;
	{
		CTEExplosion explosion("fresh explosion");
		CTEFootprintDecal footprint("fresh footprint");
		CTEProjectedDecal projected("fresh projection");
		CTEShatterSurface shatter("fresh shatter");
		CTEMuzzleFlash flash("fresh flash");
		CTEBeamFollow follow("fresh follow");
		// A new kind links itself in at the head, so the last one constructed is found first.
		EXPECT_STREQ(CBaseTempEntity::ListHead()->DebugName(), "fresh follow");
		explosion.Create(everyone, 0.0f);
		// Characters are sent as their codes: 67 is 'C'.
		EXPECT_EQ(Sent("m_chMaterialType"), "67");
		EXPECT_EQ(Sent("m_vecNormal"), "0 0 0") << "every other field starts at zero";
		footprint.Create(everyone, 0.0f);
		EXPECT_EQ(Sent("m_chMaterialType"), "67");
		EXPECT_FLOAT_EQ(projected.m_flDistance, 64.0f);
		shatter.Create(everyone, 0.0f);
		EXPECT_EQ(Sent("m_flWidth"), "16");
		EXPECT_EQ(Sent("m_flHeight"), "16");
		EXPECT_EQ(Sent("m_flShardSize"), "3");
		for (const char *colour : {"m_uchFrontColor[0]", "m_uchFrontColor[2]", "m_uchBackColor[1]"})
			EXPECT_EQ(Sent(colour), "255") << colour;
		flash.Create(everyone, 0.0f);
		EXPECT_EQ(Sent("m_flScale"), "1");
		EXPECT_EQ(follow.m_iEntIndex, -1);
	}
	// The six objects above ended with their block. Had one not unlinked itself, the head would
	// still point at a dead local object.
	EXPECT_STREQ(CBaseTempEntity::ListHead()->DebugName(), "Shotgun Shot");
}

TEST_F(TempEntitiesTest, PredictingPlayerAloneReceivesNothingAndLeavesTheFilter)
{
	CBasePlayer *player = Player(1);
	IPredictionSystem::SetPredictingPlayerForAll(player);
	m_Filter.AddPlayer(player);
	// The player is taken out of the filter and nobody is left, so the send is dropped. This
	// differs from a filter that was empty from the start with no predicting player, which does
	// send.
	g_pTempEnts->Sparks(m_Filter, 0.0f, nullptr, 1, 1, nullptr);
	EXPECT_TRUE(m_Engine.TempEntities().empty());
	EXPECT_EQ(m_Filter.RecipientCount(), 0);
}

TEST_F(TempEntitiesTest, PredictingPlayerLeavesAFilterThatStillSends)
{
	CBasePlayer *player = Player(1);
	CBasePlayer *other = Player(2);
	IPredictionSystem::SetPredictingPlayerForAll(player);
	m_Filter.AddPlayer(player);
	m_Filter.AddPlayer(other);
	const Vector position(1, 2, 3);
	// Only player 1 is taken out, so the effect goes to player 2 with its delay unchanged.
	g_pTempEnts->MetalSparks(m_Filter, 0.5f, &position, &position);
	ASSERT_EQ(m_Engine.TempEntities().size(), 1u);
	EXPECT_EQ(Last().recipients, std::vector<int>{2});
	EXPECT_FLOAT_EQ(Last().delay, 0.5f);
	EXPECT_EQ(m_Filter.RecipientCount(), 1) << "the caller's filter stays changed";
}

TEST_F(TempEntitiesTest, KeptPredictingPlayerReceivesTheEffect)
{
	CBasePlayer *player = Player(1);
	IPredictionSystem::SetPredictingPlayerForAll(player);
	m_Filter.AddPlayer(player);
	// This flag turns the removal off for the filter, so the predicting player stays in and is
	// sent the effect.
	m_Filter.SetSkipPredictionCull(true);
	g_pTempEnts->KillPlayerAttachments(m_Filter, 0.0f, 1);
	ASSERT_EQ(m_Engine.TempEntities().size(), 1u);
	EXPECT_EQ(Last().recipients, std::vector<int>{1});
}

TEST_F(TempEntitiesTest, WithoutPredictingPlayerAnEmptyFilterPlaysOnce)
{
	// The position is null as well, and the decal is sent all the same.
	g_pTempEnts->WorldDecal(m_Filter, 0.0f, nullptr, 3);
	ASSERT_EQ(m_Engine.TempEntities().size(), 1u);
	EXPECT_EQ(Last().table, "DT_TEWorldDecal");
	EXPECT_TRUE(Last().recipients.empty());
}

TEST_F(TempEntitiesTest, GaussExplosionAndKeyValueTriggerSendNothing)
{
	Player(1);
	CBroadcastRecipientFilter everyone;
	const Vector point(1, 1, 1);
	// There is a player and the filter takes in everyone, so an empty list shows that these calls
	// send nothing and not that they lacked a recipient.
	g_pTempEnts->GaussExplosion(everyone, 0.0f, &point, &point, 1);
	g_pTempEnts->TriggerTempEntity(nullptr);
	g_TEGaussExplosion.RunTest(point, QAngle(0, 0, 0));
	g_TEMuzzleFlash.RunTest(point, QAngle(0, 0, 0));
	EXPECT_TRUE(m_Engine.TempEntities().empty());
}

TEST_F(TempEntitiesTest, EveryOperationReachesItsKind)
{
	// With a recipient and no predicting player, each operation sends its
	// kind's table once.
	Player(1);
	const Vector v(1, 2, 3);
	const QAngle q(0, 90, 0);
	// Fizz sends nothing for an entity without an edict, so a second player serves as one. He is
	// also the second recipient expected below.
	CBaseEntity *withEdict = Player(2);
	struct Case
	{
		const char *table;
		// A plain function pointer is enough because the lambdas capture nothing; each gets the
		// same four arguments and uses those its operation needs.
		void (*send)(CRecipientFilter &, const Vector &, const QAngle &, CBaseEntity *);
	};
	// The values are mostly plain ones, since this checks which table an operation reaches and not
	// how its arguments are placed. A new operation needs a row here to be covered.
	const Case cases[] = {
		{"DT_TEArmorRicochet", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->ArmorRicochet(f, 0, &v, &v); }},
		{"DT_TEBeamEntPoint", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->BeamEntPoint(f, 0, 1, &v, 2, &v, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1); }},
		{"DT_TEBeamEnts", [](CRecipientFilter &f, const Vector &, const QAngle &, CBaseEntity *) { g_pTempEnts->BeamEnts(f, 0, 1, 2, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1); }},
		{"DT_TEBeamFollow", [](CRecipientFilter &f, const Vector &, const QAngle &, CBaseEntity *) { g_pTempEnts->BeamFollow(f, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1); }},
		{"DT_TEBeamPoints", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->BeamPoints(f, 0, &v, &v, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1); }},
		{"DT_TEBeamLaser", [](CRecipientFilter &f, const Vector &, const QAngle &, CBaseEntity *) { g_pTempEnts->BeamLaser(f, 0, 1, 2, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1); }},
		{"DT_TEBeamRing", [](CRecipientFilter &f, const Vector &, const QAngle &, CBaseEntity *) { g_pTempEnts->BeamRing(f, 0, 1, 2, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0); }},
		{"DT_TEBeamRingPoint", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->BeamRingPoint(f, 0, &v, 1, 2, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0); }},
		{"DT_TEBeamSpline", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->BeamSpline(f, 0, 1, &v); }},
		{"DT_TEBloodStream", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->BloodStream(f, 0, &v, &v, 1, 1, 1, 1, 1); }},
		{"DT_TEBloodSprite", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->BloodSprite(f, 0, &v, &v, 1, 1, 1, 1, 1); }},
		{"DT_TEBreakModel", [](CRecipientFilter &f, const Vector &v, const QAngle &q, CBaseEntity *) { g_pTempEnts->BreakModel(f, 0, &v, &q, &v, &v, 1, 1, 1, 1, 0); }},
		{"DT_TEBSPDecal", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->BSPDecal(f, 0, &v, 0, 1); }},
		{"DT_TEProjectedDecal", [](CRecipientFilter &f, const Vector &v, const QAngle &q, CBaseEntity *) { g_pTempEnts->ProjectDecal(f, 0, &v, &q, 1, 1); }},
		{"DT_TEBubbles", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->Bubbles(f, 0, &v, &v, 1, 1, 1, 1); }},
		{"DT_TEBubbleTrail", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->BubbleTrail(f, 0, &v, &v, 1, 1, 1, 1); }},
		{"DT_TEDecal", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->Decal(f, 0, &v, &v, 0, 0, 1); }},
		{"DT_TEDynamicLight", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->DynamicLight(f, 0, &v, 1, 1, 1, 1, 1, 1, 1); }},
		{"DT_TEExplosion", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->Explosion(f, 0, &v, 1, 1, 1, 0, 1, 1, &v, 'M'); }},
		{"DT_TEShatterSurface", [](CRecipientFilter &f, const Vector &v, const QAngle &q, CBaseEntity *) { g_pTempEnts->ShatterSurface(f, 0, &v, &q, &v, &v, 16, 16, 3, 0, 255, 255, 255, 255, 255, 255); }},
		{"DT_TEGlowSprite", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->GlowSprite(f, 0, &v, 1, 1, 1, 1); }},
		{"DT_TEFootprintDecal", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->FootprintDecal(f, 0, &v, &v, 0, 1, 'C'); }},
		{"DT_TEFizz", [](CRecipientFilter &f, const Vector &, const QAngle &, CBaseEntity *e) { g_pTempEnts->Fizz(f, 0, e, 1, 1, 1); }},
		{"DT_TEKillPlayerAttachments", [](CRecipientFilter &f, const Vector &, const QAngle &, CBaseEntity *) { g_pTempEnts->KillPlayerAttachments(f, 0, 1); }},
		{"DT_TELargeFunnel", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->LargeFunnel(f, 0, &v, 1, 0); }},
		{"DT_TEMetalSparks", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->MetalSparks(f, 0, &v, &v); }},
		{"DT_TEEnergySplash", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->EnergySplash(f, 0, &v, &v, true); }},
		{"DT_TEPlayerDecal", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->PlayerDecal(f, 0, &v, 1, 0); }},
		{"DT_TEShowLine", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->ShowLine(f, 0, &v, &v); }},
		{"DT_TESmoke", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->Smoke(f, 0, &v, 1, 1, 1); }},
		{"DT_TESparks", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->Sparks(f, 0, &v, 1, 1, &v); }},
		{"DT_TESprite", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->Sprite(f, 0, &v, 1, 1, 1); }},
		{"DT_TESpriteSpray", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->SpriteSpray(f, 0, &v, &v, 1, 1, 1, 1); }},
		{"DT_TEWorldDecal", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->WorldDecal(f, 0, &v, 1); }},
		{"DT_TEMuzzleFlash", [](CRecipientFilter &f, const Vector &v, const QAngle &q, CBaseEntity *) { g_pTempEnts->MuzzleFlash(f, 0, v, q, 1, 1); }},
		{"DT_TEDust", [](CRecipientFilter &f, const Vector &v, const QAngle &, CBaseEntity *) { g_pTempEnts->Dust(f, 0, v, v, 1, 1); }},
		{"DT_TEPhysicsProp", [](CRecipientFilter &f, const Vector &v, const QAngle &q, CBaseEntity *) { g_pTempEnts->PhysicsProp(f, 0, 1, 0, &v, &q, &v, 0, 0); }},
	};
	for (const Case &c : cases)
	{
		// Cleared each time, so the count of one belongs to this case. The filter is new too,
		// because a send may take players out of the one it is given.
		m_Engine.ClearTempEntities();
		CBroadcastRecipientFilter filter;
		c.send(filter, v, q, withEdict);
		ASSERT_EQ(m_Engine.TempEntities().size(), 1u) << c.table;
		EXPECT_EQ(Last().table, c.table);
		EXPECT_EQ(Last().recipients, (std::vector<int>{1, 2})) << c.table;
		EXPECT_NE(Last().fields.size(), 0u) << c.table << " decoded nothing";
	}
}

TEST_F(TempEntitiesTest, BeamEntityReferences)
{
	struct Case
	{
		int entity;
		const char *sent;
	};
	// Below 1: 0; otherwise the low 12 bits with attachment 1 above.
	for (const Case &c : {Case{5, "4101"}, Case{4097, "4097"}, Case{0, "0"}, Case{-3, "0"}})
	{
		// Entity 5 becomes 0x1005, which is 4101. Entity 4097 is 0x1001, whose low 12 bits are 1,
		// so with the attachment it is 4097 again, the same reference that entity 1 would give.
		// The null points arrive as zeros.
		TE_BeamEntPoint(m_Filter, 0.0f, c.entity, nullptr, c.entity, nullptr, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
		EXPECT_EQ(Sent("m_nStartEntity"), c.sent) << c.entity;
		EXPECT_EQ(Sent("m_nEndEntity"), c.sent) << c.entity;
		EXPECT_EQ(Sent("m_vecStartPoint"), "0 0 0");
	}
	// Between entities, without the check: entity 0 is 0x1000.
	TE_BeamEnts(m_Filter, 0.0f, 0, 5, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
	EXPECT_EQ(Sent("m_nStartEntity"), "4096");
	EXPECT_EQ(Sent("m_nEndEntity"), "4101");
	EXPECT_EQ(Sent("m_nFlags"), "0");
	// The ring sends its 13-bit references in 11 bits (what the clients read):
	// 0x1005 arrives as 5. Its end width is its width, its fade 0.
	TE_BeamRing(m_Filter, 0.0f, 5, 0, 1, 1, 0, 1, 1.0f, 8.0f, 77, 1, 1, 1, 1, 1, 1, 3);
	// The object holds the whole reference, so the loss comes from the encoding: 11 bits reach up
	// to 2047, and the attachment at 0x1000 lies above them.
	EXPECT_EQ(g_TEBeamRing.m_nStartEntity, 0x1005);
	EXPECT_EQ(Sent("m_nStartEntity"), "5");
	EXPECT_EQ(Sent("m_nEndEntity"), "0");
	EXPECT_EQ(Sent("m_fWidth"), Sent("m_fEndWidth"));
	EXPECT_EQ(Sent("m_nFadeLength"), "0");
	EXPECT_EQ(Sent("m_nFlags"), "3");
}

TEST_F(TempEntitiesTest, BeamSplineSendsSixteenPoints)
{
	// Each x is its index plus one, so no point is zero and a copied point cannot be confused with
	// an empty slot.
	Vector points[20];
	for (int i = 0; i < 20; i++)
		points[i] = Vector(static_cast<float>(i + 1), 0, 0);
	TE_BeamSpline(m_Filter, 0.0f, 0, points);
	// A count of 0 still sends all sixteen slots as zeros. The array has a fixed length on the
	// wire, and m_nPoints tells how many slots count.
	EXPECT_EQ(Sent("m_nPoints"), "0");
	EXPECT_EQ(Sent("m_vecPoints[0]"), "0 0 0");
	EXPECT_EQ(Sent("m_vecPoints[15]"), "0 0 0");
	EXPECT_EQ(Sent("m_vecPoints[16]"), "(missing)");

	TE_BeamSpline(m_Filter, 0.0f, 3, points);
	EXPECT_EQ(Sent("m_nPoints"), "3");
	EXPECT_EQ(Sent("m_vecPoints[2]"), "3 0 0");
	// The source has a fourth point, 4 0 0, so a zero here shows that copying stops at the count.
	EXPECT_EQ(Sent("m_vecPoints[3]"), "0 0 0");

	TE_BeamSpline(m_Filter, 0.0f, 16, points);
	EXPECT_EQ(Sent("m_nPoints"), "16");
	EXPECT_EQ(Sent("m_vecPoints[15]"), "16 0 0");

	// More than the array holds: 16 copied and said, nothing written past it.
	TE_BeamSpline(m_Filter, 0.0f, 20, points);
	// The count is cut in the object itself and not just by the encoding, so the clients are never
	// told of points that were not sent.
	EXPECT_EQ(g_TEBeamSpline.m_nPoints, 16);
	EXPECT_EQ(Sent("m_nPoints"), "16");
	EXPECT_EQ(Sent("m_vecPoints[15]"), "16 0 0");
}

TEST_F(TempEntitiesTest, ExplosionNormalAndSparksDirectionLeftOut)
{
	const Vector at(10, 20, 30);
	// A length of 2 shows that the normal is not normalised: it arrives as 0 2 0. A null normal is
	// replaced by straight up.
	const Vector normal(0, 2, 0);
	TE_Explosion(m_Filter, 0.0f, &at, 3, 1.0f, 15, 4, 100, 50, nullptr, 'M');
	EXPECT_EQ(Sent("m_vecNormal"), "0 0 1");
	EXPECT_EQ(Sent("m_vecOrigin[0]"), "10");
	EXPECT_EQ(Sent("m_vecOrigin[2]"), "30");
	EXPECT_EQ(Sent("m_chMaterialType"), "77");
	EXPECT_EQ(Sent("m_nRadius"), "100");
	TE_Explosion(m_Filter, 0.0f, &at, 3, 1.0f, 15, 4, 100, 50, &normal, 'C');
	EXPECT_EQ(Sent("m_vecNormal"), "0 2 0") << "a given normal goes as it is";
	// A null direction stays zero here, unlike the explosion's normal. The magnitude 20 is 10100
	// in binary, and its low four bits, 0100, are 4.
	TE_Sparks(m_Filter, 0.0f, &at, 20, 3, nullptr);
	EXPECT_EQ(Sent("m_vecDir"), "0 0 0");
	EXPECT_EQ(Sent("m_nMagnitude"), "4") << "4 bits";
}

TEST_F(TempEntitiesTest, FootprintDirectionIsNormalised)
{
	const Vector at(1, 1, 1);
	// The length is 5, so the direction goes out as 3/5 and 4/5. The index passed with it is 300,
	// of which 300 - 256 = 44 arrives.
	const Vector direction(0, 3, 4);
	TE_FootprintDecal(m_Filter, 0.0f, &at, &direction, 7, 300, 'D');
	EXPECT_EQ(Sent("m_vecDirection"), "0 0.6 0.8");
	EXPECT_EQ(Sent("m_nIndex"), "44") << "8 bits";
	// A vector without length cannot be divided by it; it has to come out as zeros and not as
	// values that are no number.
	const Vector zero(0, 0, 0);
	TE_FootprintDecal(m_Filter, 0.0f, &at, &zero, 7, 3, 'D');
	EXPECT_EQ(Sent("m_vecDirection"), "0 0 0");
}

TEST_F(TempEntitiesTest, BubbleCounts)
{
	const Vector low(0, 0, 0), high(8, 8, 8);
	TE_BubbleTrail(m_Filter, 0.0f, &low, &high, 0.0f, 1, 1000, 1.0f);
	// The trail holds its count to 255 before the send, so 1000 arrives as the largest value and
	// does not wrap as the bubbles' count does below.
	EXPECT_EQ(g_TEBubbleTrail.m_nCount, 255);
	EXPECT_EQ(Sent("m_nCount"), "255");
	TE_BubbleTrail(m_Filter, 0.0f, &low, &high, 0.0f, 1, 254, 1.0f);
	EXPECT_EQ(Sent("m_nCount"), "254");
	// The bubbles keep the count and send its low 8 bits (the clients read 8).
	TE_Bubbles(m_Filter, 0.0f, &low, &high, 64.0f, 1, 1000, 1.0f);
	EXPECT_EQ(g_TEBubbles.m_nCount, 1000);
	// 1000 - 3 * 256 = 232.
	EXPECT_EQ(Sent("m_nCount"), "232");
	// The tolerance is one step of the encoding, 32768 / (2^17 - 1), or about 0.25.
	EXPECT_NEAR(std::stof(Sent("m_fHeight")), 64.0f, 32768.0f / 131071.0f) << "17 bits over -16384 .. 16384";
}

TEST_F(TempEntitiesTest, PlayerFieldsCarryFiveBits)
{
	// Player 32 of a 32-player game arrives as 0: the clients read 5 bits.
	const Vector at(1, 2, 3);
	TE_PlayerDecal(m_Filter, 0.0f, &at, 32, 9);
	EXPECT_EQ(Sent("m_nPlayer"), "0");
	// 31 is the largest value five bits can hold; 32 is 100000 in binary, and its low five bits
	// are all 0.
	TE_PlayerDecal(m_Filter, 0.0f, &at, 31, 9);
	EXPECT_EQ(Sent("m_nPlayer"), "31");
	TE_KillPlayerAttachments(m_Filter, 0.0f, 32);
	EXPECT_EQ(Sent("m_nPlayer"), "0");
	TE_KillPlayerAttachments(m_Filter, 0.0f, 7);
	EXPECT_EQ(Sent("m_nPlayer"), "7");
}

TEST_F(TempEntitiesTest, AnglesArriveInZeroTo360)
{
	// Each angle reduced to 16 bits of a turn in [0, 360), then sent in 13
	// (10 for the projected decal) over 0 .. 360.
	const float step13 = 360.0f / 8191.0f, step10 = 360.0f / 1023.0f;
	// The break model and the prop send each angle as a field of its own, read whole. The
	// projected decal sends all three as one text, from which the element is picked by skipping
	// that many spaces.
	auto angle = [this](const char *field, int element = -1) {
		const std::string text = Sent(field);
		if (element < 0)
			return std::stof(text);
		size_t at = 0;
		for (int i = 0; i < element; i++)
			at = text.find(' ', at) + 1;
		return std::stof(text.substr(at));
	};
	const Vector at(0, 0, 0);
	// Both angles lie outside one turn: -90 comes back as 270 and 450 as 90. Each is compared
	// within one step of its encoding, about 0.044 degrees for 13 bits and 0.35 for 10.
	const QAngle turned(-90, 450, 0);
	TE_BreakModel(m_Filter, 0.0f, &at, &turned, &at, &at, 1, 1, 1, 1.0f, 0);
	EXPECT_NEAR(angle("m_angRotation[0]"), 270.0f, step13);
	EXPECT_NEAR(angle("m_angRotation[1]"), 90.0f, step13);
	TE_PhysicsProp(m_Filter, 0.0f, 1, -1, &at, &turned, &at, 0, 0);
	EXPECT_NEAR(angle("m_angRotation[0]"), 270.0f, step13);
	EXPECT_EQ(Sent("m_nSkin"), "-1") << "signed";
	TE_ProjectDecal(m_Filter, 0.0f, &at, &turned, 1024.0f, 5);
	EXPECT_NEAR(angle("m_angRotation", 0), 270.0f, step10);
	EXPECT_NEAR(angle("m_angRotation", 1), 90.0f, step10);
}

TEST_F(TempEntitiesTest, ArgumentOrdersThatDifferFromTheWire)
{
	const Vector at(0, 0, 0);
	// Life before size in the call; scale before life on the wire.
	TE_GlowSprite(m_Filter, 0.0f, &at, 1, 2.0f, 0.5f, 9);
	// The two values differ, so a swap of life and scale would show in the object.
	EXPECT_FLOAT_EQ(g_TEGlowSprite.m_fLife, 2.0f);
	EXPECT_FLOAT_EQ(g_TEGlowSprite.m_fScale, 0.5f);
	EXPECT_EQ(PropertyNames(DT_TEGlowSprite)[3], "m_fScale");
	// Model and skin before the position.
	TE_PhysicsProp(m_Filter, 0.0f, 12, 3, &at, nullptr, &at, 1, 2);
	// Model, skin and effects are all different numbers, so an argument put in its neighbour's
	// place is caught. The angles are null here.
	EXPECT_EQ(Sent("m_nModelIndex"), "12");
	EXPECT_EQ(Sent("m_nSkin"), "3");
	EXPECT_EQ(Sent("m_nEffects"), "2");
}

TEST_F(TempEntitiesTest, SparksAndRicochetKeepTheirOwnFields)
{
	const Vector a(1, 0, 0), b(2, 0, 0);
	TE_ArmorRicochet(m_Filter, 0.0f, &a, &a);
	TE_MetalSparks(m_Filter, 0.0f, &b, &b);
	// Create sends again what the object still holds. It gives 1 0 0, so the metal sparks sent in
	// between, at 2 0 0, did not write into the ricochet's fields.
	g_TEArmorRicochet.Create(m_Filter, 0.0f);
	EXPECT_EQ(Last().table, "DT_TEArmorRicochet");
	EXPECT_EQ(Sent("m_vecPos"), "1 0 0");
	TE_EnergySplash(m_Filter, 0.0f, &a, &b, true);
	EXPECT_EQ(Sent("m_bExplosive"), "1");
	TE_EnergySplash(m_Filter, 0.0f, &a, &b, false);
	EXPECT_EQ(Sent("m_bExplosive"), "0");
}

TEST_F(TempEntitiesTest, TwoSendsInOneFrameCarryTheirOwnValues)
{
	const Vector first(1, 0, 0), second(2, 0, 0);
	TE_Sparks(m_Filter, 0.0f, &first, 1, 1, nullptr);
	TE_Sparks(m_Filter, 0.0f, &second, 2, 2, nullptr);
	// Both sends go through the one g_TESparks object, so the first must be encoded at the time of
	// the call. Kept as a reference until later, both would show the second's values.
	ASSERT_EQ(m_Engine.TempEntities().size(), 2u);
	EXPECT_EQ(m_Engine.TempEntities()[0].Field("m_vecOrigin[0]"), "1");
	EXPECT_EQ(m_Engine.TempEntities()[0].Field("m_nMagnitude"), "1");
	EXPECT_EQ(m_Engine.TempEntities()[1].Field("m_vecOrigin[0]"), "2");
	EXPECT_EQ(m_Engine.TempEntities()[1].Field("m_nMagnitude"), "2");
}

TEST_F(TempEntitiesTest, BloodSpriteAlwaysCarriesTheSharedSpritesAndItsTestKeepsTheDirection)
{
	// RunTest sends to everyone, so it needs a player to have a recipient.
	Player(1);
	const Vector at(0, 0, 0), direction(0, 0, 5);
	TE_BloodSprite(m_Filter, 0.0f, &at, &direction, 1, 2, 3, 4, 5);
	// The call has no argument for the two sprites; they come from the shared model indices.
	EXPECT_EQ(g_TEBloodSprite.m_nSprayModel, g_sModelIndexBloodSpray);
	EXPECT_EQ(g_TEBloodSprite.m_nDropModel, g_sModelIndexBloodDrop);
	// The test sets the origin, 50 ahead and 24 up, and the size, but not the direction. So the 0
	// 0 5 of the call above is sent again.
	g_TEBloodSprite.RunTest(Vector(0, 0, 0), QAngle(0, 0, 0));
	EXPECT_EQ(Last().recipients, std::vector<int>{1});
	EXPECT_EQ(Sent("m_vecDirection"), "0 0 5");
	EXPECT_EQ(Sent("m_vecOrigin"), "50 0 24");
	EXPECT_EQ(Sent("m_nSize"), "16");
}

TEST_F(TempEntitiesTest, SurfaceTestsWithNothingAheadGoTheWholeWay)
{
	// The trace runs from the point at height 24, 50 ahead, 1024 further:
	// 1074 ahead of the raised origin.
	g_TEWorldDecal.RunTest(Vector(100, 0, 0), QAngle(0, 90, 0));
	// Yaw 90 looks along +y: 50 + 1024 = 1074 there, while x stays at 100 and z at 24.
	EXPECT_EQ(Sent("m_vecOrigin"), "100 1074 24");
	EXPECT_EQ(Sent("m_nIndex"), "0");
	g_TEPlayerDecal.RunTest(Vector(0, 0, 0), QAngle(30, 0, 0));
	// With the pitch of 30 left in, the trace would run downwards and end below height 24.
	EXPECT_EQ(Sent("m_vecOrigin"), "1074 0 24") << "the direction is flattened";
	EXPECT_EQ(Sent("m_nPlayer"), "1");
	g_TEShatterSurface.RunTest(Vector(0, 0, 0), QAngle(0, 0, 0));
	EXPECT_EQ(Sent("m_vecOrigin"), "1074 0 24");
}

TEST_F(TempEntitiesTest, TestsDrawFromTheRandomStreamInTheirOrder)
{
	const QAngle ahead(0, 0, 0);
	// Runs the four tests from a known seed, then seeds again and makes the same draws by hand
	// against what the objects kept. One draw added, removed or swapped shifts every later value,
	// so the order of both halves must match.
	RandomSeed(1234);
	g_TEBloodStream.RunTest(Vector(0, 0, 0), ahead);
	g_TESpriteSpray.RunTest(Vector(0, 0, 0), ahead);
	g_TEBreakModel.RunTest(Vector(0, 0, 0), ahead);
	g_TEPhysicsProp.RunTest(Vector(0, 0, 0), ahead);

	RandomSeed(1234);
	EXPECT_EQ(g_TEBloodStream.m_nAmount, RandomInt(50, 150));
	// The blood stream draws its amount first and then x, y, z. The kinds below draw z first and x
	// last, so the order of these checks matters and must not be tidied.
	EXPECT_FLOAT_EQ(g_TEBloodStream.m_vecDirection.x, RandomFloat(-1, 1));
	EXPECT_FLOAT_EQ(g_TEBloodStream.m_vecDirection.y, RandomFloat(-1, 1));
	EXPECT_FLOAT_EQ(g_TEBloodStream.m_vecDirection.z, RandomFloat(0, 1));
	EXPECT_FLOAT_EQ(g_TESpriteSpray.m_vecDirection.z, static_cast<float>(RandomInt(0, 100)));
	EXPECT_FLOAT_EQ(g_TESpriteSpray.m_vecDirection.y, static_cast<float>(RandomInt(-100, 100)));
	EXPECT_FLOAT_EQ(g_TESpriteSpray.m_vecDirection.x, static_cast<float>(RandomInt(-100, 100)));
	EXPECT_FLOAT_EQ(g_TEBreakModel.m_vecVelocity.z, RandomFloat(0, 20));
	EXPECT_FLOAT_EQ(g_TEBreakModel.m_vecVelocity.y, RandomFloat(-10, 10));
	EXPECT_FLOAT_EQ(g_TEBreakModel.m_vecVelocity.x, RandomFloat(-10, 10));
	EXPECT_FLOAT_EQ(g_TEPhysicsProp.m_vecVelocity.z, RandomFloat(0, 20));
	EXPECT_FLOAT_EQ(g_TEPhysicsProp.m_vecVelocity.y, RandomFloat(-10, 10));
	EXPECT_FLOAT_EQ(g_TEPhysicsProp.m_vecVelocity.x, RandomFloat(-10, 10));
	EXPECT_EQ(g_TEBreakModel.m_nCount, 10);
	// 25 along the right vector (-y at yaw 0).
	EXPECT_NEAR(g_TEBreakModel.m_vecOrigin.x, 50.0f, 1e-3f);
	EXPECT_NEAR(g_TEBreakModel.m_vecOrigin.y, -25.0f, 1e-3f);
	EXPECT_NEAR(g_TEBreakModel.m_vecOrigin.z, 24.0f, 1e-3f);
}

TEST_F(TempEntitiesTest, TestPlacements)
{
	const QAngle ahead(0, 0, 0);   // forward +x, right -y
	g_TEBeamPoints.RunTest(Vector(0, 0, 0), ahead);
	// The beam lies across the view, 25 to each side of a point 75 ahead and 30 up. With yaw 0
	// left is +y, so it runs from left to right.
	EXPECT_EQ(Sent("m_vecStartPoint"), "75 25 30");
	EXPECT_EQ(Sent("m_vecEndPoint"), "75 -25 30");
	g_TEShowLine.RunTest(Vector(0, 0, 0), ahead);
	EXPECT_EQ(Sent("m_vecOrigin[1]"), "128");
	EXPECT_EQ(Sent("m_vecEnd"), "100 -128 24");
	g_TEBeamSpline.RunTest(Vector(0, 0, 0), ahead);
	// Six points start at 128 on the left, and each step goes 21 to the right and 5 ahead: 128 -
	// 21 = 107 and 100 + 5 = 105.
	EXPECT_EQ(Sent("m_nPoints"), "6");
	EXPECT_EQ(Sent("m_vecPoints[0]"), "100 128 24");
	EXPECT_EQ(Sent("m_vecPoints[1]"), "105 107 24") << "21 across, 5 ahead per step";
	g_TEBubbles.RunTest(Vector(0, 0, 0), ahead);
	// The box starts from the point 100 ahead and 24 up, and its far corner adds 256 on each axis:
	// 356, 256 and 280.
	EXPECT_EQ(Sent("m_vecMaxs"), "356 256 280");
	g_TEKillPlayerAttachments.RunTest(Vector(0, 0, 0), ahead);
	EXPECT_EQ(Sent("m_nPlayer"), "1");
	// The impact's test sends what nothing ever fills: zeros.
	g_TEImpact.RunTest(Vector(5, 5, 5), ahead);
	// The test was given 5 5 5, so the zeros show that it does not use the position.
	EXPECT_EQ(Sent("m_vecOrigin"), "0 0 0");
	EXPECT_EQ(Sent("m_iType"), "0");
}

TEST_F(TempEntitiesTest, FizzNeedsAnEntityWithAnEdict)
{
	CBaseEntity *player = Player(3);
	TE_Fizz(m_Filter, 0.0f, player, 1, 200, -100);
	EXPECT_EQ(Sent("m_nEntity"), "3");
	// The current is signed, so a negative one keeps its sign.
	EXPECT_EQ(Sent("m_nCurrent"), "-100");
	// The list is emptied after the good send, so the last check sees just the two calls that must
	// send nothing.
	m_Engine.ClearTempEntities();
	CBaseEntity *withoutEdict = new CBaseEntity();
	// Set before Finish, so the entity is completed without an edict. The ASSERT below confirms
	// this, since the test would prove nothing with an edict present.
	withoutEdict->AddEngineFlags(EFL_SERVER_ONLY);
	m_Context.Finish(withoutEdict, "logic_relay");
	ASSERT_EQ(withoutEdict->GetEdict(), nullptr);
	TE_Fizz(m_Filter, 0.0f, withoutEdict, 1, 200, 100);
	TE_Fizz(m_Filter, 0.0f, nullptr, 1, 200, 100);
	EXPECT_TRUE(m_Engine.TempEntities().empty());
}

// No fixture is needed: the tables are static objects that are only read. The counts include the
// "baseclass" entry where a table has one.
TEST(TempEntityTables, PropertyCountsAndOrders)
{
	struct Case
	{
		const SendPropTable *table;
		int count;
	};
	for (const Case &c : {Case{&DT_TEExplosion, 9}, Case{&DT_TEShatterSurface, 15}, Case{&DT_TEPhysicsProp, 10},
			 Case{&DT_TEKillPlayerAttachments, 2}, Case{&DT_BaseBeam, 15}, Case{&DT_TEBeamSpline, 3},
			 Case{&DT_TEBreakModel, 12}, Case{&DT_TEDynamicLight, 9}, Case{&DT_TEParticleSystem, 4},
			 Case{&DT_BaseTempEntity, 0}, Case{&DT_TEBloodSprite, 9}, Case{&DT_TEFootprintDecal, 6}})
		EXPECT_EQ(c.table->GetNumProps(), c.count) << c.table->GetName();
	const std::vector<std::string> beam = PropertyNames(DT_BaseBeam);
	// The speed comes just before the colour. A table's order is its wire order, so moving a
	// property changes what is sent even if the count stays the same.
	EXPECT_EQ(beam[9], "m_nSpeed");
	EXPECT_EQ(beam[10], "r");
	for (const SendPropTable *table :
		{&DT_TEMetalSparks, &DT_BaseBeam, &DT_TEBeamSpline, &DT_TEBloodSprite, &DT_TEEnergySplash})
		EXPECT_NE(PropertyNames(*table)[0], "baseclass") << table->GetName();
	// The opposite case to the tables above, which have no parent entry in front: here "baseclass"
	// is the first property.
	EXPECT_EQ(PropertyNames(DT_TEPlayerDecal), (std::vector<std::string>{"baseclass", "m_vecOrigin", "m_nEntity", "m_nPlayer"}));
	EXPECT_EQ(DT_TEExplosion.GetProp(0)->GetFlags(), 4096);
	EXPECT_EQ(DT_TEExplosion.GetProp(0)->GetDataTable(), &DT_TEParticleSystem);
	// The table stores this offset negated, so it is compared with minus the member's offset. The
	// class is not a standard-layout type, which is why the offsetof warning is turned off above.
	EXPECT_EQ(DT_TEParticleSystem.GetProp(1)->GetOffset(), -static_cast<int>(offsetof(CTEParticleSystem, m_vecOrigin)));
}

TEST(TempEntityRegistry, NetworkClassesSortByName)
{
	std::vector<std::string> names;
	for (CServerClassRecord *record = g_pServerClassHead; record; record = record->GetNext())
	{
		const std::string name = record->GetName();
		// rfind from position 0 matches only at the start, so this keeps the names that begin with
		// CTE, besides the base class.
		if (name == "CBaseTempEntity" || name.rfind("CTE", 0) == 0)
			names.push_back(name);
	}
	// An ASSERT, because begin() + 4 below would run past the end of a shorter list.
	ASSERT_GE(names.size(), 4u);
	EXPECT_EQ(names.size(), 45u);
	EXPECT_EQ((std::vector<std::string>(names.begin(), names.begin() + 4)),
		(std::vector<std::string>{"CBaseTempEntity", "CTEArmorRicochet", "CTEBaseBeam", "CTEBeamEntPoint"}));
	// Each name must be strictly below the next, so a duplicate fails as well as a wrong order.
	// Case is ignored in the comparison.
	for (size_t i = 1; i < names.size(); i++)
		EXPECT_LT(V_CompareNoCase(names[i - 1].c_str(), names[i].c_str()), 0) << names[i];
}

TEST(TempEntityRegistry, ListRunsFromTheLastRegisteredToTheFirst)
{
	// Each object puts itself at the head when it is constructed, so the list reads backwards and
	// Dust was the first. Constructors of globals in different source files run in an order set by
	// the build, so moving a kind can change this list, and a new kind needs an entry.
	const std::vector<std::string> expected = {"Shotgun Shot", "PlayerAnimEvent", "World Decal", "Sprite Spray", "Sprite", "Sparks", "Smoke",
		"Show Line", "Projected Decal", "Player Decal", "physicsprop", "MuzzleFlash", "Large Funnel",
		"KillPlayerAttachments", "Impact", "GlowSprite", "Surface Shatter", "GaussExplosion", "Footprint Decal",
		"Fizz", "Explosion", "Energy Splash", "Dynamic Light", "Entity Decal", "Bubble Trail", "Bubbles", "BSP Decal",
		"breakmodel", "Blood Stream", "Blood Sprite", "BeamSpline", "BeamRingPoint", "BeamRing", "BeamPoints",
		"BeamLaser", "BeamEnts", "BeamEntPoint", "Armor Ricochet", "Metal Sparks", "EffectDispatch", "BeamFollow",
		"Dust"};
	std::vector<std::string> names;
	for (CBaseTempEntity *entity = CBaseTempEntity::ListHead(); entity; entity = entity->NextInList())
		names.push_back(entity->DebugName());
	EXPECT_EQ(names, expected);
	// Every singleton answers its network class.
	for (CBaseTempEntity *entity = CBaseTempEntity::ListHead(); entity; entity = entity->NextInList())
		EXPECT_STREQ(entity->GetNetworkClass()->GetName(), entity->GetNetworkClassName()) << entity->DebugName();
}

TEST(TempEntityRegistry, TempEntitySystemIsAPredictionSystem)
{
	bool found = false;
	// Being in this chain is what lets SetPredictingPlayerForAll reach the system; outside it, the
	// predicting player would not be taken out of the filters.
	for (IPredictionSystem *system = IPredictionSystem::s_pFirstSystem; system; system = system->m_pNextPredictionSystem)
		found = found || system == &g_TempEntsSystem;
	EXPECT_TRUE(found);
	EXPECT_EQ(g_pTempEnts, &g_TempEntsSystem);
}

TEST_F(TempEntitiesTest, TesterFindsTheFirstNameThatContainsTheFragment)
{
	struct Case
	{
		const char *fragment, *found;
	};
	// The search follows the list order tested above: GaussExplosion comes before Explosion,
	// Sprite Spray before Sprite, and Sparks before Metal Sparks. "METAL" shows that case is
	// ignored.
	for (const Case &c : {Case{"explosion", "GaussExplosion"}, Case{"sprite", "Sprite Spray"},
			 Case{"sparks", "Sparks"}, Case{"METAL", "Metal Sparks"}, Case{"dust", "Dust"}})
	{
		CTempEntTester *tester = CTempEntTester::CreateTester(Vector(0, 0, 0), QAngle(0, 0, 0), "5", c.fragment);
		ASSERT_NE(tester, nullptr) << c.fragment;
		// Handed to the context, so the tester is removed with the other entities of the test.
		m_Context.Track(tester);
		EXPECT_STREQ(tester->m_pCurrent->DebugName(), c.found) << c.fragment;
	}
}

namespace
{
// Sends sparks to the player while it takes damage, and notes the effects
// interface's predicting player then.
class CSparkingTarget : public CBaseEntity
{
public:
	// Runs from inside ApplyPendingMultiDamage, so both the send and the reading of the effects
	// interface see the state while the damage applies.
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		CRecipientFilter filter;
		filter.AddPlayer(m_pPlayer);
		const Vector at(1, 2, 3);
		// The filter holds only the predicting player. Were he still set in the temp-entity
		// system, he would be taken out and nothing would be sent.
		g_pTempEnts->Sparks(filter, 0.0f, &at, 1, 1, nullptr);
		m_pEffectsPredicting = CEffectsServer::GetInstance()->GetPredictingPlayer();
		return 1;
	}
	// Must be set before any damage, since ApplyDamage adds it to the filter.
	CBaseEntity *m_pPlayer = nullptr;
	CBaseEntity *m_pEffectsPredicting = nullptr;
};
} // namespace

TEST_F(TempEntitiesTest, DamageEffectsReachThePredictingPlayer)
{
	CBasePlayer *player = Player(1);
	CSparkingTarget *target = static_cast<CSparkingTarget *>(m_Context.Make<CSparkingTarget>("info_target"));
	target->StoreTakeDamageMode(2);
	target->m_iHealth = 100;
	target->m_pPlayer = player;
	// Damage gathered earlier is held outside the test, so it is cleared to leave just the hit
	// added below.
	ResetMultiDamage();
	IPredictionSystem::SetPredictingPlayerForAll(player);
	// This only gathers the hit; the target's ApplyDamage runs in the next call. The predicting
	// player has to be set before that, or there would be nothing to let go of.
	AddMultiDamage(CTakeDamageInfo(player, player, Vector(1, 0, 0), Vector(0, 0, 0), 5.0f, DMG_BULLET), target);
	ApplyPendingMultiDamage();
	ASSERT_EQ(m_Engine.TempEntities().size(), 1u);
	EXPECT_EQ(Last().recipients, std::vector<int>{1});
	// Only the temp-entity system lets go, and only while the damage applies.
	EXPECT_EQ(target->m_pEffectsPredicting, player);
	// The player is back once the damage is done, so later effects leave him out again.
	EXPECT_EQ(g_TempEntsSystem.GetPredictingPlayer(), player);
}
