/*
 * Turns recorded game events into a delayed sequence of camera shots. FrameUpdatePostEntityThink
 * drives it: RefreshSettings moves the broadcast tick, the ranking passes fire events that come
 * back through FireGameEvent into the history, and PlanNextShot reads that history from the
 * broadcast tick onward. Because the broadcast trails the live game, those records already tell
 * what the picture is about to show. The history must stay sorted by tick for its binary searches,
 * and it owns its event copies until PurgeHistory frees them.
 */
#include "server/game/hltvdirector.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/contents.h"
#include "engine/ihltvserver.h"
#include "game_shared/game/zyrteams.h"
#include "game_shared/util/recipientfilter.h"
#include "game_shared/util/traces.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "server/core/util/playermessages.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/interface.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"
#include "vstdlib/random.h"

namespace
{
CHLTVDirector g_HLTVDirector;

constexpr const char *kWaitText = "Please wait for broadcast to start ...";

// The order a ranking pass visits its items in, rewritten before each pass.
int g_ShuffleOrder[256];

// The closing null marks the end, since GetForwardedEventNames hands out the pointer without a
// count.
const char *g_ForwardedEventNames[] = {"hltv_status", "hltv_chat", "player_connect", "player_disconnect",
	"player_team", "player_info", "server_cvar", "player_death", "player_chat", "round_start", "round_end",
	nullptr};

// Seconds as whole ticks, rounded to the nearest.
int TimeToTicks(float seconds)
{
	const float interval = gpGlobals->m_flIntervalPerTick;
	// Negated so that a NaN interval is turned away along with zero and negative ones, before the
	// division.
	if (!(interval > 0.0f))
		return 0;
	// Adding a half before truncation rounds non-negative times: at 0.015 s a tick, 2 s is 133.3
	// and gives 133.
	return static_cast<int>(seconds / interval + 0.5f);
}

int CurrentTick()
{
	return gpGlobals->m_nTickCount;
}

// Fills the order with 0 to count - 1 and then swaps random pairs, which keeps every index present
// exactly once. The order matters because SumRanks lets the first of equal totals win; a fixed
// order would favour low indices.
void ShuffleOrder(int count)
{
	count = std::min(count, 256);
	for (int i = 0; i < count; ++i)
		g_ShuffleOrder[i] = i;
	// For a count of 0 or 1 no swap runs, and RandomInt is not asked for an empty range.
	for (int i = 0; i < count / 2; ++i)
	{
		const int first = RandomInt(0, count - 1);
		const int second = RandomInt(0, count - 1);
		std::swap(g_ShuffleOrder[first], g_ShuffleOrder[second]);
	}
}

// 1 when the two directions point the same way, 0 when opposite.
float ViewFactor(const Vector &a, const Vector &b)
{
	Vector first = a;
	Vector second = b;
	VectorNormalize(first);
	VectorNormalize(second);
	// Maps the cosine from -1..1 to 0..1. Squaring then favours close agreement: directions at
	// right angles give 0.5 and end at 0.25.
	const float f = (DotProduct(first, second) + 1.0f) * 0.5f;
	return f * f;
}

// Whether the line from one point to the other reaches it, passing over the
// entity watched.
bool IsVisible(const Vector &from, const Vector &to, CBaseEntity *watched)
{
	CTraceResult trace;
	// The watched entity is ignored because its own body would otherwise stop the trace just
	// before the end point.
	UTIL_TraceLineIgnore(from, to, MASK_SOLID_BASE, watched, 0, &trace);
	return trace.m_flFraction >= 1.0f;
}

Vector ForwardOf(CBaseEntity *entity)
{
	Vector forward;
	AnglesToForward(entity->GetEyeOrientation(), forward);
	return forward;
}

bool IsEventNamed(const IGameEvent *event, const char *name)
{
	return std::strcmp(event->GetName(), name) == 0;
}
} // namespace

ConVar tv_delay("tv_delay", "30", 0, "VevEZ broadcast delay in seconds");
ConVar tv_allow_static_shots("tv_allow_static_shots", "1", 0, "Auto director uses fixed level cameras for shots");
ConVar tv_allow_camera_man("tv_allow_camera_man", "1", 0, "Auto director allows spectators to become camera man");

