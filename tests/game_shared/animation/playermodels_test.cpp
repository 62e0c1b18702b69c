// The bundled player models (game/models/player, written by
// scripts/make-player-models): every model name the class tables can give
// and every other model the game's player and the level precache for
// bodies, gibs and bullets loads in the host, and every body has one hit
// box in each hit group from 1 (head) to 7 (right leg), so that bullets
// find every hit location.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/game/zyrclassinfo.h"
#include "host/core/enginehost.h"
#include "levelregistries.h"
#include "server/core/engineinterfaces.h"

namespace
{
// Every name the tables produce, fallbacks included: the precache list, and
// the player, dead-part and gib lookups over every team, class, variant and
// part (one past each end, so that the fallbacks are asked for too).
std::set<std::string> TableModelNames()
{
	std::set<std::string> names;
	for (int index = 0; index < ZYR_PLAYER_PRECACHE_MODEL_COUNT; ++index)
		names.insert(PlayerPrecacheModel(index));
	for (int team = 0; team <= 4; ++team)
	{
		for (int cls = 0; cls <= ZYR_CLASS_COUNT; ++cls)
		{
			for (int variant = -1; variant <= ZYR_VARIANT_COUNT; ++variant)
			{
				names.insert(GetPlayerModel(team, cls, variant));
				for (int part = 0; part <= ZYR_BODYPART_COUNT; ++part)
				{
					names.insert(GetDeadPartModel(team, cls, variant, part));
					names.insert(GetGibModel(team, cls, variant, part));
				}
			}
		}
	}
	names.erase("");
	return names;
}

bool IsSmallPiece(const std::string &path)
{
	return path.find("gib") != std::string::npos || path.find("w_bullet") != std::string::npos;
}

TEST(BundledPlayerModels, EveryModelTheTablesAndPlayerNameLoadsAndBodiesHaveHitBoxesInGroupsOneToSeven)
{
	std::set<std::string> names = TableModelNames();
	// The tables give the eighteen team models, the VIP's body and dead
	// body, 108 dead-part bodies, 35 gibs and the fallback body.
	EXPECT_EQ(names.size(), 18u + 2u + 108u + 35u + 1u);
	// Named by the player's death code and the level's precache, not the tables.
	for (const char *other : {"models/zk/vip_gib01.mdl", "models/zk/vip_gib02.mdl", "models/zk/vip_gib03.mdl",
			 "models/gibs/hgibs.mdl", "models/weapons/w_bullet.mdl"})
		names.insert(other);

	CEngineHost host;
	IModelInfoServer *savedModelInfo = modelinfo;
	IModelCache *savedCache = mdlcache;
	modelinfo = &host.GetModelInfo();
	mdlcache = &host.GetModelCache();
	testlevel::CWorld world;
	world.Precache();

	for (const std::string &path : names)
	{
		SCOPED_TRACE(path);
		const int modelIndex = host.GetEngineServer().PrecacheModel(path.c_str(), true);
		StudioModelHeader model(&host.GetModelCache());
		model.Attach(modelinfo->GetStudiomodel(modelinfo->GetModel(modelIndex)));
		ASSERT_NE(model.Header(), nullptr);
		if (IsSmallPiece(path))
			continue;
		std::multiset<int> groups;
		for (int hitbox = 0; hitbox < model.HitboxCount(0); ++hitbox)
			groups.insert(model.HitboxAt(hitbox, 0)->m_nGroup);
		EXPECT_EQ(groups, (std::multiset<int>{1, 2, 3, 4, 5, 6, 7}));
	}
	modelinfo = savedModelInfo;
	mdlcache = savedCache;
}
} // namespace
