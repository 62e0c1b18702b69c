// The listen host's own client (zyrhost -client): connected as client 1 at
// the level start, fed snapshots over the loopback, its entities reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/checktransmitinfo.h"
#include "engine/irecipientfilter.h"
#include "game/clientclass.h"
#include "game/ibaseclientdll.h"
#include "game/icliententity.h"
#include "game/icliententitylist.h"
#include "game/iservergamedll.h"
#include "game/receivetable.h"
#include "game/iserverentity.h"
#include "game/playerstate.h"
#include "game_shared/player/usercmd.h"
#include "game/sendtable.h"
#include "game/serverclass.h"
#include "host/core/clientservices.h"
#include "host/core/enginehost.h"
#include "host/physics/physics.h"
#include "host/core/savefile.h"
#include "host/net/clientframe.h"
#include "host/net/sendtables.h"
#include "host/net/snapshotreader.h"
#include "serverhost.h"
#include "spewcapture.h"
#include "tier1/bitbuf.h"

namespace
{
class LocalClient : public ServerHostTest
{
protected:
	void SetUp() override
	{
		StartListenHost("localclient");
		if (HasFatalFailure())
			return;
		// The host's and the client's variables outlive a host: each test
		// starts from their defaults, and leaves them so for the tests of
		// other fixtures after it.
		Run(kDefaults);
	}
	void TearDown() override
	{
		if (m_pHost)
			Run(kDefaults);
		ServerHostTest::TearDown();
	}

	static constexpr const char *kDefaults =
		"loopback_lag 0; loopback_loss 0; loopback_seed 1; host_showplayers 0; host_predcheck 0; cl_predict 1; "
		"cl_showerror 0; sv_cheats 0; developer 0; zyr_round_timelimit 1; cl_yawspeed 210; closecaption 0; "
		"cl_updaterate 20";

	// The "host_predcheck" summary, printed as the level ends.
	struct PredCheckSummary
	{
		bool read = false;
		int commands = 0, exact = 0, within = 0, farther = -1, outside = -1;
		std::string text;
	};
	PredCheckSummary EndPredCheck()
	{
		PredCheckSummary summary;
		summary.text = Run("map test_room; host_predcheck 0; cl_showerror 0");
		const size_t at = summary.text.find("predcheck: ");
		summary.read = at != std::string::npos &&
					   sscanf(summary.text.c_str() + at,
						   "predcheck: %d commands, %d exact, %d within 1/32, %d farther (%d outside",
						   &summary.commands, &summary.exact, &summary.within, &summary.farther, &summary.outside) == 5;
		return summary;
	}

	// Runs one tick; answers what it printed.
	std::string Tick()
	{
		CSpewCapture spew;
		m_pHost->RunTicks(1);
		return spew.Text();
	}
};

// The x, y, z after "origin" in a host_showplayers line of client 1.
bool ServerOrigin(const std::string &text, double out[3])
{
	const size_t at = text.find("player 1 origin ");
	return at != std::string::npos &&
		   sscanf(text.c_str() + at, "player 1 origin %lf %lf %lf", &out[0], &out[1], &out[2]) == 3;
}

// The origin cl_report_entities printed for an entity index.
bool ReportedOrigin(const std::string &report, int index, double out[3])
{
	std::istringstream lines(report);
	std::string line;
	while (std::getline(lines, line))
	{
		int reported = -1;
		char className[64];
		if (sscanf(line.c_str(), "%d %63s (%lf %lf %lf)", &reported, className, &out[0], &out[1], &out[2]) == 5 &&
			reported == index)
			return true;
	}
	return false;
}

// The server's property types keep their type information to themselves.
NO_DYNAMIC_TYPE_CHECK std::string PropName(const FlatSendProp &prop)
{
	return prop.m_pProp->m_pszName ? prop.m_pProp->m_pszName : "";
}

// A send property as its table and name.
std::string SendName(const FlatSendProp &prop)
{
	return prop.m_TableName + "." + PropName(prop);
}

NO_DYNAMIC_TYPE_CHECK int SendType(const FlatSendProp &prop)
{
	return prop.m_pProp->m_Type;
}

// The name of the table property that leads to a send property ("" at the
// root).
NO_DYNAMIC_TYPE_CHECK std::string LastStep(const FlatSendProp &prop)
{
	return prop.m_Path.empty() || !prop.m_Path.back()->m_pszName ? std::string() : prop.m_Path.back()->m_pszName;
}

// Whether another send property of the class has the same table and name.
bool TableReachedTwice(const std::vector<FlatSendProp> &props, size_t i)
{
	for (size_t k = 0; k < props.size(); k++)
		if (k != i && props[k].m_TableName == props[i].m_TableName && PropName(props[k]) == PropName(props[i]))
			return true;
	return false;
}

// The (table, property) pairs the server's table leaves out of its class.
NO_DYNAMIC_TYPE_CHECK void GatherExclusions(const SendPropTable *table, std::set<std::string> &out, int depth = 0)
{
	for (int i = 0; table && depth < 16 && i < table->m_nProps; i++)
	{
		const SendProp &prop = table->m_pProps[i];
		if (prop.m_nFlags & SPROP_EXCLUDE)
			out.insert(std::string(prop.m_pszExcludeOrParentName ? prop.m_pszExcludeOrParentName : "") + "." +
					   (prop.m_pszName ? prop.m_pszName : ""));
		else if (prop.m_Type == SPT_DataTable)
			GatherExclusions(prop.m_pNestedTable, out, depth + 1);
	}
}

// Whether the server leaves the received property out on purpose: the
// property or a table on its way is excluded.
bool Excluded(const FlatReceiveProp &prop, const ReceivePropTable *root, const std::set<std::string> &exclusions)
{
	const ReceivePropTable *table = root;
	for (const ReceiveProp *step : prop.m_Path)
	{
		if (table && exclusions.count(std::string(table->GetName() ? table->GetName() : "") + "." +
									  (step->GetName() ? step->GetName() : "")))
			return true;
		table = step->GetDataTable();
	}
	return exclusions.count(prop.m_TableName + "." + (prop.m_pProp->GetName() ? prop.m_pProp->GetName() : "")) != 0;
}

// Every way a server class's entities and the client's table for them
// disagree: a class the client lacks or takes as a base, a property sent but
// not received (dropped), one received but never sent, and a property whose
// two sides differ in kind (decoded as something else).
std::vector<std::string> Mismatches(const SnapshotClass &cls, const SendPropTable *sendTable,
	CClientClassRecord *record)
{
	std::vector<std::string> found;
	if (!record)
		return {cls.m_Name + ": no client class"};
	if (cls.m_Name != record->GetName())
		found.push_back(cls.m_Name + ": arrives as " + record->GetName());
	std::vector<FlatReceiveProp> receive;
	SendTables::FlattenReceiveTable(record->GetTable(), receive);
	const std::vector<int> match = SendTables::MatchProps(cls.m_Props, receive);
	std::vector<bool> received(receive.size(), false);
	for (size_t i = 0; i < cls.m_Props.size(); i++)
	{
		if (match[i] < 0)
		{
			found.push_back(cls.m_Name + ": " + SendName(cls.m_Props[i]) + " is not received");
			continue;
		}
		const FlatReceiveProp &other = receive[static_cast<size_t>(match[i])];
		received[static_cast<size_t>(match[i])] = true;
		// A table reached more than once (the elements of a vector of
		// tables) is matched element to element: the last steps agree.
		const std::string sendStep = LastStep(cls.m_Props[i]);
		const std::string receiveStep = other.m_Path.empty() || !other.m_Path.back()->GetName()
			? std::string() : other.m_Path.back()->GetName();
		if (sendStep != receiveStep && TableReachedTwice(cls.m_Props, i))
			found.push_back(cls.m_Name + ": " + SendName(cls.m_Props[i]) + " under " + sendStep +
							" is received under " + receiveStep);
		if (SendType(cls.m_Props[i]) != other.m_pProp->GetType())
			found.push_back(cls.m_Name + ": " + SendName(cls.m_Props[i]) + " is sent as kind " +
							std::to_string(SendType(cls.m_Props[i])) + ", received as " +
							std::to_string(other.m_pProp->GetType()));
	}
	std::set<std::string> exclusions;
	GatherExclusions(sendTable, exclusions);
	for (size_t j = 0; j < receive.size(); j++)
	{
		if (!received[j] && !Excluded(receive[j], record->GetTable(), exclusions))
			found.push_back(cls.m_Name + ": " + receive[j].m_TableName + "." +
							(receive[j].m_pProp->GetName() ? receive[j].m_pProp->GetName() : "") + " is never sent");
	}
	return found;
}
// Two frames hold the same entities with the same bits in every value.
void ExpectSameBits(const SnapshotFrame &received, const SnapshotFrame &full)
{
	ASSERT_EQ(received.m_Entities.size(), full.m_Entities.size());
	for (const auto &[index, entity] : full.m_Entities)
	{
		auto found = received.m_Entities.find(index);
		ASSERT_NE(found, received.m_Entities.end()) << "entity " << index;
		EXPECT_EQ(found->second.m_nSerial, entity.m_nSerial);
		EXPECT_EQ(found->second.m_nClass, entity.m_nClass);
		const std::vector<NetPropValue> &a = found->second.m_Values.Get();
		const std::vector<NetPropValue> &b = entity.m_Values.Get();
		ASSERT_EQ(a.size(), b.size());
		for (size_t i = 0; i < a.size(); i++)
		{
			EXPECT_EQ(a[i].m_Int, b[i].m_Int) << "entity " << index << " property " << i;
			EXPECT_EQ(memcmp(a[i].m_Float, b[i].m_Float, sizeof(a[i].m_Float)), 0)
				<< "entity " << index << " property " << i;
			EXPECT_EQ(a[i].m_String, b[i].m_String);
		}
	}
}
} // namespace

