// The view model's operations both libraries run alike: a sequence restart
// (with the parity that makes even the same sequence restart on the client)
// and the lag behind fast view turns. The client names its own view model
// through its "sharedweapon.h".
#include "sharedweapon.h"

#include <cmath>

void CBaseViewModel::StartSequence(int sequence)
{
	AssignSequence(sequence);
#ifdef GAME_DLL
	NoteNetworkVarChanged(&m_nAnimationParity);
#endif
	// Counted in unsigned steps: a received parity of any value wraps.
	m_nAnimationParity = static_cast<int32>((static_cast<uint32>(m_nAnimationParity) + 1u) & 7u);
#ifdef CLIENT_DLL
	// Acted on here: the next interpolation does not restart it again.
	m_nOldAnimationParity = m_nAnimationParity;
	m_flAnimTime = gpGlobals ? gpGlobals->m_flCurTime : 0.0f;
#endif
	m_flCycle = 0.0f;
	RefreshSequenceInfo();
}

void CBaseViewModel::ApplyLag(Vector &origin, const QAngle &angles, const QAngle &unlaggedAngles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	const float frameTime = gpGlobals->m_flFrameTime;
	if (frameTime != 0.0f)
	{
		Vector difference = forward - m_vecLastFacing;
		if (std::fabs(difference.x) > 1.5f || std::fabs(difference.y) > 1.5f || std::fabs(difference.z) > 1.5f)
			m_vecLastFacing = forward;
		m_vecLastFacing += difference * (frameTime * 5.0f);
		VectorNormalize(m_vecLastFacing);
		origin += difference * -5.0f;
	}

	Vector right, up;
	AnglesToVectors(unlaggedAngles, &forward, &right, &up);
	float pitch = unlaggedAngles.x;
	if (pitch > 180.0f)
		pitch -= 360.0f;
	else if (pitch < -180.0f)
		pitch += 360.0f;
	origin += forward * (pitch * -0.035f);
	origin += right * (pitch * -0.03f);
	origin += up * (pitch * -0.02f);
}
