// Breakable surfaces: the pane grid a size gives, the support that drops
// panes of fragile glass, touches, explosions, "Shatter" with bad fractions,
// a surface too narrow for a pane, tile that never drops panes, and the
// map-compiler and material refusals.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/imodelinfo.h"
#include "entitytest.h"
#include "host/physics/physicssurfaceprops.h"
#include "fakemodelmaterials.h"
#include "memoryfilesystem.h"
#include "nullphysicsobject.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/variant.h"
#include "server/core/util/entityutils.h"
#include "server/effects/tempentssystem.h"
#include "server/mapents/breakablesurf.h"
#include "server/physics/physcollisionevents.h"
#include "server/physics/physicshook.h"
#include "game_shared/physics/propdata.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "vstdlib/random.h"

namespace
{
// Takes the place of the global temp-entity system while it lives, so a test can count the bursts
// and effects a surface sends. As a fixture member it is installed before SetUp and restored after
// TearDown.
class CShatterRecorder final : public CTempEntsSystem
{
public:
	struct Burst
	{
		Vector position;
		float width, height;
		int surfaceType;
	};
	CShatterRecorder() : m_pPrevious(g_pTempEnts) { g_pTempEnts = this; }
	~CShatterRecorder() override { g_pTempEnts = m_pPrevious; }
	void ShatterSurface(IRecipientFilter &, float, const Vector *position, const QAngle *, const Vector *,
		const Vector *, float width, float height, float, int surfaceType, int, int, int, int, int, int) override
	{
		m_Bursts.push_back({*position, width, height, surfaceType});
	}
	void DispatchEffect(IRecipientFilter &, float, const Vector &, const char *effectName,
		const CEffectParams &) override
	{
		m_Effects.push_back(effectName);
	}
	std::vector<Burst> m_Bursts;
	std::vector<std::string> m_Effects;

private:
	ITempEntsSystem *m_pPrevious;
};

// A physics object with a mass that remembers what it is set to.
class CMassObject final : public CNullPhysicsObject
{
public:
	float GetMass() const override { return m_flMass; }
	void SetMass(float mass) override { m_flMass = mass; }
	bool IsMoveable() const override { return !m_bStatic; }
	bool IsStatic() const override { return m_bStatic; }
	float m_flMass = 100.0f;
	bool m_bStatic = false;
};

// A physics object of a surface material.
class CMaterialObject final : public CNullPhysicsObject
{
public:
	explicit CMaterialObject(int material) : m_nMaterial(material) {}
	int GetMaterialIndex() const override { return m_nMaterial; }
	int m_nMaterial;
};

class BreakableSurfaceTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		m_Files.AddFile("scripts/propdata.txt", "\"PropData\" { }", "GAME");
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_pSavedRandom = random_stream;
		m_Random.SetSeed(7);
		random_stream = &m_Random;
		m_Engine.Globals().m_flCurTime = 10.0f;
		// The prop data is loaded last because it has to find the file added above, through the
		// file system just swapped in.
		g_PropDataSystem.OnLevelLoadBeforeEntities();
	}
	void TearDown() override
	{
		// Entities go first, while the prop data, file system and random stream they were made
		// with are still in place. The globals are restored after that, so none is left pointing
		// at a member of a destroyed fixture.
		m_Context.RemoveListedEntities();
		g_PropDataSystem.OnLevelUnloadAfterEntities();
		g_pFullFileSystem = m_pSavedFiles;
		random_stream = m_pSavedRandom;
		EntityTest::TearDown();
	}

	// A vertical surface in the plane x = 0, width along y, height along z,
	// with one material unless told otherwise.
	CBreakableSurface *MakeSurface(float width, float height, std::map<std::string, std::string> keys = {},
		std::vector<std::string> materials = {"glass/window"})
	{
		const std::string model = "*" + std::to_string(++m_nBrushModels);
		const int index = m_Engine.AddModel(model.c_str(), MODEL_TYPE_BRUSH, Vector(-1, 0, 0), Vector(1, width, height));
		// Model and materials must be there before SpawnEntity, where a surface can be refused and
		// marked for deletion. The pointer is returned either way, and the test asks
		// IsMarkedForDeletion.
		m_Materials.SetModelMaterials(index, materials);
		CBreakableSurface *surface = Make<CBreakableSurface>("func_breakable_surf", "glass");
		surface->ApplyKeyValue("model", model.c_str());
		char text[96];
		snprintf(text, sizeof(text), "0 0 0");
		surface->ApplyKeyValue("lowerleft", text);
		snprintf(text, sizeof(text), "0 0 %g", height);
		surface->ApplyKeyValue("upperleft", text);
		snprintf(text, sizeof(text), "0 %g 0", width);
		surface->ApplyKeyValue("lowerright", text);
		snprintf(text, sizeof(text), "0 %g %g", width, height);
		surface->ApplyKeyValue("upperright", text);
		// The caller's keys come after the corners and before the spawn, so a test can replace any
		// value set above.
		for (const auto &[key, value] : keys)
			surface->ApplyKeyValue(key.c_str(), value.c_str());
		surface->SpawnEntity();
		return surface;
	}

	// Counts the panes still standing. A grid with 0 panes in one direction gives 0 too, so a
	// result of 0 alone does not prove that panes broke.
	static int PresentCount(const CBreakableSurface *surface)
	{
		int count = 0;
		for (int w = 0; w < surface->m_nNumWide; ++w)
			for (int h = 0; h < surface->m_nNumHigh; ++h)
				count += !surface->PaneBroken(w, h);
		return count;
	}

	// Packs a "Shatter" parameter: x and y are fractions of the surface, z is the radius of the
	// patch.
	static variant_t VectorValue(float x, float y, float z)
	{
		variant_t value;
		value.AssignVector(Vector(x, y, z));
		return value;
	}

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	CUniformRandomStream m_Random;
	IUniformRandomStream *m_pSavedRandom = nullptr;
	CShatterRecorder m_Shatter;
	CFakeModelMaterials m_Materials;
	int m_nBrushModels = 0;
};
} // namespace