namespace
{
using Vector3d = std::array<double, 3>;

// Snapshots the host has sent to its client, from loopback_status.
int SnapshotsSent(const std::string &status)
{
	const size_t at = status.find("snapshots sent ");
	int sent = -1;
	if (at == std::string::npos || sscanf(status.c_str() + at, "snapshots sent %d", &sent) != 1)
		return -1;
	return sent;
}

// The player walking from the level start: the server's origin after every
// tick, the ticks whose end sent a snapshot, and where the client draws it.
struct WalkRun
{
	std::map<int, Vector3d> server;
	std::vector<int> sentTicks;
	Vector3d client{};
	int now = 0;
	std::string report;
	int sentBefore = 0;  // snapshots sent before the walk
};

// The value a three-sample curve gives between tick samples p1 and p2 with
// p0 before them: the oldest sample is first moved along p0-p1 to lie as
// far before p1 as p2 lies after it, then the Hermite curve through p1 and
// p2 with the tangents p1 - p0 and p2 - p1 is taken at the fraction.
double CurveThroughSamples(double t0, double p0, double t1, double p1, double t2, double p2, double target)
{
	const double d = t2 - t1;
	const double e = t1 - t0;
	if (std::fabs(d - e) > 1e-9)
		p0 = p0 + (1.0 - d / e) * (p1 - p0);
	const double f = (target - t1) / d;
	const double f2 = f * f;
	const double f3 = f2 * f;
	return (2 * f3 - 3 * f2 + 1) * p1 + (3 * f2 - 2 * f3) * p2 + (f3 - 2 * f2 + f) * (p1 - p0) + (f3 - f2) * (p2 - p1);
}

class LocalClientWalk : public LocalClient
{
protected:
	// Runs the command line's walk: the settings given, then the forward key
	// held for 25 ticks. While the player waits to be put in, its client
	// sends idle commands, or (with the loopback losing everything the while)
	// none reach the server.
	WalkRun Walk(const char *settings, bool idleWhileWaiting = true)
	{
		WalkRun run;
		Run("developer 1; maxplayers 2; map test_room; host_showplayers 1");
		EXPECT_TRUE(m_pHost->IsLevelActive());
		EXPECT_EQ(m_pHost->GetLocalClient().GetClientIndex(), 1);
		EXPECT_TRUE(m_pHost->GetClients().IsActive(1));
		Run(settings);
		// The player joins a team and waits, standing, for the rules to make
		// it active.
		Run("exec join_team");
		if (!idleWhileWaiting)
			Run("loopback_loss 100");
		m_pHost->RunTicks(150);
		if (!idleWhileWaiting)
			Run("loopback_loss 0");
		Run("+forward");
		int sent = SnapshotsSent(Run("loopback_status"));
		run.sentBefore = sent;
		for (int tick = 1; tick <= 25; ++tick)
		{
			double origin[3] = {};
			EXPECT_TRUE(ServerOrigin(Tick(), origin));
			const int now = m_pHost->GetGlobals().m_nTickCount;
			run.server[now] = {origin[0], origin[1], origin[2]};
			const int count = SnapshotsSent(Run("loopback_status"));
			if (count > sent)
				run.sentTicks.push_back(now);
			sent = count;
		}
		Run("-forward");
		run.report = Run("cl_report_entities");
		EXPECT_TRUE(ReportedOrigin(run.report, 1, run.client.data())) << run.report;
		run.now = m_pHost->GetGlobals().m_nTickCount;
		return run;
	}
};
} // namespace

// The walking player as the client draws it without prediction ("cl_predict"
// 0): "cl_interp" 0.1 at 0.015 s a tick puts the client (1 + 7) ticks behind. The local client's commands run
// from the level's start, while its player still waits to be put in; by the
// time it walks, its tick base stands 4 ticks (0.06 s, a multiplayer game's
// correction) ahead of the host's tick, so the client shows it (1 + 7) + 4
// ticks back.
TEST_F(LocalClientWalk, WithAnUpdateEveryTickThePlayerIsDrawnWhereTheServerHadItTwelveTicksBefore)
{
	// One update a tick, so that the client has a sample of every tick.
	const WalkRun run = Walk("cl_predict 0; client_setting 1 cl_updaterate 100");
	ASSERT_EQ(run.sentTicks.size(), 25u);
	const Vector3d &expected = run.server.at(run.now - 12);
	for (size_t axis = 0; axis < 3; ++axis)
		EXPECT_NEAR(run.client[axis], expected[axis], 1.0 / 32.0) << run.report;
	// It walked: 12 ticks later the server has it far from there.
	EXPECT_GT(std::fabs(run.server.at(run.now)[0] - run.client[0]), 10.0);

	const std::string status = Run("loopback_status");
	const std::string counts = "snapshots sent " + std::to_string(run.sentBefore + 25) + " lost 0 applied " +
		std::to_string(run.sentBefore + 25);
	EXPECT_NE(status.find(counts), std::string::npos) << status;
}

// A client whose packets were all lost while it waited: its first command
// that arrives finds the player's tick base far behind the host's tick, and a
// multiplayer tick base is then set 4 ticks ahead of it (0.06 s), so the
// player's moves run 4 ticks ahead and the client shows it (1 + 7) + 4 ticks
// back.
TEST_F(LocalClientWalk, APlayerWhoseCommandsStartAfterAPauseIsDrawnTwelveTicksBack)
{
	const WalkRun run = Walk("cl_predict 0; client_setting 1 cl_updaterate 100", false);
	ASSERT_EQ(run.sentTicks.size(), 25u);
	const Vector3d &expected = run.server.at(run.now - 12);
	for (size_t axis = 0; axis < 3; ++axis)
		EXPECT_NEAR(run.client[axis], expected[axis], 1.0 / 32.0) << run.report;
}

// The default "cl_updaterate" 20: the client holds a sample every few ticks
// and draws the moment 12 ticks back on the curve through the three samples
// around it. Where the oldest of them still lies in the player's speed-up,
// that curve runs behind the straight line between the two newer ones, so
// the client shows what the curve gives, not the server's own position.
TEST_F(LocalClientWalk, AtTheDefaultUpdateRateThePlayerIsDrawnOnTheCurveThroughThreeSamples)
{
	const WalkRun run = Walk("cl_predict 0");
	ASSERT_GE(run.sentTicks.size(), 4u);
	ASSERT_LT(run.sentTicks.size(), 25u);
	// The rate is an upper limit kept on average: updates k apart span k
	// twentieths of a second, give or take the tick a due one may wait for.
	for (size_t i = 0; i < run.sentTicks.size(); ++i)
	{
		for (size_t j = i + 1; j < run.sentTicks.size(); ++j)
		{
			const double span = (run.sentTicks[j] - run.sentTicks[i]) * 0.015;
			EXPECT_GE(span, (j - i) * 0.05 - 0.015 - 1e-6) << run.sentTicks[i] << " to " << run.sentTicks[j];
			EXPECT_LT(span, (j - i) * 0.05 + 0.015) << run.sentTicks[i] << " to " << run.sentTicks[j];
		}
	}
	const int target = run.now - 12;
	// The newest sample at or before the target, the one after it and the one
	// before it.
	size_t older = 0;
	while (older + 1 < run.sentTicks.size() && run.sentTicks[older + 1] <= target)
		++older;
	ASSERT_GE(older, 1u);
	ASSERT_LT(older + 1, run.sentTicks.size());
	const int t0 = run.sentTicks[older - 1];
	const int t1 = run.sentTicks[older];
	const int t2 = run.sentTicks[older + 1];
	ASSERT_LT(t1, target) << "the target falls between two samples";
	for (size_t axis = 0; axis < 3; ++axis)
	{
		const double expected = CurveThroughSamples(t0, run.server.at(t0)[axis], t1, run.server.at(t1)[axis], t2,
			run.server.at(t2)[axis], target);
		EXPECT_NEAR(run.client[axis], expected, 1.0 / 32.0) << "axis " << axis << "\n" << run.report;
	}
	EXPECT_GT(std::fabs(run.server.at(run.now)[0] - run.client[0]), 10.0);
}
// With prediction (a multiplayer game's default) the client runs each command
// as it builds it: over a slow loopback the walking player stands where the
// server puts it once it runs the client's predicted commands, not where a
// snapshot last had it. A predicted entity is drawn a tick behind its final
// predicted tick, plus the frame's fraction of a tick (none here: the host
// draws its frames on tick boundaries), so the player stands where the
// command before the newest leaves it.
TEST_F(LocalClientWalk, APredictedPlayerStandsWhereTheServerWillHaveItAfterRunningTheCommandBeforeTheNewest)
{
	const WalkRun run = Walk("loopback_lag 100");
	const int drawn = m_pHost->GetLocalClient().GetLastCommandNumber() - 1;
	double origin[3] = {};
	bool ran = false;
	for (int tick = 0; tick < 30 && !ran; ++tick)
	{
		// The command handed over in one tick runs in the next.
		const CUserCmd *handed = m_pHost->GetLocalClient().GetLastHandedCommand();
		ran = handed && handed->command_number >= drawn;
		ASSERT_TRUE(ServerOrigin(Tick(), origin));
	}
	ASSERT_TRUE(ran);
	for (size_t axis = 0; axis < 3; ++axis)
		EXPECT_NEAR(run.client[axis], origin[axis], 1.0 / 32.0) << run.report;
	EXPECT_GT(std::fabs(run.server.at(run.now)[0] - origin[0]), 10.0) << "the server's player walked on";
}

