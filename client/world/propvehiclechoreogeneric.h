// The client half of a vehicle that scripted sequences and scenes drive
// ("CPropVehicleChoreoGeneric", "DT_PropVehicleChoreoGeneric"): a physics
// prop with one seat. The driver sees from the seat through the shared seat
// view (no eye damping; the pitch curve 10..45, the roll curve 5..45), with
// the clamp flag and the field of view the server sends; each command the
// driver builds keeps its yaw and pitch within the server's limits about
// the eye attachment.
#pragma once

#include "client/physics/propvehicledriveable.h"
#include "client/world/physicsprop.h"

// The view limits the server gives the seat (degrees).
struct vehicleview_t
{
	virtual ~vehicleview_t() = default;
	virtual const char *GetClassName() const { return "vehicleview_t"; }
	// Change notifications of the networked record (nothing on the client).
	virtual void NetworkStateChanged() {}
	virtual void NetworkStateChanged(void *field) {}

	bool bClampEyeAngles = false;
	float flPitchCurveZero = 0.0f;
	float flPitchCurveLinear = 0.0f;
	float flRollCurveZero = 0.0f;
	float flRollCurveLinear = 0.0f;
	float flFOV = 0.0f;
	float flYawMin = 0.0f;
	float flYawMax = 0.0f;
	float flPitchMin = 0.0f;
	float flPitchMax = 0.0f;
};

class C_PropVehicleChoreoGeneric : public C_PhysicsProp, public CClientSeatVehicle<C_PropVehicleChoreoGeneric>
{
public:
	typedef C_PhysicsProp BaseClass;

	C_PropVehicleChoreoGeneric();

	const char *GetDeclaredClassName() override { return "C_PropVehicleChoreoGeneric"; }
	const char *GetNetworkClassName() override { return "C_PropVehicleChoreoGeneric"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	DECLARE_DATADESC_MAP()
	DataDescMap *GetDataDescription() override;

	IClientVehicle *GetVehicleInterface() override { return this; }
	bool AnimatesItself() override { return false; }
	void BeforeDataUpdate(int updateType) override;
	// A driver who just got out keeps his eye height (no glide down from the
	// seat); after every update the record takes the server's clamp flag
	// and field of view.
	void PostDataUpdate(int updateType) override;

	// Queries of the scripted vehicle that nothing on the client asks.
	virtual int GetPrimaryAmmoType() { return -1; }
	virtual int GetPrimaryAmmoCount() { return -1; }
	virtual int GetPrimaryAmmoClip() { return -1; }
	virtual bool PrimaryAmmoUsesClips() { return false; }

	// IClientVehicle (the seat's common operations come from
	// CClientSeatVehicle). Yaw and pitch held within the server's limits
	// about the eye; no HUD; the clip planes stay as given.
	void AdjustCommandAngles(C_BasePlayer *player, CUserCmd *command) override;
	void DrawVehicleHud() override {}
	void GetSeatClipPlanes(float &, float &) override {}

	CBaseHandle m_hPlayer;
	CBaseHandle m_hPreviousDriver;
	bool m_bEnterAnimOn = false;
	bool m_bExitAnimOn = false;
	Vector m_vecEyeExitEndpoint{0.0f, 0.0f, 0.0f};
	float m_flVehicleFOV = 0.0f;
	ViewSmoothingData_t m_ViewSmoothingData;
	vehicleview_t m_vehicleView;
};
