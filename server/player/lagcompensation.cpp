// The lag-compensation manager: per-frame recording of every player, and the
// rewind and restore around one shooter's command.
#include "server/player/lagcompensation.h"

#include <cmath>

#include "engine/checktransmitinfo.h"
#include "engine/contents.h"
#include "engine/iengineserver.h"
#include "game_shared/player/usercmd.h"
#include "server/core/engineinterfaces.h"
#include "server/core/util/entityutils.h"
#include "game_shared/util/tracefilter.h"
#include "server/player/baseplayer.h"
#include "tier0/dbg.h"
#include "tier0/vprof.h"
#include "tier1/quaternion.h"

// Read at each recorded frame and at each command, so switching it off both empties the tracks and
// stops new rewinds.
ConVar sv_unlag("sv_unlag", "1", 0, "Enables player lag compensation");
// Limits two things: how long records are kept and how much latency TargetTick accepts.
ConVar sv_maxunlag("sv_maxunlag", "1.0", 0, "Maximum lag compensation in seconds", true, 0.0f, true, 1.0f);
ConVar sv_lagflushbonecache("sv_lagflushbonecache", "1", 0, "Flushes entity bone cache on lag compensation");
ConVar sv_showlagcompensation("sv_showlagcompensation", "0", FCVAR_CHEAT,
	"Show lag compensated hitboxes whenever a player is lag compensated.");
ConVar sv_unlag_fixstuck("sv_unlag_fixstuck", "0", 0,
	"Disallow backtracking a player for lag compensation if it will cause them to become stuck");
ConVar sv_unlag_debug("sv_unlag_debug", "0", FCVAR_GAMEDLL);

namespace
{
// A step of more than 64 units between two records is a teleport.
const float kTeleportDistanceSqr = 64.0f * 64.0f;

CLagCompensationManager g_LagCompensationManager;

float LengthSqr(const Vector &v)
{
	return v.x * v.x + v.y * v.y + v.z * v.z;
}

float AngleDistanceSqr(const QAngle &a, const QAngle &b)
{
	// Plain differences without wrapping: 359 and 1 degree count as 358 apart, which the caller
	// simply takes as changed.
	const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
	return x * x + y * y + z * z;
}

// Cycle from `from` toward `to` by frac, wrapping through 1 when the later
// cycle is smaller (the sequence looped in between).
float InterpolateCycle(float from, float to, float frac)
{
	if (from > to)
	{
		// From 0.9 to 0.2 at half way: 0.9 + 0.5 * 0.3 gives 1.05, which wraps to 0.05.
		float cycle = from + frac * (to + 1.0f - from);
		if (cycle >= 1.0f)
			cycle -= 1.0f;
		return cycle;
	}
	return from + (to - from) * frac;
}

bool HullBlocked(const CTraceResult &trace)
{
	return trace.m_bStartSolid || trace.m_bAllSolid;
}

CBasePlayer *PlayerInSlot(int clientIndex)
{
	return ToBasePlayer(UTIL_PlayerAtIndex(clientIndex));
}

int SlotCount()
{
	// Client indices run from 1 to this count, while tracks, saved records and restore bits are
	// indexed from 0, hence the "- 1" wherever one becomes the other.
	return gpGlobals->m_nMaxClients < LAG_COMPENSATION_SLOTS ? gpGlobals->m_nMaxClients : LAG_COMPENSATION_SLOTS;
}
} // namespace

ILagCompensationManager *lagcompensation = &g_LagCompensationManager;

CLagCompensationManager &LagCompensationManager()
{
	// The same object as the lagcompensation pointer, but with its concrete type.
	return g_LagCompensationManager;
}

void CLagCompensationManager::ClearHistory()
{
	// Purge frees the memory as well, whereas the RemoveAll in the frame update keeps it
	// allocated.
	for (History &track : m_PlayerTrack)
		track.Purge();
}

int CLagCompensationManager::HistoryCount(int slot) const
{
	return slot >= 0 && slot < LAG_COMPENSATION_SLOTS ? m_PlayerTrack[slot].Count() : 0;
}

const LagRecord *CLagCompensationManager::HistoryRecord(int slot, int age) const
{
	if (slot < 0 || slot >= LAG_COMPENSATION_SLOTS)
		return nullptr;
	const History &track = m_PlayerTrack[slot];
	// The head is the newest record, so age 0 is the latest and larger ages go back in time. An
	// age past the end of the track, or a negative one, gives null.
	for (unsigned short i = track.Head(); i != History::InvalidIndex(); i = track.Next(i), --age)
	{
		if (age == 0)
			return &track[i];
	}
	return nullptr;
}

