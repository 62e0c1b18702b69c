// The client half of the server's jeep ("CPropJeep", "DT_PropJeep"): a
// drivable vehicle with a headlight (a projected light at the model's
// "headlight" attachment while the server says it is on) and a driver view
// that turns back toward the vehicle's heading once the driver has driven
// for r_JeepViewBlendToTime seconds without moving the mouse (3 % of the
// remaining angle per command by default). The seat's field of view is
// r_JeepFOV as it stands when the jeep is made.
//
// Also the client effect "WheelDust": one dust puff thrown from a wheel at
// the effect's origin along its normal, of the effect's scale.
#pragma once

#include "client/physics/propvehicledriveable.h"

class CEffectParams;
class CHeadlightEffect;

class C_PropJeep : public C_PropVehicleDriveable
{
public:
	typedef C_PropVehicleDriveable BaseClass;

	C_PropJeep();
	~C_PropJeep() override;
	C_PropJeep(const C_PropJeep &) = delete;
	C_PropJeep &operator=(const C_PropJeep &) = delete;

	const char *GetDeclaredClassName() override { return "C_PropJeep"; }
	const char *GetNetworkClassName() override { return "C_PropJeep"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();

	// The headlight made, moved or deleted, then the animating entity's
	// frame work.
	void SimulateFrame() override;
	// The blend back to the heading, then the seat's pitch limit.
	void AdjustCommandAngles(C_BasePlayer *player, CUserCmd *command) override;
	void DampenSeatEye(Vector &eyeOrigin, QAngle &eyeAngles) override {}

	float m_flViewIdleTime = 0.0f; // seconds of driving without moving the mouse
	CHeadlightEffect *m_pHeadlight = nullptr; // owned; only while the light is on
	bool m_bHeadlightIsOn = false;
};

// The "WheelDust" effect's work: one puff at the data's origin + normal x
// scale, spread 16 x scale each way.
void WheelDustCallback(const CEffectParams &data);
