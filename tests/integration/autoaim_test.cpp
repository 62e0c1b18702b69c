// Auto-aim through zyrhost: game/cfg/autoaim_shot.cfg on test_autoaim.
// Alice fires the sample pistol once along her view, which passes 10 units
// beside the gun target's plate with the plate's centre about 7.6 degrees
// off, just inside the weapons' auto-aim cone. The weapon base's bullet
// follows her auto-aim: in a single-player game it lands on the plate; with
// two slots, or at skill 3, there is no auto-aim and it flies on to the far
// wall. Where it landed is the shot's "Impact" effect, which the server
// sends her (her client does not predict weapons).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "serverhost.h"

namespace
{
struct Impact
{
	float x = 0.0f, y = 0.0f, z = 0.0f;
	int entity = -1;
	int count = 0;
};

// The "Impact" effects "host_journal te" printed: how many, and the last
// one's point and entity index.
Impact ImpactOf(const std::string &output)
{
	Impact impact;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.find("class=CTEEffectDispatch") == std::string::npos || line.find("effect=Impact") == std::string::npos)
			continue;
		const size_t origin = line.find("m_vOrigin[0]=");
		const size_t entity = line.find(" entindex=");
		if (origin == std::string::npos || entity == std::string::npos)
			continue;
		if (sscanf(line.c_str() + origin, "m_vOrigin[0]=%f m_vOrigin[1]=%f m_vOrigin[2]=%f", &impact.x, &impact.y,
				&impact.z) == 3 &&
			sscanf(line.c_str() + entity, " entindex=%d", &impact.entity) == 1)
			++impact.count;
	}
	return impact;
}

struct AutoAimCase
{
	const char *settings;
	bool onThePlate;
};

const AutoAimCase kCases[] = {
	{"+maxplayers 1", true},
	{"+maxplayers 2", false},
	{"+maxplayers 1 +skill 3", false},
};

TEST(AutoAim, ASinglePlayerShotJustInsideTheConeHitsTheTargetAndOtherwiseMisses)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrautoaim");
	for (const AutoAimCase &c : kCases)
	{
		SCOPED_TRACE(c.settings);
		const std::filesystem::path tmp = dir / std::to_string(&c - kCases);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		const std::string output =
			RunZyrHost(std::string("+sv_cheats 1 ") + c.settings + " +map test_autoaim +exec autoaim_shot", &status,
				"TMPDIR='" + tmp.string() + "'");
		EXPECT_EQ(status, 0) << output;
		// One pistol shot: the pistol's own bullet (sent as "CTEFireBullets"
		// along the view, identifier 4) and the weapon base's bullet.
		EXPECT_EQ(CountOccurrences(output, "class=CTEFireBullets"), 1u) << output;
		EXPECT_NE(output.find("m_vecAngles[0]=0 m_vecAngles[1]=0 m_iWeaponID=4 "), std::string::npos) << output;
		const Impact impact = ImpactOf(output);
		ASSERT_EQ(impact.count, 1) << output;
		if (c.onThePlate)
		{
			// The plate: 8 deep, 20 wide and 48 high about (-250, 20, 64).
			EXPECT_GT(impact.entity, 0) << output;
			EXPECT_NEAR(impact.x, -254.0f, 1.5f) << output;
			EXPECT_GE(impact.y, 10.0f);
			EXPECT_LE(impact.y, 30.0f);
			EXPECT_GE(impact.z, 40.0f);
			EXPECT_LE(impact.z, 88.0f);
		}
		else
		{
			// The far wall (x 512), along the view.
			EXPECT_EQ(impact.entity, 0) << output;
			EXPECT_NEAR(impact.x, 511.0f, 1.5f) << output;
			EXPECT_NEAR(impact.y, 0.0f, 10.0f);
		}
	}
	std::filesystem::remove_all(dir);
}
} // namespace