// "host_predcheck" over a slow, lossy loopback while the player walks,
// strafes and turns: every command's prediction is the server's result
// (within 1/32 unit), also where packets were lost both ways and the server
// ran commands from the backups; the summary comes at the level's end. (Three
// packets lost in a row would be a true difference: two backups cover two,
// and the server runs a copy of the command before them for the third. The
// loss share keeps this run clear of that.)
TEST_F(LocalClient, PredictionFollowsTheServerOverALossyLoopback)
{
	Run("developer 1; maxplayers 2; map test_movement; loopback_lag 100; loopback_loss 5; loopback_seed 7; "
		"cl_showerror 1; host_predcheck 1; exec join_team");
	m_pHost->RunTicks(70);
	Run("+forward; +moveleft; +left");
	m_pHost->RunTicks(120);
	Run("-moveleft; -left");
	m_pHost->RunTicks(120);
	Run("-forward");
	m_pHost->RunTicks(20);
	const PredCheckSummary summary = EndPredCheck();
	ASSERT_TRUE(summary.read) << summary.text;
	EXPECT_GT(summary.commands, 250);
	EXPECT_EQ(summary.exact + summary.within, summary.commands);
	EXPECT_EQ(summary.farther, 0);
	EXPECT_EQ(summary.outside, 0);
	EXPECT_GT(m_pHost->GetLocalClient().GetLoopback()->m_ToServer.GetLostCount(), 10);
}

// The game's player on both sides: once active, a Recon ducks (the server
// slows a ducked player's speed limit), jumps half as high again, walks back
// and sideways into the pool and swims up, over the same slow, lossy
// loopback; every command's prediction is the server's result (the client
// follows the duck in the speed limit, and re-runs each command from the
// acknowledged one's surface friction: a swim up re-run with the air's
// friction ran ahead of the server).
TEST_F(LocalClient, PredictionFollowsTheGamesPlayerThroughDucksJumpsAndAWaterCurrent)
{
	const std::string joined = Run("developer 1; maxplayers 2; map test_movement; loopback_lag 100; "
								   "loopback_loss 5; loopback_seed 7; cl_showerror 1; host_predcheck 1; exec join_team");
	EXPECT_EQ(joined.find("The client has no class CZYRPlayer"), std::string::npos) << joined;
	// The rules make the player active within the first 220 ticks.
	m_pHost->RunTicks(220);
	Run("+forward; +duck");
	m_pHost->RunTicks(60);
	Run("-duck");
	m_pHost->RunTicks(30);
	Run("+jump");
	m_pHost->RunTicks(5);
	Run("-jump; -forward; +back");
	m_pHost->RunTicks(200);
	Run("-back; +moveright");
	m_pHost->RunTicks(180);
	Run("-moveright");
	double origin[3];
	const std::string report = Run("cl_report_entities");
	ASSERT_TRUE(ReportedOrigin(report, 1, origin)) << report;
	EXPECT_TRUE(origin[0] > -600.0 && origin[0] < -300.0 && origin[1] > -600.0 && origin[1] < -300.0)
		<< "not in the pool: " << report;
	Run("+jump");
	m_pHost->RunTicks(60);
	Run("-jump");
	m_pHost->RunTicks(30);
	const PredCheckSummary summary = EndPredCheck();
	ASSERT_TRUE(summary.read) << summary.text;
	EXPECT_GT(summary.commands, 500);
	EXPECT_EQ(summary.farther, 0) << summary.text;
	EXPECT_EQ(summary.outside, 0);
}

// Over a lossy, slow loopback the deltas still add up: after 2,000 ticks
// the client's newest frame is bit for bit the server's frame of that tick
// (what a full update of that tick carries),
// and every packed state the server holds is what its entities give now
// (but for the times, which are packed relative to their tick).
TEST_F(LocalClient, AfterLagAndLossTheClientMatchesAFullUpdateOfItsTick)
{
	Run("maxplayers 2; loopback_lag 100; loopback_loss 20; loopback_seed 7; map test_room");
	ASSERT_EQ(m_pHost->GetLocalClient().GetClientIndex(), 1);
	ASSERT_EQ(m_pHost->GetLocalClient().GetLoopback()->m_ToClient.GetLag(), 100);
	ASSERT_EQ(m_pHost->GetLocalClient().GetLoopback()->m_ToClient.GetLoss(), 20);
	for (int tick = 0; tick < 2000; ++tick)
	{
		// The player walks one way and the other, turning now and then.
		if (tick % 100 == 0)
		{
			char command[128];
			snprintf(command, sizeof(command), "client_usercmd 1 forward %d yaw %d count 28",
				(tick / 100) % 2 ? -250 : 250, (tick * 7) % 360);
			Run(command);
			Run(command);
		}
		m_pHost->RunTicks(1);
	}
	const CClientFrame *client = m_pHost->GetLocalClient().GetFrame();
	ASSERT_NE(client, nullptr);
	const SnapshotFrame *received = client->GetReader()->GetNewestFrame();
	ASSERT_NE(received, nullptr);
	const SnapshotFrame *sent = m_pHost->GetLocalClient().GetHistory()->FindFrame(received->m_nTick);
	ASSERT_NE(sent, nullptr);
	EXPECT_GT(received->m_nTick, 1900);
	EXPECT_GT(received->m_Entities.size(), 1u);
	// A full update of that tick, read by a new reader.
	const std::vector<SnapshotClass> &classes = m_pHost->GetSnapshots().GetClasses();
	const std::vector<uint8> full = EncodeSnapshot(classes, nullptr, *sent, 1, nullptr, 0);
	ASSERT_FALSE(full.empty());
	CSnapshotReader fresh(&classes);
	SnapshotChanges changes;
	std::string error;
	ASSERT_TRUE(fresh.Read(full.data(), static_cast<int>(full.size()), changes, error)) << error;
	ExpectSameBits(*received, *fresh.GetNewestFrame());
	EXPECT_EQ(sent->GetEntities().size(), received->m_Entities.size());

	const CLoopbackChannel &channel = m_pHost->GetLocalClient().GetLoopback()->m_ToClient;
	EXPECT_GT(channel.GetLostCount(), channel.GetSentCount() / 10);
	EXPECT_GT(client->GetAppliedCount(), channel.GetSentCount() / 2);

	// The store missed no change: what it holds is what a packing now gives.
	ServerEdict *edicts = m_pHost->GetEngineServer().GetEdictArray();
	SnapshotFrame everything;
	CEdictBitSet all;
	for (uint32 &word : all.m_Words)
		word = ~0u;
	m_pHost->GetSnapshots().BuildFrame(all, everything);
	int compared = 0;
	for (const auto &[index, entity] : everything.GetEntities())
	{
		SnapshotEntity now;
		ASSERT_TRUE(m_pHost->GetSnapshots().PackNow(edicts[index], index, now));
		const SnapshotClass &cls = m_pHost->GetSnapshots().GetClasses()[static_cast<size_t>(entity.m_nClass)];
		for (size_t i = 0; i < now.m_Values.size(); i++)
		{
			// Times travel relative to the tick they were packed at: an
			// entity that did not change keeps the bits it had then.
			const std::string name = PropName(cls.m_Props[i]);
			if (name == "m_flSimulationTime" || name == "m_flAnimTime")
				continue;
			EXPECT_TRUE(now.m_Values[i] == entity.m_Values[i])
				<< "entity " << index << " " << cls.m_Props[i].m_TableName << "." << name;
		}
		++compared;
	}
	EXPECT_GT(compared, 1);

	// The client's copies of the string tables hold what the server's do.
	CNetworkStringTableContainer &server = m_pHost->GetStringTables();
	CNetworkStringTableContainer &copies = m_pHost->GetLocalClient().GetFrame()->GetStringTables();
	ASSERT_EQ(copies.GetNumTables(), server.GetNumTables());
	for (int t = 0; t < server.GetNumTables(); ++t)
	{
		CNetworkStringTable *table = server.GetTable(t);
		CNetworkStringTable *copy = copies.GetTable(table->GetTableName());
		ASSERT_NE(copy, nullptr) << table->GetTableName();
		ASSERT_EQ(copy->GetNumStrings(), table->GetNumStrings()) << table->GetTableName();
		for (int e = 0; e < table->GetNumStrings(); ++e)
		{
			EXPECT_STREQ(copy->GetString(e), table->GetString(e));
			int length = 0, copyLength = 0;
			const void *data = table->GetStringUserData(e, &length);
			const void *copyData = copy->GetStringUserData(e, &copyLength);
			ASSERT_EQ(copyLength, length);
			if (length)
			{
				EXPECT_EQ(memcmp(copyData, data, static_cast<size_t>(length)), 0);
			}
		}
	}
	EXPECT_GT(copies.GetTable("ClassBaselines")->GetNumStrings(), 1);
}

