// env_sun: a sun for the clients to draw (a glow sprite and an overlay sprite
// in a fixed direction, with sizes, colours and a colour scale). The
// direction is worked out once at level start, from the "pitch" and "angle"
// keys ("use_angles") or from the sun's position above the entity named by
// "target". Always sent to every client.
#pragma once

#include "server/core/entity/baseentity.h"

class CSun : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CSun();

	const char *GetDeclaredClassName() override { return "CSun"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CSun"; }
	void ActivateOnLevelStart() override;
	int RecomputeTransmitState() override;

	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);
	void InputSetColor(inputdata_t &data);

	Vector m_vDirection{0.0f, 0.0f, 1.0f};
	string_t m_strMaterial = nullptr;
	string_t m_strOverlayMaterial = nullptr;
	int32 m_bUseAngles = 0;
	float m_flPitch = 0.0f;
	float m_flYaw = 0.0f;
	int32 m_nSize = 16;
	int32 m_nOverlaySize = -1;
	color32 m_clrOverlay{0, 0, 0, 0};
	bool m_bOn = true;
	int32 m_nMaterial = 0;
	int32 m_nOverlayMaterial = 0;
	float m_flHDRColorScale = 0.0f;
};

// The direction of a light from its angles and its yaw and pitch keys: a
// yaw of -1 points up, -2 down; else the yaw (the angles' when 0) on the
// horizon, then lifted by the pitch (the angles' when 0).
void SetupLightNormalFromProps(const QAngle &angles, float yaw, float pitch, Vector &out);
