// Walls, clips and switchable brushes: the solidity modes of func_brush, the
// world-brush flag, wall toggling, the physics clip's verdicts, and
// trigger_brush's input filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movertest.h"
#include "nullphysicsobject.h"
#include "server/mapents/brushes.h"
#include "server/mapents/filters.h"

namespace
{
class BrushesTest : public MoverTest
{
protected:
	void SetUp() override
	{
		MoverTest::SetUp();
		m_Model = BrushModel(Vector(-16, -16, -16), Vector(16, 16, 16));
	}
	// Looks at the "not solid" flag alone, not at the solid kind, so it tells whether a brush is
	// switched solid and not what shape it has.
	static bool Solid(CBaseEntity *entity) { return !(entity->CollisionProp()->SolidFlagBits() & FSOLID_NOT_SOLID); }
	static bool Drawn(CBaseEntity *entity) { return !(entity->m_fEffects & EF_NODRAW); }

	std::string m_Model;
};

// A physics object that keeps whether it collides and whether it moves.
class CCollisionSwitch final : public CNullPhysicsObject
{
public:
	void EnableCollisions(bool enable) override { m_bCollides = enable; }
	bool IsMoveable() const override { return m_bMoveable; }
	// The way back from a physics object to its entity: ForcePhysicsCollision is given objects
	// only, so m_pOwner must be set before it is called.
	void *GetGameData() const override { return m_pOwner; }
	bool m_bCollides = true;
	bool m_bMoveable = true;
	CBaseEntity *m_pOwner = nullptr;
};
} // namespace

TEST_F(BrushesTest, FuncBrushSolidityModesWhileEnabledAndDisabled)
{
	// Mode 0 is solid only while enabled, 1 in neither state, 2 in both. Drawing follows the
	// enabled state in all three, so a brush can be seen and not solid, or solid and unseen.
	struct Case
	{
		const char *solidity;
		bool solidEnabled, solidDisabled;
	} cases[] = {{"0", true, false}, {"1", false, false}, {"2", true, true}};
	for (const Case &c : cases)
	{
		CFuncBrush *brush = Spawn<CFuncBrush>("func_brush", "wall", {{"Solidity", c.solidity}}, m_Model);
		EXPECT_TRUE(brush->IsEnabled());
		EXPECT_EQ(Solid(brush), c.solidEnabled) << c.solidity;
		Input(brush, "Disable");
		EXPECT_FALSE(Drawn(brush));
		EXPECT_EQ(Solid(brush), c.solidDisabled) << c.solidity;
		EXPECT_EQ(brush->m_iDisabled, 1);
		Input(brush, "Toggle");
		EXPECT_TRUE(Drawn(brush));
		EXPECT_EQ(Solid(brush), c.solidEnabled) << c.solidity;
	}
	// Without a "Solidity" key the brush acts as mode 0 does: disabled means not solid.
	CFuncBrush *startOff = Spawn<CFuncBrush>("func_brush", "off", {{"StartDisabled", "1"}}, m_Model);
	EXPECT_FALSE(startOff->IsEnabled());
	EXPECT_FALSE(Solid(startOff));
}

TEST_F(BrushesTest, OnlyANamedBrushWithAParentIsNoWorldBrush)
{
	CFuncBrush *anonymous = Spawn<CFuncBrush>("func_brush", nullptr, {}, m_Model);
	CFuncBrush *named = Spawn<CFuncBrush>("func_brush", "named", {}, m_Model);
	// "named" is spawned first, so that this one can find its parent by name.
	CFuncBrush *parented = Spawn<CFuncBrush>("func_brush", "child", {{"parentname", "named"}}, m_Model);
	EXPECT_TRUE(anonymous->m_fFlags & FL_WORLDBRUSH);
	EXPECT_TRUE(named->m_fFlags & FL_WORLDBRUSH);
	EXPECT_FALSE(parented->m_fFlags & FL_WORLDBRUSH);
	EXPECT_TRUE(named->GetCapabilityFlags() & FCAP_IMPULSE_USE);
	// Set after the spawn, so the capability has to be worked out from the spawn flags at each
	// call and not stored.
	named->m_spawnflags = SF_FUNCBRUSH_NOT_USABLE;
	EXPECT_FALSE(named->GetCapabilityFlags() & FCAP_IMPULSE_USE);
}

