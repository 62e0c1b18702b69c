// The entity utility services: teams, decal removal, buoyancy, box
// intersection, the sky camera, local-to-world points, players in a
// hierarchy, the physics-object exchange, caption recipients, the player
// forwards and the contact blocker of a push.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/iphysicssurfaceprops.h"
#include "engine/ivphysics.h"
#include "entitytest.h"
#include "nullphysicsobject.h"
#include "server/core/entity/baseentity.h"
#include "game_shared/entity/entitydataobjects.h"
#include "server/core/level/entitylist.h"
#include "game_shared/util/recipientfilter.h"
#include "server/core/util/entityutils.h"
#include "server/game/team.h"
#include "server/physics/physicshook.h"
#include "server/mapents/skycamera.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"

namespace
{
// The engine: points with x below 0 lie in area 1, the others in area 2;
// the clients' settings come from a table.
class CServicesEngine final : public CFakeEngine
{
public:
	int GetArea(const Vector &origin) override { return origin.x < 0.0f ? 1 : 2; }
	const char *GetClientConVarValue(int clientIndex, const char *name) override
	{
		auto found = m_Settings.find({clientIndex, name});
		return found == m_Settings.end() ? "" : found->second.c_str();
	}
	std::map<std::pair<int, std::string>, std::string> m_Settings;
};

// Densities by material index: 0 stone (2400), 1 wood (700).
class CDensityProps final : public IPhysicsSurfaceProps
{
public:
	int ParseSurfaceData(const char *, const char *) override { return 0; }
	int SurfacePropCount() const override { return 2; }
	int GetSurfaceIndex(const char *) const override { return -1; }
	const char *GetPropName(int) const override { return nullptr; }
	void GetPhysicsProperties(int index, float *density, float *, float *, float *) const override
	{
		if (density)
			*density = index == 1 ? 700.0f : 2400.0f;
	}
};

struct Contact
{
	IPhysicsObject *other;
	Vector normal;
	float force;
};

// A physics object with a material and a list of contacts.
class CContactObject final : public CNullPhysicsObject, public IPhysicsContactSnapshot
{
public:
	explicit CContactObject(CBaseEntity *owner = nullptr) : m_pOwner(owner) {}

	void *GetGameData() const override { return m_pOwner; }
	int GetMaterialIndex() const override { return m_nMaterial; }
	IPhysicsContactSnapshot *CreateContactSnapshot() override
	{
		m_nCursor = 0;
		m_nSnapshots++;
		return this;
	}
	void DestroyContactSnapshot(IPhysicsContactSnapshot *snapshot) override { m_nSnapshots--; }

	bool IsValid() const override { return m_nCursor < m_Contacts.size(); }
	IPhysicsObject *GetOtherObject() const override { return m_Contacts[m_nCursor].other; }
	// The snapshot's contact point; the physics object's own stays visible.
	using CNullPhysicsObject::GetContactPoint;
	void GetContactPoint(Vector &point) const override { point.Init(0.0f, 0.0f, 0.0f); }
	void GetSurfaceNormal(Vector &normal) const override { normal = m_Contacts[m_nCursor].normal; }
	float GetNormalForce() const override { return m_Contacts[m_nCursor].force; }
	void NextContact() override { m_nCursor++; }

	CBaseEntity *m_pOwner;
	int m_nMaterial = 0;
	std::vector<Contact> m_Contacts;
	size_t m_nCursor = 0;
	int m_nSnapshots = 0;
};

class EntityServicesTest : public EntityTest<CServicesEngine>
{
protected:
	void SetUp() override
	{
		m_SavedServices = g_EntityCoreServices;
		m_Engine.Globals().m_nMaxClients = 2;
	}
	void TearDown() override
	{
		// The physics objects are the tests' own.
		m_Context.RemoveEntities([](CBaseEntity *entity) { entity->m_pPhysicsObject = nullptr; });
		ExpectNoLeftovers();
		g_EntityCoreServices = m_SavedServices;
	}
	CBaseEntity *Make(bool serverOnly = false)
	{
		return m_Context.Finish(new CBaseEntity(serverOnly), "info_target");
	}
	CBasePlayer *MakePlayer(int client)
	{
		m_Context.ReserveEdict(client);
		return m_Context.Make<CBasePlayer>("player");
	}
	// A box of half size h at the point.
	CBaseEntity *Box(const Vector &origin, float h, bool serverOnly = false)
	{
		CBaseEntity *entity = Make(serverOnly);
		entity->CollisionProp()->SetSolidKind(SOLID_BBOX);
		entity->SetCollisionBounds(Vector(-h, -h, -h), Vector(h, h, h));
		entity->SetAbsoluteOrigin(origin);
		return entity;
	}