TEST_F(BreakableSurfaceTest, TheSizeGivesTheGridAndANarrowDirectionGetsNoPanes)
{
	// Panes are at least 12 units, at most 16 each way, and share the size evenly. 200 / 12 is
	// 16.7, so 16 panes of 200 / 16 = 12.5; 400 / 12 would be 33, is held at 16 and gives 25; 30 /
	// 12 is 2.5, so 2 panes of 15.
	struct Case { float width, height; int wide, high; float paneWidth, paneHeight; } cases[] = {
		{48, 24, 4, 2, 12.0f, 12.0f},
		{200, 200, 16, 16, 12.5f, 12.5f},
		{400, 30, 16, 2, 25.0f, 15.0f},
		{8, 36, 0, 3, 0.0f, 12.0f},   // narrower than a pane: 0 across, pane width 0
	};
	for (const Case &c : cases)
	{
		CBreakableSurface *surface = MakeSurface(c.width, c.height);
		ASSERT_FALSE(surface->IsMarkedForDeletion());
		surface->BreakIntoPanes(nullptr);
		EXPECT_EQ(surface->m_nNumWide, c.wide) << c.width;
		EXPECT_EQ(surface->m_nNumHigh, c.high) << c.height;
		EXPECT_FLOAT_EQ(surface->m_flPanelWidth, c.paneWidth) << c.width;
		EXPECT_FLOAT_EQ(surface->m_flPanelHeight, c.paneHeight) << c.height;
		EXPECT_TRUE(surface->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID);
	}
	// The narrow surface: shatter, touch and hits address nothing and divide by nothing.
	CBreakableSurface *narrow = MakeSurface(8, 36);
	narrow->ReceiveInput("Shatter", nullptr, nullptr, VectorValue(0.5f, 0.5f, 100.0f), 0);
	narrow->TakeTracedHit(CTakeDamageInfo(narrow, narrow, 10.0f, 0x2), Vector(1, 0, 0), nullptr);
	EXPECT_EQ(narrow->m_nNumBrokenPanes, 0);
	float w = 0, h = 0;
	// Height 18 over a pane height of 12 gives 1.5. Across, the pane width is 0, and the answer is
	// -1 in place of 4 / 0.
	narrow->PaneCoordinates(Vector(0, 4, 18), w, h);
	EXPECT_EQ(w, -1.0f);
	EXPECT_FLOAT_EQ(h, 1.5f);
}