namespace
{
// Messages for client 1.
class ToClientOne : public IRecipientFilter
{
public:
	explicit ToClientOne(bool reliable) : m_bReliable(reliable) {}
	bool SendsReliably() const override { return m_bReliable; }
	bool IsInitialMessage() const override { return false; }
	int RecipientCount() const override { return 1; }
	int RecipientAt(int slot) const override { return 1; }

private:
	bool m_bReliable;
};
} // namespace

// Over a loopback that loses half its packets a reliable user message
// reaches the client once; an unreliable one at most once. (Types 250 and
// 251 are registered by neither library: the client's dispatcher reports
// each delivery.)
TEST_F(LocalClient, AReliableUserMessageArrivesOnceDespiteLoss)
{
	Run("developer 1; maxplayers 2; loopback_loss 50; loopback_seed 3; map test_room");
	m_pHost->RunTicks(10);
	CEngineServer &engine = m_pHost->GetEngineServer();
	ToClientOne reliable(true), unreliable(false);
	engine.UserMessageBegin(&reliable, 250);
	engine.MessageEnd();
	engine.UserMessageBegin(&unreliable, 251);
	engine.MessageEnd();
	std::string printed;
	for (int tick = 0; tick < 300; ++tick)
		printed += Tick();
	EXPECT_EQ(CountOccurrences(printed, "Bogus msg type 250"), 1u) << printed;
	EXPECT_LE(CountOccurrences(printed, "Bogus msg type 251"), 1u);
	EXPECT_GT(m_pHost->GetLocalClient().GetLoopback()->m_ToClient.GetLostCount(), 10);
}

namespace
{
// The connect and disconnect events the client's side hears, as
// "<event> <name or reason>".
class CConnectionEventLog final : public IGameEventListener2
{
public:
	void FireGameEvent(IGameEvent *event) override
	{
		const bool connect = !strcmp(event->GetName(), "player_connect");
		m_Heard.push_back(std::string(event->GetName()) + " " + event->GetString(connect ? "name" : "reason"));
	}
	std::vector<std::string> m_Heard;
};
} // namespace

// The server's game events reach the client with its updates: each once, in
// the order fired, however many updates the loopback loses (the client's
// mode shows those it listens to in the chat).
TEST_F(LocalClient, GameEventsArriveOnceEachInOrderDespiteLoss)
{
	Run("developer 1; maxplayers 4; loopback_loss 50; loopback_seed 5; map test_room");
	m_pHost->RunTicks(10);
	CGameEventManager &events = m_pHost->GetGameEvents();
	CConnectionEventLog log;
	ASSERT_TRUE(events.AddListener(&log, "player_connect", false));
	ASSERT_TRUE(events.AddListener(&log, "player_disconnect", false));
	std::string printed = Run("client_connect alice; client_connect bob; client_activate 3");
	for (int tick = 0; tick < 100; ++tick)
		printed += Tick();
	printed += Run("client_connect carol; client_disconnect 3");
	for (int tick = 0; tick < 200; ++tick)
		printed += Tick();
	events.RemoveListener(&log);
	EXPECT_EQ(log.m_Heard, (std::vector<std::string>{"player_connect alice", "player_connect bob",
							   "player_connect carol", "player_disconnect Disconnect by user."}))
		<< printed;
	EXPECT_GT(m_pHost->GetLocalClient().GetLoopback()->m_ToClient.GetLostCount(), 10);
}

namespace
{
// Counts the events it hears on the client's side.
class CCountingListener final : public IGameEventListener2
{
public:
	void FireGameEvent(IGameEvent *event) override { m_Texts.push_back(event->GetString("text")); }
	std::vector<std::string> m_Texts;
};
} // namespace

// More large events than one update holds all arrive, in order, over the
// following updates.
TEST_F(LocalClient, ManyLargeGameEventsArriveOverSeveralUpdates)
{
	Run("maxplayers 2; map test_room");
	m_pHost->RunTicks(5);
	CGameEventManager &events = m_pHost->GetGameEvents();
	CCountingListener listener;
	ASSERT_TRUE(events.AddListener(&listener, "player_say", false));
	const int count = 300;
	for (int i = 0; i < count; ++i)
	{
		IGameEvent *event = events.CreateEvent("player_say");
		ASSERT_NE(event, nullptr);
		event->SetString("text", (std::to_string(i) + std::string(1014, 'x')).c_str());
		events.FireEvent(event);
	}
	std::string printed;
	for (int tick = 0; tick < 60; ++tick)
		printed += Tick();
	events.RemoveListener(&listener);
	EXPECT_EQ(printed.find("did not fit"), std::string::npos) << printed;
	ASSERT_EQ(listener.m_Texts.size(), static_cast<size_t>(count));
	for (int i = 0; i < count; ++i)
		EXPECT_EQ(listener.m_Texts[static_cast<size_t>(i)].substr(0, std::to_string(i).size()), std::to_string(i));
}

namespace
{
// A server entity's network class (a call into the server library).
NO_DYNAMIC_TYPE_CHECK CServerClassRecord *ServerClassOf(IServerNetworkable *networkable)
{
	return networkable->GetNetworkClass();
}
} // namespace

// An entity message reaches the client's entity at its index: byte 1 of a
// message of another class than the player's own makes the player's studio
// model (its instance made on demand) lose its decals (of its own class it
// asks for the player's custom sound). A message to an entity the client is
// not sent goes nowhere.
TEST_F(LocalClient, EntityMessagesReachTheClientsEntity)
{
	Run("maxplayers 2; loopback_loss 50; loopback_seed 5; map test_room");
	m_pHost->RunTicks(10);
	CEngineServer &engine = m_pHost->GetEngineServer();
	CHostModelRender &models = m_pHost->GetModelRender();
	const int instancesBefore = models.InstanceCount();
	ServerEdict &player = engine.GetEdictArray()[1];
	ASSERT_NE(player.m_pNetworkable, nullptr);
	ASSERT_NE(engine.GetEdictArray()[0].m_pNetworkable, nullptr);
	CServerClassRecord *worldClass = ServerClassOf(engine.GetEdictArray()[0].m_pNetworkable);
	ASSERT_NE(worldClass, nullptr);

	for (int index : {1700, 1})
	{
		CBitWriter *message = engine.EntityMessageBegin(index, worldClass, true);
		ASSERT_NE(message, nullptr);
		// One byte, 1 (the test does not link the bit writer's code).
		message->m_pData[0] = 1;
		message->SeekToBit(8);
		engine.MessageEnd();
	}
	for (int tick = 0; tick < 100; ++tick)
		Tick();
	EXPECT_EQ(models.InstanceCount(), instancesBefore + 1);
}

// The client's level ends before the server's, its entities with it, and a
// new level brings them back.
TEST_F(LocalClient, ANewLevelReplacesTheClientsEntities)
{
	Run("maxplayers 2; map test_room");
	m_pHost->RunTicks(5);
	EXPECT_NE(Run("cl_report_entities").find("   1 "), std::string::npos);
	Run("map test_room");
	EXPECT_EQ(m_pHost->GetLocalClient().GetClientIndex(), 1);
	EXPECT_EQ(Run("cl_report_entities").find("   1 "), std::string::npos);
	m_pHost->RunTicks(5);
	EXPECT_NE(Run("cl_report_entities").find("   1 "), std::string::npos);
}

namespace
{
// The network class name of the client's entity at an index ("" for none),
// and its absolute origin.
NO_DYNAMIC_TYPE_CHECK std::string ClientClassAt(InterfaceFactory clientFactory, int index, Vector *origin = nullptr)
{
	auto *entities = static_cast<IClientEntityList *>(clientFactory(VCLIENTENTITYLIST_INTERFACE_VERSION, nullptr));
	IClientNetworkable *networkable = entities ? entities->GetNetworkableAt(index) : nullptr;
	CClientClassRecord *record = networkable ? networkable->GetNetworkClass() : nullptr;
	if (!record || !record->GetName())
		return "";
	IClientEntity *entity = networkable->GetUnknownObject()->GetClientEntityObject();
	if (origin && entity)
		*origin = entity->GetAbsoluteOrigin();
	return record->GetName();
}

// The client's render stages without drawing: the entities a packet changed
// hear of it.
NO_DYNAMIC_TYPE_CHECK void RunRenderStages(IBaseClientDLL *client)
{
	client->OnFrameStage(FRAME_RENDER_START);
	client->OnFrameStage(FRAME_RENDER_END);
}
} // namespace

