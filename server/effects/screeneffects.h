// Point entities that change what a player sees:
// - env_zoom (CEnvZoom): "Zoom" narrows the field of view of the player of a
//   one-slot server to "FOV" over "Rate" seconds (releasing another
//   env_zoom's hold first); "UnZoom" gives the default back. Spawn flag 1
//   lets other requests override the zoom (CanOverrideZoomOwner).
// - env_screenoverlay (CEnvScreenOverlay): up to ten overlay materials
//   ("OverlayName1".."OverlayName10") with display times
//   ("OverlayTime1".."OverlayTime10") that the clients draw in sequence;
//   "StartOverlays" makes it the one active overlay entity, "StopOverlays"
//   stops it, "SwitchOverlay" n shows overlay |n - 1| (names past the ten,
//   or unset, are refused with "env_screenoverlay %s has no overlays to
//   display.\n"). Network table "DT_EnvScreenOverlay": the base entity's,
//   then m_iszOverlayNames (10 texts), m_flOverlayTimes (10 x 11 bits,
//   -1..63), m_flStartTime (raw), m_iDesiredOverlay (5 bits signed),
//   m_bIsActive (1 bit).
// - env_screeneffect (CEnvScreenEffect): "StartEffect" / "StopEffect" (a
//   duration) tell the client-side entity to start or stop screen effect
//   "type": an entity message of one byte, 0 start, 1 stop. Network table
//   "DT_EnvScreenEffect": the base entity's, then m_flDuration (raw) and
//   m_nType (32 bits unsigned).
// The overlay and effect entities are sent to every client.
#pragma once

#include "game_shared/entity/envscreenoverlay_shared.h"
#include "server/core/entity/pointentity.h"
#include "server/core/net/sendtable.h"

#define SF_ZOOM_ALLOW_OVERRIDE 0x0001

class CEnvZoom : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvZoom"; }
	void InputZoom(inputdata_t &data);
	void InputUnZoom(inputdata_t &data);

	float m_flSpeed = 0.0f;
	int32 m_nFOV = 0;
};

// Whether a zoom held by the entity may be overridden by another request:
// an env_zoom with spawn flag 1.
bool CanOverrideZoomOwner(CBaseEntity *entity);

class CEnvScreenOverlay : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CEnvScreenOverlay"; }
	const char *GetNetworkClassName() override { return "CEnvScreenOverlay"; }
	CServerClassRecord *GetNetworkClass() override;
	int RecomputeTransmitState() override;

	void InputStartOverlay(inputdata_t &data);
	void InputStopOverlay(inputdata_t &data);
	void InputSwitchOverlay(inputdata_t &data);
	void SetActive(bool active);
	void SetStartTime(float time);

	string_t m_iszOverlayNames[MAX_SCREEN_OVERLAYS] = {};
	float m_flOverlayTimes[MAX_SCREEN_OVERLAYS] = {};
	int32 m_iDesiredOverlay = 0;
	float m_flStartTime = 0.0f;
	bool m_bIsActive = false;

private:
	void WarnNoOverlays();
};

class CEnvScreenEffect : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	CEnvScreenEffect();

	const char *GetDeclaredClassName() override { return "CEnvScreenEffect"; }
	const char *GetNetworkClassName() override { return "CEnvScreenEffect"; }
	CServerClassRecord *GetNetworkClass() override;
	int RecomputeTransmitState() override;

	void InputStartEffect(inputdata_t &data);
	void InputStopEffect(inputdata_t &data);

	float m_flDuration = 0.0f;
	int32 m_nType = 0;

private:
	// The duration, then the message of one byte to the client-side entity.
	void Send(float duration, int byte);
};

DECLARE_SEND_TABLE(DT_EnvScreenOverlay)
DECLARE_SEND_TABLE(DT_EnvScreenEffect)
