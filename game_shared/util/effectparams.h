// The parameters of a named client effect: the server sends them with the
// effect's name, the client plays its registered effect of that name with
// them. Both libraries fill the same record; the entity it belongs to is an
// entity index on the server and an entity handle on the client.
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

// Every field zero, the scale 1.0 (on the client, the entity handle -1).
class CEffectParams
{
public:
	CEffectParams();

	Vector m_vOrigin;           // where the effect plays; its recipients are chosen from it
	Vector m_vStart;            // a second point (start of a tracer or a line)
	Vector m_vNormal;           // direction or surface normal
	QAngle m_vAngles;
	int32 m_fFlags;
#ifdef CLIENT_DLL
	int32 m_hEntity;            // the entity's handle (-1: none)
#else
	int32 m_nEntIndex;          // the entity the effect belongs to (sent as "entindex")
#endif
	float m_flScale;
	float m_flMagnitude;
	float m_flRadius;
	int32 m_nAttachmentIndex;
	int16 m_nSurfaceProp;       // -1 for none (sent plus one)
	int32 m_nMaterial;
	int32 m_nDamageType;
	int32 m_nHitBox;
	uint8 m_nColor;
	int32 m_iEffectName;        // the name's string-table index, set when it is sent
};