void CLagCompensationManager::SetRestoreBit(int slot, bool on)
{
	if (on)
		m_RestorePlayers[slot >> 5] |= 1u << (slot & 31);
	else
		m_RestorePlayers[slot >> 5] &= ~(1u << (slot & 31));
}

void CLagCompensationManager::FrameUpdatePostEntityThink()
{
	// With a single client there is nobody to rewind, so no history is kept.
	if (gpGlobals->m_nMaxClients <= 1 || !sv_unlag.GetInt())
	{
		ClearHistory();
		return;
	}

	// The cast drops the fraction: at 12.7 s with a limit of 1 s, records from 11.0 s on are kept,
	// not from 11.7 s.
	const int deadTime = static_cast<int>(gpGlobals->m_flCurTime - sv_maxunlag.GetFloat());
	const int slots = SlotCount();
	for (int i = 1; i <= slots; ++i)
	{
		History &track = m_PlayerTrack[i - 1];
		CBasePlayer *player = PlayerInSlot(i);
		if (!player)
		{
			// The slot's next player takes the room.
			if (track.Count() > 0)
				track.RemoveAll();
			continue;
		}

		// Drop what is older than the longest rewind.
		for (unsigned short tail = track.Tail(); tail != History::InvalidIndex(); tail = track.Tail())
		{
			// Times fall from head to tail, so the first record young enough ends the search.
			if (track[tail].m_flSimulationTime >= static_cast<float>(deadTime))
				break;
			track.Remove(tail);
		}

		// Nothing new while the player was not simulated since.
		if (track.Count() > 0 && track[track.Head()].m_flSimulationTime >= player->m_flSimulationTime)
			continue;

		// A track holds the ticks from the whole second before the longest
		// rewind on, and a few more while the player's simulation runs ahead
		// of the clock: room for twice that at its first record, so that it
		// does not grow while the match runs.
		if (track.Count() == 0 && gpGlobals->m_flIntervalPerTick > 0.0f)
			track.EnsureCapacity(2 * static_cast<int>((sv_maxunlag.GetFloat() + 1.0f) / gpGlobals->m_flIntervalPerTick) + 2);
		// Adding at the head keeps the newest-first order that the pruning above and the walk in
		// BacktrackPlayer rely on. With 0.015 s ticks and a 1 s limit, the capacity requested
		// above is 2 * 133 + 2 = 268 records.
		LagRecord &record = track[track.AddToHead()];
		// Dead players are recorded too: a record without LC_ALIVE is what stops BacktrackPlayer
		// from rewinding across a death.
		record.m_fFlags = player->m_lifeState == 0 ? LC_ALIVE : 0;
		record.m_flSimulationTime = player->m_flSimulationTime;
		record.m_vecOrigin = player->GetLocalOrigin();
		record.m_vecAngles = player->GetLocalAngles();
		record.m_vecMins = player->CollisionProp()->BoxMins();
		record.m_vecMaxs = player->CollisionProp()->BoxMaxs();
		const int layers = player->LayerCount() < LAG_RECORD_LAYERS ? player->LayerCount() : LAG_RECORD_LAYERS;
		for (int layer = 0; layer < layers; ++layer)
		{
			const CAnimationLayer &current = player->m_AnimOverlay[layer];
			record.m_Layers[layer] = {current.m_nSequence, current.m_flCycle, current.m_flWeight, current.m_nOrder};
		}
		record.m_nMasterSequence = player->m_nSequence;
		record.m_flMasterCycle = player->m_flCycle;
	}
}

int CLagCompensationManager::LerpTicks(const CBasePlayer *player)
{
	// Rounds to the nearest tick: 0.1 s at 0.015 s a tick is 6.67, which gives 7.
	return static_cast<int>(player->m_fLerpTime / gpGlobals->m_flIntervalPerTick + 0.5f);
}