TEST_F(BreakableSurfaceTest, FragileGlassDropsPanesBelowItsSupportAndFragility0Never)
{
	CBreakableSurface *firm = MakeSurface(48, 48, {{"fragility", "0"}});
	firm->BreakIntoPanes(nullptr);
	for (int h = 0; h < 4; ++h)
		firm->ShatterPaneAt(1, h, Vector(0, 0, 0), Vector(0, 0, 0));
	for (int pass = 0; pass < 10; ++pass)
		firm->BreakThink();
	EXPECT_EQ(PresentCount(firm), 12) << "fragility 0 never drops a pane by itself";

	CBreakableSurface *fragile = MakeSurface(48, 48, {{"fragility", "100"}});
	fragile->BreakIntoPanes(nullptr);
	// ComputeSupport gives the raw sum, Support its share of 6.75. The raw 6.76 of a whole grid is
	// therefore a share just above 1.
	EXPECT_FLOAT_EQ(fragile->ComputeSupport(1, 1), 6.76f) << "a whole pane in a whole grid";
	// Alone in the middle a pane keeps 0.01 / 6.75; alone in the top row
	// 1.51 / 6.75 (the frame above and the two upper corners).
	for (int w = 0; w < 4; ++w)
		for (int h = 0; h < 4; ++h)
			if (!(w == 1 && (h == 1 || h == 3)))
				fragile->ShatterPaneAt(w, h, Vector(0, 0, 0), Vector(0, 0, 0));
	// By now 14 of 16 panes are broken. Rows count from the bottom, so (1, 3) is in the top row
	// and (1, 1) inside the grid. The fall of (1, 1), whose share is 0.01 / 6.75 = 0.0015, makes
	// the 15 checked below.
	fragile->BreakThink();
	fragile->BreakThink();
	EXPECT_TRUE(fragile->PaneBroken(1, 1)) << "support below 0.2 falls";
	ASSERT_FALSE(fragile->PaneBroken(1, 3));
	EXPECT_NEAR(fragile->Support(1, 3), 1.51f / 6.75f, 1e-5f) << "0.224 holds";
	EXPECT_EQ(fragile->m_nNumBrokenPanes, 15);
}

TEST_F(BreakableSurfaceTest, ATouchShattersItsColumnsAndAtRandomOneEachSideNeverTheColumnAfterTheEnd)
{
	std::map<int, int> counts;
	for (int run = 0; run < 40; ++run)
	{
		CBreakableSurface *surface = MakeSurface(96, 12);
		CBaseEntity *body = Make<CBaseEntity>("info_target");
		body->CollisionProp()->SetSolidKind(SOLID_BBOX);
		// Columns 2.3 .. 4.7 of 12-unit panes, in front of the glass.
		body->AssignLocalOrigin(Vector(0, 0, 0));
		// With the origin at 0 the bounds are world positions: y from 27.6 to 56.4, which is 2.3
		// to 4.7 panes and covers columns 2, 3 and 4.
		body->SetCollisionBounds(Vector(-4, 2.3f * 12.0f, 2), Vector(4, 4.7f * 12.0f, 10));
		surface->SurfaceTouch(body);
		for (int w = 0; w < surface->m_nNumWide; ++w)
			counts[w] += surface->PaneBroken(w, 0);
		UTIL_RemoveEntity(body);
		UTIL_RemoveEntity(surface);
	}
	EXPECT_EQ(counts[2], 40);
	EXPECT_EQ(counts[3], 40);
	EXPECT_EQ(counts[4], 40);
	EXPECT_EQ(counts[5], 0) << "the random step takes end + 1, not end";
	// The side columns are random, so only the extremes are excluded. The fixed seed makes the
	// counts repeat, but a change in how many random numbers the surface draws can change them.
	EXPECT_GT(counts[1], 0);
	EXPECT_LT(counts[1], 40);
	EXPECT_GT(counts[6], 0);
	EXPECT_LT(counts[6], 40);
	EXPECT_EQ(counts[0] + counts[7], 0);
}

