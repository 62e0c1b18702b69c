// env_texturetoggle's frame index (wrapping, the low byte), and
// env_player_surface_trigger: moves onto and off its material, the air,
// landing on the same surface, disabling, and the movement's reports.
#include <gtest/gtest.h>

#include "effectentitytest.h"
#include "server/effects/texturetoggle.h"

namespace
{
class TextureToggleTest : public EffectEntityTest
{
protected:
	static variant_t Int(int value)
	{
		variant_t variant;
		variant.AssignInt(value);
		return variant;
	}
	// The material is given as a decimal character code: "77" is 'M'. The outputs arrive under the
	// names "onto" and "off", which the tests compare with Received().
	CEnvPlayerSurfaceTrigger *SurfaceTrigger(const char *material)
	{
		return Spawn<CEnvPlayerSurfaceTrigger>("env_player_surface_trigger", "surface",
			{{"gamematerial", material}, {"OnSurfaceChangedToTarget", To("onto")},
				{"OnSurfaceChangedFromTarget", To("off")}});
	}
};
} // namespace

TEST_F(TextureToggleTest, TheFrameIndexWrapsAndTakesTheLowByte)
{
	CBaseEntity *wall = Make<CIoTestEntity>("func_brush", "wall");
	// Shares its name with the first brush but starts from frame 0, so one increment must give two
	// different results: 255 wraps to 0, and 0 becomes 1.
	CBaseEntity *other = Make<CIoTestEntity>("func_brush", "wall");
	CTextureToggle *toggle = Spawn<CTextureToggle>("env_texturetoggle", nullptr, {{"target", "wall"}});
	wall->StoreTextureFrameIndex(255);
	Input(toggle, "IncrementTextureIndex");
	EXPECT_EQ(wall->m_iTextureFrameIndex, 0);
	EXPECT_EQ(other->m_iTextureFrameIndex, 1) << "every entity of the name";
	Input(toggle, "SetTextureIndex", Int(300));
	// 300 - 256 = 44, the low byte.
	EXPECT_EQ(wall->m_iTextureFrameIndex, 44);
	EXPECT_EQ(other->m_iTextureFrameIndex, 44);
}

TEST_F(TextureToggleTest, OnlyMovesOntoOrOffTheTargetSurfaceFire)
{
	CEnvPlayerSurfaceTrigger *trigger = SurfaceTrigger("77");
	CBasePlayer *player = Player(1);
	// Order matters, as each step starts from the surface the trigger remembered in the one
	// before. The 0 for air doesn't replace the remembered 'M', so landing on 'M' again is no
	// change, while the following 'D' still counts as leaving it.
	const struct
	{
		char material;
		std::vector<std::string> fired;
	} steps[] = {
		{'C', {}},          // onto another surface
		{'M', {"onto"}},    // onto the target
		{0, {}},            // in the air
		{'M', {}},          // landing on the same surface
		{'D', {"off"}},     // off it
		{'W', {}},          // from one other surface to another
		{'M', {"onto"}},
	};
	for (const auto &step : steps)
	{
		SetPlayerSurface(player, step.material);
		RunFor(0.015f);
		// Received() must also empty its record, or the "onto" from the second step would show up
		// again in the third.
		EXPECT_EQ(Received(), step.fired) << static_cast<int>(step.material);
	}
	EXPECT_EQ(trigger->m_iCurrentGameMaterial, 'M');
}

TEST_F(TextureToggleTest, ADisabledTriggerIgnoresChanges)
{
	CEnvPlayerSurfaceTrigger *trigger = SurfaceTrigger("77");
	CBasePlayer *player = Player(1);
	SetPlayerSurface(player, 'M');
	RunFor(0.015f);
	// Discards the "onto" fired by the first move, so later checks see only what follows.
	Received();
	Input(trigger, "Disable");
	SetPlayerSurface(player, 'C');
	RunFor(0.015f);
	EXPECT_TRUE(Received().empty());
	Input(trigger, "Enable");
	// The move to 'C' was ignored while disabled, so the trigger still remembers 'M'. This report
	// matches it and fires nothing; only the next move to 'C' is a change.
	SetPlayerSurface(player, 'M');
	RunFor(0.015f);
	EXPECT_TRUE(Received().empty()) << "still on the target as far as it knows";
	SetPlayerSurface(player, 'C');
	RunFor(0.015f);
	EXPECT_EQ(Received(), std::vector<std::string>{"off"});
}

TEST_F(TextureToggleTest, ARemovedTriggerIsForgotten)
{
	CEnvPlayerSurfaceTrigger *trigger = Make<CEnvPlayerSurfaceTrigger>("env_player_surface_trigger", "gone");
	trigger->ApplyKeyValue("gamematerial", "77");
	trigger->SpawnEntity();
	CEnvPlayerSurfaceTrigger *kept = SurfaceTrigger("77");
	CBasePlayer *player = Player(1);
	UTIL_RemoveEntity(trigger);
	// Removal only marks the entity; this call deletes it. It has to come before the surface
	// report, so that the report is made with one trigger gone and the other still listening.
	gEntList.CleanupDeleteList();
	SetPlayerSurface(player, 'M');
	// No frame is run first: the material is stored during the report itself.
	EXPECT_EQ(kept->m_iCurrentGameMaterial, 'M');
}
