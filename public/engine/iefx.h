// The engine's dynamic lights and effects ("VEngineEffects001"): short-lived
// lights and decals shot onto brush models.
#pragma once

#include "tier1/vector.h"

#define VENGINE_EFFECTS_INTERFACE_VERSION "VEngineEffects001"

struct EngineModel;
class IMaterial;

// A dynamic light: allocated by key (one light per key; allocating a key
// again reuses its light), it shines until its die time.
struct DynamicLight
{
	int m_nKey;
	Vector m_vecOrigin;
	float m_flRadius;
	unsigned char m_Red, m_Green, m_Blue;
	float m_flDie;    // the client time it goes out
	float m_flDecay;  // radius lost per second
	int m_nFlags;
	signed char m_Exponent;  // colour scale 2^exponent
	Vector m_vecDirection;   // where a spot light points
	int m_nStyle;            // light style number
	float m_flInnerAngle;    // a spot light's cones, degrees
	float m_flOuterAngle;
};

class IVEfx
{
public:
	// The light of the key, cleared; null when no light is free.
	virtual DynamicLight *AllocateDynamicLight(int key) = 0;
	// Shoots a decal onto an entity's brush model placed at origin and
	// angles: the decal at a world position, along the given direction
	// (zero: along the surface it lands on), with the decal flags (1: a
	// decal of the map's own brush entities).
	virtual void ShootBrushDecal(int decalIndex, int entityIndex, const EngineModel *model, const Vector &origin,
		const QAngle &angles, const Vector &position, const Vector &direction, int flags) = 0;
	// Shoots a player's logo decal (the material, the player number as its
	// user value, the colour red, green, blue, alpha) onto an entity's model,
	// like ShootBrushDecal; an engine without player decals places nothing.
	virtual void ShootPlayerDecal(IMaterial *material, int userValue, int entityIndex, const EngineModel *model,
		const Vector &origin, const QAngle &angles, const Vector &position, const unsigned char colour[4])
	{
	}
	// The lights shining now, at most maxLights of them, in slot order;
	// the count written. An engine without a list has none.
	virtual int GetActiveLights(const DynamicLight **lights, int maxLights) { return 0; }

protected:
	~IVEfx() = default;
};
