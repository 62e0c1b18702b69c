// The game's movement (see zyrgamemovement.h).
#include "game_shared/movement/zyrgamemovement.h"

#include <cmath>

#include "game_shared/game/zyrclassinfo.h"
#include "sharedplayer.h"
#include "sharedzyrplayer.h"
#include "tier1/interface.h"
#include "tier1/mathlib.h"
#include "tier1/matrix3x4.h"

namespace
{
// Constructed at load and installed as the library's movement, so that the
// command runner and "GameMovement001" use the same object.
struct ZYRGameMovementInstance
{
	ZYRGameMovementInstance()
	{
		InstallLibraryGameMovement(&m_Movement);
#ifdef CLIENT_DLL
		// Prediction runs the local player's commands through it.
		g_pGameMovement = &m_Movement;
#endif
	}
	~ZYRGameMovementInstance()
	{
		InstallLibraryGameMovement(nullptr);
#ifdef CLIENT_DLL
		g_pGameMovement = nullptr;
#endif
	}
	CZYRGameMovement m_Movement;
};
ZYRGameMovementInstance s_Instance;

const float kBackwardsFactor = 0.75f;
const float kHighJumpScale = 1.5f;
// The jump's rise: 72 = 2 * 36 units.
const float kJumpRiseFactor = 72.0f;
} // namespace

REGISTER_INTERFACE_OBJECT(CGameMovement, s_Instance.m_Movement, "GameMovement001");

CZYRGameMovement *ZYRGameMovement()
{
	return &s_Instance.m_Movement;
}

CZYRGameMovement::CZYRGameMovement()
	: m_ViewVectorsByClass{ZyrClassViewVectors(0), ZyrClassViewVectors(1), ZyrClassViewVectors(2),
		  ZyrClassViewVectors(3), ZyrClassViewVectors(4), ZyrClassViewVectors(5)}
{
}

void CZYRGameMovement::MovePlayer(CBasePlayer *player, CMoveRecord *record)
{
	// The step asks for the game's player at every hull and view query: it
	// is looked up once a step.
	m_pZYRPlayerOf = player;
	m_pZYRPlayer = player ? ToZYRPlayer(player) : nullptr;
	BaseClass::MovePlayer(player, record);
	// The player may be gone before the next step; nothing outside a step
	// may read it.
	m_pPlayer = nullptr;
	m_pRecord = nullptr;
	m_pZYRPlayerOf = nullptr;
	m_pZYRPlayer = nullptr;
}

CZYRPlayer *CZYRGameMovement::ZYRPlayer() const
{
	if (!m_pPlayer)
		return nullptr;
	// Outside a step (a player set directly, as the movement's own tests
	// do) it is looked up each time.
	return m_pZYRPlayerOf == m_pPlayer ? m_pZYRPlayer : ToZYRPlayer(m_pPlayer);
}

const CViewVectors *CZYRGameMovement::ClassViewVectors() const
{
	const CZYRPlayer *player = ZYRPlayer();
	if (!player || static_cast<unsigned>(player->m_iClassType) >= ZYR_CLASS_COUNT)
		return nullptr;
	return &m_ViewVectorsByClass[player->m_iClassType];
}

Vector CZYRGameMovement::StandardHullMins(bool ducked)
{
	const CViewVectors *v = ClassViewVectors();
	if (!v)
		return BaseClass::StandardHullMins(ducked);
	return ducked ? v->m_vDuckHullMin : v->m_vHullMin;
}

Vector CZYRGameMovement::StandardHullMaxs(bool ducked)
{
	const CViewVectors *v = ClassViewVectors();
	if (!v)
		return BaseClass::StandardHullMaxs(ducked);
	return ducked ? v->m_vDuckHullMax : v->m_vHullMax;
}

Vector CZYRGameMovement::StandardViewOffset(bool ducked)
{
	const CViewVectors *v = ClassViewVectors();
	if (!v)
		return BaseClass::StandardViewOffset(ducked);
	return ducked ? v->m_vDuckView : v->m_vView;
}

Vector CZYRGameMovement::CurrentHullMins()
{
	const CViewVectors *v = ClassViewVectors();
	if ((m_pPlayer && (m_pPlayer->m_afPhysicsFlags & PFLAG_OBSERVER)) || !v)
		return BaseClass::CurrentHullMins();
	return m_pPlayer->m_Local.m_bDucked ? v->m_vDuckHullMin : v->m_vHullMin;
}

Vector CZYRGameMovement::CurrentHullMaxs()
{
	const CViewVectors *v = ClassViewVectors();
	if ((m_pPlayer && (m_pPlayer->m_afPhysicsFlags & PFLAG_OBSERVER)) || !v)
		return BaseClass::CurrentHullMaxs();
	return m_pPlayer->m_Local.m_bDucked ? v->m_vDuckHullMax : v->m_vHullMax;
}

bool CZYRGameMovement::CanAccelerate()
{
	if (m_pPlayer->GetObserverModeValue() == OBS_MODE_ROAMING)
		return true;
	CZYRPlayer *player = ZYRPlayer();
	if (player && !player->MayMove())
		return false;
	return BaseClass::CanAccelerate();
}

void CZYRGameMovement::GroundMove()
{
	if (m_pRecord->m_flForwardMove < 0.0f)
		m_pRecord->m_flForwardMove *= kBackwardsFactor;
	BaseClass::GroundMove();
}

void CZYRGameMovement::CategorizePosition()
{
	CZYRPlayer *player = ZYRPlayer();
	if (player && player->HasControlledEntity())
		return;
	BaseClass::CategorizePosition();
}

bool CZYRGameMovement::CheckJumpButton()
{
	CZYRPlayer *player = ZYRPlayer();
	if (player && !player->MayMove())
		return false;
	const int classType = player ? player->m_iClassType : ZYR_CLASS_NONE;
	const bool leapAllowed = classType == ZYR_CLASS_RECON && player->m_iSprint == 1;
	const float scale = (classType == ZYR_CLASS_RECON || classType == ZYR_CLASS_VIP) ? kHighJumpScale : 1.0f;

	if (!LeaveGroundForJump())
		return false;

	const float speed = GroundJumpFactor() * std::sqrt(scale * sv_gravity.GetFloat() * kJumpRiseFactor);
	const float start = LaunchJump(speed);

	if (leapAllowed && player->HasJumpEnergy())
	{
		Vector forward;
		AnglesToVectors(m_pRecord->m_angViewAngles, &forward, nullptr, nullptr);
		forward.z = 0.0f;
		VectorNormalize(forward);
		m_pRecord->m_vecVelocity.x += forward.x * m_pRecord->m_flForwardMove;
		m_pRecord->m_vecVelocity.y += forward.y * m_pRecord->m_flForwardMove;
		player->SpendJumpEnergy();
	}

	FinishJump(start);
	return true;
}
