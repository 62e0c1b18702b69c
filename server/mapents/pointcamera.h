// point_camera (CPointCamera): a map-placed viewpoint whose picture clients
// render onto in-world screens; it networks its field of view, resolution,
// fog and whether it is in use ("m_bActive"). info_camera_link
// (CInfoCameraLink) ties one camera ("PointCamera") to the entity that shows
// its picture ("target").
//
// Every client's visibility set-up runs PointCameraSetupVisibility: each
// camera is switched off, then every camera whose link target that client
// can see (drawn, in its visible set, its area connected to the client's)
// is switched on and its origin added to what the client receives. A camera
// that is off ("SetOff", spawn flag 1) never becomes active, and a camera
// that is not active is never transmitted. "ChangeFOV" "<fov> [<seconds>]"
// moves the field of view in steps every 0.05 s and ends exactly on it.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"
#include "tier1/color.h"

class CPointCamera : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CPointCamera();
	~CPointCamera() override;

	const char *GetDeclaredClassName() override { return "CPointCamera"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CPointCamera"; }
	int RecomputeTransmitState() override;
	void SpawnEntity() override;

	void SetActive(bool active);
	void ChangeFOVThink();
	void InputChangeFOV(inputdata_t &data);
	void InputSetOnAndTurnOthersOff(inputdata_t &data);
	void InputSetOn(inputdata_t &data);
	void InputSetOff(inputdata_t &data);

	float m_FOV = 90.0f;
	float m_Resolution = 0.0f;
	bool m_bFogEnable = false;
	color32 m_FogColor = {0, 0, 0, 0};
	float m_flFogStart = 0.0f;
	float m_flFogEnd = 0.0f;
	bool m_bUseScreenAspectRatio = false;
	bool m_bActive = false;
	bool m_bIsOn = false;
	float m_TargetFOV = 0.0f;
	float m_DegreesPerSecond = 0.0f;
	CPointCamera *m_pNext = nullptr;   // the camera list, newest first
};

class CInfoCameraLink : public CLogicalEntity
{
public:
	typedef CLogicalEntity BaseClass;
	DECLARE_DATADESC();

	CInfoCameraLink();
	~CInfoCameraLink() override;

	const char *GetDeclaredClassName() override { return "CInfoCameraLink"; }
	void ActivateOnLevelStart() override;

	// The first entity of the name when it is a camera; the name is kept
	// only when it resolves.
	void SetCameraByName(const char *name);
	void InputSetCamera(inputdata_t &data);

	string_t m_strPointCamera = nullptr;
	CHandle<CPointCamera> m_hCamera;
	CHandle<CBaseEntity> m_hTargetEntity;
};

// The newest camera (none when there is none).
CPointCamera *GetPointCameraList();
// Switches the cameras for one client's view (see above); area is the
// client's area.
void PointCameraSetupVisibility(CBaseEntity *player, int area, const uint8 *visibleSet, int size);
