// The decal temp entities: "r_decals" 0 keeps BSP, footprint, world and
// received player decals off (a world decal still records); entity 0 with a
// hit box decals the static prop one below; network indices out of range
// place nothing; a player's logo is found by its checksum and copied once.
#include "client/effects/tedecals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/core/entity/baseentity.h"
#include "client/effects/tempentssystem.h"
#include "engine/iefx.h"
#include "engine/iengineclient.h"
#include "engine/ifilesystem.h"
#include "engine/imaterial.h"
#include "engine/imaterialsystem.h"
#include "engine/istaticpropmgr.h"
#include "engine/itexture.h"
#include "existingfiles.h"
#include "game_shared/util/recipientfilter.h"
#include "spewcapture.h"
#include "tetestsupport.h"
#include "tier1/appsystems.h"
#include "tier1/convar.h"
#include "tier1/keyvalues.h"

namespace
{
// Keeps each decal shot and each player decal as a line.
class CDecalEffects final : public IVEfx
{
public:
	DynamicLight *AllocateDynamicLight(int) override { return nullptr; }
	void ShootBrushDecal(int decalIndex, int entityIndex, const EngineModel *, const Vector &, const QAngle &,
		const Vector &position, const Vector &, int flags) override
	{
		m_Shots.push_back("decal " + std::to_string(decalIndex) + " on " + std::to_string(entityIndex) + " at " +
						  std::to_string(int(position.x)) + " flags " + std::to_string(flags));
	}
	void ShootPlayerDecal(IMaterial *material, int userValue, int entityIndex, const EngineModel *, const Vector &,
		const QAngle &, const Vector &, const unsigned char colour[4]) override
	{
		m_Shots.push_back(std::string("logo ") + material->GetName() + " player " + std::to_string(userValue) +
						  " on " + std::to_string(entityIndex) + " alpha " + std::to_string(colour[3]));
	}
	std::vector<std::string> m_Shots;
};

class CStaticPropDecals final : public IStaticPropMgrClient
{
public:
	void AddDecalToStaticProp(const Vector &, const Vector &, int index, int decalIndex, bool doTrace,
		CTraceResult &) override
	{
		m_Props.push_back(index);
		EXPECT_FALSE(doTrace);
	}
	std::vector<int> m_Props;
};

// Player 3 has a logo of checksum bytes 12 AB 00 FF; copies succeed and
// make the destination exist.
class CLogoEngine final : public IEngineClient
{
public:
	bool GetPlayerInfo(int clientIndex, EnginePlayerInfo *info) override
	{
		*info = EnginePlayerInfo{};
		const unsigned char bytes[4] = {0x12, 0xAB, 0x00, 0xFF};
		if (clientIndex == 3)
			std::memcpy(&info->m_CustomFiles[0], bytes, 4);
		return clientIndex >= 1 && clientIndex <= 4;
	}
	int Cmd_Argc() override { return 0; }
	const char *Cmd_Argv(int) override { return ""; }
	void ClientCmd(const char *) override {}
	void FireEvents() override {}
	void GetViewAngles(QAngle &angles) override { angles = QAngle(0, 0, 0); }
	void SetViewAngles(const QAngle &) override {}
	int GetLocalPlayer() override { return 1; }
	bool IsInGame() override { return true; }
	int GetTickCount() override { return 0; }
	void ServerCmd(const char *, bool) override {}
	bool CopyLocalFile(const char *source, const char *destination) override
	{
		m_Copies.push_back(std::string(source) + " -> " + destination);
		m_pFiles->insert(destination);
		return true;
	}
	int DecalIndexByName(const char *name) override { return std::string(name) == "Scorch" ? 9 : -1; }
	const char *DecalNameByIndex(int index) override { return index == 9 ? "Scorch" : ""; }
	std::set<std::string> *m_pFiles = nullptr;
	std::vector<std::string> m_Copies;
};

class CNamedMaterial final : public IMaterial
{
public:
	explicit CNamedMaterial(std::string name) : m_Name(std::move(name)) {}
	void IncrementReferenceCount() override {}
	void DecrementReferenceCount() override {}
	const char *GetName() const override { return m_Name.c_str(); }
	std::string m_Name;
};

class CNamedTexture final : public ITexture
{
public:
	void IncrementReferenceCount() override {}
	void DecrementReferenceCount() override {}
};

// Knows the logo material of player 3 and the texture of its logo; keeps
// every lookup as "group:name".
class CLogoMaterials final : public IMaterialSystem
{
public:
	IMaterial *FindMaterial(const char *name, const char *group, bool, const char *) override
	{
		m_Lookups.push_back(std::string(group) + ":" + name);
		return std::string(name) == "decals/playerlogo03" ? &m_Logo : nullptr;
	}
	IMaterial *CreateMaterial(const char *, KeyValues *) override { return nullptr; }
	ITexture *FindTexture(const char *name, const char *group, bool) override
	{
		m_Lookups.push_back(std::string(group) + ":" + name);
		return std::string(name) == "temp/12ab00ff" ? &m_Texture : nullptr;
	}
	ITexture *CreateProceduralTexture(const char *, const char *, int, int, int, int) override { return nullptr; }
	ITexture *CreateRenderTargetTexture(int, int, int, int, int, uint32, bool) override { return nullptr; }
	CNamedMaterial m_Logo{"decals/playerlogo03"};
	CNamedTexture m_Texture;
	std::vector<std::string> m_Lookups;
};

class TempEntityDecalsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_pSavedEffects = effects;
		m_pSavedProps = staticpropmgr;
		m_pSavedEngine = engine;
		m_pSavedFiles = g_pFullFileSystem;
		m_pSavedMaterials = g_pActiveMaterialSystem;
		effects = &m_Effects;
		staticpropmgr = &m_Props;
		engine = &m_Engine;
		g_pFullFileSystem = &m_Files;
		g_pActiveMaterialSystem = &m_Materials;
		m_Engine.m_pFiles = &m_Files.m_Names;
		m_nSavedDecals = r_decals.GetInt();
		m_pWorld = new C_BaseEntity;
		m_pWorld->InitNetworkedEntity(0, 1);
		m_pWall = new C_BaseEntity;
		m_pWall->InitNetworkedEntity(20, 1);
	}
	void TearDown() override
	{
		m_pWall->ReleaseObject();
		m_pWorld->ReleaseObject();
		r_decals.SetIntValue(m_nSavedDecals);
		effects = m_pSavedEffects;
		staticpropmgr = m_pSavedProps;
		engine = m_pSavedEngine;
		g_pFullFileSystem = m_pSavedFiles;
		g_pActiveMaterialSystem = m_pSavedMaterials;
	}

	// Every decal receiver once: BSP and footprint on the wall, a world
	// decal, a player decal of player 3 on the wall, an entity decal on
	// static prop 4 and one projected decal (which meets nothing).
	void ReceiveEveryDecal()
	{
		g_TEBSPDecal.m_vecOrigin.Init(1, 0, 0);
		g_TEBSPDecal.m_nEntity = 20;
		g_TEBSPDecal.m_nIndex = 9;
		g_TEBSPDecal.PostDataUpdate(DATA_UPDATE_CREATED);
		g_TEFootprintDecal.m_vecOrigin.Init(2, 0, 0);
		g_TEFootprintDecal.m_nEntity = 20;
		g_TEFootprintDecal.m_nIndex = 9;
		g_TEFootprintDecal.PostDataUpdate(DATA_UPDATE_CREATED);
		g_TEWorldDecal.m_vecOrigin.Init(3, 0, 0);
		g_TEWorldDecal.m_nIndex = 9;
		g_TEWorldDecal.PostDataUpdate(DATA_UPDATE_CREATED);
		g_TEPlayerDecal.m_vecOrigin.Init(4, 0, 0);
		g_TEPlayerDecal.m_nEntity = 20;
		g_TEPlayerDecal.m_nPlayer = 3;
		g_TEPlayerDecal.PostDataUpdate(DATA_UPDATE_CREATED);
		g_TEDecal.m_vecOrigin.Init(5, 0, 0);
		g_TEDecal.m_nEntity = 0;
		g_TEDecal.m_nHitbox = 5;
		g_TEDecal.m_nIndex = 9;
		g_TEDecal.PostDataUpdate(DATA_UPDATE_CREATED);
	}

	CDecalEffects m_Effects;
	CStaticPropDecals m_Props;
	CLogoEngine m_Engine;
	CExistingFiles m_Files;
	CLogoMaterials m_Materials;
	C_BaseEntity *m_pWorld = nullptr;
	C_BaseEntity *m_pWall = nullptr;
	IVEfx *m_pSavedEffects = nullptr;
	IStaticPropMgrClient *m_pSavedProps = nullptr;
	IEngineClient *m_pSavedEngine = nullptr;
	IFileSystem *m_pSavedFiles = nullptr;
	IMaterialSystem *m_pSavedMaterials = nullptr;
	int m_nSavedDecals = 0;
};
} // namespace