REGISTER_INTERFACE_OBJECT(IHLTVDirector, g_HLTVDirector, INTERFACEVERSION_HLTVDIRECTOR);

CHLTVDirector *GetBroadcastDirector()
{
	return &g_HLTVDirector;
}

IGameSystemPerFrame *GetBroadcastDirectorSystem()
{
	return &g_HLTVDirector;
}

// The library's one director is destroyed with the library's statics, after
// the engine's event manager: ShutdownSystem has freed its records by then.
CHLTVDirector::~CHLTVDirector() = default;

const char **CHLTVDirector::GetForwardedEventNames()
{
	return g_ForwardedEventNames;
}

// Null stands both for an index out of range and for a camera whose entity is gone, so callers
// must test the result.
CBaseEntity *CHLTVDirector::GetCamera(int index) const
{
	if (index < 0 || index >= m_nCameraCount)
		return nullptr;
	return m_hCameras[index].Get();
}

bool CHLTVDirector::InitSystem()
{
	return gameeventmanager && gameeventmanager->LoadEventsFromFile("resource/hltvevents.res") > 0;
}

void CHLTVDirector::ShutdownSystem()
{
	PurgeHistory(-1);
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

void CHLTVDirector::AttachBroadcastServer(IHLTVServer *server)
{
	// Old records go on every attach or detach, before the server changes, and a new broadcast
	// starts with an empty history.
	PurgeHistory(-1);
	if (!server)
	{
		m_pBroadcastServer = nullptr;
		return;
	}
	// Slots count from 0 and player indices from 1: slot 5 is player 6.
	CBasePlayer *relay = ToBasePlayer(UTIL_PlayerAtIndex(server->GetHLTVSlot() + 1));
	if (!relay || !relay->GetPlayerState()->hltv)
	{
		m_pBroadcastServer = nullptr;
		Error("Couldn't find HLTV client player.");
	}
	m_pBroadcastServer = server;
	if (!gameeventmanager)
		return;
	// The last three names are events this class fires itself. Listening to them is what brings
	// ranks and camera man changes into the history; without them SumRanks and TryCameraManShot
	// would find nothing.
	for (const char *name :
		{"player_hurt", "player_death", "round_end", "round_start", "hltv_cameraman", "hltv_rank_entity",
			"hltv_rank_camera"})
		gameeventmanager->AddListener(this, name, true);
}

void CHLTVDirector::FireGameEvent(IGameEvent *event)
{
	if (!m_pBroadcastServer || !event || !gameeventmanager)
		return;
	// The record outlives this call, so it holds a duplicate, owned by the history from the
	// insertion on.
	IGameEvent *copy = gameeventmanager->DuplicateEvent(event);
	if (!copy)
		return;
	const BroadcastEventRecord record{CurrentTick(), event->GetInt("priority", -1), copy};
	// The search finds the place after all equal ticks: with 10, 12, 12 recorded, another 12 goes
	// to the end, which keeps arrival order.
	auto after = std::upper_bound(m_EventHistory.begin(), m_EventHistory.end(), record.tick,
		[](int tick, const BroadcastEventRecord &entry) { return tick < entry.tick; });
	m_EventHistory.insert(after, record);
}

size_t CHLTVDirector::FirstRecordAtOrAfter(int tick) const
{
	// With ticks 10, 12, 12, 15, a search for 12 gives place 1 and a search for 16 gives 4, the
	// size.
	auto first = std::lower_bound(m_EventHistory.begin(), m_EventHistory.end(), tick,
		[](const BroadcastEventRecord &entry, int value) { return entry.tick < value; });
	return static_cast<size_t>(first - m_EventHistory.begin());
}

// Frees the event copies first and then erases their records. Pointers and places taken from the
// history earlier no longer hold after this call.
void CHLTVDirector::PurgeHistory(int tick)
{
	const size_t end = tick == -1 ? m_EventHistory.size() : FirstRecordAtOrAfter(tick);
	for (size_t i = 0; i < end; ++i)
		gameeventmanager->FreeEvent(m_EventHistory[i].event);
	m_EventHistory.erase(m_EventHistory.begin(), m_EventHistory.begin() + static_cast<std::ptrdiff_t>(end));
}

bool CHLTVDirector::AssignCameraMan(int playerIndex)
{
	if (tv_allow_camera_man.GetInt() == 0)
		return false;
	// Asking again for the present state succeeds without a second event or message; this includes
	// 0 when nobody holds the camera.
	if (playerIndex == m_iCameraMan)
		return true;
	// While someone holds the camera only a release gets past this line. With player 3 holding it,
	// 5 is refused until a call with 0 has gone through.
	if (m_iCameraMan > 0 && playerIndex != 0)
		return false;
	CBasePlayer *player = nullptr;
	if (playerIndex > 0)
	{
		player = ToBasePlayer(UTIL_PlayerAtIndex(playerIndex));
		if (!player || player->TeamNumber() != TEAM_SPECTATOR)
			return false;
	}

	m_iCameraMan = playerIndex;
	if (gameeventmanager)
	{
		// With a server attached, this event returns through FireGameEvent and is recorded. The
		// broadcast therefore changes hands when its own tick gets here, while the text message
		// below goes out at once.
		if (IGameEvent *event = gameeventmanager->CreateEvent("hltv_cameraman"))
		{
			event->SetInt("index", playerIndex);
			gameeventmanager->FireEvent(event);
		}
	}

	CRecipientFilter spectators;
	for (int i = 1; i <= gpGlobals->m_nMaxClients; ++i)
	{
		CBasePlayer *other = ToBasePlayer(UTIL_PlayerAtIndex(i));
		if (other && other->TeamNumber() == TEAM_SPECTATOR && !other->IsComputerControlled())
			spectators.AddPlayer(other);
	}
	spectators.UseReliableStream();
	char text[200];
	if (player)
		std::snprintf(text, sizeof(text), "RerediZO camera is now controlled by %s.", player->GetPlayerName());
	else
		std::snprintf(text, sizeof(text), "RerediZO camera switched to auto-director mode.");
	UTIL_WriteTextMessage(spectators, HUD_PRINTTALK, text);
	return true;
}

void CHLTVDirector::OnLevelLoadAfterEntities()
{
	m_nCameraCount = 0;
	for (CBaseEntity *camera = gEntList.FindEntityOfClass(nullptr, "point_viewcontrol");
		 camera && m_nCameraCount < MAX_CAMERAS; camera = gEntList.FindEntityOfClass(camera, "point_viewcontrol"))
	{
		// A camera with a named target is turned toward it once, at load; it does not follow a
		// target that moves later. Others keep the angles they have.
		if (CBaseEntity *target = gEntList.FindEntityNamed(nullptr, camera->m_target))
		{
			QAngle angles;
			DirectionToAngles(target->CurrentAbsOrigin() - camera->CurrentAbsOrigin(), angles);
			camera->SetAbsoluteAngles(angles);
		}
		m_hCameras[m_nCameraCount++] = camera;
	}
	m_iViewEntity = 0;
	m_vecViewOrigin = Vector(0.0f, 0.0f, 0.0f);
	// Ticks and records of the previous level mean nothing in the new one. Zero makes the next
	// analysis and the next shot due without waiting for an old tick.
	m_nNextShotTick = 0;
	m_nNextAnalysisTick = 0;
	m_iCameraMan = 0;
	PurgeHistory(-1);
}

void CHLTVDirector::FrameUpdatePostEntityThink()
{
	if (!m_pBroadcastServer)
		return;
	// Runs first because the checks below compare against the broadcast tick it sets.
	RefreshSettings();
	// Ranking goes on while the broadcast still waits, so the history already holds ranks when the
	// delayed picture begins.
	if (m_nNextAnalysisTick < CurrentTick())
	{
		m_nNextAnalysisTick = CurrentTick() + TimeToTicks(0.5f);
		// Must precede RankCameras, which reads the player list collected here without refilling
		// it.
		RankPlayers();
		RankCameras();
	}
	if (m_nBroadcastTick <= 0)
	{
		ShowWaitMessage();
		return;
	}
	if (m_nNextShotTick > m_nBroadcastTick)
		return;
	PlanNextShot();
}

void CHLTVDirector::RefreshSettings()
{
	// A tv_delay of 0 acts as 1 and 200 acts as 90. The upper bound matches the 90 seconds of
	// history PlanNextShot keeps; a longer delay would need records already purged.
	m_fDelay = std::clamp(tv_delay.GetFloat(), 1.0f, 90.0f);
	const int tick = CurrentTick() - TimeToTicks(m_fDelay);
	// Compares with the tick of the previous frame, so it has to come before the assignment at the
	// end of this method.
	if (m_nBroadcastTick == 0 && tick > 0)
		m_nNextShotTick = 0;
	if (m_iCameraMan > 0)
	{
		CBaseEntity *cameraMan = UTIL_PlayerAtIndex(m_iCameraMan);
		if (!cameraMan || cameraMan->TeamNumber() != TEAM_SPECTATOR)
			AssignCameraMan(0);
	}
	// At 0.015 s a tick a delay of 30 s is 2000 ticks: engine tick 1500 gives 0, still waiting,
	// and 2100 gives 100.
	m_nBroadcastTick = std::max(tick, 0);
}

// Stores raw pointers, unlike the camera handles. They are meant for the ranking passes of the
// same frame and are collected anew before each.
void CHLTVDirector::CollectActivePlayers()
{
	m_nActivePlayerCount = 0;
	for (int i = 1; i <= gpGlobals->m_nMaxClients && m_nActivePlayerCount < MAX_ACTIVE_PLAYERS; ++i)
	{
		CBasePlayer *player = ToBasePlayer(UTIL_PlayerAtIndex(i));
		if (player && player->m_lifeState == 0 && !(player->m_afPhysicsFlags & PFLAG_OBSERVER) &&
			player->TeamNumber() > TEAM_SPECTATOR)
			m_pActivePlayers[m_nActivePlayerCount++] = player;
	}
}

// Scores each active player by the visible others between 4 and 1024 units away. Near players
// count more, and the total shrinks when they look in different directions. The result leaves as
// an event instead of being stored, which gives it a tick in the history.
void CHLTVDirector::RankPlayers()
{
	CollectActivePlayers();
	ShuffleOrder(m_nActivePlayerCount);
	for (int position = 0; position < m_nActivePlayerCount; ++position)
	{
		const int ranked = g_ShuffleOrder[position];
		CBasePlayer *player = m_pActivePlayers[ranked];
		const Vector origin = player->CurrentAbsOrigin();
		// Comparing the others' view with the reverse of this player's gives the full factor to
		// someone looking the opposite way, as in a face-to-face fight, and 0 to someone looking
		// the same way.
		const Vector back = -ForwardOf(player);
		float rank = 0.0f;
		Vector sum(0.0f, 0.0f, 0.0f);
		int seen = 0;
		float bestFactor = 0.0f;
		int bestTarget = 0;
		for (int j = 0; j < m_nActivePlayerCount; ++j)
		{
			if (j == ranked)
				continue;
			CBasePlayer *other = m_pActivePlayers[j];
			const Vector otherOrigin = other->CurrentAbsOrigin();
			const float distance = (otherOrigin - origin).Length();
			if (distance > 1024.0f || distance < 4.0f || !IsVisible(origin, otherOrigin, other))
				continue;
			++seen;
			const Vector otherForward = ForwardOf(other);
			const float factor = ViewFactor(back, otherForward);
			if (factor > bestFactor)
			{
				bestTarget = other->EntityIndex();
				bestFactor = factor;
			}
			// Distance weakens a factor by its square root: a factor of 1 adds 0.125 at 64 units
			// and 0.0625 at 256.
			rank += factor / MathSqrt(distance);
			sum += otherForward;
		}
		// The length of the summed unit vectors over their count measures agreement: two equal
		// directions give 1, two opposite ones 0. The test also avoids dividing by zero.
		if (seen > 0)
			rank = sum.Length() / static_cast<float>(seen) * rank;
		// Sent even with rank 0 and no target. It sets no priority and is recorded with -1, so
		// FindBestEventRecord passes it over and SumRanks finds it by name.
		if (IGameEvent *event = gameeventmanager->CreateEvent("hltv_rank_entity"))
		{
			event->SetInt("index", player->EntityIndex());
			event->SetFloat("rank", rank);
			event->SetInt("target", bestTarget);
			gameeventmanager->FireEvent(event);
		}
	}
}

// Works like RankPlayers, but a player counts by how directly he faces the camera, and the target
// is the nearest visible one, not the best factor. It uses the list RankPlayers has just
// collected.
void CHLTVDirector::RankCameras()
{
	ShuffleOrder(m_nCameraCount);
	for (int position = 0; position < m_nCameraCount; ++position)
	{
		const int index = g_ShuffleOrder[position];
		CBaseEntity *camera = m_hCameras[index].Get();
		if (!camera)
			continue;
		const Vector cameraOrigin = camera->CurrentAbsOrigin();
		float rank = 0.0f;
		Vector sum(0.0f, 0.0f, 0.0f);
		int seen = 0;
		float bestDistance = 100000.0f;
		int bestTarget = 0;
		for (int j = 0; j < m_nActivePlayerCount; ++j)
		{
			CBasePlayer *player = m_pActivePlayers[j];
			const Vector origin = player->CurrentAbsOrigin();
			const float distance = (origin - cameraOrigin).Length();
			if (distance > 1024.0f || distance < 4.0f || !IsVisible(cameraOrigin, origin, player))
				continue;
			++seen;
			if (distance < bestDistance)
			{
				bestTarget = player->EntityIndex();
				bestDistance = distance;
			}
			Vector toCamera = cameraOrigin - origin;
			VectorNormalize(toCamera);
			rank += ViewFactor(toCamera, ForwardOf(player)) / MathSqrt(distance);
			sum += toCamera;
		}
		if (seen > 0)
			rank = sum.Length() / static_cast<float>(seen) * rank;
		if (IGameEvent *event = gameeventmanager->CreateEvent("hltv_rank_camera"))
		{
			event->SetFloat("rank", rank);
			// This is the place in m_hCameras, not an entity index; SendFixedCameraShot looks it
			// up through GetCamera.
			event->SetInt("index", index);
			event->SetInt("target", bestTarget);
			gameeventmanager->FireEvent(event);
		}
	}
}

IGameEvent *CHLTVDirector::CreateShotEvent(const char *name)
{
	// Every declared event can be made here, listened to or not: the shot
	// goes to the spectators, never to the server's own listeners.
	return gameeventmanager ? gameeventmanager->CreateEvent(name) : nullptr;
}

// The event is gone after this call and must not be used again; a recorded event must not be
// passed here, since the history frees its own. A server has to be attached, which the frame step
// checks before planning shots.
void CHLTVDirector::BroadcastAndFree(IGameEvent *event)
{
	m_pBroadcastServer->BroadcastEvent(event);
	gameeventmanager->FreeEvent(event);
}

void CHLTVDirector::SendWaitNotice()
{
	if (IGameEvent *event = CreateShotEvent("hltv_message"))
	{
		event->SetString("text", kWaitText);
		BroadcastAndFree(event);
	}
}

void CHLTVDirector::ShowWaitMessage()
{
	if (m_nNextShotTick > CurrentTick())
		return;
	// While the broadcast tick is 0 the next shot tick counts engine ticks;
	// RefreshSettings sets it back to 0 once the delay is covered.
	m_nNextShotTick = CurrentTick() + TimeToTicks(4.0f);
	SendWaitNotice();
	// Follows the new next shot tick because SumRanks stops there. With the broadcast tick at 0,
	// the sum covers all ranks recorded so far. Forcing accepts a camera even when it saw nobody.
	PickBestCameraShot(true);
}

void CHLTVDirector::PlanNextShot()
{
	// The lower bound of 0 matters: at 0.015 s a tick, engine tick 5999 less 6000 is -1, which
	// PurgeHistory would take as an order to remove everything.
	PurgeHistory(std::max(CurrentTick() - TimeToTicks(90.0f), 0));
	if (m_iCameraManShot > 0)
	{
		ContinueCameraManShot();
		return;
	}
	// Has to run before the next shot tick is moved, because it searches from the old one up to
	// the broadcast tick.
	if (TryCameraManShot())
		return;

	m_nNextShotTick = m_nBroadcastTick + TimeToTicks(8.0f);
	if (m_nBroadcastTick <= 0)
	{
		SendWaitNotice();
		PickBestCameraShot(true);
		return;
	}
	// The coming shot ends where a camera man takes over.
	for (size_t i = FirstRecordAtOrAfter(m_nBroadcastTick);
		 i < m_EventHistory.size() && m_EventHistory[i].tick < m_nNextShotTick; ++i)
	{
		const IGameEvent *event = m_EventHistory[i].event;
		if (IsEventNamed(event, "hltv_cameraman") && event->GetInt("index", 0) > 0)
		{
			m_nNextShotTick = m_EventHistory[i].tick;
			break;
		}
	}
	// Too short for a new shot: the current one runs on.
	if (static_cast<float>(m_nNextShotTick - m_nBroadcastTick) * gpGlobals->m_flIntervalPerTick < 2.0f)
		return;

	// The record pointer leads into the history, so it is used at once, before anything is
	// inserted or purged.
	if (const BroadcastEventRecord *record = FindBestEventRecord())
		SendShotForEvent(*record);
	else
		PickRandomShot();
}

bool CHLTVDirector::TryCameraManShot()
{
	// Covers the stretch the broadcast has passed since the last shot fell due, looking for a
	// camera man who took over in it.
	for (size_t i = FirstRecordAtOrAfter(m_nNextShotTick);
		 i < m_EventHistory.size() && m_EventHistory[i].tick <= m_nBroadcastTick; ++i)
	{
		IGameEvent *event = m_EventHistory[i].event;
		const int index = event->GetInt("index", 0);
		if (!IsEventNamed(event, "hltv_cameraman") || index <= 0)
			continue;
		m_iCameraManShot = index;
		m_iViewEntity = index;
		// One tick on, PlanNextShot runs again and goes to ContinueCameraManShot, as the camera
		// man's index is now set.
		m_nNextShotTick = m_nBroadcastTick + 1;
		// The recorded event itself goes out; the history keeps it.
		m_pBroadcastServer->BroadcastEvent(event);
		return true;
	}
	return false;
}

void CHLTVDirector::ContinueCameraManShot()
{
	// With nothing recorded from the broadcast tick on, a release cannot be ruled out yet; try
	// again a tick later.
	if (FirstRecordAtOrAfter(m_nBroadcastTick) >= m_EventHistory.size())
	{
		m_nNextShotTick = m_nBroadcastTick + 1;
		return;
	}
	m_nNextShotTick = m_nBroadcastTick + TimeToTicks(4.0f);
	for (size_t i = FirstRecordAtOrAfter(m_nBroadcastTick);
		 i < m_EventHistory.size() && m_EventHistory[i].tick < m_nNextShotTick; ++i)
	{
		const IGameEvent *event = m_EventHistory[i].event;
		if (IsEventNamed(event, "hltv_cameraman") && event->GetInt("index", 0) == 0)
		{
			// A release at tick 1100 puts the next plan at 1101. Clearing the index lets that plan
			// choose ordinary shots again.
			m_nNextShotTick = m_EventHistory[i].tick + 1;
			m_iCameraManShot = 0;
			return;
		}
	}
	// No release lies in the next four seconds, so the camera man is announced again, and this
	// repeats with each such stretch.
	if (IGameEvent *event = CreateShotEvent("hltv_cameraman"))
	{
		event->SetInt("index", m_iCameraManShot);
		BroadcastAndFree(event);
	}
}

// Splits the coming shot into windows of two seconds, keeps the highest priority of each, and then
// chooses between the windows. The result points into the history.
const BroadcastEventRecord *CHLTVDirector::FindBestEventRecord()
{
	constexpr int kWindows = 4;
	int bestPriority[kWindows] = {};
	const BroadcastEventRecord *best[kWindows] = {};
	size_t i = FirstRecordAtOrAfter(m_nBroadcastTick);
	for (int window = 0; window < kWindows; ++window)
	{
		// A shot cut short by a camera man has fewer whole windows; the remaining ones keep
		// priority 0.
		const int end = m_nBroadcastTick + TimeToTicks(2.0f * static_cast<float>(window + 1));
		if (end > m_nNextShotTick)
			break;
		// The index carries on from the previous window, so a record is counted in one window
		// only.
		for (; i < m_EventHistory.size() && m_EventHistory[i].tick <= end; ++i)
		{
			// Starting from 0, this admits positive priorities only, and the earliest of equal
			// ones stays.
			if (m_EventHistory[i].priority > bestPriority[window])
			{
				bestPriority[window] = m_EventHistory[i].priority;
				best[window] = &m_EventHistory[i];
			}
		}
	}

	const int p0 = bestPriority[0], p1 = bestPriority[1], p2 = bestPriority[2], p3 = bestPriority[3];
	// An event found in the fourth window alone does not earn a shot.
	if (p0 == 0 && p1 == 0 && p2 == 0)
		return nullptr;
	// The second window wins ties: priorities 3, 5, 5, 1 choose it, and the event then falls two
	// to four seconds into the shot.
	if (p1 >= p0 && p1 >= p2 && p1 >= p3)
		return best[1];
	if (p0 > p1 && p0 > p2)
		return best[0];
	if (p2 > p3)
		return best[2];
	return best[0];
}

void CHLTVDirector::SendShotForEvent(const BroadcastEventRecord &record)
{
	const IGameEvent *shot = record.event;
	const char *name = shot->GetName();
	const bool death = IsEventNamed(shot, "player_death");
	if (death || IsEventNamed(shot, "player_hurt"))
	{
		CBasePlayer *victim = UTIL_PlayerByUserId(shot->GetInt("userid", 0));
		CBasePlayer *attacker = UTIL_PlayerByUserId(shot->GetInt("attacker", 0));
		// A victim who is no longer there leaves the current shot running until the next shot tick
		// already set.
		if (!victim)
			return;
		CBasePlayer *first = victim;
		IGameEvent *event = nullptr;
		if (attacker && attacker != victim)
		{
			bool inEye = false;
			float threshold = 0.7f;
			// The in-eye view comes up in about 67 of 100 deaths but only 34 of 100 injuries.
			if (death ? RandomFloat(0.0f, 1.0f) > 0.33f : RandomFloat(0.0f, 1.0f) > 0.66f)
			{
				inEye = true;
				threshold = 0.3f;
			}
			CBasePlayer *second = victim;
			// The first target is the one followed. In eye it is the attacker about 70 times in
			// 100, otherwise about 30.
			if (RandomFloat(0.0f, 1.0f) > threshold)
				first = attacker;
			else
				second = attacker;
			event = CreateShotEvent("hltv_chase");
			if (!event)
				return;
			event->SetInt("target1", first->EntityIndex());
			event->SetInt("target2", second->EntityIndex());
			event->SetInt("phi", -20);
			event->SetFloat("distance", 96.0f);
			event->SetInt("ineye", inEye ? 1 : 0);
			event->SetInt("theta", RandomFloat(0.0f, 1.0f) > 0.5f ? 30 : -30);
		}
		else
		{
			// Without an attacker, or when the victim is his own attacker, the camera follows the
			// victim alone.
			event = CreateShotEvent("hltv_chase");
			if (!event)
				return;
			event->SetInt("target1", victim->EntityIndex());
			event->SetInt("target2", 0);
			event->SetInt("theta", 0);
			event->SetInt("phi", 20);
			event->SetFloat("distance", 96.0f);
		}
		// The shot ends two seconds after its event, or sooner if planned so: at 133 ticks for two
		// seconds, an event at 1200 cuts an end of 1533 to 1333.
		m_nNextShotTick = std::min(m_nNextShotTick, record.tick + TimeToTicks(2.0f));
		m_iViewEntity = first->EntityIndex();
		BroadcastAndFree(event);
		return;
	}
	if (IsEventNamed(shot, "round_start") || IsEventNamed(shot, "round_end"))
	{
		PickBestCameraShot(false);
		return;
	}
	DevMsg("No known TV shot for event %s\n", name);
}

void CHLTVDirector::PickRandomShot()
{
	// Shortened before picking, because SumRanks adds up ranks just as far as this tick.
	m_nNextShotTick = std::min(m_nNextShotTick, m_nBroadcastTick + TimeToTicks(4.0f));
	if (RandomFloat(0.0f, 1.0f) < 0.25f && tv_allow_static_shots.GetInt() != 0)
		PickBestCameraShot(false);
	else
		PickBestPlayerShot();
}

CHLTVDirector::RankTotals CHLTVDirector::SumRanks(const char *name, int slots) const
{
	// Totals by index over the coming shot; the best is the index whose
	// total first rose above all others', with the target of its event.
	float totals[MAX_CAMERAS] = {};
	// The starting total of -1 lets a rank of 0 still win, so index -1 means that no event
	// matched.
	RankTotals best{-1, -1.0f, 0};
	for (size_t i = FirstRecordAtOrAfter(m_nBroadcastTick);
		 i < m_EventHistory.size() && m_EventHistory[i].tick < m_nNextShotTick; ++i)
	{
		const IGameEvent *event = m_EventHistory[i].event;
		if (!IsEventNamed(event, name))
			continue;
		const int index = event->GetInt("index", 0);
		// Keeps the index inside the totals array, provided that slots is at most MAX_CAMERAS.
		if (index < 0 || index >= slots)
			continue;
		totals[index] += event->GetFloat("rank", 0.0f);
		// Ranks 0.2 for index 1, 0.3 for 2, then 0.2 for 1 again give 1 the lead with 0.4, and the
		// target comes from that last event.
		if (totals[index] > best.total)
			best = {index, totals[index], event->GetInt("target", 0)};
	}
	return best;
}

void CHLTVDirector::PickBestCameraShot(bool force)
{
	if (m_nCameraCount == 0)
		return;
	const RankTotals best = SumRanks("hltv_rank_camera", MAX_CAMERAS);
	// Unless forced, a camera that saw nobody gives way to a player shot. PickBestPlayerShot falls
	// back here with force set, so the two cannot call each other endlessly.
	if (!force && best.total == 0.0f)
	{
		PickBestPlayerShot();
		return;
	}
	if (best.index >= 0)
		SendFixedCameraShot(best.index, best.target);
}

void CHLTVDirector::PickBestPlayerShot()
{
	// With no records ahead there are no ranks to add up, and a fixed camera is asked for instead.
	if (FirstRecordAtOrAfter(m_nBroadcastTick) >= m_EventHistory.size())
	{
		PickBestCameraShot(true);
		return;
	}
	// Entity indices from 32 up are left out (a negative one names nobody).
	const RankTotals best = SumRanks("hltv_rank_entity", MAX_ACTIVE_PLAYERS);
	if (best.index < 0)
	{
		PickBestCameraShot(true);
		return;
	}
	if (IGameEvent *event = CreateShotEvent("hltv_chase"))
	{
		event->SetInt("target1", best.index);
		event->SetInt("target2", best.target);
		event->SetInt("distance", 112);
		event->SetInt("phi", 20);
		event->SetInt("theta", RandomFloat(0.0f, 1.0f) > 0.5f ? 20 : -20);
		// Visibility follows the first target, the player with the best rank, whose entity index
		// the ranking event carried.
		m_iViewEntity = best.index;
		BroadcastAndFree(event);
	}
}

void CHLTVDirector::SendFixedCameraShot(int camera, int target)
{
	CBaseEntity *entity = GetCamera(camera);
	if (!entity)
		return;
	const Vector origin = entity->CurrentAbsOrigin();
	const QAngle angles = entity->CurrentAbsAngles();
	// A fixed camera has no player to follow: the view entity is cleared and the origin is set for
	// the engine to read instead.
	m_iViewEntity = 0;
	m_vecViewOrigin = origin;
	if (IGameEvent *event = CreateShotEvent("hltv_fixed"))
	{
		// The casts drop the fraction toward zero: -12.7 is sent as -12. The stored view origin
		// keeps full precision.
		event->SetInt("posx", static_cast<int>(origin.x));
		event->SetInt("posy", static_cast<int>(origin.y));
		event->SetInt("posz", static_cast<int>(origin.z));
		event->SetInt("theta", static_cast<int>(angles.x));
		event->SetInt("phi", static_cast<int>(angles.y));
		event->SetInt("target", target);
		event->SetFloat("fov", RandomFloat(50.0f, 110.0f));
		BroadcastAndFree(event);
	}
}
