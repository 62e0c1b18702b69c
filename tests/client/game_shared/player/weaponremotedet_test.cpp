// The client's build of the remote detpack: its table and constant answers,
// and the state machine from the charge in hand to the spent remote, with
// the holsters it allows and refuses, the deploy activity and the world
// model of each state.
#include "game_shared/player/weaponremotedet.h"

#include <gtest/gtest.h>

#include <string>

#include "client/core/receivetable.h"
#include "clientweaponfixture.h"
#include "game/clientclass.h"

namespace
{
class ClientRemoteDetTest : public GameWeaponClientTest
{
protected:
	C_WeaponRemoteDet *Detpack() { return Held<C_WeaponRemoteDet>("weapon_remotedet", "v_remotedet", -1, -1, 1); }
	// Frames until the state changes (at most 10 s).
	void RunToNextState(C_WeaponRemoteDet *det)
	{
		const int state = det->m_iDetState;
		for (int frame = 0; frame < 1000 && det->m_iDetState == state; ++frame)
		{
			Advance(0.01f);
			det->PostFrameUpdate();
		}
	}
};
} // namespace

TEST_F(ClientRemoteDetTest, ReceivesTheWeaponTableWithTheDetpacksAnswers)
{
	C_WeaponRemoteDet *det = Detpack();
	CClientClassRecord *record = det->GetNetworkClass();
	EXPECT_STREQ(record->GetName(), "CWeaponRemoteDet");
	EXPECT_STREQ(record->GetTable()->GetName(), "DT_WeaponRemoteDet");
	ASSERT_EQ(record->GetTable()->GetNumProps(), 1);
	EXPECT_EQ(record->GetTable()->GetProp(0)->GetDataTable(), C_WeaponZYRBase::GetReceiveTable());
	EXPECT_EQ(det->GetWeaponId(), 23);
	EXPECT_FALSE(det->IsRegularWeapon());
	EXPECT_FALSE(det->IsShownWhenHolstered());
	EXPECT_FALSE(det->ShowsCrosshair());
	EXPECT_EQ(det->GetBulletCharacter(), ' ');
	EXPECT_EQ(det->m_iDetState, 0);
}

// Holstering while placing goes back to the charge in hand; the whole run
// 0 -> 1 -> 3 -> 4 -> 5 -> 6 refuses the holster in 3 and 5, shows the
// remote from 3 on, draws deployed in 4 and 6, and ends in 6, where attack
// and the idle step do nothing.
TEST_F(ClientRemoteDetTest, TheStatesRunToTheSpentRemoteRefusingTheHolsterWhilePlacingAndDetonating)
{
	C_WeaponRemoteDet *det = Detpack();
	det->FirePrimary();
	ASSERT_EQ(det->m_iDetState, 1);
	EXPECT_EQ(det->m_Activity, ACT_VM_PRIMARYATTACK);
	EXPECT_TRUE(det->Holster());
	EXPECT_EQ(det->m_iDetState, 0) << "placing abandoned";
	EXPECT_EQ(det->m_flDetStateTime, 0.0f);

	struct Step
	{
		int state;
		bool holsters;
		bool remote;
		int deploy;
	} steps[] = {
		{1, true, false, ACT_VM_DRAW},
		{3, false, true, ACT_VM_DRAW},
		{4, true, true, ACT_VM_DRAW_DEPLOYED},
		{5, false, true, ACT_VM_DRAW},
		{6, true, true, ACT_VM_DRAW_DEPLOYED},
	};
	det->m_iState = WEAPON_IS_ACTIVE;
	det->FirePrimary();
	for (const Step &step : steps)
	{
		ASSERT_EQ(det->m_iDetState, step.state);
		EXPECT_EQ(std::string(det->GetWorldModel()).find("w_detremote") != std::string::npos, step.remote)
			<< step.state;
		EXPECT_EQ(det->GetDeployActivity(), step.deploy) << step.state;
		if (!step.holsters)
		{
			EXPECT_FALSE(det->Holster()) << step.state;
		}
		if (step.state == 4)
		{
			EXPECT_EQ(det->m_Activity, ACT_VM_DRAW_DEPLOYED);
			det->FirePrimary();
			EXPECT_EQ(det->m_Activity, ACT_VM_PRIMARYATTACK_DEPLOYED);
			continue;
		}
		if (step.state != 6)
			RunToNextState(det);
	}
	EXPECT_EQ(det->m_iWorldModelIndex, det->m_iRemoteModelIndex);
	const int activity = det->m_Activity;
	det->FirePrimary();
	det->SetIdleTime(0.0f);
	det->IdleUpdate();
	EXPECT_EQ(det->m_iDetState, 6);
	EXPECT_EQ(det->m_Activity, activity) << "spent: no attack, no idle animation";
}
