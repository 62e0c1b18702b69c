// The physics engine's surface properties ("VPhysicsSurfaceProps001"): the
// named materials of surfaces and physics objects, with their friction,
// elasticity and density. Traces report a surface's property by index.
#pragma once

#include "tier0/platform.h"

#define VPHYSICS_SURFACEPROPS_INTERFACE_VERSION "VPhysicsSurfaceProps001"

// What the player movement reads of a surface property: the factors on
// jump speed and maximum speed, the game material, whether players climb it
// like a ladder, and the step sounds (indices for GetSoundName, 0 for none).
struct SurfaceGameProps
{
	float m_flMaxSpeedFactor = 1.0f;
	float m_flJumpFactor = 1.0f;
	uint16 m_nStepLeft = 0;
	uint16 m_nStepRight = 0;
	uint8 m_chMaterial = 0;
	bool m_bClimbable = false;
};

class IPhysicsSurfaceProps
{
public:
	// Parses a surface-property file's text (named for reports); answers the
	// number of properties it added. A name already known keeps its first
	// definition.
	virtual int ParseSurfaceData(const char *fileName, const char *text) = 0;
	virtual int SurfacePropCount() const = 0;                        // properties known
	virtual int GetSurfaceIndex(const char *name) const = 0;         // by name (case ignored); -1 when unknown
	virtual const char *GetPropName(int index) const = 0;            // null for an index out of range
	// Density (kg/m^3), thickness (0: solid), friction and elasticity of a
	// property (each output may be null); an index out of range answers
	// those of property 0.
	virtual void GetPhysicsProperties(int index, float *density, float *thickness, float *friction,
		float *elasticity) const = 0;
	// The game-material code of a property (a character such as 'C' concrete,
	// 'G' grate, 'Y' glass); 0 when the property names none.
	virtual int GetGameMaterial(int index) const { return 0; }
	// The movement's view of a property; none for an index out of range.
	virtual const SurfaceGameProps *GetSurfaceGameProps(int index) const { return nullptr; }
	// The sound name of a step-sound index; none for 0 or an unknown index.
	virtual const char *GetSoundName(int index) const { return nullptr; }

protected:
	~IPhysicsSurfaceProps() = default;
};