// The records and the tables follow the server's classes.
TEST_F(TempEntityDecalsTest, TheRecordsAndTablesFollowTheServer)
{
	struct Case
	{
		C_BaseTempEntity *object;
		const char *network;
		std::vector<std::string> props;
	};
	const Case cases[] = {
		{&g_TEBSPDecal, "CTEBSPDecal", {"m_vecOrigin", "m_nEntity", "m_nIndex"}},
		{&g_TEDecal, "CTEDecal", {"m_vecOrigin", "m_vecStart", "m_nEntity", "m_nHitbox", "m_nIndex"}},
		{&g_TEFootprintDecal, "CTEFootprintDecal",
			{"m_vecOrigin", "m_vecDirection", "m_nEntity", "m_nIndex", "m_chMaterialType"}},
		{&g_TEPlayerDecal, "CTEPlayerDecal", {"m_vecOrigin", "m_nEntity", "m_nPlayer"}},
		{&g_TEProjectedDecal, "CTEProjectedDecal", {"m_vecOrigin", "m_angRotation", "m_flDistance", "m_nIndex"}},
		{&g_TEWorldDecal, "CTEWorldDecal", {"m_vecOrigin", "m_nIndex"}},
	};
	for (const Case &c : cases)
	{
		CClientClassRecord *record = c.object->GetNetworkClass();
		ASSERT_NE(record, nullptr);
		EXPECT_STREQ(record->GetName(), c.network);
		EXPECT_EQ(record->m_pCreateEventFn(), static_cast<IClientNetworkable *>(c.object));
		EXPECT_EQ(ReceivedPropNames(record), c.props) << c.network;
	}
	EXPECT_EQ(g_TEFootprintDecal.m_chMaterialType, 'C');
}

