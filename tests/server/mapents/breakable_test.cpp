// Breakable brushes: keys, spawn, health and damage, touch breaks, physics
// contacts, the break itself (pieces, game event, removal, explosion) and
// pushables.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/igameevents.h"
#include "engine/imodelinfo.h"
#include "entitytest.h"
#include "game_shared/core/gamestringpool.h"
#include "memoryfilesystem.h"
#include "recordinggameevents.h"
#include "nullphysicsobject.h"
#include "server/core/engineinterfaces.h"
#include "game_shared/entity/takedamageinfo.h"
#include "server/core/io/variant.h"
#include "explosiontest.h"
#include "server/effects/tempentssystem.h"
#include "server/mapents/breakable.h"
#include "server/mapents/brushes.h"
#include "server/physics/physcollisionevents.h"
#include "game_shared/physics/propdata.h"
#include "server/player/baseplayer.h"
#include "spewcapture.h"
#include "tier1/appsystems.h"
#include "vstdlib/random.h"

namespace
{
// Just enough prop data for these tests. Wooden.Small has health and a bullet scale but no
// explosive radius. Glass.Window has a radius of 50, which the explosion test relies on.
const char kPropDataText[] = R"(
"PropData"
{
	"Wooden.Small" { "health" "40" "dmg.bullets" "0.25" }
	"Glass.Window" { "health" "5" "explosive_radius" "50" }
	"BreakableModels"
	{
		"WoodChunks" { "models/wood/a.mdl" "1" "models/wood/b.mdl" "1" }
		"GlassChunks" { "models/glass/a.mdl" "1" }
		"MetalChunks" { "models/metal/a.mdl" "1" }
		"ConcreteChunks" { "models/concrete/a.mdl" "1" }
	}
}
)";

// Takes the place of the global temp-entity system for as long as it lives and puts the previous
// one back when destroyed. As a fixture member it is already in place when SetUp runs.
class CBreakModelRecorder final : public CTempEntsSystem
{
public:
	struct Piece
	{
		Vector position, size, velocity;
		int modelIndex, flags;
		float life;
	};
	CBreakModelRecorder() : m_pPrevious(g_pTempEnts) { g_pTempEnts = this; }
	~CBreakModelRecorder() override { g_pTempEnts = m_pPrevious; }
	void BreakModel(IRecipientFilter &, float, const Vector *position, const QAngle *, const Vector *size,
		const Vector *velocity, int modelIndex, int, int, float time, int flags) override
	{
		// Position, size and velocity are copied by value, as the caller's pointers need not
		// outlive the call.
		m_Pieces.push_back({*position, *size, *velocity, modelIndex, flags, time});
	}
	std::vector<Piece> m_Pieces;

private:
	ITempEntsSystem *m_pPrevious;
};

// A player that keeps the damage it is dealt.
class CHurtPlayer final : public CBasePlayer
{
public:
	// Doesn't call the base class, so the player loses no health and the list is the only trace of
	// a hit.
	int ApplyDamage(const CTakeDamageInfo &info) override
	{
		m_Hits.push_back(info);
		return 1;
	}
	std::vector<CTakeDamageInfo> m_Hits;
};

// A physics object whose mass and static state the test sets directly, as the impact damage
// depends on them.
class CContactObject final : public CNullPhysicsObject
{
public:
	float GetMass() const override { return m_flMass; }
	bool IsMoveable() const override { return !m_bStatic; }
	bool IsStatic() const override { return m_bStatic; }
	float m_flMass = 100.0f;
	bool m_bStatic = false;
};

