// A player's flashlight and a vehicle's headlight. The flashlight has two
// forms, chosen every frame by "r_newflashlight": an engine dynamic light
// placed where a trace along the view hits, or a projected light of the
// shadow manager whose origin is pulled back from nearby walls. The headlight
// is always projected, with fixed fields of view.
#pragma once

#include "client/view/clientshadowmgr.h"
#include "tier1/vector.h"

struct DynamicLight;

class CFlashlightEffect
{
public:
	explicit CFlashlightEffect(int entityIndex = 0);
	virtual ~CFlashlightEffect();
	CFlashlightEffect(const CFlashlightEffect &) = delete;
	CFlashlightEffect &operator=(const CFlashlightEffect &) = delete;

	virtual void UpdateLight(const Vector &position, const Vector &direction, const Vector &right, const Vector &up,
		int distance);
	void TurnOn();
	void TurnOff();

	int EntityIndex() const { return m_nEntIndex; }
	bool IsOn() const { return m_bIsOn; }
	ClientShadowHandle_t LightHandle() const { return m_FlashlightHandle; }
	const DynamicLight *GetDynamicLight() const { return m_pPointLight; }
	float PullBack() const { return m_flDistMod; }

protected:
	void LightOff();
	void UpdateDynamicLight(const Vector &position, const Vector &direction, int distance);
	void UpdateProjectedLight(const Vector &position, const Vector &direction, const Vector &right,
		const Vector &up);
	// Creates the projected light or moves it, then projects it.
	void ApplyLightState(const FlashlightState &state, bool move);
	void ForgetDynamicLight();

	bool m_bIsOn = false;
	int m_nEntIndex;
	ClientShadowHandle_t m_FlashlightHandle = CLIENTSHADOW_INVALID_HANDLE;
	DynamicLight *m_pPointLight = nullptr;
	float m_flDistMod = 1.0f;
};

class CHeadlightEffect final : public CFlashlightEffect
{
public:
	CHeadlightEffect();
	~CHeadlightEffect() override;

	void UpdateLight(const Vector &position, const Vector &direction, const Vector &right, const Vector &up,
		int distance) override;
};