// "r_decals" 0: no BSP, footprint, world or received player decal, but the
// world decal still records "TE_WorldDecal" and the entity decal (static
// prop 4) still goes on; at 1 every one is placed, the logo copied once.
TEST_F(TempEntityDecalsTest, DecalsFollowRDecalsAndStillRecord)
{
	CRecordingToolsScope tools;
	m_Files.m_Names.insert("downloads/12ab00ff.dat");
	r_decals.SetIntValue(0);
	ReceiveEveryDecal();
	EXPECT_TRUE(m_Engine.m_Copies.empty());
	EXPECT_TRUE(m_Effects.m_Shots.empty());
	EXPECT_EQ(m_Props.m_Props, (std::vector<int>{4}));
	ASSERT_EQ(tools.Messages().size(), 2u);
	EXPECT_NE(tools.Messages()[0].find("TE_WorldDecal"), std::string::npos) << tools.Messages()[0];
	EXPECT_NE(tools.Messages()[0].find("decalname=Scorch"), std::string::npos) << tools.Messages()[0];
	EXPECT_NE(tools.Messages()[1].find("TE_Decal"), std::string::npos) << tools.Messages()[1];
	EXPECT_NE(tools.Messages()[1].find("hitbox=5"), std::string::npos) << tools.Messages()[1];

	r_decals.SetIntValue(1);
	m_Props.m_Props.clear();
	tools.Clear();
	ReceiveEveryDecal();
	// The brush entity's decal carries flags 1, the footprint and the world
	// decal none.
	EXPECT_EQ(m_Effects.m_Shots, (std::vector<std::string>{"decal 9 on 20 at 1 flags 1", "decal 9 on 20 at 2 flags 0",
									 "decal 9 on 0 at 3 flags 0", "logo decals/playerlogo03 player 3 on 20 alpha 255"}));
	EXPECT_EQ(m_Props.m_Props, (std::vector<int>{4}));
	EXPECT_EQ(tools.Messages().size(), 2u);
}