// A delta for an index whose client entity is of another class (a packet
// built from a frame the client's entity did not come from) releases that
// entity and makes the snapshot's class in its place with every value, not
// only the changed ones: test_room's door (at 256 0 0) is first replaced by
// a team at its index, then a delta from the frame before brings back the
// door with only its team number changed.
TEST_F(LocalClient, ADeltaForAnIndexHoldingAnotherClassMakesTheSnapshotsClassWithAllItsValues)
{
	Run("maxplayers 2; map test_room");
	m_pHost->RunTicks(5);
	CClientFrame *frame = m_pHost->GetLocalClient().GetFrame();
	ASSERT_NE(frame, nullptr);
	ASSERT_NE(frame->GetReader()->GetNewestFrame(), nullptr);
	SnapshotFrame kept;
	kept.m_nTick = frame->GetReader()->GetNewestFrame()->m_nTick;
	kept.m_Entities = frame->GetReader()->GetNewestFrame()->GetEntities();
	const std::vector<SnapshotClass> &classes = m_pHost->GetSnapshots().GetClasses();
	int door = -1, team = -1;
	for (const auto &[index, entity] : kept.m_Entities)
	{
		const std::string &name = classes[static_cast<size_t>(entity.m_nClass)].m_Name;
		door = door < 0 && name == "CBaseDoor" ? index : door;
		team = team < 0 && name == "CZYRTeam" ? index : team;
	}
	ASSERT_GE(door, 0);
	ASSERT_GE(team, 0);
	const InterfaceFactory client = m_pHost->GetClientLibraryFactory();
	Vector origin(0.0f, 0.0f, 0.0f);
	ASSERT_EQ(ClientClassAt(client, door, &origin), "CBaseDoor");
	ASSERT_EQ(origin, Vector(256.0f, 0.0f, 0.0f));

	auto deliver = [&](const SnapshotFrame &to) {
		SnapshotSections sections;
		sections.m_nLastCommandRun = frame->GetLastCommandRun();
		const std::vector<uint8> packet = EncodeSnapshot(classes, &kept, to, to.m_nTick, &sections);
		ASSERT_FALSE(packet.empty());
		ASSERT_TRUE(frame->ProcessPacket(packet.data(), static_cast<int>(packet.size())));
		RunRenderStages(m_pHost->GetClientDLL());
	};
	SnapshotFrame replaced = kept;
	replaced.m_nTick = kept.m_nTick + 1;
	SnapshotEntity &other = replaced.m_Entities[door];
	other = kept.m_Entities[team];
	other.m_nSerial = (kept.m_Entities[door].m_nSerial + 1) % (1 << SNAPSHOT_SERIAL_BITS);
	deliver(replaced);
	ASSERT_EQ(ClientClassAt(client, door), "CZYRTeam");

	SnapshotFrame changed = kept;
	changed.m_nTick = kept.m_nTick + 2;
	SnapshotEntity &again = changed.m_Entities[door];
	const std::vector<FlatSendProp> &props = classes[static_cast<size_t>(again.m_nClass)].m_Props;
	size_t teamNum = props.size();
	for (size_t i = 0; i < props.size() && teamNum == props.size(); ++i)
		teamNum = PropName(props[i]) == "m_iTeamNum" ? i : teamNum;
	ASSERT_LT(teamNum, props.size());
	again.m_Values[teamNum].m_Int = 2;
	again.m_nChangeTick = -1;
	deliver(changed);
	origin.Init();
	EXPECT_EQ(ClientClassAt(client, door, &origin), "CBaseDoor");
	EXPECT_EQ(origin, Vector(256.0f, 0.0f, 0.0f)) << "the unchanged origin comes with the new entity";
}

namespace
{
// What the client's entity 0 holds: its network class, its table and the
// named vectors of its own table (-1s when absent).
struct ClientWorldView
{
	std::string className;
	std::string tableName;
	std::map<std::string, Vector> vectors;
};

NO_DYNAMIC_TYPE_CHECK ClientWorldView ViewClientWorld(InterfaceFactory clientFactory, const char *const *names)
{
	ClientWorldView view;
	auto *entities = static_cast<IClientEntityList *>(clientFactory(VCLIENTENTITYLIST_INTERFACE_VERSION, nullptr));
	IClientNetworkable *world = entities ? entities->GetNetworkableAt(0) : nullptr;
	CClientClassRecord *record = world ? world->GetNetworkClass() : nullptr;
	if (!record || !record->GetTable() || !world->GetNetworkDataBase())
		return view;
	view.className = record->GetName() ? record->GetName() : "";
	view.tableName = record->GetTable()->GetName() ? record->GetTable()->GetName() : "";
	std::vector<FlatReceiveProp> props;
	SendTables::FlattenReceiveTable(record->GetTable(), props);
	for (const char *const *name = names; *name; ++name)
	{
		Vector value(-1.0f, -1.0f, -1.0f);
		for (const FlatReceiveProp &prop : props)
		{
			if (prop.m_Path.empty() && !strcmp(prop.m_pProp->GetName(), *name))
				memcpy(&value, static_cast<const char *>(world->GetNetworkDataBase()) + prop.m_pProp->GetOffset(),
					sizeof(value));
		}
		view.vectors[*name] = value;
	}
	return view;
}
} // namespace

// The world's own properties reach the client's world, whose table spells
// the server's "DT_WORLD" as "DT_World": test_room's "world_mins" and
// "world_maxs".
TEST_F(LocalClient, TheWorldsOwnPropertiesReachTheClientsWorld)
{
	Run("maxplayers 2; map test_room");
	m_pHost->RunTicks(5);
	static const char *const kNames[] = {"m_WorldMins", "m_WorldMaxs", nullptr};
	ClientWorldView view = ViewClientWorld(m_pHost->GetClientLibraryFactory(), kNames);
	EXPECT_EQ(view.className, "CWorld");
	EXPECT_EQ(view.tableName, "DT_World");
	EXPECT_EQ(view.vectors["m_WorldMins"], Vector(-272.0f, -272.0f, -16.0f));
	EXPECT_EQ(view.vectors["m_WorldMaxs"], Vector(272.0f, 272.0f, 272.0f));
}

// The rules' teams reach the client as the game's teams (network class
// "CZYRTeam"), their numbers and names received through its "DT_Team".
TEST_F(LocalClient, TheRulesTeamsReachTheClientWithTheirNumbersAndNames)
{
	Run("maxplayers 2; map test_room");
	m_pHost->RunTicks(5);
	auto *entities = static_cast<IClientEntityList *>(
		m_pHost->GetClientLibraryFactory()(VCLIENTENTITYLIST_INTERFACE_VERSION, nullptr));
	ASSERT_NE(entities, nullptr);
	std::map<int, std::string> teams;
	for (int index = 0; index <= entities->GetHighestUsedIndex(); ++index)
	{
		IClientNetworkable *networkable = entities->GetNetworkableAt(index);
		CClientClassRecord *record = networkable ? networkable->GetNetworkClass() : nullptr;
		if (!record || !record->GetName() || strcmp(record->GetName(), "CZYRTeam") != 0)
			continue;
		std::vector<FlatReceiveProp> props;
		SendTables::FlattenReceiveTable(record->GetTable(), props);
		const char *base = static_cast<const char *>(networkable->GetNetworkDataBase());
		int number = -1;
		std::string name;
		for (const FlatReceiveProp &prop : props)
		{
			if (!strcmp(prop.m_pProp->GetName(), "m_iTeamNum"))
				memcpy(&number, base + prop.m_pProp->GetOffset(), sizeof(number));
			else if (!strcmp(prop.m_pProp->GetName(), "m_szTeamname"))
				name = base + prop.m_pProp->GetOffset();
		}
		teams[number] = name;
	}
	EXPECT_EQ(teams, (std::map<int, std::string>{{0, "Unassigned"}, {1, "Spectator"}, {2, "Vodadi"}, {3, "DIZ"}}));
}

// The player manager's slots reach the client with the game player's class
// and rank (the scoreboard's "Class" and "Rank" columns): an Assault shows
// class 2 and rank 1, not the base player's 0.
TEST_F(LocalClient, ThePlayerManagerShowsTheLocalPlayersClassAndRank)
{
	Run("maxplayers 2; map test_room");
	m_pHost->RunTicks(5);
	Run("client_command 1 jointeam 2; client_command 1 setclass 2");
	m_pHost->RunTicks(30);
	auto *entities = static_cast<IClientEntityList *>(
		m_pHost->GetClientLibraryFactory()(VCLIENTENTITYLIST_INTERFACE_VERSION, nullptr));
	ASSERT_NE(entities, nullptr);
	std::map<std::string, int> slot1;
	for (int index = 0; index <= entities->GetHighestUsedIndex(); ++index)
	{
		IClientNetworkable *networkable = entities->GetNetworkableAt(index);
		CClientClassRecord *record = networkable ? networkable->GetNetworkClass() : nullptr;
		if (!record || !record->GetTable() || strcmp(record->GetTable()->GetName(), "DT_PlayerResource") != 0)
			continue;
		std::vector<FlatReceiveProp> props;
		SendTables::FlattenReceiveTable(record->GetTable(), props);
		const char *base = static_cast<const char *>(networkable->GetNetworkDataBase());
		for (const FlatReceiveProp &prop : props)
		{
			// Each array is a table of its own, element "001" player 1's.
			if (strcmp(prop.m_pProp->GetName(), "001") != 0)
				continue;
			int offset = prop.m_pProp->GetOffset();
			for (const ReceiveProp *table : prop.m_Path)
				offset += table->GetOffset();
			int value = 0;
			memcpy(&value, base + offset, sizeof(value));
			slot1[prop.m_TableName] = value;
		}
	}
	ASSERT_EQ(slot1.count("m_iClassType"), 1u) << "no player manager on the client";
	EXPECT_EQ(slot1["m_iTeam"], 2);
	EXPECT_EQ(slot1["m_iClassType"], 2);
	EXPECT_EQ(slot1["m_iRank"], 1);
}

