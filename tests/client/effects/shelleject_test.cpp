// The shell-eject effects throw their casing type turned with the entity's
// drawn angles, and nothing without an entity.
#include <gtest/gtest.h>

#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "client/effects/tempents.h"
#include "game_shared/util/effectparams.h"

TEST(ShellEjectTest, EachEffectThrowsItsCasingTypeForItsEntity)
{
	C_BaseEntity *gun = new C_BaseEntity;
	gun->InitNetworkedEntity(30, 1);
	tempents->ClearRecorded();
	const struct
	{
		const char *name;
		int type;
	} cases[] = {{"ShellEject", 0}, {"RifleShellEject", 1}, {"ShotgunShellEject", 2}};
	for (const auto &c : cases)
	{
		CEffectParams data;
		data.m_vOrigin.Init(1, 2, 3);
		data.m_vAngles.Init(0, 90, 0);
		data.m_hEntity = -1;
		DispatchEffect(c.name, data);
		EXPECT_TRUE(tempents->Recorded().empty()) << c.name;
		data.m_hEntity = static_cast<int32>(gun->GetRefEHandle().ToInt());
		DispatchEffect(c.name, data);
		ASSERT_EQ(tempents->Recorded().size(), 1u) << c.name;
		const RecordedTempEntity &shell = tempents->Recorded()[0];
		EXPECT_STREQ(shell.m_pCall, "EjectShellCasing");
		EXPECT_EQ(shell.m_nType, c.type);
		EXPECT_EQ(shell.m_vecOrigin, Vector(1, 2, 3));
		tempents->ClearRecorded();
	}
	gun->ReleaseObject();
}