class BreakableTest : public EntityTest<>
{
protected:
	void SetUp() override
	{
		// The prop data file and the file system swap must come before OnLevelLoadBeforeEntities
		// below, which loads the prop data.
		m_Files.AddFile("scripts/propdata.txt", kPropDataText, "GAME");
		m_pSavedFiles = g_pFullFileSystem;
		g_pFullFileSystem = &m_Files;
		m_pSavedRandom = random_stream;
		// A fixed seed makes the random choices the same on every run.
		m_Random.SetSeed(7);
		random_stream = &m_Random;
		m_pSavedEvents = gameeventmanager;
		gameeventmanager = &m_Events;
		m_Engine.Globals().m_flCurTime = 10.0f;
		g_PropDataSystem.OnLevelLoadBeforeEntities();
		// The result is dropped: this only clears explosions left from before the test.
		TakeExplosions();
	}
	void TearDown() override
	{
		// Unloaded while the test's file system and random stream are still installed. After that
		// the globals go back, because the fixture's own objects are about to be destroyed.
		g_PropDataSystem.OnLevelUnloadAfterEntities();
		g_pFullFileSystem = m_pSavedFiles;
		random_stream = m_pSavedRandom;
		gameeventmanager = m_pSavedEvents;
		// The console variable outlives the test, so the cap set by the pieces test must not reach
		// the next one.
		func_break_max_pieces.Revert();
		EntityTest::TearDown();
	}

	// A brush of that size with the keys, spawned.
	template <class T = CBreakable>
	T *MakeBrush(const std::map<std::string, std::string> &keys, float size = 64.0f,
		const char *classname = "func_breakable")
	{
		// Each brush gets a model name of its own, "*1", "*2" and so on, so brushes of different
		// sizes in one test don't share bounds.
		const std::string model = "*" + std::to_string(++m_nBrushModels);
		m_Engine.AddModel(model.c_str(), MODEL_TYPE_BRUSH, Vector(0, 0, 0), Vector(size, size, size));
		T *brush = Make<T>(classname, "pane");
		brush->ApplyKeyValue("model", model.c_str());
		// The map hands the keys over sorted by name, not in the order a test lists them, with
		// capitals first. All of them are applied before the spawn.
		for (const auto &[key, value] : keys)
			brush->ApplyKeyValue(key.c_str(), value.c_str());
		brush->SpawnEntity();
		return brush;
	}
	CHurtPlayer *MakePlayer(const Vector &velocity)
	{
		m_Engine.Globals().m_nMaxClients = 1;
		// The player has to sit in slot 1, the slot that carries user id 42, which the break event
		// is later expected to report.
		m_Context.ReserveEdict(1);
		m_Engine.SetUserId(1, 42);
		CHurtPlayer *player = Make<CHurtPlayer>("player");
		player->AssignLocalVelocity(velocity);
		// Running steadily: the smoothed velocity the glass reads has caught up.
		player->m_vecSmoothedVelocity = velocity;
		return player;
	}
	// Breaking clears the entity's name, and MakeBrush names every brush "pane", so an empty name
	// means broken. The entity itself can still be read at this point.
	static bool Broken(CBreakable *brush) { return brush->GetEntityName()[0] == '\0'; }

	CMemoryFileSystem m_Files;
	IFileSystem *m_pSavedFiles = nullptr;
	CUniformRandomStream m_Random;
	IUniformRandomStream *m_pSavedRandom = nullptr;
	CRecordingEvents m_Events;
	IGameEventManager *m_pSavedEvents = nullptr;
	CBreakModelRecorder m_TempEnts;
	int m_nBrushModels = 0;
};
} // namespace

TEST_F(BreakableTest, KeysPickMaterialPropDataAndSpawnObject)
{
	CSpewCapture spew;
	// Material 12 is expected to end up as wood without the obsolete-material warning, and
	// propdata 30 is rejected with a message. The impact and bullet scales then keep their
	// defaults.
	CBreakable *brush = MakeBrush({{"material", "12"}, {"propdata", "30"}, {"spawnobject", "2"}, {"health", "10"}});
	EXPECT_EQ(brush->GetMaterial(), matWood);
	EXPECT_NE(spew.Text().find("func_breakable with invalid propdata 30.\n"), std::string::npos);
	EXPECT_EQ(brush->ImpactEnergyScale(), 1.0f);
	EXPECT_EQ(brush->GetDmgModBullet(), 0.5f) << "the console's scales without prop data";

	// Material 10 warns and uses wood chunks; prop data overrides the scales
	// and the health.
	EXPECT_EQ(spew.Text().find("using obsolete or unknown material type.\n"), std::string::npos);
	// Made only after the check above, because the captured text keeps growing and would already
	// hold this brush's warning.
	CBreakable *none = MakeBrush({{"material", "10"}, {"propdata", "2"}});
	EXPECT_NE(spew.Text().find("using obsolete or unknown material type.\n"), std::string::npos);
	EXPECT_EQ(none->GetMaterial(), matNone);
	EXPECT_EQ(none->GetDmgModBullet(), 0.25f);
	// No health key is given, so the 40 comes from Wooden.Small, as does the bullet scale of 0.25
	// in place of 0.5.
	EXPECT_EQ(none->m_iHealth, 40);
	EXPECT_STREQ(none->GetBasePropData(), "Wooden.Small");
}

