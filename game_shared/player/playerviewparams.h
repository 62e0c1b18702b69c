// The records of what a player's view shows that its own client receives
// with the player's local data: the fog (fogparams_t), the 3-D sky
// (sky3dparams_t, area 255: none) and the soundscape (audioparams_t). Both
// libraries hold them; each record names its class and has two change
// notices (one field, the whole record), which do nothing in a standalone
// record. The server's build also saves them (their data descriptions).
#pragma once

#include "engine/basehandle.h"
#include "tier0/platform.h"
#include "tier1/vector.h"
#ifndef CLIENT_DLL
#include "game_shared/save/datadesc.h"
#endif

struct fogparams_t
{
	virtual const char *GetClassName() const { return "fogparams_t"; }
	virtual void NetworkStateChanged(void *field) {}
	virtual void NetworkStateChanged() {}
	virtual ~fogparams_t() = default;
#ifndef CLIENT_DLL
	DECLARE_DATADESC_MAP()
#endif

	bool enable = false;
	bool blend = false;                   // blend the two colours by direction
	Vector dirPrimary{0.0f, 0.0f, 0.0f};  // direction of the primary colour
	uint32 colorPrimary = 0;
	uint32 colorSecondary = 0;
	float start = 0.0f;                   // fog distances and far clip distance
	float end = 0.0f;
	float farz = 0.0f;
	uint32 colorPrimaryLerpTo = 0;        // what a transition runs to
	uint32 colorSecondaryLerpTo = 0;
	float startLerpTo = 0.0f;
	float endLerpTo = 0.0f;
	float lerptime = 0.0f;                // transition end time
	float duration = 0.0f;                // and length (seconds)
};

struct sky3dparams_t
{
	virtual const char *GetClassName() const { return "sky3dparams_t"; }
	virtual void NetworkStateChanged(void *field) {}
	virtual void NetworkStateChanged() {}
	virtual ~sky3dparams_t() = default;
#ifndef CLIENT_DLL
	DECLARE_DATADESC_MAP()
#endif

	int32 scale = 0;
	Vector origin{0.0f, 0.0f, 0.0f};      // camera position in the sky
	int32 area = 0;
	fogparams_t fog;
};

struct audioparams_t
{
	virtual const char *GetClassName() const { return "audioparams_t"; }
	virtual void NetworkStateChanged(void *field) {}
	virtual void NetworkStateChanged() {}
	virtual ~audioparams_t() = default;
#ifndef CLIENT_DLL
	DECLARE_DATADESC_MAP()
#endif

	Vector localSound[8] = {};            // sound positions of the soundscape
	int32 soundscapeIndex = 0;
	int32 localBits = 0;                  // which of the eight are in use
	CBaseHandle ent;                      // the soundscape entity; none at construction
};
