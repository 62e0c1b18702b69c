// The visible part of a fire: CBaseFire holds what every fire effect sends
// (a scale reached over a time, and display flags), and CFireSmoke
// ("_firesmoke", "DT_FireSmoke") is the natural fire's flame with its sprite
// "sprites/fire1.vmt". The fire simulation creates, scales, switches and
// removes the effect; the clients animate and draw it.
#pragma once

#include "server/core/entity/baseentity.h"
#include "server/core/net/sendtable.h"

// Display flags (m_nFlags).
#define FIRESMOKE_FLAG_ACTIVE 0x01
#define FIRESMOKE_FLAG_SMOKE 0x02
#define FIRESMOKE_FLAG_GLOW 0x08
#define FIRESMOKE_FLAG_VISIBLE_FROM_ABOVE 0x10

class CBaseFire : public CBaseEntity
{
public:
	typedef CBaseEntity BaseClass;
	DECLARE_DATADESC();

	const char *GetDeclaredClassName() override { return "CBaseFire"; }

	// Start and target scale, reached over the seconds.
	virtual void ScaleFromTo(float startScale, float scale, float seconds);
	// The target scale over the seconds; the start scale stays.
	virtual void ScaleTo(float scale, float seconds);
	virtual void SetActive(bool on);

	// Sets or clears the display flag bits.
	void SetDisplayFlags(int bits, bool on);

	float m_flStartScale = 0.0f;
	float m_flScale = 0.0f;
	float m_flScaleTime = 0.0f;  // seconds
	int32 m_nFlags = 0;
};

class CFireSmoke : public CBaseFire
{
public:
	typedef CBaseFire BaseClass;
	DECLARE_DATADESC();

	// Scale, time and flags cleared; sent although it has no model.
	CFireSmoke();

	const char *GetDeclaredClassName() override { return "CFireSmoke"; }
	const char *GetNetworkClassName() override { return "CFireSmoke"; }
	CServerClassRecord *GetNetworkClass() override;
	// The flame sprite, its index kept in m_nFlameModelIndex.
	void PrecacheAssets() override;
	// Only precaches.
	void SpawnEntity() override;

	void EnableSmoke(bool on) { SetDisplayFlags(FIRESMOKE_FLAG_SMOKE, on); }
	void EnableGlow(bool on) { SetDisplayFlags(FIRESMOKE_FLAG_GLOW, on); }
	void EnableVisibleFromAbove(bool on) { SetDisplayFlags(FIRESMOKE_FLAG_VISIBLE_FROM_ABOVE, on); }

	int32 m_nFlameModelIndex = 0;           // not saved: set again by the precache
	int32 m_nFlameFromAboveModelIndex = 0;  // nothing on the server sets it
};

DECLARE_SEND_TABLE(DT_FireSmoke)
