// The bundled player models (game/models/player, written by
// scripts/make-player-models): every model the game's player precaches
// loads in the host, and every body has one hit box in each hit group from
// 1 (head) to 7 (right leg), so that bullets find every hit location.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game_shared/animation/studiomodelheader.h"
#include "game_shared/zyrclassinfo.h"
#include "host/enginehost.h"
#include "levelregistries.h"
#include "server/core/engineinterfaces.h"

namespace
{
TEST(BundledPlayerModels, EveryPrecachedPlayerModelLoadsAndBodiesHaveHitBoxesInGroupsOneToSeven)
{
	CEngineHost host;
	IModelInfoServer *savedModelInfo = modelinfo;
	IModelCache *savedCache = mdlcache;
	modelinfo = &host.GetModelInfo();
	mdlcache = &host.GetModelCache();
	testlevel::CWorld world;
	world.Precache();

	for (int index = 0; index < ZYR_PLAYER_PRECACHE_MODEL_COUNT; ++index)
	{
		const std::string path = PlayerPrecacheModel(index);
		SCOPED_TRACE(path);
		const int modelIndex = host.GetEngineServer().PrecacheModel(path.c_str(), true);
		StudioModelHeader model(&host.GetModelCache());
		model.Attach(modelinfo->GetStudiomodel(modelinfo->GetModel(modelIndex)));
		ASSERT_NE(model.Header(), nullptr);
		if (path.find("/playergib/") != std::string::npos)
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
