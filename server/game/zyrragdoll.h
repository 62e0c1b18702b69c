// CZYRRagdoll ("zyr_ragdoll"): the body a dead game player leaves. The
// server keeps no physics body for it: it carries what the clients need to
// build one (the player, where it died and how fast it moved, its model,
// the bone the killing force struck and that force) and is always sent to
// every client. The player removes it at its next spawn, death or removal.
#pragma once

#include "server/animation/baseanimatingoverlay.h"

class CZYRRagdoll : public CBaseAnimatingOverlay
{
public:
	typedef CBaseAnimatingOverlay BaseClass;

	~CZYRRagdoll() override = default;

	const char *GetDeclaredClassName() override { return "CZYRRagdoll"; }
	// "DT_ZYRRagdoll": the origin, the player, the model index, the force bone,
	// the force and the velocity (nothing of the base classes).
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CZYRRagdoll"; }
	int RecomputeTransmitState() override;

	CHandle<CBaseEntity> m_hPlayer;
	Vector m_vecRagdollVelocity{0.0f, 0.0f, 0.0f};
	Vector m_vecRagdollOrigin{0.0f, 0.0f, 0.0f};
};

DECLARE_SEND_TABLE(DT_ZYRRagdoll)