TEST_F(BreakableSurfaceTest, AnExplosionOnLittleBrokenGlassSendsOneWholeSurfaceBurst)
{
	CBreakableSurface *surface = MakeSurface(48, 24);
	// One hit on 4 x 2 unbroken panes must give one burst of 48 x 24, not eight of 12 x 12, and
	// still count all 8 panes as broken.
	surface->TakeTracedHit(CTakeDamageInfo(surface, surface, 50.0f, 0x40), Vector(1, 0, 0), nullptr);
	ASSERT_EQ(m_Shatter.m_Bursts.size(), 1u);
	EXPECT_FLOAT_EQ(m_Shatter.m_Bursts[0].width, 48.0f);
	EXPECT_FLOAT_EQ(m_Shatter.m_Bursts[0].height, 24.0f);
	EXPECT_EQ(PresentCount(surface), 0);
	EXPECT_EQ(surface->m_nNumBrokenPanes, 8);
	m_Shatter.m_Bursts.clear();
	surface->TakeTracedHit(CTakeDamageInfo(surface, surface, 50.0f, 0x40), Vector(1, 0, 0), nullptr);
	EXPECT_TRUE(m_Shatter.m_Bursts.empty()) << "nothing left to break";
}

TEST_F(BreakableSurfaceTest, ShatterBreaksTheRoundPatchAndClampsWildFractions)
{
	CBreakableSurface *even = MakeSurface(48, 24);
	// Pane centres lie at 6, 18, 30 and 42 across and at 6 and 18 up, the middle at 24 and 12.
	// Radius 0 reaches none of them, yet the surface counts as broken.
	even->ReceiveInput("Shatter", nullptr, nullptr, VectorValue(0.5f, 0.5f, 0.0f), 0);
	EXPECT_TRUE(even->m_bIsBroken);
	EXPECT_EQ(PresentCount(even), 8) << "no pane centre lies exactly at the middle of an even grid";

	CBreakableSurface *odd = MakeSurface(36, 36);
	// Three panes each way put the centre of the middle one at 18, 18, exactly the middle, so
	// radius 0 takes that one of 9.
	odd->ReceiveInput("Shatter", nullptr, nullptr, VectorValue(0.5f, 0.5f, 0.0f), 0);
	EXPECT_EQ(PresentCount(odd), 8) << "the middle pane of a 3 x 3 grid";

	CBreakableSurface *wild = MakeSurface(48, 48);
	// The values hit the same surface in turn and only the end state is checked. Fractions this
	// large do not fit an int once turned into pane numbers, and 1e38 squared is beyond a float;
	// the last value, centred, must still reach all 16 panes.
	for (const Vector &value : {Vector(1e30f, -1e30f, 1e30f), Vector(-5e9f, 3e9f, 12.0f), Vector(0.5f, 0.5f, 1e38f)})
		wild->ReceiveInput("Shatter", nullptr, nullptr, VectorValue(value.x, value.y, value.z), 0);
	EXPECT_EQ(PresentCount(wild), 0) << "the last one covers the whole grid";
}

TEST_F(BreakableSurfaceTest, TileIgnoresSlowBodiesAndNeverDropsPanes)
{
	CBreakableSurface *tile = MakeSurface(48, 48, {{"surfacetype", "1"}, {"fragility", "100"}});
	CBaseEntity *body = Make<CBaseEntity>("info_target");
	body->SetCollisionBounds(Vector(-4, 0, 0), Vector(4, 48, 48));
	body->AssignLocalVelocity(Vector(100, 0, 0));
	tile->SurfaceTouch(body);
	EXPECT_FALSE(tile->m_bIsBroken);
	tile->BreakIntoPanes(nullptr);
	// The bottom row goes and 12 of 16 panes stay up, although fragility 100 would let glass
	// without enough support fall.
	for (int w = 0; w < 4; ++w)
		tile->ShatterPaneAt(w, 0, Vector(0, 0, 0), Vector(0, 0, 0));
	for (int pass = 0; pass < 5; ++pass)
		tile->BreakThink();
	EXPECT_EQ(PresentCount(tile), 12);
}

TEST_F(BreakableSurfaceTest, MapCompilerErrorsAndSeveralMaterialsAreRefused)
{
	// The third case has "error" 0, so it gets past the map-compiler check and is refused for its
	// two materials alone.
	struct Case { const char *error; std::vector<std::string> materials; const char *message; } cases[] = {
		{"1", {"glass/window"}, "Rejecting func_breakablesurf.  Has multiple faces that aren't NODRAW.\n"},
		{"2", {"glass/window"}, "Rejecting func_breakablesurf.  Drawn face isn't a quad.\n"},
		{"0", {"glass/window", "metal/frame"},
			"Encountered func_breakablesurf that has a material applied to more than one surface!\n"},
	};
	for (const Case &c : cases)
	{
		// Made before the surface, to catch what is printed while it spawns, and new for each
		// case, so one message cannot satisfy the next.
		CSpewCapture spew;
		CBreakableSurface *surface = MakeSurface(48, 24, {{"error", c.error}}, c.materials);
		EXPECT_TRUE(surface->IsMarkedForDeletion()) << c.message;
		EXPECT_NE(spew.Text().find(c.message), std::string::npos) << spew.Text();
	}
	m_Materials.SetMaterialVar("glass/window", "$crackmaterial", "glass/window_cracked");
	CBreakableSurface *good = MakeSurface(48, 24);
	EXPECT_FALSE(good->IsMarkedForDeletion());
}

