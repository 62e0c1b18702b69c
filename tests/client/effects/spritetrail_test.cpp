// The sprite trail's ring: sampling by distance and time, the 65th point,
// restored indices kept inside the ring, bounds and the skybox conversion.
#include "client/effects/spritetrail.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "client/core/engineinterfaces.h"
#include "client/effects/spritemodeldata.h"
#include "fakemodelinfoclient.h"
#include "particletest.h"
#include "tier1/appsystems.h"
#include "game/receivetable.h"
#include "testglobals.h"

namespace
{
class SpriteTrailTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_Trail.m_flLifeTime = 1.0f;
		m_Trail.m_flStartWidth = 8.0f;
	}
	// Moves the head and runs one frame's think a sampling period later.
	void Step(const Vector &head)
	{
		m_Trail.SetAbsoluteOrigin(head);
		m_Globals->m_flCurTime += 0.015625f;
		m_Trail.RunClientThink();
	}

	CScopedTestGlobals m_Globals{gpGlobals, 10.0f, 667};
	C_SpriteTrail m_Trail;
};
} // namespace

TEST_F(SpriteTrailTest, AStationaryTrailKeepsOnePointAndTheSixtyFifthDropsTheOldest)
{
	for (int i = 0; i < 5; ++i)
		Step(Vector(0, 0, 0));
	EXPECT_EQ(m_Trail.StepCount(), 1);
	// A head 2 units on is not far enough.
	Step(Vector(2, 0, 0));
	EXPECT_EQ(m_Trail.StepCount(), 1);
	for (int i = 1; i <= 64; ++i)
		Step(Vector(static_cast<float>(10 * i), 0, 0));
	EXPECT_EQ(m_Trail.StepCount(), 64);
	EXPECT_EQ(m_Trail.TrailPointAt(0)->m_vecScreenPos, Vector(10, 0, 0));
	EXPECT_EQ(m_Trail.TrailPointAt(63)->m_vecScreenPos, Vector(640, 0, 0));
}

TEST_F(SpriteTrailTest, SamplingWaitsAFractionOfTheLifetime)
{
	m_Trail.RunClientThink();
	m_Trail.SetAbsoluteOrigin(Vector(50, 0, 0));
	m_Globals->m_flCurTime += 0.01f;
	m_Trail.RunClientThink();
	EXPECT_EQ(m_Trail.StepCount(), 1);
	m_Globals->m_flCurTime += 0.01f;
	m_Trail.RunClientThink();
	EXPECT_EQ(m_Trail.StepCount(), 2);
}

TEST_F(SpriteTrailTest, RestoredIndicesStayInsideTheRing)
{
	const struct
	{
		int first, count, expectedCount;
	} cases[] = {{-5, 10, 10}, {1000, 3, 3}, {0, 500, 64}, {7, -20, 0}};
	for (const auto &c : cases)
	{
		m_Trail.m_nFirstStep = c.first;
		m_Trail.m_nStepCount = c.count;
		EXPECT_EQ(m_Trail.StepCount(), c.expectedCount) << c.first << " " << c.count;
		const TrailPoint_t *point = m_Trail.TrailPointAt(c.count);
		EXPECT_GE(point, &m_Trail.m_vecSteps[0]);
		EXPECT_LE(point, &m_Trail.m_vecSteps[63]);
		Step(Vector(static_cast<float>(c.first), 100, 0));
		EXPECT_LE(m_Trail.StepCount(), 64);
	}
}

TEST_F(SpriteTrailTest, BoundsCoverEveryPointWithHalfTheWidth)
{
	Step(Vector(0, 0, 0));
	Step(Vector(100, 0, 0));
	Vector mins, maxs;
	m_Trail.GetDrawBounds(mins, maxs);
	EXPECT_EQ(mins, Vector(-104, -4, -4));
	EXPECT_EQ(maxs, Vector(4, 4, 4));
}

// Kept as specified: the new skybox origin is subtracted, not added.
TEST_F(SpriteTrailTest, ASkyboxChangeConvertsThePoints)
{
	Step(Vector(32, 0, 0));
	m_Trail.TrailPointAt(0)->m_flWidthVariance = 16.0f;
	m_Trail.BeforeDataChange(DATA_UPDATE_DATATABLE_CHANGED);
	m_Trail.m_flSkyboxScale = 16.0f;
	m_Trail.m_vecSkyboxOrigin.Init(1, 2, 3);
	m_Trail.OnDataChanged(DATA_UPDATE_DATATABLE_CHANGED);
	EXPECT_EQ(m_Trail.TrailPointAt(0)->m_vecScreenPos, Vector(2 - 1, -2, -3));
	EXPECT_FLOAT_EQ(m_Trail.TrailPointAt(0)->m_flWidthVariance, 1.0f);
}