TEST_F(BreakableTest, PiecesFollowTheBrushSizeAndTheCap)
{
	struct Case
	{
		float size;
		int maxPieces;
		size_t pieces;
	};
	// A 64 unit cube yields 28 pieces when the cap is 100, so the 15 in the first case is the cap
	// at work. A 1 unit cube yields none but still breaks.
	for (const Case &c : {Case{64.0f, 15, 15}, Case{64.0f, 100, 28}, Case{1.0f, 15, 0}})
	{
		m_TempEnts.m_Pieces.clear();
		func_break_max_pieces.SetIntValue(c.maxPieces);
		CBreakable *brush = MakeBrush({{"material", "1"}, {"health", "10"}}, c.size);
		// Broken by nobody, which is why no game event is expected at the end.
		brush->BreakBy(nullptr);
		ASSERT_EQ(m_TempEnts.m_Pieces.size(), c.pieces) << c.size << " " << c.maxPieces;
		for (size_t i = 0; i < c.pieces; ++i)
		{
			// The first piece has only 0x08, and every later one has 0x80 as well.
			EXPECT_EQ(m_TempEnts.m_Pieces[i].flags, i == 0 ? 0x08 : 0x88);
			EXPECT_EQ(m_TempEnts.m_Pieces[i].size, Vector(c.size, c.size, c.size));
			EXPECT_EQ(m_TempEnts.m_Pieces[i].life, 2.5f);
			// An index above 0 shows that a real chunk model was picked.
			EXPECT_GT(m_TempEnts.m_Pieces[i].modelIndex, 0);
		}
		EXPECT_TRUE(Broken(brush));
		EXPECT_TRUE(brush->CollisionProp()->SolidFlagBits() & 0x4);
	}
	EXPECT_TRUE(m_Events.m_Fired.empty()) << "no player broke them";
}

