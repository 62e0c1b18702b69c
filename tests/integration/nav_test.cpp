// Generating test_nav's navigation mesh in zyrhost: the messages of each
// phase, the file saved in the run's write directory, the level restarted
// on it, the consistency check over the bundled maps, marking an area by id,
// and the same file from two runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "serverhost.h"

namespace
{
// The bytes of the one file of that name under the directory ("" when none).
std::string FindFile(const std::filesystem::path &dir, const std::string &relative)
{
	for (const auto &entry : std::filesystem::recursive_directory_iterator(dir))
	{
		const std::filesystem::path candidate = entry.path() / relative;
		if (entry.is_directory() && std::filesystem::exists(candidate))
		{
			std::ifstream in(candidate, std::ios::binary);
			return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		}
	}
	return "";
}
} // namespace

TEST(NavGenerateCommand, GeneratesSavesRestartsAndGivesTheSameFileTwice)
{
	const std::filesystem::path dir = TestWriteDirectory("zyrnavgenerate");
	std::string outputs[2];
	std::string files[2];
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		ASSERT_TRUE(std::filesystem::create_directories(tmp));
		int status = -1;
		// With -client the host's own client joins as client 1: the editor's
		// commands (nav_mark) act only for a listen-server host.
		outputs[run] = RunZyrHost("-client +developer 1 +sv_cheats 1 +map test_nav +nav_generate +wait 2000 "
								  "+nav_check_file_consistency +nav_mark 1 +quit",
			&status, "TMPDIR='" + tmp.string() + "'");
		EXPECT_EQ(status, 0) << outputs[run];
		files[run] = FindFile(tmp, "maps/test_nav.nav");
	}
	std::filesystem::remove_all(dir);

	const std::string &output = outputs[0];
	const std::vector<std::string> lines = {"Generating Navigation Mesh...\n",
		"Creating navigation areas from sampled data...\n", "Finding hiding spots...DONE\n",
		"Finding approach areas...DONE\n", "Finding encounter spots...DONE\n", "Finding sniper spots...DONE\n",
		"Finding earliest occupy times...DONE\n", "Generation complete!\n",
		"Navigation map '.\\maps\\test_nav.nav' saved.\n", "The nav file for test_nav.bsp is up-to-date\n",
		"Marked Area is connected to "};
	size_t at = 0;
	for (const std::string &line : lines)
	{
		const size_t found = output.find(line, at);
		ASSERT_NE(found, std::string::npos) << line << "\n" << output;
		at = found;
	}
	EXPECT_NE(output.find("Missing nav file for test_ctg.bsp\n"), std::string::npos) << output;
	// The level restarted and loaded the saved file: no complaint about it.
	EXPECT_EQ(output.find("ERROR: Navigation Mesh load failed"), std::string::npos);
	EXPECT_EQ(output.find("Invalid navigation file"), std::string::npos);

	ASSERT_GT(files[0].size(), 16u);
	EXPECT_EQ(files[0].compare(0, 4, "\xCE\xFA\xED\xFE"), 0);
	EXPECT_TRUE(files[0] == files[1]) << "two runs save the same file";
}