// World-unit setters store skybox units; moving the trail between skyboxes
// converts what is stored, and leaving the skybox clears its flag.
TEST_F(SpriteTrailTest, SettersKeepTheLookInSkyboxUnits)
{
	m_Trail.SetSkybox(Vector(0, 0, 0), 4.0f);
	EXPECT_TRUE(m_Trail.IsSkyboxTrail());
	EXPECT_NE(m_Trail.GetEngineFlags() & EFL_IN_SKYBOX, 0);
	m_Trail.SetStartWidth(16.0f);
	m_Trail.SetEndWidth(8.0f);
	m_Trail.SetStartWidthVariance(4.0f);
	m_Trail.SetMinFadeLength(32.0f);
	m_Trail.SetTextureResolution(0.5f);
	m_Trail.SetLifeTime(2.0f);
	EXPECT_FLOAT_EQ(m_Trail.m_flStartWidth, 4.0f);
	EXPECT_FLOAT_EQ(m_Trail.m_flEndWidth, 2.0f);
	EXPECT_FLOAT_EQ(m_Trail.m_flStartWidthVariance, 1.0f);
	EXPECT_FLOAT_EQ(m_Trail.m_flMinFadeLength, 8.0f);
	EXPECT_FLOAT_EQ(m_Trail.m_flTextureRes, 2.0f);
	EXPECT_FLOAT_EQ(m_Trail.m_flLifeTime, 2.0f);

	m_Trail.SetSkybox(Vector(1, 0, 0), 16.0f);
	EXPECT_FLOAT_EQ(m_Trail.m_flStartWidth, 1.0f);
	EXPECT_FLOAT_EQ(m_Trail.m_flTextureRes, 8.0f);
	EXPECT_FLOAT_EQ(m_Trail.m_flMinFadeLength, 2.0f);

	// Out of the skybox (a scale of 0 counts as 1): world units again.
	m_Trail.SetSkybox(Vector(0, 0, 0), 0.0f);
	EXPECT_FALSE(m_Trail.IsSkyboxTrail());
	EXPECT_EQ(m_Trail.GetEngineFlags() & EFL_IN_SKYBOX, 0);
	EXPECT_FLOAT_EQ(m_Trail.m_flStartWidth, 16.0f);
	EXPECT_FLOAT_EQ(m_Trail.m_flEndWidth, 8.0f);
	EXPECT_FLOAT_EQ(m_Trail.m_flTextureRes, 0.5f);
}

TEST(SpriteTrailTable, IsTheSpriteTableAndEightOfItsOwn)
{
	ReceivePropTable *table = C_SpriteTrail::GetReceiveTable();
	EXPECT_STREQ(table->GetName(), "DT_SpriteTrail");
	ASSERT_EQ(table->GetNumProps(), 9);
	EXPECT_STREQ(table->GetProp(0)->GetDataTable()->GetName(), "DT_Sprite");
}

namespace
{
// Model 3 of the fake table is a sprite whose client data has a material.
class CSpriteDataModels final : public IModelInfoClient
{
public:
	const EngineModel *GetModel(int index) override { return m_Models.GetModel(index); }
	int GetModelIndex(const char *name) override { return -1; }
	const char *GetModelName(const EngineModel *) override { return "sprites/trail.vmt"; }
	int GetModelType(const EngineModel *model) override { return m_Models.GetModelType(model); }
	void GetModelRenderBounds(const EngineModel *, Vector &mins, Vector &maxs) override { mins = maxs = Vector(0, 0, 0); }
	float GetModelRadius(const EngineModel *) override { return 0.0f; }
	bool ModelHasMaterialProxy(const EngineModel *) override { return false; }
	void RecomputeTranslucency(const EngineModel *) override {}
	bool IsTranslucent(const EngineModel *) override { return true; }
	bool IsTranslucentTwoPass(const EngineModel *) override { return false; }
	void *GetModelExtraData(const EngineModel *model) override { return model ? &m_Data : nullptr; }

