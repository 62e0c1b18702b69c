// The developer tools through zyrhost: live editing beside the editor's
// stand-in on test_devtools (a node placed in the air ahead of alice, the
// editor's refusals and a failed version check).
#include <gtest/gtest.h>

#include <string>

#include "serverhost.h"

namespace
{
// The run ends after wc_create's commands (the "disconnect" a failed version
// check appends to the console runs then).
std::string LiveEditRun(const std::string &beforeMap, int *status)
{
	return RunZyrHost("-dedicated -editor +developer 1 +sv_cheats 1 +maxplayers 2 " + beforeMap +
			"+map test_devtools +client_connect alice +client_activate 1 +exec join_team +wait 100 "
			"+client_command 1 wc_air_node_edit +client_command 1 wc_create -ticks 5",
		status);
}
} // namespace

TEST(DevtoolsRun, WcCreatePlacesAnAirNodeThroughTheEditorAndRefusalsAreReported)
{
	int status = -1;
	const std::string accepted = LiveEditRun("", &status);
	EXPECT_EQ(status, 0) << accepted;
	const size_t check = accepted.find("editor: map_check_version test_devtools ");
	const size_t create = accepted.find("editor: node_create info_node_air 4 ");
	ASSERT_NE(check, std::string::npos) << accepted;
	ASSERT_NE(create, std::string::npos) << accepted;
	EXPECT_LT(check, create);
	EXPECT_EQ(accepted.find("Vavedodori failed"), std::string::npos) << accepted;

	const std::string refused = LiveEditRun("+host_editor_refuse node_create ", &status);
	EXPECT_NE(refused.find("editor: node_create info_node_air 4 "), std::string::npos) << refused;
	EXPECT_NE(refused.find("Vavedodori failed on creation...\n"), std::string::npos) << refused;

	const std::string versions = LiveEditRun("+host_editor_refuse map_check_version ", &status);
	EXPECT_EQ(status, 0) << versions;
	EXPECT_NE(versions.find("WC/Engine map versions different..."), std::string::npos) << versions;
	EXPECT_EQ(versions.find("editor: node_create"), std::string::npos) << versions;
	EXPECT_NE(versions.find("Disconnected: test_devtools unloaded"), std::string::npos) << versions;
}

TEST(DevtoolsRun, WithoutTheEditorOptionTheLiveEditCommandsAreSilent)
{
	int status = -1;
	const std::string output = RunZyrHost("-dedicated +developer 1 +sv_cheats 1 +maxplayers 2 +map test_devtools "
										  "+client_connect alice +client_activate 1 +exec join_team +wait 20 "
										  "+client_command 1 wc_create +client_command 1 wc_update_safe_entities "
										  "+wait 2 +quit",
		&status);
	EXPECT_EQ(status, 0) << output;
	EXPECT_EQ(output.find("editor:"), std::string::npos) << output;
	EXPECT_EQ(output.find("Safe Entity Update"), std::string::npos) << output;
}