TEST_F(BrushesTest, WallToggleSwitchesSolidityDrawingAndCollisions)
{
	CFuncWallToggle *wall = Spawn<CFuncWallToggle>("func_wall_toggle", "wall", {{"spawnflags", "1"}}, m_Model);
	EXPECT_FALSE(Solid(wall)) << "starts off";
	EXPECT_FALSE(Drawn(wall));
	CCollisionSwitch object;
	// The object is attached after the spawn, so it starts out colliding although the wall is off.
	// It lives on the stack while the wall stays until teardown, which is why the pointer is
	// cleared before the test ends.
	wall->m_pPhysicsObject = &object;
	wall->ReceiveUse(nullptr, nullptr, USE_OFF, 0.0f);
	EXPECT_FALSE(Solid(wall)) << "off stays off";
	Input(wall, "Toggle");
	EXPECT_TRUE(Solid(wall));
	EXPECT_TRUE(Drawn(wall));
	EXPECT_TRUE(object.m_bCollides);
	wall->ReceiveUse(nullptr, nullptr, USE_TOGGLE, 0.0f);
	EXPECT_FALSE(object.m_bCollides);
	wall->m_pPhysicsObject = nullptr;

	CFuncWall *plain = Spawn<CFuncWall>("func_wall", "plain", {}, m_Model);
	EXPECT_TRUE(plain->m_fFlags & FL_WORLDBRUSH);
	EXPECT_EQ(plain->CollisionProp()->SolidKind(), SOLID_BSP);
	plain->ReceiveUse(nullptr, nullptr, USE_ON, 0.0f);
	EXPECT_EQ(plain->m_nState, 1);
	plain->ReceiveUse(nullptr, nullptr, USE_ON, 0.0f);
	EXPECT_EQ(plain->m_nState, 1) << "already on";
	CCollisionSwitch wallObject;
	plain->m_pPhysicsObject = &wallObject;
	DisableCollisionsUnlessSolidModel(plain);
	EXPECT_FALSE(wallObject.m_bCollides) << "the model has no solid contents";
	plain->m_pPhysicsObject = nullptr;
}

TEST_F(BrushesTest, PhysicsClipBlocksMovablePhysicsObjectsOrWhatItsFilterPasses)
{
	CFuncVPhysicsClip *clip = Spawn<CFuncVPhysicsClip>("func_clip_vphysics", "clip", {}, m_Model);
	EXPECT_FALSE(Drawn(clip));
	EXPECT_FALSE(Solid(clip));
	clip->ActivateOnLevelStart();

	CBaseEntity *crate = Make<CBaseEntity>("prop_physics", "crate");
	crate->SetMoveKind(MOVETYPE_VPHYSICS);
	CCollisionSwitch crateObject;
	crateObject.m_pOwner = crate;
	crate->m_pPhysicsObject = &crateObject;
	CIoTestEntity *player = Make<CIoTestEntity>("player", "alice");
	player->m_bPlayer = true;

	// The crate is found through the object's game data. With no filter the clip stops what has a
	// movable physics object; the frozen crate and the player, who has none, get through.
	EXPECT_TRUE(clip->ForcePhysicsCollision(nullptr, &crateObject));
	crateObject.m_bMoveable = false;
	EXPECT_FALSE(clip->BlocksEntity(crate)) << "frozen";
	EXPECT_FALSE(clip->BlocksEntity(player));

	// The filter must exist before ActivateOnLevelStart, where the clip finds it by name. The
	// filter then decides: the player is blocked without having a physics object.
	Spawn<CFilterClass>("filter_activator_class", "players", {{"filterclass", "player"}});
	CFuncVPhysicsClip *filtered = Spawn<CFuncVPhysicsClip>("func_clip_vphysics", "filtered", {{"filtername", "players"}}, m_Model);
	filtered->ActivateOnLevelStart();
	EXPECT_TRUE(filtered->BlocksEntity(player));
	EXPECT_FALSE(filtered->BlocksEntity(crate));
	crate->m_pPhysicsObject = nullptr;
}

TEST_F(BrushesTest, TriggerBrushInputFilter)
{
	CIoTestEntity *player = Make<CIoTestEntity>("player", "alice");
	player->m_bPlayer = true;
	// The class name is in capitals, so filter 4 has to recognise a pushable whatever the case of
	// its name.
	CBaseEntity *pushable = Make<CBaseEntity>("FUNC_PUSHABLE", "box");
	// The filter is a set of bits that shut something out: 1 players, 4 pushables, 8 touches, 16
	// use. With 1, a player fires nothing and the pushable still fires all three outputs.
	struct Case
	{
		const char *filter;
		CBaseEntity *who;
		std::vector<std::string> fired;
	} cases[] = {
		{"0", player, {"start", "end", "use"}},
		{"8", player, {"use"}},
		{"16", player, {"start", "end"}},
		{"1", player, {}},
		{"1", pushable, {"start", "end", "use"}},
		{"4", pushable, {}},
	};
	for (const Case &c : cases)
	{
		CTriggerBrush *trigger = Spawn<CTriggerBrush>("trigger_brush", "trigger",
			{{"InputFilter", c.filter}, {"DontMessageParent", "1"}, {"OnStartTouch", "probe,TakeString,start,0,-1"},
				{"OnEndTouch", "probe,TakeString,end,0,-1"}, {"OnUse", "probe,TakeString,use,0,-1"}},
			m_Model);
		EXPECT_FALSE(Drawn(trigger)) << "\"showtriggers\" is 0";
		trigger->TouchBegins(c.who);
		trigger->TouchEnds(c.who);
		trigger->ReceiveUse(c.who, c.who, USE_TOGGLE, 0.0f);
		// One tick delivers the queued outputs to the probe. Received also empties the record, so
		// each round starts from nothing.
		RunFor(0.015f);
		EXPECT_EQ(Received(), c.fired) << c.filter;
		Input(trigger, "Disable");
		EXPECT_TRUE(trigger->m_fFlags & FL_DONTTOUCH);
		Input(trigger, "Enable");
		EXPECT_FALSE(trigger->m_fFlags & FL_DONTTOUCH);
	}
}