// Finds the server tick the shooter was seeing. Take 0.015 s ticks, server tick 1000, 0.05 s
// latency and 7 lerp ticks, so correct is 0.155 s. Command tick 996 gives target 989, 0.165 s
// back, which agrees within 0.2 s and stands. Command tick 950 gives 943, 0.855 s back, so the
// latency decides: 1000 - 10 = 990.
int CLagCompensationManager::TargetTick(const CBasePlayer *player, const CUserCmd &cmd)
{
	const float interval = gpGlobals->m_flIntervalPerTick;
	float correct = 0.0f;
	INetChannelInfo *channel = engine->GetPlayerNetInfo(UTIL_EntityIndexOf(const_cast<CBasePlayer *>(player)));
	if (channel)
		correct += channel->GetAvgLatency(FLOW_OUTGOING);

	const int lerpTicks = LerpTicks(player);
	correct += static_cast<float>(lerpTicks) * interval;
	if (correct < 0.0f)
		correct = 0.0f;
	// Clamped before the comparison below, so a target derived from latency stays within the
	// limit, to the nearest tick.
	if (correct > sv_maxunlag.GetFloat())
		correct = sv_maxunlag.GetFloat();

	int targetTick = cmd.tick_count - lerpTicks;
	// A command tick that disagrees with the measured latency by more than
	// 200 ms is not trusted: the latency decides.
	const float delta = correct - static_cast<float>(gpGlobals->m_nTickCount - targetTick) * interval;
	if (std::fabs(delta) > 0.2f)
		targetTick = gpGlobals->m_nTickCount - static_cast<int>(correct / interval + 0.5f);
	return targetTick;
}

void CLagCompensationManager::StartLagCompensation(CBasePlayer *player, CUserCmd *cmd)
{
	// The bits and the flag are reset ahead of the refusals below, so a FinishLagCompensation
	// after a refused start does nothing. Each successful start needs its finish before the next
	// start: the reset forgets who was moved, and those players would stay in the past.
	for (uint32 &bits : m_RestorePlayers)
		bits = 0;
	m_bNeedToRestore = false;
	m_pCurrentPlayer = player;

	if (!player || !cmd || !player->m_bLagCompensation || gpGlobals->m_nMaxClients <= 1 || !sv_unlag.GetInt() ||
		player->IsFakeClientPlayer() || (player->m_afPhysicsFlags & PFLAG_OBSERVER))
		return;

	for (int i = 0; i < LAG_COMPENSATION_SLOTS; ++i)
	{
		m_RestoreData[i] = LagRecord();
		m_ChangeData[i] = LagRecord();
	}

	// Computed once, so that the other players are all rewound toward the same moment.
	const int targetTick = TargetTick(player, *cmd);
	// Players' entity indices start at 1, the client index passed here at 0.
	const CEdictBitSet *transmit = engine->GetEntityTransmitBitsForClient(UTIL_EntityIndexOf(player) - 1);

	const int slots = SlotCount();
	for (int i = 1; i <= slots; ++i)
	{
		CBasePlayer *other = PlayerInSlot(i);
		if (!other || other == player)
			continue;
		if (!player->WantsLagCompensationOn(other, cmd, transmit))
			continue;
		BacktrackPlayer(other, static_cast<float>(targetTick) * gpGlobals->m_flIntervalPerTick);
	}
}