// Arrays travel too: the local player's view-model handles (an array of
// two) reach the client, the first naming the view model the server made.
TEST_F(LocalClient, ThePlayersArrayOfViewModelHandlesReachesTheClient)
{
	Run("maxplayers 2; map test_room");
	m_pHost->RunTicks(5);
	auto *entities = static_cast<IClientEntityList *>(
		m_pHost->GetClientLibraryFactory()(VCLIENTENTITYLIST_INTERFACE_VERSION, nullptr));
	ASSERT_NE(entities, nullptr);
	IClientNetworkable *player = entities->GetNetworkableAt(1);
	ASSERT_NE(player, nullptr);
	std::vector<FlatReceiveProp> props;
	SendTables::FlattenReceiveTable(player->GetNetworkClass()->GetTable(), props);
	const FlatReceiveProp *array = nullptr;
	for (const FlatReceiveProp &prop : props)
	{
		if (!strcmp(prop.m_pProp->GetName(), "m_hViewModel"))
			array = &prop;
	}
	ASSERT_NE(array, nullptr);
	ASSERT_NE(array->m_pElement, nullptr);
	int32 handles[2] = {-1, -1};
	memcpy(handles, static_cast<const char *>(player->GetNetworkDataBase()) + array->m_pElement->GetOffset(),
		sizeof(handles));
	const int viewModel = handles[0] & 0xFFF;
	ASSERT_GT(viewModel, 1);
	IClientNetworkable *networkable = entities->GetNetworkableAt(viewModel);
	ASSERT_NE(networkable, nullptr);
	EXPECT_NE(std::string(networkable->GetNetworkClass()->GetName()).find("ViewModel"), std::string::npos)
		<< networkable->GetNetworkClass()->GetName();
}

// The client runs a physics environment of its own beside the server's for
// each level, with the map's geometry in it; a new level replaces it.
TEST_F(LocalClient, EachLevelHasTheClientsOwnPhysicsEnvironment)
{
	Run("maxplayers 2; map test_room");
	m_pHost->RunTicks(5);
	CPhysics &physics = m_pHost->GetPhysics();
	ASSERT_EQ(physics.GetEnvironmentCount(), 2) << "the server's and the client's";
	for (int i = 0; i < physics.GetEnvironmentCount(); ++i)
		EXPECT_GT(physics.GetEnvironment(i)->GetObjectCount(), 0) << i;
	Run("map test_room");
	m_pHost->RunTicks(5);
	EXPECT_EQ(physics.GetEnvironmentCount(), 2);
}

// A saved game carries the client's blocks while the client is in the game;
// a load hands them back and the client takes them once it is in the game
// again.
TEST_F(LocalClient, SavedGamesCarryTheClientsBlocksBackToTheClient)
{
	Run("maxplayers 2; map test_room");
	m_pHost->RunTicks(5);
	const std::string saved = Run("save withclient");
	EXPECT_NE(saved.find("Saved the game to save/withclient.sav"), std::string::npos) << saved;
	std::ifstream file(m_WriteDir / "save/withclient.sav", std::ios::binary);
	const std::vector<uint8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	SavedGame game;
	std::string error;
	ASSERT_TRUE(CSaveFile::Read(bytes.data(), bytes.size(), game, error)) << error;
	ASSERT_TRUE(game.m_bHasClient);
	std::vector<std::string> names;
	for (const auto &[slot, text] : game.m_Client.m_Section.m_Symbols)
		names.push_back(text);
	for (const char *name : {"ETABLE", "C_BaseEntity"})
		EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
	// The block headers hold the three blocks' names as text.
	const std::vector<uint8> &data = game.m_Client.m_Section.m_Data;
	const std::string text(data.begin(), data.begin() + game.m_Client.m_nHeaderAreaSize);
	for (const char *block : {"Entities", "Physics", "ViewEffects"})
		EXPECT_NE(text.find(block), std::string::npos) << block;

	const std::string loaded = Run("load withclient");
	EXPECT_NE(loaded.find("Loading the game from save/withclient.sav"), std::string::npos) << loaded;
	EXPECT_TRUE(m_pHost->GetLocalClient().HasQueuedBlocks());
	std::string ticks;
	for (int i = 0; i < 5; ++i)
		ticks += Tick();
	EXPECT_FALSE(m_pHost->GetLocalClient().HasQueuedBlocks()) << "taken once the client is in the game";
	EXPECT_EQ(ticks.find("load: "), std::string::npos) << ticks;
	EXPECT_EQ(ticks.find("Entities: "), std::string::npos) << "every saved entity read back: " << ticks;
}

namespace
{
// The local client's commands, one tick at a time through a script with
// waits, as zyrhost runs a command line.
class LocalClientCommands : public LocalClient
{
protected:
	// Runs a tick with the console's waiting commands around it; answers
	// what it printed.
	std::string Frame()
	{
		CSpewCapture spew;
		CHostConsole &console = m_pHost->GetConsole();
		console.Execute();
		m_pHost->RunTicks(1);
		if (console.IsWaiting())
			console.EndFrame();
		return spew.Text();
	}

	// The player's state block on the server.
	NO_DYNAMIC_TYPE_CHECK CPlayerState *PlayerState()
	{
		return m_pHost->GetClients().GetServerClients()->GetPlayerStateBlock(m_pHost->GetClients().GetEdict(1));
	}
};

struct ShownCommand
{
	int number = 0;
	float move[3] = {};
	unsigned buttons = 0;
	int impulse = 0;
};

// The "host_showcmds" line of a tick, if any.
bool ShownLine(const std::string &text, ShownCommand &out)
{
	const size_t at = text.find("usercmd 1 #");
	int tick = 0, seed = 0;
	float angles[3];
	return at != std::string::npos &&
		   sscanf(text.c_str() + at, "usercmd 1 #%d tick %d ang %f %f %f move %f %f %f btn 0x%x imp %d seed %d",
			   &out.number, &tick, &angles[0], &angles[1], &angles[2], &out.move[0], &out.move[1], &out.move[2],
			   &out.buttons, &out.impulse, &seed) == 11;
}
} // namespace

// zyrhost -client +developer 1 +maxplayers 2 +map test_movement
// +host_showcmds 1 +exec walk_keys +wait 150: the first command after
// "+forward" moves at half speed (the key went down during its frame), later
// ones at full speed, the first after "-forward" not at all; one command
// carries impulse 101; every command the server is handed is the client's
// ring entry of its number.
TEST_F(LocalClientCommands, TheWalkKeysScriptMovesThePlayerByItsKeysAndTheServerGetsTheClientsCommands)
{
	Run("developer 1; maxplayers 2; map test_movement; host_showcmds 1; exec walk_keys");
	std::vector<ShownCommand> shown;
	int mismatches = 0;
	for (int frame = 0; frame < 150; ++frame)
	{
		ShownCommand cmd;
		if (!ShownLine(Frame(), cmd))
			continue;
		shown.push_back(cmd);
		const CUserCmd *handed = m_pHost->GetLocalClient().GetLastHandedCommand();
		CUserCmd ring;
		ASSERT_NE(handed, nullptr);
		ASSERT_TRUE(m_pHost->GetLocalClient().GetClientCommand(handed->command_number, ring));
		const bool same = ring.command_number == handed->command_number && ring.tick_count == handed->tick_count &&
						  ring.viewangles == handed->viewangles && ring.forwardmove == handed->forwardmove &&
						  ring.sidemove == handed->sidemove && ring.upmove == handed->upmove &&
						  ring.buttons == handed->buttons && ring.impulse == handed->impulse &&
						  ring.random_seed == handed->random_seed && ring.weaponselect == handed->weaponselect;
		mismatches += same ? 0 : 1;
	}
	EXPECT_EQ(mismatches, 0);
	ASSERT_GT(shown.size(), 100u);

	// Command numbers count up by one a tick.
	for (size_t i = 1; i < shown.size(); ++i)
		EXPECT_EQ(shown[i].number, shown[i - 1].number + 1);
	size_t firstForward = 0;
	while (firstForward < shown.size() && !(shown[firstForward].buttons & 0x8))
		++firstForward;
	ASSERT_LT(firstForward, shown.size());
	EXPECT_EQ(shown[firstForward].move[0], 200.0f);
	EXPECT_EQ(shown[firstForward].buttons, 0x8u);
	size_t released = firstForward + 1;
	while (released < shown.size() && (shown[released].buttons & 0x8))
	{
		EXPECT_EQ(shown[released].move[0], 400.0f);
		++released;
	}
	ASSERT_LT(released, shown.size());
	EXPECT_EQ(released - firstForward, 60u);
	EXPECT_EQ(shown[released].move[0], 0.0f);
	int impulses = 0;
	for (const ShownCommand &cmd : shown)
		impulses += cmd.impulse == 101 ? 1 : 0;
	EXPECT_EQ(impulses, 1);
	// The player walked.
	EXPECT_NE(Run("cl_report_entities").find("   1 "), std::string::npos);
}

