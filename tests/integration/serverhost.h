// What the integration tests share: where the built game libraries are, and
// a fixture that runs the real server library in the engine host with a
// game started and a temporary write directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "host/core/enginehost.h"
#include "spewcapture.h"
#include "testpaths.h"

// The server library carries its own type information: the sanitizers'
// dynamic-type check cannot run on calls into its objects.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

// A game library built beside zyrhost ("server.so", "client.so").
inline std::string GameLibraryPath(const char *file)
{
	std::string path = ZYR_ZYRHOST;
	return path.substr(0, path.rfind('/') + 1) + file;
}

inline std::string ServerLibraryPath()
{
	return GameLibraryPath("server.so");
}

// The lines of a run's output reporting an entity handle resolved while an
// entity was being destroyed ("Access of EHANDLE/CHandle for class %s:%p in
// destructor!"): a destructor that reads a handle may read an entity being
// freed beside it. No run prints one.
inline std::string HandleReadsInDestructors(const std::string &output)
{
	std::istringstream lines(output);
	std::string found;
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.find("Access of EHANDLE/CHandle for class ") != std::string::npos &&
			line.find(" in destructor!") != std::string::npos)
			found += line + "\n";
	}
	return found;
}

// Runs zyrhost with the arguments and the given server library; its output
// (and exit status). environment: "NAME=value ..." set for the run. A run
// that reports a handle resolved in a destructor fails the test.
inline std::string RunZyrHostWithServerLibrary(const std::string &serverLibrary, const std::string &arguments,
	int *status = nullptr, const std::string &environment = "")
{
	const std::string command = (environment.empty() ? "" : environment + " ") + std::string(ZYR_ZYRHOST) +
								" -serverlib " + serverLibrary + " " + arguments + " 2>&1";
	FILE *pipe = popen(command.c_str(), "r");
	if (!pipe)
		return "";
	std::string output;
	char buffer[4096];
	size_t read;
	while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, read);
	const int exitStatus = pclose(pipe);
	if (status)
		*status = exitStatus;
	EXPECT_EQ(HandleReadsInDestructors(output), "") << "zyrhost " << arguments;
	return output;
}

// Runs zyrhost with the arguments and the build's server library.
inline std::string RunZyrHost(const std::string &arguments, int *status = nullptr, const std::string &environment = "")
{
	return RunZyrHostWithServerLibrary(ServerLibraryPath(), arguments, status, environment);
}

// The chat lines a panel dump ("vgui_dump") shows: those not hidden.
inline int VisibleChatLines(const std::string &dump)
{
	std::istringstream lines(dump);
	std::string line;
	int visible = 0;
	while (std::getline(lines, line))
	{
		if (line.find("\"ChatLine0") != std::string::npos && !line.ends_with(" hidden"))
			++visible;
	}
	return visible;
}

// zyrhost's output without what changes from run to run on its own: the
// line naming its (temporary) write directory, and the developer warnings
// of thinks that ran long ("... thinking for 12.12 ms!!!"), which follow
// the machine's load.
inline std::string ComparableOutput(const std::string &output)
{
	std::istringstream lines(output);
	std::string kept;
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.rfind("Writing files to ", 0) == 0 || line.find(" thinking for ") != std::string::npos)
			continue;
		kept += line + "\n";
	}
	return kept;
}

// How many times the text holds what (overlapping finds count).
inline size_t CountOccurrences(const std::string &text, const std::string &what)
{
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		++count;
	return count;
}

// The lines of a run's output that tell of something the game or its
// content lacks: a missing file or material ("not found"), a command nobody
// registered ("Unknown command") or a missing name in a model ("can't
// find"). A plain round prints none.
inline std::string MissingThingLines(const std::string &output)
{
	std::istringstream lines(output);
	std::string found;
	std::string line;
	while (std::getline(lines, line))
	{
		for (const char *what : {"not found", "Unknown command", "can't find"})
		{
			if (line.find(what) != std::string::npos)
			{
				found += line + "\n";
				break;
			}
		}
	}
	return found;
}

// A file's bytes; empty when it cannot be read.
inline std::string ReadBinaryFile(const std::filesystem::path &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The one folder under tmp (the write directory a zyrhost run made there).
inline std::filesystem::path OnlyRunDirectory(const std::filesystem::path &tmp)
{
	std::filesystem::path found;
	for (const auto &entry : std::filesystem::directory_iterator(tmp))
		found = entry.path();
	return found;
}

// The characters of the draw records "vgui_drawlist" printed ("char x0 y0
// x1 y1 r g b a C"), in their order.
inline std::string DrawnCharacters(const std::string &output)
{
	std::string text;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		if (line.rfind("char ", 0) == 0)
			text += line.back();
	}
	return text;
}

// The characters of the draw records whose top is at y, in their order (a
// character is the record's last field, one or more UTF-8 bytes).
inline std::string DrawnCharactersOnRow(const std::string &output, int y)
{
	std::string text;
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line))
	{
		int x0, y0, x1, y1, r, g, b, a;
		char c[8] = {};
		if (sscanf(line.c_str(), "char %d %d %d %d %d %d %d %d %7s", &x0, &y0, &x1, &y1, &r, &g, &b, &a, c) == 9 &&
			y0 == y)
			text += c;
	}
	return text;
}