TEST_F(BreakableSurfaceTest, AHardContactBreaksTheGlassAndALightOneOnlyMarksIt)
{
	CBaseEntity *crate = Make<CBaseEntity>("info_target");
	CMassObject glassObject, crateObject;
	crateObject.m_flMass = 20.0f;
	// Plays one contact between the surface and the crate. The damage is queued, so
	// ApplyQueuedDamage must follow before a result shows. The glass mass is set back to 100 each
	// time because a breaking contact leaves it at 10.
	auto Contact = [&](CBreakableSurface *surface, float speed) {
		glassObject.m_flMass = 100.0f;
		CGameCollisionEvent event{};
		event.pObjects[0] = &glassObject;
		event.pObjects[1] = &crateObject;
		event.pEntities[0] = surface;
		event.pEntities[1] = crate;
		event.preVelocity[1] = Vector(speed, 0.0f, 0.0f);
		surface->PhysicsCollided(0, &event);
		g_CollisionEvents.ApplyQueuedDamage();
	};
	// 400 units a second of 20 kg against 100 kg: 50 of glass damage.
	CBreakableSurface *hard = MakeSurface(48, 24);
	Contact(hard, 400.0f);
	EXPECT_FLOAT_EQ(glassObject.m_flMass, 10.0f) << "the glass gives way";
	EXPECT_TRUE(hard->m_bIsBroken);

	// 80 units a second: 10, a mark where spawn flag 1 asks for one, no break.
	CBreakableSurface *marked = MakeSurface(48, 24, {{"spawnflags", "1"}});
	// The trace for the mark needs something to hit, so it is told to end halfway, on this
	// surface.
	m_Engine.SetTraceResult(0.5f, marked);
	Contact(marked, 80.0f);
	EXPECT_FALSE(marked->m_bIsBroken);
	EXPECT_EQ(glassObject.m_flMass, 100.0f);
	EXPECT_EQ(m_Shatter.m_Effects, (std::vector<std::string>{"Impact"}));
	CBreakableSurface *plain = MakeSurface(48, 24);
	Contact(plain, 80.0f);
	EXPECT_EQ(m_Shatter.m_Effects.size(), 1u) << "no mark without the flag";
}

TEST_F(BreakableSurfaceTest, BreakingPlaysTheBreakSoundOfItsMaterial)
{
	CPhysicsSurfaceProps props;
	props.ParseSurfaceData("test", "\"default\" { } \"glass\" { \"break\" \"Glass.Break\" \"bulletimpact\" \"Glass.Hit\" }");
	IPhysicsSurfaceProps *savedProps = std::exchange(g_pSurfaceProps, &props);
	m_Engine.AddSoundScript("Glass.Break", {"glass/break.wav"});
	m_Engine.AddSoundScript("Glass.Hit", {"glass/hit.wav"});
	PhysicsPrecacheSurfaceSounds();
	CBreakableSurface *surface = MakeSurface(48, 48);
	CMaterialObject object(props.GetSurfaceIndex("glass"));
	surface->AssignPhysicsObject(&object);
	m_Engine.ClearSounds();
	surface->BreakIntoPanes(nullptr);
	std::vector<std::string> waves;
	for (const auto &sound : m_Engine.SoundsEmitted())
		waves.push_back(sound.wave);
	EXPECT_EQ(waves, std::vector<std::string>{"glass/break.wav"});
	EXPECT_EQ(surface->PhysicsObject(), nullptr) << "the physics object went with the break";
	// TearDown runs after props is gone, so the pointer must be restored here. An ASSERT added
	// above could leave the test early and skip this line.
	g_pSurfaceProps = savedProps;
}
