// CZYRGameMovement: the game's movement, run for every player. On top of the
// base movement it gives each player class its own hulls and eye heights
// (a table of six records indexed by the class, 0 none .. 5 VIP; the
// Operator, 4, keeps the record of class 0), stops acceleration and jumping
// while the player may not move (the rules' freeze period; an observer in
// free mode always accelerates), walks backwards at three quarters of the
// speed, leaves the crouched speed to the player's speed limit, jumps the
// Recon and the VIP higher (half as high again) with a sprinting Recon's
// forward leap, and leaves the ground and water state alone while the
// player sits in a controlled entity.
//
// The jump speed follows "sv_gravity": factor * sqrt(scale * gravity * 72),
// 240 at the default 800 (scale 1) and about 293.94 for scale 1.5.
//
// The one instance is the library's movement (installed at load) and, in
// each library, the interface "GameMovement001" (and, in the client library,
// the movement prediction runs: g_pGameMovement). The player it asks
// about is the one of the step under way: outside a step the hull and eye
// questions get the rules' values. Engine thread only.
#pragma once

#include "game_shared/movement/gamemovement.h"
#include "game_shared/player/viewvectors.h"

#ifdef CLIENT_DLL
// The client's compilation names the game's player as the server's does.
class C_ZYRPlayer;
#define CZYRPlayer C_ZYRPlayer
#else
class CZYRPlayer;
#endif

class CZYRGameMovement : public CGameMovement
{
public:
	typedef CGameMovement BaseClass;

	CZYRGameMovement();
	~CZYRGameMovement() override = default;

	// The base step; the player and record are forgotten after it.
	void MovePlayer(CBasePlayer *player, CMoveRecord *record) override;
	Vector StandardHullMins(bool ducked) override;
	Vector StandardHullMaxs(bool ducked) override;
	Vector StandardViewOffset(bool ducked) override;
	const char *TypeName() override { return "CZYRGameMovement"; }
	Vector CurrentHullMins() override;
	Vector CurrentHullMaxs() override;
	bool CanAccelerate() override;
	void GroundMove() override;
	bool CheckJumpButton() override;
	void CategorizePosition() override;
	void ScaleSpeedWhenDucked() override {}

	// Eye, hulls, ducked hulls, ducked eye, observer hull, dead eye by class.
	CViewVectors m_ViewVectorsByClass[6];

private:
	// The game's player of the step under way, or none.
	CZYRPlayer *ZYRPlayer() const;
	// During a step: its player and that player as the game's player.
	CBasePlayer *m_pZYRPlayerOf = nullptr;
	CZYRPlayer *m_pZYRPlayer = nullptr;
	// The record of the step's player's class; none when there is no game
	// player or its class lies outside 0..5.
	const CViewVectors *ClassViewVectors() const;
};

// The library's one game movement.
CZYRGameMovement *ZYRGameMovement();