// A write directory of the test's own under the test temporary directory,
// emptied: "<prefix>-<seed>-<test name>".
inline std::filesystem::path TestWriteDirectory(const char *prefix)
{
	const ::testing::UnitTest *unit = ::testing::UnitTest::GetInstance();
	std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
								(std::string(prefix) + "-" + std::to_string(unit->random_seed()) + "-" +
									unit->current_test_info()->name());
	std::filesystem::remove_all(dir);
	return dir;
}

// Runs zyrhost twice with the arguments, each run with a fresh TMPDIR of its
// own (under the test's write directory, removed after); each run's output
// (its exit status checked) and the bytes of the screenshot it wrote under
// that name.
struct ZyrHostRuns
{
	std::string outputs[2];
	std::string pictures[2];
};
inline ZyrHostRuns RunZyrHostTwice(const char *prefix, const std::string &arguments, const char *screenshot)
{
	ZyrHostRuns runs;
	const std::filesystem::path dir = TestWriteDirectory(prefix);
	for (int run = 0; run < 2; ++run)
	{
		const std::filesystem::path tmp = dir / std::to_string(run);
		std::filesystem::create_directories(tmp);
		int status = -1;
		runs.outputs[run] = RunZyrHost(arguments, &status, "TMPDIR='" + tmp.string() + "'");
		EXPECT_EQ(status, 0) << runs.outputs[run];
		runs.pictures[run] = ReadBinaryFile(OnlyRunDirectory(tmp) / "screenshots" / screenshot);
	}
	std::filesystem::remove_all(dir);
	return runs;
}

// A host with the real server library started and a game begun; SetUp of a
// derived fixture calls StartHost, then adds what it needs.
class ServerHostTest : public ::testing::Test
{
protected:
	// gamePath: a folder searched for game files before the content (null:
	// none). Failures are fatal to the test (check HasFatalFailure).
	void StartHost(const char *writePrefix, const char *gamePath = nullptr)
	{
		m_WriteDir = TestWriteDirectory(writePrefix);
		m_pHost = std::make_unique<CEngineHost>();
		if (gamePath)
		{
			ASSERT_TRUE(m_pHost->GetFileSystem().AddSearchPath(gamePath, "GAME"));
		}
		ASSERT_TRUE(m_pHost->GetFileSystem().SetWriteDirectory(m_WriteDir.c_str()));
		ASSERT_TRUE(m_pHost->LoadServerLibrary(ServerLibraryPath().c_str()));
		ASSERT_TRUE(m_pHost->InitServerLibrary());
		ASSERT_TRUE(m_pHost->StartGame());
	}

	// A listen host: the server and client libraries started, the local
	// client enabled, a game begun.
	void StartListenHost(const char *writePrefix)
	{
		m_WriteDir = TestWriteDirectory(writePrefix);
		m_pHost = std::make_unique<CEngineHost>();
		ASSERT_TRUE(m_pHost->GetFileSystem().SetWriteDirectory(m_WriteDir.c_str()));
		ASSERT_TRUE(m_pHost->LoadServerLibrary(ServerLibraryPath().c_str()));
		ASSERT_TRUE(m_pHost->InitServerLibrary());
		ASSERT_TRUE(m_pHost->LoadClientLibrary(GameLibraryPath("client.so").c_str()));
		ASSERT_TRUE(m_pHost->InitClientLibrary());
		m_pHost->GetLocalClient().SetEnabled(true);
		ASSERT_TRUE(m_pHost->StartGame());
	}

	void TearDown() override
	{
		m_pHost.reset();
		if (!m_WriteDir.empty())
			std::filesystem::remove_all(m_WriteDir);
	}

	// The whole ticks in a span of game time, rounded to the nearest.
	int TicksOf(float seconds) const
	{
		return static_cast<int>(seconds / m_pHost->GetGlobals().m_flIntervalPerTick + 0.5f);
	}

	// Runs console text and answers what it printed (which reports no handle
	// resolved in a destructor).
	std::string Run(const char *commands)
	{
		CSpewCapture spew;
		m_pHost->GetConsole().AddText(commands);
		m_pHost->GetConsole().Execute();
		EXPECT_EQ(HandleReadsInDestructors(spew.Text()), "") << commands;
		return spew.Text();
	}

	// Runs console text as zyrhost does: each frame the commands that are
	// due, then one tick while a "wait" holds the rest. Answers the output.
	std::string Play(const char *commands)
	{
		CSpewCapture spew;
		CHostConsole &console = m_pHost->GetConsole();
		console.AddText(commands);
		for (;;)
		{
			console.Execute();
			if (!console.IsWaiting())
				break;
			m_pHost->RunTicks(1);
			console.EndFrame();
		}
		EXPECT_EQ(HandleReadsInDestructors(spew.Text()), "") << commands;
		return spew.Text();
	}

	std::filesystem::path m_WriteDir;
	std::unique_ptr<CEngineHost> m_pHost;
};