// Player 3 with checksum bytes 12 AB 00 FF: "decals/playerlogo03", the logo
// "12ab00ff", copied from the downloads the first time only; a player
// without a logo, or a number outside 1..64, gets nothing.
TEST_F(TempEntityDecalsTest, PlayerLogosAreFoundByChecksumAndCopiedOnce)
{
	COnePlayerFilter filter;
	const Vector position(8, 0, 0);
	m_Files.m_Names.insert("downloads/12ab00ff.dat");
	g_TempEntsSystem.PlayerDecal(filter, 0.0f, &position, 3, 20);
	g_TempEntsSystem.PlayerDecal(filter, 0.0f, &position, 3, 20);
	EXPECT_EQ(m_Engine.m_Copies, (std::vector<std::string>{"downloads/12ab00ff.dat -> materials/temp/12ab00ff.vtf"}));
	EXPECT_EQ(m_Effects.m_Shots.size(), 2u);
	EXPECT_EQ(m_Materials.m_Lookups[0], "Decal textures:decals/playerlogo03");
	EXPECT_EQ(m_Materials.m_Lookups[1], "Decal textures:temp/12ab00ff");

	m_Effects.m_Shots.clear();
	m_Materials.m_Lookups.clear();
	for (const int player : {1, 0, -1, 65, 0x7FFFFFFF})
		g_TempEntsSystem.PlayerDecal(filter, 0.0f, &position, player, 20);
	g_TempEntsSystem.PlayerDecal(filter, 0.0f, &position, 3, 4000); // no such entity
	EXPECT_TRUE(m_Effects.m_Shots.empty());
	EXPECT_TRUE(m_Materials.m_Lookups.empty()) << "player 1 has no logo; the others are never looked up";

	char name[16];
	const unsigned char bytes[4] = {0x12, 0xAB, 0x00, 0xFF};
	uint32 checksum;
	std::memcpy(&checksum, bytes, 4);
	PlayerLogoName(checksum, name, sizeof(name));
	EXPECT_STREQ(name, "12ab00ff");
	for (const char *good : {"12ab00ff", "0000ABCD"})
		EXPECT_TRUE(IsPlayerLogoName(good)) << good;
	for (const char *bad : {"", "12ab00f", "12ab00ff0", "../x/abc", "12ab00fg", "12ab 0ff"})
		EXPECT_FALSE(IsPlayerLogoName(bad)) << bad;
}

// Indices from the network: an entity number outside the list places
// nothing (a BSP decal says so at developer level 1), a hit box below 1 on
// entity 0 is the world's (no static prop), and only world decals record.
TEST_F(TempEntityDecalsTest, IndicesOutOfRangeFindNothing)
{
	CRecordingToolsScope tools;
	r_decals.SetIntValue(1);
	CSpewCapture spew;
	for (const int entity : {-1, 5000, 0x7FFFFFFF})
	{
		g_TEBSPDecal.m_nEntity = entity;
		g_TEBSPDecal.PostDataUpdate(DATA_UPDATE_CREATED);
		g_TEFootprintDecal.m_nEntity = entity;
		g_TEFootprintDecal.PostDataUpdate(DATA_UPDATE_CREATED);
		g_TEDecal.m_nEntity = entity;
		g_TEDecal.m_nHitbox = 3;
		g_TEDecal.PostDataUpdate(DATA_UPDATE_CREATED);
	}
	EXPECT_TRUE(spew.Contains("Decal: entity = 5000")) << spew.Text();
	g_TEDecal.m_nEntity = 0;
	for (const int hitbox : {0, -3, -0x7FFFFFFF, std::numeric_limits<int>::min()})
	{
		g_TEDecal.m_nHitbox = hitbox;
		g_TEDecal.PostDataUpdate(DATA_UPDATE_CREATED);
	}
	EXPECT_TRUE(m_Effects.m_Shots.empty());
	EXPECT_TRUE(m_Props.m_Props.empty());
	EXPECT_EQ(tools.Messages().size(), 4u) << "the four decals on entity 0";
}

// A replayed world decal reads its decal back by name; a projected decal
// records its keys and places nothing when it meets nothing.
TEST_F(TempEntityDecalsTest, ReplaysAndProjections)
{
	r_decals.SetIntValue(1);
	KeyValues *record = new KeyValues("TempEntity");
	record->WriteInt("te", 1);
	record->WriteFloat("originx", 12.0f);
	record->WriteString("decalname", "Scorch");
	CBroadcastRecipientFilter everyone;
	ReplayWorldDecal(record, everyone);
	record->Destroy();
	EXPECT_EQ(m_Effects.m_Shots, (std::vector<std::string>{"decal 9 on 0 at 12 flags 0"}));

	CRecordingToolsScope tools;
	COnePlayerFilter filter;
	const Vector position(0, 0, 0);
	const QAngle angles(0, 90, 0);
	g_TempEntsSystem.ProjectDecal(filter, 0.0f, &position, &angles, 64.0f, 9);
	ASSERT_EQ(tools.Messages().size(), 1u);
	EXPECT_NE(tools.Messages()[0].find("TE_ProjectDecal"), std::string::npos);
	EXPECT_NE(tools.Messages()[0].find("distance=64"), std::string::npos) << tools.Messages()[0];
	EXPECT_EQ(m_Effects.m_Shots.size(), 1u);
	EXPECT_TRUE(m_Props.m_Props.empty());
}