// Works in three stages: find the two records around the target time, blend them, then apply the
// result while saving the present state for FinishLagCompensation. Returns during the first stage
// leave the player untouched in the present. The optional stuck check may call this method again
// for a player standing in the way.
void CLagCompensationManager::BacktrackPlayer(CBasePlayer *player, float targetTime)
{
	const int slot = UTIL_EntityIndexOf(player) - 1;
	if (slot < 0 || slot >= LAG_COMPENSATION_SLOTS)
		return;
	History &track = m_PlayerTrack[slot];
	if (track.Count() == 0)
		return;

	// Walk back from the newest record to the first at or before the target
	// time; a dead record or a teleport on the way stops the rewind.
	unsigned short recordIndex = History::InvalidIndex();
	unsigned short prevIndex = History::InvalidIndex();
	// Starting from the present position also puts the step from now to the newest record through
	// the teleport test.
	Vector prevOrigin = player->GetLocalOrigin();
	for (unsigned short i = track.Head(); i != History::InvalidIndex(); i = track.Next(i))
	{
		// When the walk stops, recordIndex is the older neighbour of the target time and prevIndex
		// the newer one. With records at 10.030, 10.015 and 10.000 s and a target of 10.010 s,
		// they are 10.000 and 10.015.
		prevIndex = recordIndex;
		recordIndex = i;
		const LagRecord &visited = track[i];
		if (!(visited.m_fFlags & LC_ALIVE))
			return;
		if (LengthSqr(visited.m_vecOrigin - prevOrigin) > kTeleportDistanceSqr)
			return;
		// Tested last, so the record finally used has itself passed the alive and teleport checks.
		if (visited.m_flSimulationTime <= targetTime)
			break;
		prevOrigin = visited.m_vecOrigin;
	}
	if (recordIndex == History::InvalidIndex())
	{
		if (sv_unlag_debug.GetInt())
			DevMsg("No valid positions in history for BacktrackPlayer client ( %s )\n", player->GetPlayerName());
		return;
	}
	const LagRecord *record = &track[recordIndex];
	const LagRecord *prevRecord = prevIndex != History::InvalidIndex() ? &track[prevIndex] : nullptr;

	// These values stand unblended in three cases: the record matches the target time exactly, the
	// target is newer than the newest record, or it is older than the whole track, where the
	// oldest record serves.
	float frac = 0.0f;
	Vector origin = record->m_vecOrigin;
	QAngle angles = record->m_vecAngles;
	Vector mins = record->m_vecMins;
	Vector maxs = record->m_vecMaxs;
	if (prevRecord && record->m_flSimulationTime < targetTime &&
		record->m_flSimulationTime < prevRecord->m_flSimulationTime)
	{
		// The conditions above keep the divisor positive. In the example of 10.000, 10.015 and
		// 10.010 s, frac is 0.010 / 0.015, about 0.67 of the way to the newer record.
		frac = (targetTime - record->m_flSimulationTime) /
			(prevRecord->m_flSimulationTime - record->m_flSimulationTime);
		// Blending through quaternions turns from 350 to 10 degrees across 0 instead of back
		// through 180.
		if (record->m_vecAngles != prevRecord->m_vecAngles)
		{
			Quaternion from, to, blended;
			AnglesToQuaternion(record->m_vecAngles, from);
			AnglesToQuaternion(prevRecord->m_vecAngles, to);
			QuaternionSlerp(from, to, frac, blended);
			QuaternionToAngles(blended, angles);
		}
		origin = LerpVector(record->m_vecOrigin, prevRecord->m_vecOrigin, frac);
		mins = LerpVector(record->m_vecMins, prevRecord->m_vecMins, frac);
		maxs = LerpVector(record->m_vecMaxs, prevRecord->m_vecMaxs, frac);
	}

	if (sv_unlag_fixstuck.GetInt())
	{
		CTraceResult trace;
		// Start and end are the same point, so this only asks whether the hull fits there.
		UTIL_TraceEntityHull(player, origin, origin, MASK_PLAYERSOLID, &trace);
		if (HullBlocked(trace))
		{
			if (sv_unlag_debug.GetInt())
				DevMsg("WARNING: BackupPlayer trying to back player into a bad position - client %s\n",
					player->GetPlayerName());
			CBasePlayer *blocker = ToBasePlayer(trace.m_pEnt);
			const int blockerSlot = blocker ? UTIL_EntityIndexOf(blocker) - 1 : -1;
			// The shooter is excluded because his own position must stay in the present while the
			// command runs.
			if (blocker && blocker != m_pCurrentPlayer && blockerSlot >= 0 && blockerSlot < LAG_COMPENSATION_SLOTS &&
				!WasRestored(blockerSlot))
			{
				// Guard against the blocker rewinding this player in turn.
				SetRestoreBit(slot, true);
				BacktrackPlayer(blocker, targetTime);
				// The bit was only a marker during the nested call; it is set for real once the
				// restore data are filled in.
				SetRestoreBit(slot, false);
			}

			// Tried again after the blocker may have moved, this time sweeping from the present
			// position toward the wanted one.
			const Vector start = player->GetLocalOrigin();
			UTIL_TraceEntityHull(player, start, origin, MASK_PLAYERSOLID, &trace);
			if (HullBlocked(trace))
			{
				if (sv_unlag_debug.GetInt())
					DevMsg("Backtrack failed completely, bad starting position\n");
			}
			else
			{
				// Stops a little short of the contact point: on a 100 unit path blocked at
				// fraction 0.8, the player moves 76 units.
				origin = start + (origin - start) * (trace.m_flFraction * 0.95f);
				if (sv_unlag_debug.GetInt())
					DevMsg("Backtrack got most of the way\n");
			}
		}
	}

	LagRecord &restore = m_RestoreData[slot];
	LagRecord &change = m_ChangeData[slot];
	restore.m_flSimulationTime = player->m_flSimulationTime;
	int flags = 0;

	// The threshold is squared, so turns of up to 0.1 degree are ignored. Here and below, the old
	// value is saved before the setter overwrites it, and the value set goes into change, so that
	// FinishLagCompensation can tell whether game code altered it meanwhile.
	if (AngleDistanceSqr(player->GetLocalAngles(), angles) > 0.01f)
	{
		flags |= LC_ANGLES_CHANGED;
		restore.m_vecAngles = player->GetLocalAngles();
		player->AssignLocalAngles(angles);
		change.m_vecAngles = angles;
	}

	const Vector &currentMins = player->CollisionProp()->BoxMins();
	const Vector &currentMaxs = player->CollisionProp()->BoxMaxs();
	if (!(mins == currentMins) || !(maxs == currentMaxs))
	{
		flags |= LC_SIZE_CHANGED;
		// currentMins and currentMaxs may refer to the live box, so they are copied before
		// SetCollisionBounds replaces it.
		restore.m_vecMins = currentMins;
		restore.m_vecMaxs = currentMaxs;
		player->SetCollisionBounds(mins, maxs);
		change.m_vecMins = mins;
		change.m_vecMaxs = maxs;
	}

	if (LengthSqr(player->GetLocalOrigin() - origin) > 0.01f)
	{
		flags |= LC_ORIGIN_CHANGED;
		restore.m_vecOrigin = player->GetLocalOrigin();
		UTIL_SetEntityOrigin(player, origin, false);
		change.m_vecOrigin = origin;
	}

	// Animation, always: the master sequence and every overlay layer.
	flags |= LC_ANIMATION_CHANGED;
	restore.m_nMasterSequence = player->m_nSequence;
	restore.m_flMasterCycle = player->m_flCycle;
	// Cycles of two different sequences cannot be blended meaningfully, so on a mismatch the older
	// record is used as it is, for the layers too.
	const bool mastersMatch = prevRecord && prevRecord->m_nMasterSequence == record->m_nMasterSequence;
	if (mastersMatch && frac > 0.0f)
	{
		player->AssignSequence(record->m_nMasterSequence);
		player->StoreCycle(InterpolateCycle(record->m_flMasterCycle, prevRecord->m_flMasterCycle, frac));
	}
	else
	{
		player->AssignSequence(record->m_nMasterSequence);
		player->StoreCycle(record->m_flMasterCycle);
	}
	const int layers = player->LayerCount() < LAG_RECORD_LAYERS ? player->LayerCount() : LAG_RECORD_LAYERS;
	for (int i = 0; i < layers; ++i)
	{
		CAnimationLayer &layer = player->m_AnimOverlay[i];
		restore.m_Layers[i] = {layer.m_nSequence, layer.m_flCycle, layer.m_flWeight, layer.m_nOrder};
		const LagLayerRecord &from = record->m_Layers[i];
		layer.StoreOrder(from.m_nOrder);
		layer.StoreSequence(from.m_nSequence);
		// A layer is blended only if it also kept its order and sequence between the two records.
		if (mastersMatch && frac > 0.0f && prevRecord->m_Layers[i].m_nOrder == from.m_nOrder &&
			prevRecord->m_Layers[i].m_nSequence == from.m_nSequence)
		{
			const LagLayerRecord &to = prevRecord->m_Layers[i];
			layer.StoreCycle(InterpolateCycle(from.m_flCycle, to.m_flCycle, frac));
			layer.StoreWeight(from.m_flWeight + (to.m_flWeight - from.m_flWeight) * frac);
		}
		else
		{
			layer.StoreCycle(from.m_flCycle);
			layer.StoreWeight(from.m_flWeight);
		}
	}

	// Bones cached for the present pose would otherwise still serve hit tests against the rewound
	// player.
	if (sv_lagflushbonecache.GetInt())
		player->ExpireBoneCache();
	SetRestoreBit(slot, true);
	m_bNeedToRestore = true;
	// The flags name the parts that were saved; FinishLagCompensation must not read the others,
	// which were never filled in.
	restore.m_fFlags = flags;
	change.m_fFlags = flags;
	if (sv_showlagcompensation.GetInt() == 1)
		player->DrawServerHitboxes(4.0f, true);
}

