// What the entity core needs of the server's effect systems: the parameter
// record of a named client effect and its dispatch to the clients that can
// hear it, and the three systems it is sent through (the temp-entity system,
// the decal emitter system and the effects interface), each reached through
// one global pointer that the system sets when it starts. While a system has
// not started (its pointer is null) nothing is sent through it.
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

class IRecipientFilter;

// The parameters of a named client effect.
class CEffectParams
{
public:
	// Every field zero, the scale 1.0.
	CEffectParams();

	Vector m_vOrigin;           // where the effect plays; its recipients are chosen from it
	Vector m_vStart;            // a second point (start of a tracer or a line)
	Vector m_vNormal;           // direction or surface normal
	QAngle m_vAngles;
	int32 m_fFlags;
	int32 m_nEntIndex;          // the entity the effect belongs to
	float m_flScale;
	float m_flMagnitude;
	float m_flRadius;
	int32 m_nAttachmentIndex;
	int16 m_nSurfaceProp;       // -1 for none
	int32 m_nMaterial;
	int32 m_nDamageType;
	int32 m_nHitBox;
	uint8 m_nColor;
	int32 m_iEffectName;        // the name's string-table index, set when it is sent
};

// The temp-entity system: one operation per kind of temp entity. Each leaves
// the predicting player out of the filter (sending nothing when nobody
// remains) and plays the kind back to the filter after the delay.
class ITempEntsSystem
{
public:
	// A named client effect with its parameters.
	virtual void SendDispatchEffect(IRecipientFilter &filter, float delay, const Vector &position,
		const char *effectName, const CEffectParams &params) = 0;
	// A decal on an entity (its hit box) where a trace from start hit it.
	virtual void SendEntityDecal(IRecipientFilter &filter, float delay, const Vector &origin, const Vector &start,
		int entityIndex, int hitbox, int decalIndex) = 0;
	// The kinds below send nothing until the temp-entity system overrides them.
	// A stream of blood from the origin along the direction, in r g b a.
	virtual void SendBloodStream(IRecipientFilter &filter, float delay, const Vector &origin, const Vector &direction,
		int r, int g, int b, int a, int amount)
	{
	}
	// A player's spray decal at the position on an entity.
	virtual void SendPlayerDecal(IRecipientFilter &filter, float delay, const Vector &position, int player,
		int entityIndex)
	{
	}
	// Bubbles rising in a box up to a height, and along a line up to a level.
	virtual void SendBubbles(IRecipientFilter &filter, float delay, const Vector &mins, const Vector &maxs,
		float height, int modelIndex, int count, float speed)
	{
	}
	virtual void SendBubbleTrail(IRecipientFilter &filter, float delay, const Vector &from, const Vector &to,
		float waterLevel, int modelIndex, int count, float speed)
	{
	}

protected:
	~ITempEntsSystem() = default;
};

// The decal emitter system: decals by group name.
class IDecalEmitterSystem
{
public:
	// A precached decal of the group, chosen at random by weight; -1 for an
	// empty or unknown name.
	virtual int PickDecalIndex(const char *groupName) = 0;

protected:
	~IDecalEmitterSystem() = default;
};

// The effects interface of shared game code ("IEffects001").
class IEffects
{
public:
	// Smoke at the origin with a sprite model, its scale and frame rate.
	virtual void Smoke(const Vector &origin, int modelIndex, float scale, float frameRate) = 0;
	// Sparks at the position; no direction: the zero vector.
	virtual void Sparks(const Vector &position, int magnitude, int trailLength, const Vector *direction) = 0;

protected:
	~IEffects() = default;
};

extern ITempEntsSystem *te;
extern IDecalEmitterSystem *decalsystem;
extern IEffects *g_pEffects;

// Sends the named effect to every player that can hear its origin (every
// player in a game with one client), at once.
void DispatchEffectToClients(const char *effectName, const CEffectParams &params);
