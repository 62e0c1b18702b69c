// The shell-eject effects throw their casing type turned with the entity's
// drawn angles, and nothing without an entity.
#include <gtest/gtest.h>

#include "client/core/entity/baseentity.h"
#include "client/effects/clienteffects.h"
#include "game_shared/util/effectparams.h"
#include "recordingtempentitymanager.h"

// Dispatches each of the three shell effects by name, first with no entity and then with a real
// gun. The recorded temp-entity calls show which casing type, position and pair of angles reached
// the manager, and that the entity-less dispatch made no call.
TEST(ShellEjectTest, EachEffectThrowsItsCasingTypeForItsEntity)
{
	C_BaseEntity *gun = new C_BaseEntity;
	gun->InitNetworkedEntity(30, 1);
	gun->SetAbsoluteAngles(QAngle(0, 45, 0));
	CRecordingTempEntityManager manager;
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
		EXPECT_TRUE(manager.m_Calls.empty()) << c.name;
		data.m_hEntity = static_cast<int32>(gun->GetRefEHandle().ToInt());
		DispatchEffect(c.name, data);
		ASSERT_EQ(manager.m_Calls.size(), 1u) << c.name;
		const CRecordingTempEntityManager::Call &shell = manager.m_Calls[0];
		EXPECT_EQ(shell.m_Name, "EjectShell");
		EXPECT_EQ(shell.m_Ints[0], c.type);
		EXPECT_EQ(shell.m_Vectors[0], Vector(1, 2, 3));
		EXPECT_EQ(shell.m_Vectors[1], Vector(0, 90, 0));
		// The gun's yaw of 45 stays apart from the effect's own yaw of 90, so swapped angles would
		// fail here.
		EXPECT_EQ(shell.m_Vectors[2], Vector(0, 45, 0));
		// One manager serves all three cases, and each case starts by expecting an empty record.
		manager.m_Calls.clear();
	}
	gun->ReleaseObject();
}
