// point_spotlight (CPointSpotlight): a visible cone of light from the
// entity along its facing to the first solid surface, made of a beam and a
// "spotlight_end" that sits where the light lands and carries its colour,
// reach and light scale. A spotlight without a move parent places its end
// once ("efficient") and never thinks; a parented one (at activation, or
// once a parent is set) thinks every tick and steers its end towards the
// surface it now faces, at most 200 units a second, jumping across gaps.
// "SpotlightLength" (0 or less: 500) and "SpotlightWidth" (0 or less: 10,
// above the beam's 102.3 limit: 102.3) are corrected at spawn with a
// developer message. Spawn flag 1 starts it on, 2 keeps the end's light
// scale 0; "LightOn"/"LightOff" switch it.
#pragma once

#include "server/core/entity/ehandle.h"
#include "server/core/entity/pointentity.h"

class CBeam;
class CSpotlightEnd;

#define SF_SPOTLIGHT_START_LIGHT_ON 0x1
#define SF_SPOTLIGHT_NO_DYNAMIC_LIGHT 0x2

class CPointSpotlight : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	CPointSpotlight();

	const char *GetDeclaredClassName() override { return "CPointSpotlight"; }
	int RecomputeTransmitState() override;
	void SpawnEntity() override;
	void PrecacheAssets() override;
	void ActivateOnLevelStart() override;
	void HandleEntityEvent(int event, int data) override;

	void SpotlightThink();
	void InputLightOn(inputdata_t &data);
	void InputLightOff(inputdata_t &data);

	CBeam *Beam() const;
	CSpotlightEnd *End() const;

	float m_flSpotlightCurLength = 0.0f;
	bool m_bSpotlightOn = false;
	bool m_bEfficientSpotlight = false;
	Vector m_vSpotlightTargetPos{0.0f, 0.0f, 0.0f};
	Vector m_vSpotlightCurrentPos{0.0f, 0.0f, 0.0f};
	Vector m_vSpotlightDir{0.0f, 0.0f, 0.0f};
	int32 m_nHaloSprite = 0;
	float m_flSpotlightMaxLength = 0.0f;
	float m_flSpotlightGoalWidth = 0.0f;
	float m_flHDRColorScale = 1.0f;
	// Not saved: made again after a restore.
	CHandle<CBaseEntity> m_hSpotlight;
	CHandle<CBaseEntity> m_hSpotlightTarget;

private:
	// The end of a trace from the origin along the facing, `reach` units.
	Vector TraceAlongFacing(float reach);
	void CreateBeam();
	void CreateAndPlaceBeam();
	void DestroyBeam();
	void UpdateSpotlight();
	void UpdateRender();
};
