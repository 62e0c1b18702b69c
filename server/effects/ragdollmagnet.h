// phys_ragdollmagnet (CRagdollMagnet): pulls the ragdolls of characters that
// die near it. When a combat character dies, the death code asks for the
// best magnet (FindBestMagnet) and adds its pull (GetPullVector, "force"
// long) to the force the ragdoll is thrown with. A magnet reaches "radius"
// units; a point magnet pulls toward itself, a bar magnet (spawn flag 2)
// toward the nearest point of the line from it to "axis", measured as the
// larger of the two sideways distances and only between the bar's end
// planes. A magnet with a "target" pulls only the entity of that name. Off
// with "StartDisabled" or "Disable". With "ai_debug_ragdoll_magnets" on,
// each pull on a physics object prints how fast it pulls.
#pragma once

#include "server/core/entity/pointentity.h"

#define SF_RAGDOLLMAGNET_BAR 0x0002

class CRagdollMagnet : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CRagdollMagnet"; }

	// The magnet for the entity: a targeted magnet naming it ends the
	// search; else the nearest untargeted one within its radius. None when
	// no enabled magnet applies.
	static CRagdollMagnet *FindBestMagnet(CBaseEntity *entity);
	Vector GetPullVector(CBaseEntity *entity);
	float DistanceTo(const Vector &point);
	// A bar magnet whose ends meet has no line: it is a point magnet.
	bool IsBarMagnet();

	void InputEnable(inputdata_t &data) { m_bDisabled = false; }
	void InputDisable(inputdata_t &data) { m_bDisabled = true; }

	bool m_bDisabled = false;
	float m_radius = 0.0f;
	float m_force = 0.0f;
	Vector m_axis;
};
