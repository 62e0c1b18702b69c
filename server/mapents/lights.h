// Lights the map logic switches: "light", "light_spot", "light_glspot" and
// "light_environment" own one light style (32 or more; lower styles are the
// world's) whose pattern of letters ("a" dark, "m" normal, "z" brightest)
// the engine plays to clients. A light turns on (its pattern, else "m"),
// off ("a"), takes a new pattern, or fades letter by letter, 0.1 s a
// letter, towards a new pattern. A light without a name cannot be switched
// and goes at spawn. "env_lightglow" carries the size, distances and colour
// of a glow sprite that clients draw.
#pragma once

#include "server/core/entity/pointentity.h"
#include "server/core/io/entityoutput.h"

// Lights: the light starts off (kept in step with the light's state).
#define SF_LIGHT_START_OFF 1
// The first style map logic may switch.
#define FIRST_SWITCHABLE_LIGHT_STYLE 32

class CLight : public CPointEntity
{
public:
	typedef CPointEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CLight"; }
	// "pitch" sets the pitch of the absolute angles.
	bool ApplyKeyValue(const char *key, const char *value) override;
	void SpawnEntity() override;
	// Switches a style of 32 or more when the use asks for a change.
	void ReceiveUse(CBaseEntity *activator, CBaseEntity *caller, int useType, float value) override;

	void InputSetPattern(inputdata_t &data);
	void InputFadeToPattern(inputdata_t &data);
	void InputToggle(inputdata_t &data);
	void InputTurnOn(inputdata_t &data);
	void InputTurnOff(inputdata_t &data);

	// One letter towards the target every 0.1 s; the whole pattern at the end.
	void FadeThink();
	void TurnOn();
	void TurnOff();
	bool IsOff() const { return (m_spawnflags & SF_LIGHT_START_OFF) != 0; }

	char m_iCurrentFade = 0;
	char m_iTargetFade = 0;
	int32 m_iStyle = 0;
	int32 m_iDefaultStyle = 0;
	string_t m_iszPattern = nullptr;

protected:
	void SetStylePattern(const char *pattern);
};

class CEnvLight : public CLight
{
public:
	typedef CLight BaseClass;

	const char *GetDeclaredClassName() override { return "CEnvLight"; }
	// Takes and ignores "_light" (the map compiler's).
	bool ApplyKeyValue(const char *key, const char *value) override;
};

class CLightGlow : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	CLightGlow() : CBaseEntity(false) {}

	const char *GetDeclaredClassName() override { return "CLightGlow"; }
	CServerClassRecord *GetNetworkClass() override;
	const char *GetNetworkClassName() override { return "CLightGlow"; }
	// Transmitted although it has no model.
	void SpawnEntity() override;
	// Distances beyond 16 bits are warned about and cut to 65535.
	void ActivateOnLevelStart() override;

	void InputColor(inputdata_t &data);

	int32 m_nVerticalSize = 0;
	int32 m_nHorizontalSize = 0;
	int32 m_nMinDist = 0;
	int32 m_nMaxDist = 0;
	int32 m_nOuterMaxDist = 0;
	float m_flGlowProxySize = 2.0f;
	float m_flHDRColorScale = 0.0f;
};
