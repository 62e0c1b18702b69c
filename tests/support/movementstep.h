// A step of the game's movement that a test drives itself: the library's
// movement pointed at the player and at a fresh record (maximum speed 320),
// set up without running, and let go of again when the test is done.
//
//   CZYRGameMovement *movement = BeginMovementStep(m_pPlayer, m_Record);
//   EXPECT_FLOAT_EQ(movement->StandardViewOffset(false).z, 60.0f); EndMovementStep();
#pragma once

#include "game_shared/movement/moverecord.h"
#include "game_shared/movement/zyrgamemovement.h"

template <class Player>
CZYRGameMovement *BeginMovementStep(Player *player, CMoveRecord &record)
{
	record = CMoveRecord();
	record.m_flMaxSpeed = 320.0f;
	CZYRGameMovement *movement = ZYRGameMovement();
	movement->m_pPlayer = player;
	movement->m_pRecord = &record;
	return movement;
}

inline void EndMovementStep()
{
	ZYRGameMovement()->m_pPlayer = nullptr;
	ZYRGameMovement()->m_pRecord = nullptr;
}
