// "host_predcheck": the per-command comparison of predicted and server
// origins, its classes and the windows after reported errors.
#include <gtest/gtest.h>

#include <cmath>

#include "host/net/predictioncheck.h"
#include "spewcapture.h"

TEST(PredictionCheck, CommandsAreClassedByTheirLargestComponentDifference)
{
	CPredictionCheck check;
	const Vector server(100.0f, -50.0f, 8.0f);
	struct Case
	{
		int command;
		Vector predicted;
	};
	const Case cases[] = {
		{1, Vector(100.0f, -50.0f, 8.0f)},            // exact
		{2, Vector(100.03125f, -50.0f, 8.0f)},        // 1/32 on x: within
		{3, Vector(100.0f, -50.03125f, 8.03125f)},    // 1/32 on two axes: still within
		{4, Vector(100.02f, -50.02f, 8.02f)},         // well inside 1/32 on every axis
		{5, Vector(100.0f, -50.0f, 8.04f)},           // more than 1/32 on z: farther
		{6, Vector(97.5f, -50.0f, 8.0f)},             // 2.5 units: farther, the largest
	};
	for (const Case &c : cases)
	{
		check.NotePredicted(c.command, c.predicted);
		check.NoteServer(c.command, server);
	}
	const CPredictionCheck::Summary summary = check.Summarize();
	EXPECT_EQ(summary.m_nCommands, 6);
	EXPECT_EQ(summary.m_nExact, 1);
	EXPECT_EQ(summary.m_nWithin, 3);
	EXPECT_EQ(summary.m_nFarther, 2);
	EXPECT_EQ(summary.m_nOutsideWindows, 2);
	EXPECT_FLOAT_EQ(summary.m_flLargest, 2.5f);
}

// A reported error at command 10 covers 10 to 73; the error is reported
// after the commands it covers were compared, as the client learns of it
// late.
TEST(PredictionCheck, AReportedErrorCoversItsCommandAndTheSixtyThreeAfterIt)
{
	CPredictionCheck check;
	const Vector server(0.0f, 0.0f, 0.0f);
	const Vector off(1.0f, 0.0f, 0.0f);
	for (int command : {9, 10, 40, 73, 74})
	{
		check.NotePredicted(command, off);
		check.NoteServer(command, server);
	}
	check.NoteReportedError(10);
	CPredictionCheck::Summary summary = check.Summarize();
	EXPECT_EQ(summary.m_nFarther, 5);
	EXPECT_EQ(summary.m_nOutsideWindows, 2); // 9 and 74

	// A second window overlapping the first reaches further.
	check.NoteReportedError(40);
	summary = check.Summarize();
	EXPECT_EQ(summary.m_nOutsideWindows, 1); // 9
}

// The server's origin may be noted before the client's (the server ran the
// command before the client's frame predicted it, as after a lost packet)
// or after; a command that ran before another within one tick never gets a
// server origin and is not compared; a non-finite prediction is farther.
TEST(PredictionCheck, EitherSideMayComeFirstAndUnmatchedCommandsAreNotCompared)
{
	CPredictionCheck check;
	const Vector origin(5.0f, 5.0f, 5.0f);
	check.NoteServer(3, origin);
	check.NotePredicted(3, origin);
	check.NotePredicted(4, origin); // ran in the same tick as 5: no server origin
	check.NotePredicted(5, origin);
	check.NoteServer(5, origin);
	check.NotePredicted(6, Vector(NAN, 5.0f, 5.0f));
	check.NoteServer(6, origin);
	check.NotePredicted(7, origin); // not run yet
	const CPredictionCheck::Summary summary = check.Summarize();
	EXPECT_EQ(summary.m_nCommands, 3);
	EXPECT_EQ(summary.m_nExact, 2);
	EXPECT_EQ(summary.m_nFarther, 1);
	EXPECT_TRUE(std::isinf(summary.m_flLargest));

	CSpewCapture spew;
	check.Print();
	EXPECT_EQ(spew.Text(), "predcheck: 3 commands, 2 exact, 0 within 1/32, 1 farther (1 outside windows), largest inf\n");
	check.Reset();
	EXPECT_EQ(check.Summarize().m_nCommands, 0);
}

TEST(PredictionCheck, CommandsTheClientDidNotPredictAreCountedApart)
{
	// A single player's client does not predict: its commands are not
	// compared, and the summary says how many there were.
	CPredictionCheck check;
	check.NotePredicted(1, Vector(0, 0, 0));
	check.NoteServer(1, Vector(0, 0, 0));
	check.NoteNotPredicted();
	check.NoteNotPredicted();
	EXPECT_EQ(check.Summarize().m_nCommands, 1);
	CSpewCapture spew;
	check.Print();
	EXPECT_EQ(spew.Text(), "predcheck: 1 commands, 1 exact, 0 within 1/32, 0 farther (0 outside windows), largest 0.00000\n"
						   "predcheck: 2 commands not predicted (cl_predict 0)\n");
	check.Reset();
	EXPECT_EQ(check.NotPredictedCount(), 0);
}
