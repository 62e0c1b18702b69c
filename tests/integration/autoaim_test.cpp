// Auto-aim in the real server library: on test_npc alice stands east of the
// wall, in its gap, 20 units north of the line through the guard's middle,
// and fires the pistol once looking along x at the guard's middle height.
// The straight shot passes beside the guard (its box is 13 units either
// side), but the guard lies well inside the auto-aim cone and radius (24):
// with one client slot (single player) the shot bends onto it and hurts it;
// with two slots there is no auto-aim and the guard keeps its health.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "serverhost.h"

namespace
{
class AutoAimRun : public ServerHostTest
{
protected:
	// The guard's health as "ent_dump guard" prints it ("" when none).
	std::string GuardHealth()
	{
		const std::string dump = Run("client_command 1 ent_dump guard\n");
		const size_t at = dump.find("health: ");
		if (at == std::string::npos)
			return "";
		return dump.substr(at, dump.find('\n', at) - at);
	}

	// The guard's health before and after one shot with that many slots.
	std::pair<std::string, std::string> ShootBesideTheGuard(int slots)
	{
		StartHost("zyrautoaim");
		if (HasFatalFailure())
			return {};
		Run(("sv_cheats 1\ndeveloper 1\nmaxplayers " + std::to_string(slots) +
			 "\nmap test_npc\nclient_connect alice\nclient_activate 1\nexec join_team\n")
				.c_str());
		m_pHost->RunTicks(TicksOf(1.0f));
		Run("client_command 1 give weapon_zu2pistol\nclient_command 1 use weapon_zu2pistol\n");
		m_pHost->RunTicks(TicksOf(1.5f));
		Run("client_command 1 setpos 256 228 0\n");
		m_pHost->RunTicks(2);
		const std::string before = GuardHealth();
		// From the eyes (64 up) down to the guard's middle (37 up) 512 away.
		const float pitch = std::atan2(64.0f - 37.0f, 512.0f) * 57.29578f;
		Run(("client_usercmd 1 buttons 1 pitch " + std::to_string(pitch) + " yaw 180 count 1\n").c_str());
		m_pHost->RunTicks(3);
		return {before, GuardHealth()};
	}
};

TEST_F(AutoAimRun, ASinglePlayerShotBesideTheGuardBendsOntoItAndWithTwoSlotsMisses)
{
	const auto [singleBefore, singleAfter] = ShootBesideTheGuard(1);
	EXPECT_EQ(singleBefore, "health: 8");
	EXPECT_NE(singleAfter, singleBefore) << "the auto-aimed shot hurts the guard";
	TearDown();

	const auto [twoBefore, twoAfter] = ShootBesideTheGuard(2);
	EXPECT_EQ(twoBefore, "health: 8");
	EXPECT_EQ(twoAfter, twoBefore) << "without auto-aim the shot passes beside it";
}
} // namespace
