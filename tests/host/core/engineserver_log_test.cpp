/*
 * Checks that text given to LogPrint is both spewed as SPEW_LOG output and kept by the server as
 * whole lines, within limits on their number and length.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "host/core/enginehost.h"
#include "spewcapture.h"

TEST(HostEngineServerLog, PrintsThroughTier0AndKeepsCompleteLines)
{
	CEngineHost host;
	CEngineServer &server = host.GetEngineServer();
	IEngineServer *engine = &server;

	CSpewCapture spew;
	// The spew gets each piece as it comes, while LogLines joins "L second " and "half" and drops
	// the newlines.
	engine->LogPrint("L first line\nL second ");
	engine->LogPrint("half\n");
	engine->LogPrint(nullptr);

	ASSERT_EQ(spew.Entries().size(), 2u);
	EXPECT_EQ(spew.Entries()[0].type, SPEW_LOG);
	EXPECT_EQ(spew.Text(SPEW_LOG), "L first line\nL second half\n");
	EXPECT_EQ(server.LogLines(), (std::deque<std::string>{"L first line", "L second half"}));
}

TEST(HostEngineServerLog, KeepsOnlyTheLatestLines)
{
	CEngineHost host;
	CEngineServer &server = host.GetEngineServer();
	CSpewCapture spew;
	for (int i = 0; i < CEngineServer::MAX_LOG_LINES + 10; ++i)
		server.LogPrint(("line " + std::to_string(i) + "\n").c_str());
	ASSERT_EQ(server.LogLines().size(), static_cast<size_t>(CEngineServer::MAX_LOG_LINES));
	EXPECT_EQ(server.LogLines().front(), "line 10");
	EXPECT_EQ(server.LogLines().back(), "line " + std::to_string(CEngineServer::MAX_LOG_LINES + 9));

	// An overlong line is cut, not dropped.
	server.LogPrint((std::string(CEngineServer::MAX_LOG_LINE_LENGTH + 100, 'z') + "\n").c_str());
	EXPECT_EQ(server.LogLines().back().size(), static_cast<size_t>(CEngineServer::MAX_LOG_LINE_LENGTH));
}