// Undoes BacktrackPlayer for each marked player still in his slot, part by part, leaving alone a
// size or angles that game code changed during the command.
void CLagCompensationManager::FinishLagCompensation(CBasePlayer *player)
{
	if (!m_bNeedToRestore)
		return;
	m_bNeedToRestore = false;

	const int slots = SlotCount();
	for (int i = 1; i <= slots; ++i)
	{
		const int slot = i - 1;
		if (!WasRestored(slot))
			continue;
		// Cleared before the lookup, so that a player who has left does not keep a bit set.
		SetRestoreBit(slot, false);
		CBasePlayer *other = PlayerInSlot(i);
		if (!other)
			continue;

		const LagRecord &restore = m_RestoreData[slot];
		const LagRecord &change = m_ChangeData[slot];
		bool restoreTime = false;

		// Size comes before origin because RestorePlayerTo traces with the player's hull, which
		// should be the present one again.
		if (restore.m_fFlags & LC_SIZE_CHANGED)
		{
			restoreTime = true;
			// Only when game code left the rewound size alone.
			if (other->CollisionProp()->BoxMins() == change.m_vecMins &&
				other->CollisionProp()->BoxMaxs() == change.m_vecMaxs)
				other->SetCollisionBounds(restore.m_vecMins, restore.m_vecMaxs);
		}
		if (restore.m_fFlags & LC_ANGLES_CHANGED)
		{
			restoreTime = true;
			if (other->GetLocalAngles() == change.m_vecAngles)
				other->AssignLocalAngles(restore.m_vecAngles);
		}
		if (restore.m_fFlags & LC_ORIGIN_CHANGED)
		{
			restoreTime = true;
			// A movement made during the command is kept relative to the
			// restored position; a jump of 64 units or more (a teleport)
			// leaves the player where it is.
			const Vector delta = other->GetLocalOrigin() - change.m_vecOrigin;
			// A player rewound from x = 100 to 80 and pushed to 83 during the command has a delta
			// of 3 and is put back at 103.
			if (LengthSqr(delta) < kTeleportDistanceSqr)
				RestorePlayerTo(other, restore.m_vecOrigin + delta);
		}
		// Unlike size and angles, animation is written back without comparing it with the rewound
		// values.
		if (restore.m_fFlags & LC_ANIMATION_CHANGED)
		{
			restoreTime = true;
			other->AssignSequence(restore.m_nMasterSequence);
			other->StoreCycle(restore.m_flMasterCycle);
			const int layers = other->LayerCount() < LAG_RECORD_LAYERS ? other->LayerCount() : LAG_RECORD_LAYERS;
			for (int layer = 0; layer < layers; ++layer)
			{
				CAnimationLayer &current = other->m_AnimOverlay[layer];
				current.StoreCycle(restore.m_Layers[layer].m_flCycle);
				current.StoreOrder(restore.m_Layers[layer].m_nOrder);
				current.StoreSequence(restore.m_Layers[layer].m_nSequence);
				current.StoreWeight(restore.m_Layers[layer].m_flWeight);
			}
		}
		// BacktrackPlayer sets the animation flag for each player it moves, so each of them gets
		// the saved simulation time back.
		if (restoreTime)
			other->StoreSimulationTime(restore.m_flSimulationTime);
	}
	m_pCurrentPlayer = nullptr;
}

