// test_sprites through zyrhost: the env_sprite and the env_spritetrail that
// rides the spinner's rim are drawn in the local player's view, the trail
// as a strip of many points once it has turned for a while.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "serverhost.h"

TEST(SpritesRun, TheGlowSpriteAndTheSpinningTrailAreDrawn)
{
	int status = -1;
	const std::string output = RunZyrHost("-client +developer 1 +maxplayers 2 +map test_sprites +wait 100 "
										  "+host_journal_render 1 +wait 1 +host_journal render +quit",
		&status);
	ASSERT_EQ(status, 0) << output;
	EXPECT_EQ(output.find("The client has no class"), std::string::npos) << output;
	int glows = 0, trails = 0, trailPrimitives = 0;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.find("render: op=draw material=sprites/glow01 ") != std::string::npos)
			++glows;
		const size_t trail = line.find("render: op=draw material=sprites/laserbeam ");
		if (trail == std::string::npos)
			continue;
		++trails;
		EXPECT_NE(line.find("kind=\"triangle strip\""), std::string::npos) << line;
		const size_t primitives = line.find("primitives=");
		if (primitives != std::string::npos)
			trailPrimitives = atoi(line.c_str() + primitives + 11);
	}
	EXPECT_EQ(glows, 1) << output;
	EXPECT_EQ(trails, 1) << output;
	// Two triangles a segment: well over half a turn of points (a trail that
	// stood still would keep one point and draw nothing).
	EXPECT_GE(trailPrimitives, 32) << output;
}