	EntityCoreServices m_SavedServices;
};

TEST_F(EntityServicesTest, TeamsComeFromTheTeamNumber)
{
	// Teams 1 and 2 exist; 0 and others do not.
	CTeam *teams[3] = {nullptr, m_Context.Make<CTeam>("team_manager"), m_Context.Make<CTeam>("team_manager")};
	teams[1]->Init("Blue", 1);
	teams[2]->Init("Red", 2);
	g_Teams.AddToTail(nullptr);
	g_Teams.AddToTail(teams[1]);
	g_Teams.AddToTail(teams[2]);

	CBaseEntity *blue = Make();
	CBaseEntity *alsoBlue = Make();
	CBaseEntity *red = Make();
	CBaseEntity *none = Make();
	CBaseEntity *alsoNone = Make();
	blue->StoreTeamNumber(1);
	alsoBlue->StoreTeamNumber(1);
	red->StoreTeamNumber(2);
	none->StoreTeamNumber(7);
	alsoNone->StoreTeamNumber(0);

	EXPECT_EQ(blue->TeamNumber(), 1);
	EXPECT_EQ(blue->TeamEntity(), teams[1]);
	EXPECT_STREQ(blue->TeamNameText(), "Blue");
	EXPECT_STREQ(red->TeamNameText(), "Red");
	EXPECT_EQ(none->TeamEntity(), nullptr);
	EXPECT_STREQ(none->TeamNameText(), "");

	EXPECT_TRUE(blue->SameTeamAs(alsoBlue));
	EXPECT_FALSE(blue->SameTeamAs(red));
	EXPECT_FALSE(blue->SameTeamAs(nullptr));
	// Numbers without a team entity count as one team.
	EXPECT_TRUE(none->SameTeamAs(alsoNone));

	// Without the game's teams there is no team entity at all.
	g_Teams.RemoveAll();
	EXPECT_EQ(blue->TeamEntity(), nullptr);
	EXPECT_STREQ(blue->TeamNameText(), "");
}

TEST_F(EntityServicesTest, RemovingDecalsTellsTheClientSideObject)
{
	CBaseEntity *entity = Make();
	entity->RemoveDecals();
	ASSERT_EQ(m_Engine.SentMessages().size(), 1u);
	const CFakeEngine::SentMessage &message = m_Engine.SentMessages()[0];
	EXPECT_TRUE(message.entityMessage);
	EXPECT_EQ(message.entityIndex, entity->EntityIndex());
	EXPECT_FALSE(message.reliable);
	EXPECT_EQ(message.bits, 8);
	EXPECT_EQ(message.data, std::vector<uint8>{1});

	// An entity without an edict has no client-side object to tell.
	Make(true)->RemoveDecals();
	EXPECT_EQ(m_Engine.SentMessages().size(), 1u);
}

TEST_F(EntityServicesTest, OnlyMaterialsLighterThanWaterFloat)
{
	CDensityProps props;
	IPhysicsSurfaceProps *saved = g_pSurfaceProps;
	g_pSurfaceProps = &props;
	CBaseEntity *entity = Make();
	CContactObject object(entity);
	object.m_nMaterial = 1;

	EXPECT_FALSE(entity->FloatsInFluid());
	entity->AddEngineFlags(EFL_FLOATS_BY_DENSITY);
	EXPECT_FALSE(entity->FloatsInFluid());
	entity->m_pPhysicsObject = &object;
	EXPECT_TRUE(entity->FloatsInFluid());
	object.m_nMaterial = 0;
	EXPECT_FALSE(entity->FloatsInFluid());
	entity->m_pPhysicsObject = nullptr;
	g_pSurfaceProps = saved;
}

TEST_F(EntityServicesTest, BoxesIntersectOnlyBetweenEntitiesWithEdicts)
{
	CBaseEntity *a = Box(Vector(0, 0, 0), 10.0f);
	CBaseEntity *b = Box(Vector(15, 0, 0), 10.0f);
	CBaseEntity *far = Box(Vector(25, 0, 0), 4.0f);
	CBaseEntity *serverOnly = Box(Vector(5, 0, 0), 10.0f, true);
	EXPECT_TRUE(a->Intersects(b));
	EXPECT_TRUE(b->Intersects(a));
	EXPECT_FALSE(a->Intersects(far));
	EXPECT_FALSE(a->Intersects(serverOnly));
	EXPECT_FALSE(serverOnly->Intersects(a));
	EXPECT_FALSE(a->Intersects(nullptr));

	// The boxes turn with their entities: a long thin box turned across the
	// gap reaches the other.
	CBaseEntity *bar = Make();
	bar->CollisionProp()->SetSolidKind(SOLID_OBB);
	bar->SetCollisionBounds(Vector(-1, -20, -1), Vector(1, 20, 1));
	bar->SetAbsoluteOrigin(Vector(0, 0, 30));
	CBaseEntity *side = Box(Vector(18, 0, 30), 2.0f);
	EXPECT_FALSE(bar->Intersects(side));
	bar->SetAbsoluteAngles(QAngle(0, 90, 0));
	EXPECT_TRUE(bar->Intersects(side));
}

TEST_F(EntityServicesTest, TheSkyCameraIsTheFirstWhoseAreaIsConnected)
{
	CBaseEntity *entity = Box(Vector(50, 0, 0), 4.0f);
	EXPECT_EQ(entity->FindSkyCamera(), nullptr);

	// The list runs newest first: cameras in areas 6, 5, 4.
	CSkyCamera *cameras[3];
	for (int i = 0; i < 3; ++i)
	{
		cameras[i] = m_Context.Make<CSkyCamera>("sky_camera");
		cameras[i]->m_skyboxData.area = 4 + i;
	}
	m_Engine.ConnectAreas(2, 5);
	m_Engine.ConnectAreas(2, 4);
	EXPECT_EQ(entity->FindSkyCamera(), cameras[1]) << "the newest camera whose area is connected";
	// From area 1 no camera is seen.
	entity->SetAbsoluteOrigin(Vector(-50, 0, 0));
	EXPECT_EQ(entity->FindSkyCamera(), nullptr);
}

TEST_F(EntityServicesTest, LocalPointsGoThroughTheMoveParentsFrame)
{
	CBaseEntity *parent = Make();
	CBaseEntity *child = Make();
	Vector out;
	child->ComputeAbsPosition(Vector(10, 0, 0), &out);
	EXPECT_EQ(out, Vector(10, 0, 0));

	parent->SetAbsoluteOrigin(Vector(100, 0, 0));
	parent->SetAbsoluteAngles(QAngle(0, 90, 0));
	child->AttachToParent(parent, 0);
	child->ComputeAbsPosition(Vector(10, 0, 0), &out);
	EXPECT_NEAR(out.x, 100.0f, 1e-4f);
	EXPECT_NEAR(out.y, 10.0f, 1e-4f);
	EXPECT_NEAR(out.z, 0.0f, 1e-4f);
	// The parent's frame is brought up to date first.
	parent->SetAbsoluteOrigin(Vector(0, 0, 50));
	child->ComputeAbsPosition(Vector(10, 0, 0), &out);
	EXPECT_NEAR(out.x, 0.0f, 1e-4f);
	EXPECT_NEAR(out.y, 10.0f, 1e-4f);
	EXPECT_NEAR(out.z, 50.0f, 1e-4f);
}

TEST_F(EntityServicesTest, APlayerAnywhereBelowCounts)
{
	CBaseEntity *platform = Make();
	CBaseEntity *crate = Make();
	CBaseEntity *lamp = Make();
	CBasePlayer *player = MakePlayer(1);
	crate->AttachToParent(platform, 0);
	lamp->AttachToParent(platform, 0);
	EXPECT_FALSE(platform->HasPlayerInHierarchy());
	player->AttachToParent(crate, 0);
	EXPECT_TRUE(platform->HasPlayerInHierarchy());
	EXPECT_TRUE(crate->HasPlayerInHierarchy());
	EXPECT_TRUE(player->HasPlayerInHierarchy());
	EXPECT_FALSE(lamp->HasPlayerInHierarchy());
}

TEST_F(EntityServicesTest, SwappingThePhysicsObjectKeepsTheOldOne)
{
	CBaseEntity *entity = Make();
	CContactObject first(entity), second(entity);
	{
		CSpewCapture spew;
		entity->SwapPhysicsObject(&first);
		EXPECT_EQ(spew.Text(), "Bad vphysics swap for info_target\n");
	}
	EXPECT_EQ(entity->PhysicsObject(), &first);
	{
		CSpewCapture spew;
		entity->SwapPhysicsObject(&second);
		EXPECT_EQ(spew.Text(), "");
	}
	EXPECT_EQ(entity->PhysicsObject(), &second);

	// Swapping in none also takes the entity off the shadow list.
	CUtlLinkedList<CHandle<CBaseEntity>> shadows;
	g_pShadowEntityList = &shadows;
	PhysicsAddShadowEntity(entity);
	const int before = PhysicsShadowEntityCount();
	entity->SwapPhysicsObject(nullptr);
	EXPECT_EQ(entity->PhysicsObject(), nullptr);
	EXPECT_EQ(PhysicsShadowEntityCount(), before - 1);
	g_pShadowEntityList = nullptr;
}

TEST_F(EntityServicesTest, PlayersWhoTurnedCaptionsOffAreLeftOut)
{
	CBasePlayer *first = MakePlayer(1);
	CBasePlayer *second = MakePlayer(2);
	struct Case
	{
		const char *setting;
		bool kept;
	};
	const Case cases[] = {{"", true}, {"0", false}, {"1", true}, {"off", false}};
	for (const Case &c : cases)
	{
		m_Engine.m_Settings[{2, "closecaption"}] = c.setting;
		CRecipientFilter filter;
		filter.AddPlayer(first);
		filter.AddPlayer(second);
		first->RemoveNonCaptionedRecipients(filter);
		ASSERT_EQ(filter.RecipientCount(), c.kept ? 2 : 1) << c.setting;
		EXPECT_EQ(filter.RecipientAt(0), 1);
	}
}

TEST_F(EntityServicesTest, PlayerForwardsReachOnlyPlayers)
{
	CBaseEntity *crate = Make();
	CBasePlayer *player = MakePlayer(1);
	// Nothing reaches an entity that is no player, or none.
	AddPlayerScore(crate, 5, false);
	AddPlayerTeamScore(crate, 5);
	AddPlayerViewPunch(crate, QAngle(3, 0, 0));
	AddPlayerScore(nullptr, 5, false);

	AddPlayerScore(player, -2, true);
	EXPECT_EQ(player->FragCount(), -2);
	AddPlayerScore(player, -2, false);
	EXPECT_EQ(player->FragCount(), -2);
	AddPlayerTeamScore(player, 3); // no team: nothing to do
	AddPlayerViewPunch(player, QAngle(4, 0, 0));
	EXPECT_EQ(player->m_Local.m_vecPunchAngleVel, QAngle(80, 0, 0));
}

TEST_F(EntityServicesTest, TheBlockerIsTheHardestPushingContactOutsideThePush)
{
	CBaseEntity *pusher = Make();
	CBaseEntity *rider = Make();
	CBaseEntity *wall = Make();
	CBaseEntity *crate = Make();
	CContactObject object(pusher), riderObject(rider), wallObject(wall), crateObject(crate), loose(nullptr);
	physicspushlist_t pushList = {};
	pushList.pushedCount = 1;
	pushList.pushedEnts[0] = rider;
	const Vector direction(1, 0, 0);

	EXPECT_EQ(FindPhysicsContactBlocker(&object, &pushList, direction), nullptr);

	struct Case
	{
		std::vector<Contact> contacts;
		CBaseEntity *expected;
	};
	const Case cases[] = {
		// The rider comes first but is pushed along; the wall presses back.
		{{{&riderObject, Vector(1, 0, 0), 50.0f}, {&wallObject, Vector(1, 0, 0), 10.0f}}, wall},
		// A contact without an entity leaves the choice open.
		{{{&loose, Vector(1, 0, 0), 99.0f}, {&crateObject, Vector(-1, 0, 0), 5.0f}}, crate},
		// The first choice stands against a weaker later contact.
		{{{&wallObject, Vector(1, 0, 0), 20.0f}, {&crateObject, Vector(1, 0, 0), 10.0f}}, wall},
		// The harder one wins.
		{{{&wallObject, Vector(1, 0, 0), 20.0f}, {&crateObject, Vector(1, 0, 0), 30.0f}}, crate},
		// After a pushed first choice, a contact must press along the push.
		{{{&riderObject, Vector(1, 0, 0), 50.0f}, {&crateObject, Vector(-1, 0, 0), 10.0f}}, rider},
	};
	for (const Case &c : cases)
	{
		object.m_Contacts = c.contacts;
		EXPECT_EQ(FindPhysicsContactBlocker(&object, &pushList, direction), c.expected);
	}
	EXPECT_EQ(object.m_nSnapshots, 0);
}
} // namespace