// Puts the player at the wanted point if the hull fits there. Otherwise it sweeps from where the
// player now stands and goes part of the way, and if even that start is blocked, the player stays
// put.
void CLagCompensationManager::RestorePlayerTo(CBasePlayer *player, const Vector &wanted)
{
	CVProfScope scope("RestorePlayerTo", 0, "");
	CTraceResult trace;
	UTIL_TraceEntityHull(player, wanted, wanted, MASK_PLAYERSOLID, &trace);
	if (!HullBlocked(trace))
	{
		// The trace had no length, so its end is the wanted point itself.
		UTIL_SetEntityOrigin(player, trace.m_vecEnd, false);
		return;
	}

	if (sv_unlag_debug.GetInt())
		DevMsg("RestorePlayerTo() could not restore player position for client \"%s\" ( %.1f %.1f %.1f )\n",
			player->GetPlayerName(), wanted.x, wanted.y, wanted.z);
	const Vector start = player->GetLocalOrigin();
	UTIL_TraceEntityHull(player, start, wanted, MASK_PLAYERSOLID, &trace);
	if (HullBlocked(trace))
	{
		if (sv_unlag_debug.GetInt())
			DevMsg(" restore failed entirely\n");
		return;
	}
	// The same 0.95 margin as in BacktrackPlayer: 40 units blocked at half way become a move of
	// 19.
	UTIL_SetEntityOrigin(player, start + (wanted - start) * (trace.m_flFraction * 0.95f), false);
	if (sv_unlag_debug.GetInt())
		DevMsg(" restore got most of the way\n");
}