// Angles the server forces on its player reach the engine's view angles with
// the next update the client takes: mode 1 sets them, mode 2 adds the change;
// the next command carries them.
TEST_F(LocalClientCommands, AnglesTheServerForcesReachTheViewWithTheNextUpdate)
{
	Run("maxplayers 2; map test_room; client_setting 1 cl_updaterate 100");
	m_pHost->RunTicks(5);
	CPlayerState *state = PlayerState();
	ASSERT_NE(state, nullptr);
	state->v_angle = QAngle(10.0f, 90.0f, 0.0f);
	state->fixangle = FIXANGLE_ABSOLUTE;
	m_pHost->RunTicks(1);
	QAngle view;
	m_pHost->GetEngineClient().GetViewAngles(view);
	EXPECT_EQ(view, QAngle(10.0f, 90.0f, 0.0f));
	EXPECT_EQ(state->fixangle, FIXANGLE_NONE);

	state->anglechange = QAngle(5.0f, -30.0f, 0.0f);
	state->fixangle = FIXANGLE_RELATIVE;
	m_pHost->RunTicks(1);
	m_pHost->GetEngineClient().GetViewAngles(view);
	EXPECT_EQ(view, QAngle(15.0f, 60.0f, 0.0f));
	const CUserCmd *handed = m_pHost->GetLocalClient().GetLastHandedCommand();
	ASSERT_NE(handed, nullptr);
	EXPECT_NEAR(handed->viewangles.y, 60.0f, 0.01f);
}

// The engine client answers for the local client: its player, whether it is
// in the game, the tick, and the commands it sends the server, which run as
// the client's (a line's newline ending is dropped; a second line is refused).
TEST_F(LocalClientCommands, TheEngineClientAnswersForTheLocalClient)
{
	CHostEngineClient &engine = m_pHost->GetEngineClient();
	Run("maxplayers 2; map test_room");
	EXPECT_EQ(engine.GetLocalPlayer(), 1);
	m_pHost->RunTicks(3);
	EXPECT_TRUE(engine.IsInGame());
	EXPECT_EQ(engine.GetTickCount(), m_pHost->GetGlobals().m_nTickCount);
	engine.ServerCmd("jointeam 2\n", true);
	EXPECT_NE(Run("scores").find("client 1 \"player\" userid 1 team 2"), std::string::npos);
	{
		CSpewCapture spew;
		engine.ServerCmd("jointeam 3\njointeam 3\n", true);
		EXPECT_EQ(spew.Text(), "The local client's server command is not one line\n");
	}
	EXPECT_NE(Run("scores").find("team 2 frags"), std::string::npos);
}

// The network rates are the local client's own settings: the server has
// them from the start and hears each change at once; the client library
// (its network graph) finds them by name.
TEST_F(LocalClientCommands, TheNetworkRatesAreTheLocalClientsSettings)
{
	Run("maxplayers 2; map test_room");
	CHostClients &clients = m_pHost->GetClients();
	EXPECT_STREQ(clients.GetSetting(1, "cl_updaterate"), "20");
	EXPECT_STREQ(clients.GetSetting(1, "cl_cmdrate"), "30");
	Run("cl_updaterate 33; cl_cmdrate 40");
	EXPECT_STREQ(clients.GetSetting(1, "cl_updaterate"), "33");
	EXPECT_STREQ(clients.GetSetting(1, "cl_cmdrate"), "40");
	EXPECT_EQ(Run("cvarlist cl_cmdrate"), "cl_cmdrate : \"40\" : host, userinfo : Command packets a second the client "
										   "sends\n1 variables\n");
	Run("cl_updaterate 20; cl_cmdrate 30");
}

// A listen host's console is its local player's: once the local client is
// in the game a server command typed there has that client as its issuer
// ("setpos" moves its player); before that it has none and does nothing. A
// script's "client_command 1" still runs as client 1.
TEST_F(LocalClientCommands, ServerCommandsTypedAtTheConsoleAreTheLocalClientsOnceItIsInTheGame)
{
	Run("sv_cheats 1; maxplayers 2; map test_room; host_showplayers 1");
	ASSERT_FALSE(m_pHost->GetLocalClient().IsInGame());
	Run("setpos 0 64 9");
	const std::string entered = Frame();
	ASSERT_TRUE(m_pHost->GetLocalClient().IsInGame());
	EXPECT_NE(entered.find("player 1 origin -128.000 0.000 9.000 health 100\n"), std::string::npos) << entered;
	Run("setpos 0 64 9");
	EXPECT_NE(Frame().find("player 1 origin 0.000 64.000 9.000 "), std::string::npos);
	Run("client_command 1 setpos 0 32 9");
	EXPECT_NE(Frame().find("player 1 origin 0.000 32.000 9.000 "), std::string::npos);
	Run("host_showplayers 0; sv_cheats 0");
}

// The local client's commands come from its input alone.
TEST_F(LocalClientCommands, ClientUsercmdRefusesTheLocalClient)
{
	Run("maxplayers 2; map test_room");
	EXPECT_EQ(Run("client_usercmd 1 forward 200"),
		"client_usercmd: client 1 is the local client: its commands come from its input\n");
	EXPECT_EQ(m_pHost->GetClients().GetQueuedUserCmdCount(1), 0);
}

namespace
{
// The lines of a zyrhost run that show the commands and the entities.
std::string CommandAndEntityLines(const std::string &output)
{
	std::istringstream in(output);
	std::string line, lines;
	while (std::getline(in, line))
	{
		if (line.rfind("usercmd ", 0) == 0 || line.rfind("   1 ", 0) == 0)
			lines += line + "\n";
	}
	return lines;
}
} // namespace

// The command line of the walk: two runs print the same commands, and the
// player ends up past the course's first step.
TEST(ZyrHostLocalClient, TheWalkKeysRunPrintsTheSameTwice)
{
	const std::string run = "-client +developer 1 +maxplayers 2 +map test_movement +host_showcmds 1 +exec walk_keys "
							"+wait 150 +cl_report_entities +quit";
	const std::string first = CommandAndEntityLines(RunZyrHost(run));
	const std::string second = CommandAndEntityLines(RunZyrHost(run));
	EXPECT_EQ(first, second);
	EXPECT_NE(first.find("move 200 0 0 btn 0x8 imp 0"), std::string::npos) << first;
	EXPECT_NE(first.find(" imp 101 "), std::string::npos) << first;
	EXPECT_NE(first.find("   1 "), std::string::npos) << first;
}

// The predicted walk from the command line over a slow, lossy loopback: the
// commands after "+map" run once the local client is in the game, so the
// player joins its team a moment after the rules' first respawn check and is
// made active up to a second later. The walk waits until the client has
// heard of that too: no command of it is predicted for a player the client
// still takes for one that cannot move, and none leaves the server's path
// outside a window the client's reported errors open.
TEST(ZyrHostLocalClient, ThePredictedWalkOverASlowLossyLoopbackLeavesTheServersPathOnlyInsideCorrectionWindows)
{
	const std::string output = RunZyrHost("-client +developer 1 +maxplayers 2 +map test_movement +loopback_seed 7 "
										  "+loopback_lag 100 +loopback_loss 10 +cl_showerror 1 +host_predcheck 1 "
										  "+exec predict_walk +wait 2200 +quit");
	const size_t at = output.find("predcheck: ");
	ASSERT_NE(at, std::string::npos) << output;
	int commands = 0, exact = 0, within = 0, farther = -1, outside = -1;
	ASSERT_EQ(sscanf(output.c_str() + at, "predcheck: %d commands, %d exact, %d within 1/32, %d farther (%d outside",
				  &commands, &exact, &within, &farther, &outside),
		5)
		<< output;
	EXPECT_GT(commands, 3000);
	EXPECT_EQ(outside, 0) << output.substr(at);
}