	CFakeModelInfoClient m_Models;
	CSpriteModelData m_Data;
};
} // namespace

TEST_F(SpriteTrailTest, TheRibbonRunsFromTheOldestLivePointToTheHeadAndExpiredPointsLeave)
{
	CParticleTestMaterials materials;
	materials.Add("sprites/trail", 32, 32);
	IMaterialSystem *savedMaterials = g_pActiveMaterialSystem;
	g_pActiveMaterialSystem = &materials;
	CSpriteDataModels models;
	IModelInfoClient *savedModels = modelinfoclient;
	modelinfoclient = &models;
	ASSERT_TRUE(models.m_Data.LoadFromFile("sprites/trail"));
	m_Trail.SetModelByNumber(3);
	// As if in the leaf system; the handle it holds goes back at the end so
	// that its destructor leaves the leaf system.
	const ClientRenderHandle_t registered = m_Trail.GetRenderHandleRef();
	m_Trail.GetRenderHandleRef() = 1;
	m_Trail.m_bReadyToDraw = true;
	m_Trail.m_clrRender = 0xFFFFFFFFu;
	m_Trail.m_nBrightness = 255;

	// No points: nothing to draw, done.
	EXPECT_EQ(m_Trail.DrawModelNow(0), 1);
	EXPECT_EQ(materials.m_Mesh.m_nDraws, 0);
	Step(Vector(0, 0, 0));
	Step(Vector(100, 0, 0));
	Step(Vector(200, 0, 0));
	ASSERT_EQ(m_Trail.StepCount(), 3);
	EXPECT_EQ(m_Trail.DrawModelNow(0), 1);
	// Three points and the head: four pairs of vertices.
	EXPECT_EQ(materials.m_Mesh.m_Drawn.size(), 8u);
	// Once the oldest has expired it is drawn faded out and leaves.
	m_Globals->m_flCurTime = m_Trail.TrailPointAt(0)->m_flDieTime;
	materials.m_Mesh.m_Drawn.clear();
	EXPECT_EQ(m_Trail.DrawModelNow(0), 1);
	EXPECT_EQ(materials.m_Mesh.m_Drawn.size(), 8u);
	EXPECT_EQ(materials.m_Mesh.m_Drawn[0].m_Color[3], 0);
	EXPECT_EQ(m_Trail.StepCount(), 2);

	m_Trail.GetRenderHandleRef() = registered;
	models.m_Data.Release();
	modelinfoclient = savedModels;
	g_pActiveMaterialSystem = savedMaterials;
}

namespace
{
struct SpriteDescField
{
	const char *name;
	int type;
	int count;
	int flags;
	const char *key;
};

void ExpectSpriteDescFields(const DataDescMap *map, const std::vector<SpriteDescField> &expected)
{
	ASSERT_EQ(map->fieldCount, static_cast<int>(expected.size())) << map->className;
	for (int i = 0; i < map->fieldCount; ++i)
	{
		const FieldDesc &field = map->fields[i];
		const SpriteDescField &want = expected[i];
		EXPECT_STREQ(field.fieldName, want.name) << i;
		EXPECT_EQ(field.fieldType, want.type) << want.name;
		EXPECT_EQ(field.elementCount, want.count) << want.name;
		EXPECT_EQ(field.flags, want.flags) << want.name;
		EXPECT_STREQ(field.externalName, want.key) << want.name;
	}
}
} // namespace

// The sprite's prediction description: eight received fields compared with
// what prediction made, then the client's own frame timing and die time.
TEST(SpriteDescriptions, TheSpritePredictsItsReceivedFieldsThenItsOwn)
{
	const int net = FTYPEDESC_INSENDTABLE;
	ExpectSpriteDescFields(C_Sprite::BuildPredictionDescMap(),
		{{"m_hAttachedToEntity", FIELD_EHANDLE, 1, net, nullptr}, {"m_nAttachment", FIELD_INTEGER, 1, net, nullptr},
			{"m_flScaleTime", FIELD_FLOAT, 1, net, nullptr}, {"m_flSpriteScale", FIELD_FLOAT, 1, net, nullptr},
			{"m_flSpriteFramerate", FIELD_FLOAT, 1, net, nullptr}, {"m_flFrame", FIELD_FLOAT, 1, net, nullptr},
			{"m_flBrightnessTime", FIELD_FLOAT, 1, net, nullptr}, {"m_nBrightness", FIELD_INTEGER, 1, net, nullptr},
			{"m_flLastTime", FIELD_FLOAT, 1, FDESC_SAVE, nullptr}, {"m_flMaxFrame", FIELD_FLOAT, 1, FDESC_SAVE, nullptr},
			{"m_flDieTime", FIELD_FLOAT, 1, FDESC_SAVE, nullptr}});
	C_Sprite sprite;
	EXPECT_EQ(sprite.GetPredictionDescription(), C_Sprite::BuildPredictionDescMap());
	EXPECT_EQ(C_Sprite::BuildPredictionDescMap()->baseMap, C_BaseEntity::BuildPredictionDescMap());
}

