// The beam temp entities: a short-lived beam between entities and points, a
// ring through two entities or around a point, sent by the server. Each
// receiver hands its received fields to the beam manager
// (g_pViewRenderBeams), which owns, animates and draws the beam; the
// receivers keep nothing and write no tool record. "CTEBaseBeam" is a base
// class: its record creates a new object (kept on the dynamic list when the
// list is there) and plays nothing. A received spline draws no beam: it only
// says, at developer level 1, how many points it brought.
//
// Entity numbers of beam ends carry the entity index in the low 12 bits and
// the attachment in bits 12 to 15; the beam manager splits them.
// Engine main client thread only.
#pragma once

#include "client/effects/basetempentity.h"
#include "tier0/platform.h"
#include "tier1/vector.h"

struct ReceivePropTable;

class C_TEBaseBeam : public C_BaseTempEntity
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBaseBeam"; }
	const char *GetNetworkClassName() override { return "C_TEBaseBeam"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	// The base's record's create function: a new object, null on failure.
	static IClientNetworkable *CreateDynamic(int entityIndex, int serialNumber);

	void BeforeDataUpdate(int) override {}
	void PostDataUpdate(int) override {}

	int32 m_nModelIndex = 0;  // beam sprite
	int32 m_nHaloIndex = 0;   // halo sprite
	int32 m_nStartFrame = 0;
	int32 m_nFrameRate = 0;   // tenths of a frame a second
	float m_fLife = 0.0f;
	float m_fWidth = 0.0f;
	float m_fEndWidth = 0.0f;
	int32 m_nFadeLength = 0;
	float m_fAmplitude = 0.0f;
	int32 m_nSpeed = 0;       // tenths
	int32 r = 0, g = 0, b = 0, a = 0; // a: the brightness
	int32 m_nFlags = 0;
};

class C_TEBeamEntPoint : public C_TEBaseBeam
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBeamEntPoint"; }
	const char *GetNetworkClassName() override { return "C_TEBeamEntPoint"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	int32 m_nStartEntity = 0;
	int32 m_nEndEntity = 0;
	Vector m_vecStartPoint{0.0f, 0.0f, 0.0f};
	Vector m_vecEndPoint{0.0f, 0.0f, 0.0f};
};

class C_TEBeamEnts : public C_TEBaseBeam
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBeamEnts"; }
	const char *GetNetworkClassName() override { return "C_TEBeamEnts"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	int32 m_nStartEntity = 0;
	int32 m_nEndEntity = 0;
};

class C_TEBeamLaser : public C_TEBaseBeam
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBeamLaser"; }
	const char *GetNetworkClassName() override { return "C_TEBeamLaser"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	int32 m_nStartEntity = 0;
	int32 m_nEndEntity = 0;
};

class C_TEBeamPoints : public C_TEBaseBeam
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBeamPoints"; }
	const char *GetNetworkClassName() override { return "C_TEBeamPoints"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecStartPoint{0.0f, 0.0f, 0.0f};
	Vector m_vecEndPoint{0.0f, 0.0f, 0.0f};
};

class C_TEBeamRing : public C_TEBaseBeam
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBeamRing"; }
	const char *GetNetworkClassName() override { return "C_TEBeamRing"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	int32 m_nStartEntity = 0;
	int32 m_nEndEntity = 0;
};

class C_TEBeamRingPoint : public C_TEBaseBeam
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBeamRingPoint"; }
	const char *GetNetworkClassName() override { return "C_TEBeamRingPoint"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	Vector m_vecCenter{0.0f, 0.0f, 0.0f};
	float m_flStartRadius = 0.0f;
	float m_flEndRadius = 0.0f;
};

// A beam that trails an entity (its entity number: index in the low 12 bits,
// the attachment in the next 4). The one receiver is reused for every event.
class C_TEBeamFollow : public C_TEBaseBeam
{
public:
	const char *GetDeclaredClassName() override { return "C_TEBeamFollow"; }
	const char *GetNetworkClassName() override { return "C_TEBeamFollow"; }
	CClientClassRecord *GetNetworkClass() override;
	void PostDataUpdate(int updateType) override;

	int32 m_iEntIndex = 0;
};

class C_TEBeamSpline : public C_BaseTempEntity
{
public:
	static constexpr int MAX_POINTS = 16;

	const char *GetDeclaredClassName() override { return "C_TEBeamSpline"; }
	const char *GetNetworkClassName() override { return "C_TEBeamSpline"; }
	CClientClassRecord *GetNetworkClass() override;
	// Draws nothing: says how many points arrived (developer level 1).
	void PostDataUpdate(int updateType) override;

	int32 m_nPoints = 0;
	Vector m_vecPoints[MAX_POINTS];
};

// The one receiver of each class.
extern C_TEBeamEntPoint g_TEBeamEntPoint;
extern C_TEBeamEnts g_TEBeamEnts;
extern C_TEBeamLaser g_TEBeamLaser;
extern C_TEBeamPoints g_TEBeamPoints;
extern C_TEBeamRing g_TEBeamRing;
extern C_TEBeamRingPoint g_TEBeamRingPoint;
extern C_TEBeamSpline g_TEBeamSpline;
