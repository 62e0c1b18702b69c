// CMoveHelperServer: the server's move helper. It works on one host player
// at a time (the player whose commands run): it keeps the entities the
// player's hull touched during a movement step and runs their impact
// handlers afterwards, plays movement sounds, applies fall damage, sets the
// player's body animation and hands out the physics surface table.
//
// Engine server thread only.
#pragma once

#include "engine/ienginetrace.h"
#include "game_shared/movement/imovehelper.h"
#include "tier1/utlvector.h"

class CBasePlayer;

class IMoveHelperServer : public IMoveHelper
{
public:
	// Host = player (or none); the touch list is emptied.
	virtual void SetHostPlayer(CBasePlayer *player) = 0;
};

class CMoveHelperServer : public IMoveHelperServer
{
public:
	// Room for 128 touches; becomes the library's move helper.
	CMoveHelperServer();
	~CMoveHelperServer() override;

	const char *EntityName(CBaseHandle handle) override;
	void ClearTouches() override;
	bool RecordTouch(const CTraceResult &trace, const Vector &impactVelocity) override;
	void RunTouches() override;
	void PlaySoundScript(const Vector &origin, const char *soundName) override;
	void PlaySample(const Vector &origin, int channel, const char *sample, float volume, int soundLevel, int flags,
		int pitch) override;
	void PlayStepSound(int entityIndex, const Vector &origin, const char *soundName, float volume) override;
	bool ApplyFallDamage() override;
	void SetPlayerAnimation(PLAYER_ANIM animation) override;
	IPhysicsSurfaceProps *SurfaceProperties() override;
	bool IsWorld(CBaseHandle handle) override;
	void SetHostPlayer(CBasePlayer *player) override;

	CBasePlayer *HostPlayer() const { return m_pHost; }
	int TouchCount() const { return m_Touches.Count(); }

private:
	struct TouchRecord
	{
		Vector m_vecVelocity;
		CTraceResult m_Trace;
	};

	CBasePlayer *m_pHost = nullptr;
	CUtlVector<TouchRecord> m_Touches;
};

// The one server move helper, built on first use.
IMoveHelperServer *GetServerMoveHelper();