// The trail's saved description lies over the entity base's: its look (the
// first five read from map keys), the skybox placement, the whole ring of
// embedded points and the sampling and bounds state. Prediction adds
// nothing to the sprite's.
TEST(SpriteDescriptions, TheTrailSavesItsLookSkyboxAndRing)
{
	const int save = FDESC_SAVE;
	const int key = FDESC_SAVE | FDESC_KEY;
	const DataDescMap *trail = C_SpriteTrail::BuildDataDescMap();
	ExpectSpriteDescFields(trail,
		{{"m_flLifeTime", FIELD_FLOAT, 1, key, "lifetime"}, {"m_flStartWidth", FIELD_FLOAT, 1, key, "startwidth"},
			{"m_flEndWidth", FIELD_FLOAT, 1, key, "endwidth"}, {"m_iszSpriteName", FIELD_STRING, 1, key, "spritename"},
			{"m_bAnimate", FIELD_BOOLEAN, 1, key, "animate"},
			{"m_flStartWidthVariance", FIELD_FLOAT, 1, save, nullptr},
			{"m_flTextureRes", FIELD_FLOAT, 1, save, nullptr}, {"m_flMinFadeLength", FIELD_FLOAT, 1, save, nullptr},
			{"m_vecSkyboxOrigin", FIELD_VECTOR, 1, save, nullptr}, {"m_flSkyboxScale", FIELD_FLOAT, 1, save, nullptr},
			{"m_vecSteps", FIELD_EMBEDDED, 64, save, nullptr}, {"m_nFirstStep", FIELD_INTEGER, 1, save, nullptr},
			{"m_nStepCount", FIELD_INTEGER, 1, save, nullptr}, {"m_flUpdateTime", FIELD_TIME, 1, save, nullptr},
			{"m_vecPrevSkyboxOrigin", FIELD_VECTOR, 1, save, nullptr},
			{"m_flPrevSkyboxScale", FIELD_FLOAT, 1, save, nullptr},
			{"m_vecRenderMins", FIELD_POSITION_VECTOR, 1, save, nullptr},
			{"m_vecRenderMaxs", FIELD_POSITION_VECTOR, 1, save, nullptr}});
	EXPECT_EQ(trail->baseMap, C_BaseEntity::BuildDataDescMap());

	// Each ring element is a point of four client-only fields, stepped by
	// its own size.
	const FieldDesc &steps = trail->fields[10];
	EXPECT_EQ(steps.nestedMap, TrailPoint_t::BuildDataDescMap());
	EXPECT_EQ(steps.sizeInBytes, static_cast<int>(sizeof(TrailPoint_t)));
	EXPECT_EQ(steps.fieldOffset, static_cast<int>(offsetof(C_SpriteTrail, m_vecSteps)));
	ExpectSpriteDescFields(TrailPoint_t::BuildDataDescMap(),
		{{"m_vecScreenPos", FIELD_VECTOR, 1, save, nullptr}, {"m_flDieTime", FIELD_TIME, 1, save, nullptr},
			{"m_flTexCoord", FIELD_FLOAT, 1, save, nullptr}, {"m_flWidthVariance", FIELD_FLOAT, 1, save, nullptr}});

	const DataDescMap *prediction = C_SpriteTrail::BuildPredictionDescMap();
	EXPECT_EQ(prediction->fieldCount, 0);
	EXPECT_EQ(prediction->baseMap, C_Sprite::BuildPredictionDescMap());
	C_SpriteTrail entity;
	EXPECT_EQ(entity.GetDataDescription(), trail);
	EXPECT_EQ(entity.GetPredictionDescription(), prediction);
}
