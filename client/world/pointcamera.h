// C_PointCamera ("CPointCamera", table "DT_PointCamera"): a camera's view
// settings as the server sends them (field of view, resolution, fog, active
// flag). Every camera is kept in one list of the library, newest first,
// from its construction to its destruction or the end of the level,
// whichever comes first: cameras of an unloaded level are no longer listed.
// It draws nothing; the list and values are held for code that renders from
// cameras.
#pragma once

#include "client/core/entity/baseentity.h"

class C_PointCamera : public C_BaseEntity
{
public:
	C_PointCamera();
	~C_PointCamera() override;

	const char *GetDeclaredClassName() override { return "C_PointCamera"; }
	const char *GetNetworkClassName() override { return "C_PointCamera"; }
	CClientClassRecord *GetNetworkClass() override;
	static ReceivePropTable *GetReceiveTable();
	bool WantsToBeDrawn() override { return false; }

	// The fog colour's components: red in the lowest byte, then green,
	// blue and alpha.
	unsigned char FogColorComponent(int index) const
	{
		return static_cast<unsigned char>((static_cast<unsigned int>(m_FogColor) >> (8 * index)) & 0xFF);
	}

	// The newest listed camera, and the one after a camera.
	static C_PointCamera *FirstCamera();
	C_PointCamera *NextCamera() const { return m_pNext; }

	float m_FOV = 0.0f;
	float m_Resolution = 0.0f;
	bool m_bFogEnable = false;
	int m_FogColor = 0;
	float m_flFogStart = 0.0f;
	float m_flFogEnd = 0.0f;
	bool m_bActive = false;
	bool m_bUseScreenAspectRatio = false;

	C_PointCamera *m_pNext = nullptr;
};
