// The physics engine's surface properties ("VPhysicsSurfaceProps001"): the
// named materials of surfaces and physics objects, with their friction,
// elasticity and density. Traces report a surface's property by index.
#pragma once

#define VPHYSICS_SURFACEPROPS_INTERFACE_VERSION "VPhysicsSurfaceProps001"

#include "tier0/platform.h"

// The sounds of a surface, in this order (the keys of the property files).
enum SurfaceSound
{
	SURFACE_SOUND_STEP_LEFT,      // "stepleft"
	SURFACE_SOUND_STEP_RIGHT,     // "stepright"
	SURFACE_SOUND_IMPACT_SOFT,    // "impactsoft"
	SURFACE_SOUND_IMPACT_HARD,    // "impacthard"
	SURFACE_SOUND_SCRAPE_SMOOTH,  // "scrapesmooth"
	SURFACE_SOUND_SCRAPE_ROUGH,   // "scraperough"
	SURFACE_SOUND_BULLET_IMPACT,  // "bulletimpact"
	SURFACE_SOUND_ROLLING,        // "rolling"
	SURFACE_SOUND_BREAK,          // "break"
	SURFACE_SOUND_STRAIN,         // "strain"
	SURFACE_SOUND_COUNT
};

// What the game reads of a surface's sounds and how hard it sounds.
struct SurfaceSoundData
{
	float hardness;                          // "audiohardness": how hard the surface sounds when hit
	float hardThreshold;                     // "audiohardthreshold": hit surfaces softer than this sound soft
	float hardVelocityThreshold;             // "audiohardvelocity": impacts slower than this sound soft (0: none)
	float roughnessFactor;                   // "audioroughnessfactor": how rough the surface is to slide over
	float roughThreshold;                    // "audioroughthreshold": sliding over anything at least this rough
	                                         // plays the rough scrape
	const char *names[SURFACE_SOUND_COUNT];  // sound-script entries ("" for none)
	uint16 handles[SURFACE_SOUND_COUNT];     // the game's handles of them (0xFFFF for none)
};

// What the player movement reads of a surface property: the factors on
// jump speed and maximum speed, the game material, whether players climb it
// like a ladder, and the property's own index (for its sounds).
struct SurfaceGameProps
{
	float m_flMaxSpeedFactor = 1.0f;
	float m_flJumpFactor = 1.0f;
	int32 m_nIndex = -1;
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
	// The sounds of a property (the game fills in the handles); null for an
	// index out of range.
	virtual SurfaceSoundData *GetSurfaceSounds(int index) { return nullptr; }
	// The movement's view of a property; none for an index out of range.
	virtual const SurfaceGameProps *GetSurfaceGameProps(int index) const { return nullptr; }
	// The world's material table: the surface index of each material slot of
	// the world's collision data (size entries, copied).
	virtual void SetWorldMaterialIndexTable(const int *table, int size) {}

protected:
	~IPhysicsSurfaceProps() = default;
};
