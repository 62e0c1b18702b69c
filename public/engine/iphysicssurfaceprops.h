// The physics engine's surface properties ("VPhysicsSurfaceProps001"): the
// named materials of surfaces and physics objects, with their friction,
// elasticity and density. Traces report a surface's property by index.
#pragma once

#define VPHYSICS_SURFACEPROPS_INTERFACE_VERSION "VPhysicsSurfaceProps001"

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

protected:
	~IPhysicsSurfaceProps() = default;
};
