// The game player's eye and view on the client: the lean moves the eye
// sideways along the eye's right vector (x and y only) and rolls the view;
// the field of view is the active game weapon's. A mobile armour the player
// controls would give its driver's view, and the player's ragdoll the death
// view; neither resolves from its handle yet, so both fall back to the
// player's own eye (the view roll and field of view stay the player's).
#include "client/game/zyrplayer.h"

#include "game_shared/player/zyrweaponbase.h"
#include "tier1/matrix3x4.h"

void C_ZYRPlayer::EyeAxes(Vector *forward, Vector *right, Vector *up)
{
	// Inside a mobile armour the player's own view angles would give the
	// axes; the armour never resolves yet, so the eye's orientation does.
	AnglesToVectors(GetEyeOrientation(), forward, right, up);
}

Vector C_ZYRPlayer::GetEyePoint()
{
	return ZYRLeanedEyePoint(*this, m_Lean, BaseClass::GetEyePoint());
}

void C_ZYRPlayer::EyePositionAndAxes(Vector &position, Vector *forward, Vector *right, Vector *up)
{
	position = GetEyePoint();
	AnglesToVectors(GetEyeOrientation(), forward, right, up);
}

float C_ZYRPlayer::LeanViewRoll() const
{
	return ZYR_LEAN_VIEW_ROLL * ZYRLeanExtent(m_Lean);
}

void C_ZYRPlayer::ComputePlayerView(Vector &eyeOrigin, QAngle &eyeAngles, float &fov)
{
	BaseClass::ComputePlayerView(eyeOrigin, eyeAngles, fov);
	eyeAngles.z = LeanViewRoll();
}

float C_ZYRPlayer::CurrentFOV()
{
	// The game's weapons carry the field of view (their aim moves it);
	// without one in hand the player sees at the default.
	C_WeaponZYRBase *weapon = ActiveZYRWeapon();
	return weapon ? weapon->m_flCurrentFov : ZYR_DEFAULT_FOV;
}