TEST_F(BreakableTest, GlassWithoutHealthAndUnbreakableGlass)
{
	CBreakable *glass = MakeBrush({{"material", "0"}});
	// Health 1 alone doesn't make the pane breakable by damage: m_takedamage stays 0 and
	// ApplyDamage returns 0. The Break input still works.
	EXPECT_EQ(glass->m_iHealth, 1);
	EXPECT_EQ(glass->m_takedamage, 0) << "takes no damage";
	EXPECT_EQ(glass->ApplyDamage(CTakeDamageInfo(nullptr, nullptr, 50.0f, 0)), 0);
	EXPECT_FALSE(Broken(glass));
	EXPECT_STREQ(glass->GetDamageDecalName(0, 0), "GlassBreak");
	glass->ReceiveInput("Break", nullptr, nullptr, variant_t(), 0);
	EXPECT_TRUE(Broken(glass));

	CBreakable *bulletproof = MakeBrush({{"material", "7"}, {"health", "10"}});
	// Health 10 would not survive 50 damage, so the material alone protects this brush, and it
	// ignores the Break input too.
	EXPECT_EQ(bulletproof->ApplyDamage(CTakeDamageInfo(nullptr, nullptr, 50.0f, 0)), 0);
	bulletproof->ReceiveInput("Break", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(Broken(bulletproof));
	EXPECT_EQ(bulletproof->m_iHealth, 10);
	EXPECT_STREQ(bulletproof->GetDamageDecalName(0, 0), "BulletProof");
	EXPECT_FALSE(bulletproof->m_fFlags & FL_WORLDBRUSH) << "drawn normally, it traces as the brush it is";

	// See-through unbreakable glass traces as world: the world-brush bit of
	// the entity flags, not an engine flag.
	CBreakable *window = MakeBrush({{"material", "7"}, {"rendermode", "2"}});
	// Same material as above. Only the render mode differs, so that is what sets the flag.
	EXPECT_TRUE(window->m_fFlags & FL_WORLDBRUSH);
	EXPECT_FALSE(window->GetEngineFlags() & EFL_CHECK_UNTOUCH);
}

TEST_F(BreakableTest, DamageAndHealthInputs)
{
	CBreakable *brush = MakeBrush({{"material", "1"}, {"health", "20"}, {"minhealthdmg", "5"}});
	EXPECT_EQ(brush->m_iMaxHealth, 20);
	// Below minhealthdmg, so the hit is ignored whole and 0 is returned. The next hit of 6 passes
	// and takes 20 to 14.
	EXPECT_EQ(brush->ApplyDamage(CTakeDamageInfo(nullptr, nullptr, 4.0f, 0)), 0);
	EXPECT_EQ(brush->m_iHealth, 20);
	EXPECT_EQ(brush->ApplyDamage(CTakeDamageInfo(nullptr, nullptr, 6.0f, 0)), 1);
	EXPECT_EQ(brush->m_iHealth, 14);
	// Bullets count half by default.
	brush->ApplyDamage(CTakeDamageInfo(nullptr, nullptr, 8.0f, 0x2));
	// 8 * 0.5 = 4 takes 14 to 10. The scaled 4 is under minhealthdmg 5 and yet counts, so the
	// threshold is held against the unscaled 8.
	EXPECT_EQ(brush->m_iHealth, 10);

	variant_t text;
	// Text that is no integer, used for AddHealth here and for SetHealth at the end.
	text.AssignString(MakePooledString("lots"));
	brush->ReceiveInput("AddHealth", nullptr, nullptr, text, 0);
	EXPECT_EQ(brush->m_iHealth, 10) << "a value that is no integer adds 0";
	variant_t five;
	five.AssignInt(5);
	brush->ReceiveInput("AddHealth", nullptr, nullptr, five, 0);
	EXPECT_EQ(brush->m_iHealth, 15);
	brush->ReceiveInput("RemoveHealth", nullptr, nullptr, five, 0);
	EXPECT_EQ(brush->m_iHealth, 10);
	EXPECT_FALSE(Broken(brush));
	// Sums beyond an int stop at its limit.
	variant_t most;
	most.AssignInt(2147483647);
	brush->ReceiveInput("AddHealth", nullptr, nullptr, most, 0);
	// Health is already at the limit here. A sum that wrapped round would turn negative instead of
	// staying at 2147483647.
	brush->ReceiveInput("AddHealth", nullptr, nullptr, five, 0);
	EXPECT_EQ(brush->m_iHealth, 2147483647);
	brush->ReceiveInput("SetHealth", nullptr, nullptr, text, 0);
	EXPECT_TRUE(Broken(brush)) << "SetHealth with no integer sets 0";
}

TEST_F(BreakableTest, RunningIntoGlassBreaksItAndCutsThePlayer)
{
	// 300 u/s makes 3 crush: enough for health 3, not for health 4.
	CHurtPlayer *player = MakePlayer(Vector(300.0f, 0.0f, 0.0f));
	// Spawnflag 2 lets a touch break the brush. At 300 u/s the crush is 3, short of health 4, so
	// neither side is hurt.
	CBreakable *tough = MakeBrush({{"material", "0"}, {"health", "4"}, {"spawnflags", "2"}});
	tough->BreakTouch(player);
	EXPECT_FALSE(Broken(tough));
	EXPECT_TRUE(player->m_Hits.empty());

	CBreakable *pane = MakeBrush({{"material", "0"}, {"health", "3"}, {"spawnflags", "2"}});
	// Crush equal to the health is enough: 3 against 3 breaks it.
	pane->BreakTouch(player);
	EXPECT_TRUE(Broken(pane));
	ASSERT_EQ(player->m_Hits.size(), 1u);
	// A quarter of the crush comes back to the player: 3 / 4 = 0.75.
	EXPECT_FLOAT_EQ(player->m_Hits[0].GetDamage(), 0.75f);
	EXPECT_EQ(player->m_Hits[0].GetDamageType(), 0x4);
	// Just one event, so the pane that held fired none.
	ASSERT_EQ(m_Events.m_Fired.size(), 1u);
	const CRecordedEvent &event = m_Events.m_Fired[0];
	EXPECT_EQ(event.m_Name, "break_breakable");
	EXPECT_EQ(event.GetInt("userid", -1), 42);
	EXPECT_EQ(event.GetInt("entindex", -1), pane->EntityIndex());
	EXPECT_EQ(event.GetInt("material", -1), 0x01) << "the break flag, not the material";

	// Slow players and other entities do nothing.
	CHurtPlayer *slow = player;
	slow->AssignLocalVelocity(Vector(50.0f, 0.0f, 0.0f));
	slow->m_vecSmoothedVelocity = Vector(50.0f, 0.0f, 0.0f);
	CBreakable *sturdy = MakeBrush({{"material", "0"}, {"health", "1"}, {"spawnflags", "2"}});
	// 50 u/s makes 0.5 crush, below even health 1.
	sturdy->BreakTouch(slow);
	sturdy->BreakTouch(Make<CBaseEntity>("info_target"));
	EXPECT_FALSE(Broken(sturdy));
}

TEST_F(BreakableTest, StandingOnAPressureBrushBreaksItAfterTheDelay)
{
	CHurtPlayer *player = MakePlayer(Vector(0.0f, 0.0f, 0.0f));
	// Spawnflag 4 makes it break under a player's weight, and PressureDelay is the time from
	// standing on it to the break.
	CBreakable *floor = MakeBrush({{"material", "1"}, {"health", "10"}, {"spawnflags", "4"}, {"PressureDelay", "2"}});
	floor->BreakTouch(player);
	EXPECT_LE(floor->NextThinkTickOf(), 0) << "not stood on";
	// Touching is not enough. The brush has to be the player's ground entity before the countdown
	// starts.
	player->AssignGroundEntity(floor);
	floor->BreakTouch(player);
	// The clock stands at 10, so a delay of 2 puts the break at 12. Until then the brush is whole.
	EXPECT_FLOAT_EQ(floor->NextThinkTimeOrNever(), 12.0f);
	EXPECT_FALSE(Broken(floor));
	// Lets go of the brush so that the player doesn't refer to it during tear-down.
	player->AssignGroundEntity(nullptr);
}

TEST_F(BreakableTest, PhysicsContacts)
{
	CContactObject brushObject, crateObject;
	brushObject.m_bStatic = true;
	CBaseEntity *crate = Make<CBaseEntity>("info_target");
	// Plays one contact with the brush at index 0 and the crate at index 1. Only the crate has a
	// velocity. The objects are captured by reference, so a mass changed between calls counts in
	// the next one.
	auto Contact = [&](CBreakable *brush) {
		CGameCollisionEvent event{};
		event.pObjects[0] = &brushObject;
		event.pObjects[1] = &crateObject;
		event.pEntities[0] = brush;
		event.pEntities[1] = crate;
		event.preVelocity[1] = Vector(400.0f, 0.0f, 0.0f);
		brush->PhysicsCollided(0, &event);
		// The collision only queues its damage. Without this call the health checks would run
		// before anything was dealt.
		g_CollisionEvents.ApplyQueuedDamage();
	};
	// 512: the first contact breaks it outright.
	CBreakable *fragile = MakeBrush({{"material", "0"}, {"health", "50"}, {"spawnflags", "512"}});
	// Health 50 plays no part: with this flag one contact is enough.
	Contact(fragile);
	EXPECT_TRUE(Broken(fragile));
	EXPECT_TRUE(fragile->TookPhysicsDamage());
	// 1024: contacts do nothing.
	CBreakable *immune = MakeBrush({{"material", "1"}, {"health", "1"}, {"spawnflags", "1024"}});
	Contact(immune);
	EXPECT_FALSE(Broken(immune));
	// Otherwise the impact damage: 400² * 100 kg of crate over a brush of
	// 1000 kg is 16000 (nothing), over 100 kg 160000 (50).
	CBreakable *plain = MakeBrush({{"material", "1"}, {"health", "60"}});
	brushObject.m_flMass = 1000.0f;
	Contact(plain);
	// The heavy-brush contact did no damage, so the next one starts from the full 60 and its 50
	// leaves 10.
	EXPECT_EQ(plain->m_iHealth, 60);
	brushObject.m_flMass = 100.0f;
	Contact(plain);
	EXPECT_EQ(plain->m_iHealth, 10);
	EXPECT_FALSE(Broken(plain));
}

TEST_F(BreakableTest, ExplosionsNeedARadiusFromPropData)
{
	// There is a magnitude but no prop data, so no radius, and the break makes no explosion.
	CBreakable *quiet = MakeBrush({{"material", "1"}, {"health", "10"}, {"explodemagnitude", "100"}});
	quiet->BreakBy(nullptr);
	EXPECT_TRUE(TakeExplosions().empty());

	// Prop data 24 is Glass.Window here, which supplies the radius of 50. The magnitude of 100
	// still comes from the key.
	CBreakable *loud = MakeBrush({{"material", "0"}, {"explodemagnitude", "100"}, {"propdata", "24"}});
	loud->BreakBy(nullptr);
	std::vector<CEnvExplosion *> blasts = TakeExplosions();
	ASSERT_EQ(blasts.size(), 1u);
	EXPECT_EQ(blasts[0]->m_iMagnitude, 100);
	EXPECT_EQ(blasts[0]->m_iRadiusOverride, 50);

	// Magnitudes beyond an int are clamped, not converted out of range.
	CBreakable *huge = MakeBrush({{"material", "1"}, {"health", "10"}});
	// The setters take floats, and 1e20 is far beyond the largest int.
	huge->SetExplodeDamage(1e20f);
	EXPECT_GT(huge->GetExplodeDamage(), 2.1e9f);
	huge->SetExplodeRadius(1e20f);
	// Clears the list so that the count below holds only this brush's blast.
	TakeExplosions();
	huge->BreakBy(nullptr);
	blasts = TakeExplosions();
	ASSERT_EQ(blasts.size(), 1u);
	// The bound is a little under the int limit because a float can't hold 2147483647 exactly. A
	// value that wrapped to a negative would fail.
	EXPECT_GT(blasts[0]->m_iRadiusOverride, 2100000000);
	EXPECT_GT(blasts[0]->m_iMagnitude, 2100000000);
}

TEST_F(BreakableTest, PushablesBreakOnlyWithTheirFlag)
{
	// Without spawnflag 128 the hit returns 1 but takes no health.
	CPushable *crate = MakeBrush<CPushable>({{"health", "5"}}, 32.0f, "func_pushable");
	EXPECT_EQ(crate->ApplyDamage(CTakeDamageInfo(nullptr, nullptr, 100.0f, 0)), 1);
	EXPECT_EQ(crate->m_iHealth, 5);
	EXPECT_FALSE(Broken(crate));
	EXPECT_EQ(crate->GetSolidMask(), 0x0201400Bu);
	EXPECT_TRUE(crate->GetCapabilityFlags() & 0x40);

	CPushable *breakable = MakeBrush<CPushable>({{"health", "5"}, {"spawnflags", "128"}, {"material", "1"}}, 32.0f,
		"func_pushable");
	// The return value is 1 here as well, so only the health and the break tell the two pushables
	// apart.
	EXPECT_EQ(breakable->ApplyDamage(CTakeDamageInfo(nullptr, nullptr, 100.0f, 0)), 1);
	EXPECT_TRUE(Broken(breakable));
}
