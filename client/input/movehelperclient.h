// CMoveHelperClient: the client's move helper, what the shared movement asks
// of the client while prediction runs the local player's commands. It keeps
// the entities a predicted step touched (only to refuse a second touch of
// the same entity within a step: the client runs no touch handlers), plays
// movement sounds to the local player only (and, under prediction rules,
// not again when a command is predicted again), shows the movement's debug
// lines on the engine's numbered console lines, answers the world test and
// hands out the physics surface table. Impacts, fall damage, events and body
// animations are the server's: they do nothing here.
//
// The library holds one, built at load; it is the library's move helper
// (IMoveHelper::GetSingleton) until it goes at unload. Engine thread only.
#pragma once

#include "engine/ienginetrace.h"
#include "game_shared/movement/imovehelper.h"
#include "tier1/utlvector.h"

class CMoveHelperClient : public IMoveHelper
{
public:
	// Becomes the library's move helper; an empty touch list.
	CMoveHelperClient();
	// Clears the library's move helper.
	~CMoveHelperClient() override;

	// Always the empty text.
	const char *EntityName(CBaseHandle handle) override { return ""; }
	// The count becomes 0 (the memory is kept).
	void ClearTouches() override;
	// False when a record with the same hit entity is listed (a trace that
	// hit nothing counts as one entity, none); else appends the velocity and
	// a copy of the trace.
	bool RecordTouch(const CTraceResult &trace, const Vector &impactVelocity) override;
	void RunTouches() override {}
	// A script sound at the origin, from no entity (-1), to the local player
	// under prediction rules; nothing without a name.
	void PlaySoundScript(const Vector &origin, const char *soundName) override;
	// A wave (precached first) at the origin, from no entity, on the channel
	// with the volume, level and pitch as given and flags 0, to the local
	// player under prediction rules; nothing without a sample.
	void PlaySample(const Vector &origin, int channel, const char *sample, float volume, int soundLevel, int flags,
		int pitch) override;
	// A footstep of the player (the script's wave, body channel, the volume,
	// the script's level and pitch, at the origin) to the local player;
	// during prediction only on a command's first prediction.
	void PlayStepSound(int entityIndex, const Vector &origin, const char *soundName, float volume) override;
	// The player survives: falling damage is the server's.
	bool ApplyFallDamage() override { return true; }
	void SetPlayerAnimation(PLAYER_ANIM animation) override {}
	// "VPhysicsSurfaceProps001".
	IPhysicsSurfaceProps *SurfaceProperties() override;
	// The handle of entity slot 0 (with its serial); when the slot is
	// empty, the invalid handle.
	bool IsWorld(CBaseHandle handle) override;

	int TouchCount() const { return m_TouchList.Count(); }

private:
	struct TouchRecord
	{
		Vector m_vecVelocity;
		CTraceResult m_Trace;
	};

	CUtlVector<TouchRecord> m_TouchList;
};

// The library's own client move helper.
CMoveHelperClient *GetClientMoveHelper();