// Two players in a round with their guns, knives and grenades, the rules
// proxy, the teams, the ghost and the retrieval points, a mobile armour (its
// animation layers are one table reached once per layer) and the body of the
// second player, killed: each class whose entities reach the local client is
// received by a client class of its own name whose table takes every
// property the server sends, of the same kind, and waits for none the server
// never sends.
TEST_F(LocalClient, EveryReceivedTableMatchesTheServersSendTable)
{
	Play("developer 1; maxplayers 2; sv_cheats 1; map test_ctg; zyr_round_timelimit 1; "
		 "client_connect bob; client_activate 2; "
		 "client_command 1 jointeam 2; client_command 2 jointeam 3; "
		 "client_command 1 setclass 2; client_command 2 setclass 2; "
		 "client_command 1 playerready; client_command 2 playerready; "
		 "client_command 1 loadout 0; client_command 2 loadout 0; "
		 "client_command 1 playerready; client_command 2 playerready; wait 1010; "
		 "client_command 1 playerready; client_command 2 playerready; wait 100; "
		 "client_command 1 ent_create zyr_mobilearmor_base; client_command 2 kill; wait 5");
	CClientFrame *frame = m_pHost->GetLocalClient().GetFrame();
	ASSERT_NE(frame, nullptr);
	ASSERT_NE(frame->GetReader(), nullptr);
	const SnapshotFrame *newest = frame->GetReader()->GetNewestFrame();
	ASSERT_NE(newest, nullptr);
	const std::vector<SnapshotClass> &classes = m_pHost->GetSnapshots().GetClasses();
	std::set<int> arrived;
	for (const auto &[index, entity] : newest->m_Entities)
		arrived.insert(entity.m_nClass);
	std::set<std::string> names;
	std::vector<std::string> mismatches;
	// Classes whose client class is still being built elsewhere: while the
	// client lacks them their entities arrive as a base class (or are
	// dropped) and are left out here; once the client has them, they are
	// checked like every other.
	static const std::set<std::string> kPending = {"CWeaponGhost", "CWeaponMPN", "CWeaponTachi", "CZyrGameConfig",
		"CZYRGameRulesProxy", "CZyrGhostRetrievalPoint", "CZyrViewModel"};
	for (int serverClass : arrived)
	{
		ASSERT_LT(serverClass, static_cast<int>(classes.size()));
		const SnapshotClass &cls = classes[static_cast<size_t>(serverClass)];
		names.insert(cls.m_Name);
		CClientClassRecord *record = frame->GetClientClass(serverClass);
		if (kPending.count(cls.m_Name) && (!record || cls.m_Name != record->GetName()))
		{
			std::cout << cls.m_Name << " has no client class yet\n";
			continue;
		}
		const CServerClassRecord *server = m_pHost->GetSnapshots().GetClassRecord(serverClass);
		ASSERT_NE(server, nullptr);
		for (const std::string &line : Mismatches(cls, server->GetTable(), record))
			mismatches.push_back(line);
	}
	// The round's entities are all there to be checked.
	for (const char *name : {"CZYRPlayer", "CWeaponMPN", "CZYRGameRulesProxy", "CZYRTeam", "CWeaponGhost", "CWeaponKnife",
			 "CZYRGrenade", "CZYRRagdoll", "CZyrMobileArmorBase"})
		EXPECT_TRUE(names.count(name)) << name;
	std::string list;
	for (const std::string &line : mismatches)
		list += line + "\n";
	EXPECT_TRUE(mismatches.empty()) << mismatches.size() << " mismatches:\n" << list;
}

// A level after a level takes the server's flattened classes and the
// client's matches again (the same libraries); after the server library is
// reloaded they are flattened and matched anew. Either way each class
// arrives as the same client class and the level's entities all arrive.
TEST_F(LocalClient, ALevelAfterALevelOrAReloadedServerLibraryMatchesTheSameClasses)
{
	struct Level
	{
		uint64_t serial = 0;
		std::vector<std::string> matches;
		size_t entities = 0;
	};
	auto play = [&] {
		Level level;
		Play("map test_room; wait 2");
		const CClientFrame *frame = m_pHost->GetLocalClient().GetFrame();
		EXPECT_NE(frame, nullptr);
		if (!frame || !frame->GetReader() || !frame->GetReader()->GetNewestFrame())
			return level;
		level.serial = m_pHost->GetSnapshots().GetClassesSerial();
		const std::vector<SnapshotClass> &classes = m_pHost->GetSnapshots().GetClasses();
		for (size_t i = 0; i < classes.size(); ++i)
		{
			const CClientClassRecord *record = frame->GetClientClass(static_cast<int>(i));
			level.matches.push_back(classes[i].m_Name + " as " + (record ? record->GetName() : "nothing"));
		}
		level.entities = frame->GetReader()->GetNewestFrame()->m_Entities.size();
		return level;
	};
	const Level first = play();
	ASSERT_NE(first.serial, 0u);
	ASSERT_FALSE(first.matches.empty());
	EXPECT_GT(first.entities, 0u);
	const Level second = play();
	EXPECT_EQ(second.serial, first.serial);
	EXPECT_EQ(second.matches, first.matches);
	EXPECT_EQ(second.entities, first.entities);

	m_pHost->ShutdownServerLibrary();
	ASSERT_TRUE(m_pHost->LoadServerLibrary(ServerLibraryPath().c_str()));
	ASSERT_TRUE(m_pHost->InitServerLibrary());
	ASSERT_TRUE(m_pHost->StartGame());
	const Level reloaded = play();
	EXPECT_NE(reloaded.serial, first.serial);
	EXPECT_EQ(reloaded.matches, first.matches);
	EXPECT_EQ(reloaded.entities, first.entities);
}

// The particle-system, sprite, blood, spark, smoke, bubble and Gauss
// explosion temp entities: each class the server sends is received by a
// client class of its own name whose table takes every property the server
// sends, of the same kind, and waits for none it never sends.
TEST_F(LocalClient, TheParticleAndSpriteTempEntitiesPairWithTheServersTables)
{
	Play("developer 1; maxplayers 2; map test_ctg; wait 5");
	CClientFrame *frame = m_pHost->GetLocalClient().GetFrame();
	ASSERT_NE(frame, nullptr);
	const std::set<std::string> kTempEntities = {"CTEParticleSystem", "CTEBloodStream", "CTELargeFunnel",
		"CTEShowLine", "CTESparks", "CTEMetalSparks", "CTEArmorRicochet", "CTEEnergySplash", "CTESmoke",
		"CTEBloodSprite", "CTESprite", "CTEGlowSprite", "CTESpriteSpray", "CTEBubbles", "CTEBubbleTrail", "CTEFizz",
		"CTEGaussExplosion"};
	const std::vector<SnapshotClass> &classes = m_pHost->GetSnapshots().GetClasses();
	std::set<std::string> checked;
	std::vector<std::string> mismatches;
	for (size_t i = 0; i < classes.size(); i++)
	{
		if (!kTempEntities.count(classes[i].m_Name))
			continue;
		checked.insert(classes[i].m_Name);
		const CServerClassRecord *server = m_pHost->GetSnapshots().GetClassRecord(static_cast<int>(i));
		ASSERT_NE(server, nullptr);
		for (const std::string &line :
			Mismatches(classes[i], server->GetTable(), frame->GetClientClass(static_cast<int>(i))))
			mismatches.push_back(line);
	}
	EXPECT_EQ(checked, kTempEntities);
	std::string list;
	for (const std::string &line : mismatches)
		list += line + "\n";
	EXPECT_TRUE(mismatches.empty()) << list;
}

// The beam, decal, explosion, model, light, muzzle-flash and shattering-glass
// temp entities, and the weather, ember, quadratic-beam, spore, fire-trail and dust entities: each server class is received by the client class of its
// own name, whose table takes every property the server sends, of the same
// kind. The impact's flags byte is the client's own and never sent.
TEST_F(LocalClient, TheTempEntityTablesMatchTheServersSendTables)
{
	Play("developer 1; map test_room; wait 2");
	CClientFrame *frame = m_pHost->GetLocalClient().GetFrame();
	ASSERT_NE(frame, nullptr);
	const std::vector<SnapshotClass> &classes = m_pHost->GetSnapshots().GetClasses();
	const std::set<std::string> expected = {"CTEImpact: DT_TEImpact.m_ucFlags is never sent"};
	std::vector<std::string> mismatches;
	std::set<std::string> seen;
	for (const char *name : {"CTEBeamEntPoint", "CTEBeamEnts", "CTEBeamLaser", "CTEBeamPoints", "CTEBeamRing",
			 "CTEBeamRingPoint", "CTEBeamSpline", "CTEBSPDecal", "CTEDecal", "CTEFootprintDecal", "CTEPlayerDecal",
			 "CTEProjectedDecal", "CTEWorldDecal", "CTEExplosion", "CTEBreakModel", "CTEPhysicsProp",
			 "CTEDynamicLight", "CTEMuzzleFlash", "CTEKillPlayerAttachments", "CTEImpact", "CTEShatterSurface",
			 "CPrecipitation", "CEmbers", "CEnvQuadraticBeam", "SporeExplosion", "SporeTrail", "CFireTrail",
			 "CFunc_Dust", "CTEDust"})
	{
		int serverClass = -1;
		for (size_t i = 0; i < classes.size(); i++)
		{
			if (classes[i].m_Name == name)
				serverClass = static_cast<int>(i);
		}
		ASSERT_GE(serverClass, 0) << name;
		const CServerClassRecord *server = m_pHost->GetSnapshots().GetClassRecord(serverClass);
		ASSERT_NE(server, nullptr) << name;
		for (const std::string &line :
			Mismatches(classes[static_cast<size_t>(serverClass)], server->GetTable(), frame->GetClientClass(serverClass)))
		{
			if (expected.count(line))
				seen.insert(line);
			else
				mismatches.push_back(line);
		}
	}
	EXPECT_EQ(seen, expected);
	std::string list;
	for (const std::string &line : mismatches)
		list += line + "\n";
	EXPECT_TRUE(mismatches.empty()) << list;
}

// The local client's settings reach the server when they change after it
// connected: "closecaption" (the client library's) and "cl_updaterate" (the
// host's), each set on the console after the level started.
TEST_F(LocalClient, SettingsChangedAfterConnectingReachTheServer)
{
	Run("maxplayers 2; map test_room");
	m_pHost->RunTicks(2);
	const int client = m_pHost->GetLocalClient().GetClientIndex();
	ASSERT_GT(client, 0);
	for (const auto &[name, value] : {std::pair<const char *, const char *>{"closecaption", "1"},
			 {"closecaption", "0"}, {"cl_updaterate", "40"}})
	{
		Run((std::string(name) + " " + value + "\n").c_str());
		m_pHost->RunTicks(1);
		EXPECT_STREQ(m_pHost->GetClients().GetSetting(client, name), value) << name;
	}
}
