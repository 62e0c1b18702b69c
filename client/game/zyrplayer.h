// C_ZYRPlayer: the game's player in the client library (network class
// "CZYRPlayer", tables "DT_ZYRPlayer" and its owner-only
// "DT_ZYRLocalPlayerExclusive"). It receives the game's player state the
// server sends (class, rank, lives, squad, lean, the abilities and their
// energy stores, the ragdoll and mobile-armour handles) and answers what the
// game's shared movement (CZYRGameMovement, game_shared/movement) asks of
// the player it moves: its class, whether it may move, whether it sits in a
// mobile armour, the sprint and the leap's jump energy.
//
// For the local player's prediction it also follows the speed limit through
// a duck: the server lowers the limit of a ducked player to three quarters
// (before each command, from the ducked state the command starts in) and
// the limit it sends is that of the last command it ran, so each predicted
// command takes the received limit rescaled to the ducked state it starts
// in. Engine main client thread only.
#pragma once

#include "client/player/baseplayer.h"

class C_ZYRPlayer : public C_BasePlayer
{
public:
	typedef C_BasePlayer BaseClass;

	C_ZYRPlayer();
	~C_ZYRPlayer() override = default;

	const char *GetDeclaredClassName() override { return "C_ZYRPlayer"; }
	const char *GetNetworkClassName() override { return "C_ZYRPlayer"; }
	CClientClassRecord *GetNetworkClass() override;
	DECLARE_PREDICTION_DESC()
	static ReceivePropTable *GetReceiveTable();
	static IClientNetworkable *CreateNetworked(int entityIndex, int serialNumber);

	// The local player as the game's player; none without a local player or
	// when it is of another class.
	static C_ZYRPlayer *LocalZYRPlayer();

	// The base update, then the speed limit follows the ducked state the
	// command starts in.
	void BeforeMovementThink() override;

	// An observer (observer mode not 0) always moves; anyone else outside
	// the rules' freeze period.
	bool MayMove();
	// No weapons while observing or in the freeze period.
	bool MayUseWeapons();
	// Enough sprint energy for a leap (as much as the server asks).
	bool HasJumpEnergy() const { return m_fSprintNRG >= kJumpEnergy; }
	// A leap takes its energy; at 0 or below the energy is 0 and the
	// sprint stops (as on the server, so that prediction agrees).
	void SpendJumpEnergy();
	// The mobile-armour handle resolves to an entity.
	bool HasControlledEntity() const;

	// Rescales m_flMaxspeed from the ducked state it was made for to the
	// current one (see the file's comment); nothing when they agree.
	void FollowDuckInSpeedLimit();

	static constexpr float kJumpEnergy = 45.0f;
	// The server's factor for a ducked player's speed limit, and the floor
	// under which it raises a limit (to the raise).
	static constexpr float kDuckedSpeedFactor = 0.75f;
	static constexpr float kSpeedFloor = 55.0f;
	static constexpr float kSpeedRaise = 75.0f;

	// Received (DT_ZYRPlayer).
	QAngle m_angEyeAngles{0.0f, 0.0f, 0.0f};
	int32 m_iThrowGrenadeCounter = 0;
	CBaseHandle m_hRagdoll;
	int32 m_iClassType = 0;
	int32 m_iLives = -1;
	int32 m_iRank = 1;
	int32 m_iStar = 0;
	int32 m_iLean = 0;
	int32 m_iThermoptic = 0;
	int32 m_iNMFlash = 0;
	int32 m_iVision = 0;
	bool m_bIsVIP = false;
	CBaseHandle m_MobileArmor;
	// Received by the owner only (DT_ZYRLocalPlayerExclusive).
	int32 m_iShotsFired = 0;
	float m_fSprintNRG = 0.0f;
	float m_fThermopticNRG = 0.0f;
	int32 m_iReinforceTimer = 0;
	int32 m_iSprint = 0;
	float m_fTurnSpeed = 1.0f;

	// Whether the current m_flMaxspeed is a ducked player's limit; kept
	// with each predicted command (not networked).
	bool m_bSpeedLimitDucked = false;

	// Bullets (game_shared/player/zyrplayer_bullets.cpp, shared with the
	// server): one bullet from origin along the angles, offset by x and y
	// times the spread, through up to eleven surfaces by the penetration
	// power, with its tracer, impacts, splashes and blood when doEffects is
	// set. The client deals no damage (the damage sizes the blood).
	void TraceBullet(Vector origin, const QAngle &angles, float spread, int damage, int ammoType, float penetration,
		C_BaseEntity *attacker, bool doEffects, float x, float y, bool tracer);
};

// The game's player an entity is; none for any other entity.
C_ZYRPlayer *ToZYRPlayer(C_BaseEntity *entity);
