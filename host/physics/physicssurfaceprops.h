// The host's surface properties of the physics stand-in
// ("VPhysicsSurfaceProps001"): named materials with density, thickness,
// friction and elasticity, in the order their files define them.
//
// Surface-property files are key-value text, one block per property:
//     "concrete"
//     {
//         "density"     "2400"     // kg/m^3, above 0
//         "thickness"   "0"        // 0: solid; else the shell's thickness
//         "friction"    "0.8"      // 0 or more
//         "elasticity"  "0.2"      // 0 or more
//         "gamematerial" "C"       // the game's material letter ('Y' glass...)
//         "jumpfactor"  "1"        // scale of a player's jump speed, 0 or more
//         "maxspeedfactor" "1"     // scale of a player's maximum speed, 0 or more
//         "climbable"   "1"        // players climb it like a ladder (non-zero)
//         "audiohardness" "0.9"    // how hard it sounds when hit (0 or more)
//         "audiohardthreshold" "0.5"  // surfaces hit softer than this sound soft
//         "audiohardvelocity" "200"   // impacts slower than this sound soft
//         "impacthard"  "Concrete.ImpactHard"  // and "stepleft", "stepright",
//                                  // "impactsoft", "scrapesmooth", "scraperough",
//                                  // "bulletimpact", "rolling", "break", "strain"
//     }
// A value that is missing (or is not a sound decimal number in its range,
// which is reported) comes from "default" when that is already defined, else
// from the built-in defaults (2000, 0, 0.8, 0.25, no material). A game
// material is one printable character; anything else is reported and left
// out. Other keys are ignored. A
// name already defined keeps its first definition.
//
// The manifest ("scripts/surfaceproperties_manifest.txt") is one block whose
// "file" keys name the property files, parsed in order; the host reads it
// when it starts so that its traces report property indices.
#pragma once

#include <string>
#include <vector>

#include "engine/iphysicssurfaceprops.h"
#include "host/core/hostapi.h"

class IFileSystem;

class HOST_API CPhysicsSurfaceProps final : public IPhysicsSurfaceProps
{
public:
	static constexpr int MAX_SURFACE_PROPS = 1024;
	// Longest property name kept; a longer one is refused.
	static constexpr int MAX_NAME_LENGTH = 127;
	// Largest property file read.
	static constexpr int MAX_FILE_SIZE = 1024 * 1024;
	static constexpr const char *MANIFEST_PATH = "scripts/surfaceproperties_manifest.txt";

	struct SurfaceProp
	{
		std::string m_Name;
		float m_flDensity;
		float m_flThickness;
		float m_flFriction;
		float m_flElasticity;
		int m_nGameMaterial;      // a character code; 0 for none
		float m_flHardness = 0.0f;
		float m_flHardThreshold = 0.0f;
		float m_flHardVelocityThreshold = 0.0f;
		std::string m_SoundNames[SURFACE_SOUND_COUNT];
		SurfaceSoundData m_Sounds = {};  // names point into m_SoundNames (refreshed when asked)
		SurfaceGameProps m_Game;         // jump and speed factors, climbable flag, material, index
	};

	// Reads the manifest and every file it lists from the path id "GAME".
	// False (with a warning) when the manifest cannot be read; a listed file
	// that cannot be read or a key other than "file" is reported and skipped.
	bool LoadManifest(IFileSystem *fileSystem, const char *manifestPath = MANIFEST_PATH);
	// LoadManifest the first time it is called; later calls do nothing (the
	// host reads the table when it is first needed).
	void LoadManifestOnce(IFileSystem *fileSystem);
	// Forgets every property.
	void Clear() { m_Props.clear(); }
	const SurfaceProp *GetProp(int index) const;

	int ParseSurfaceData(const char *fileName, const char *text) override;
	int SurfacePropCount() const override { return static_cast<int>(m_Props.size()); }
	int GetSurfaceIndex(const char *name) const override;
	const char *GetPropName(int index) const override;
	void GetPhysicsProperties(int index, float *density, float *thickness, float *friction,
		float *elasticity) const override;
	int GetGameMaterial(int index) const override;
	SurfaceSoundData *GetSurfaceSounds(int index) override;
	const SurfaceGameProps *GetSurfaceGameProps(int index) const override;
	void SetWorldMaterialIndexTable(const int *table, int size) override;
	// The surface index of a slot of the world's material table; -1 without.
	int GetWorldMaterialIndex(int slot) const;

private:
	bool LoadFile(IFileSystem *fileSystem, const char *fileName, const char *manifestPath);

	std::vector<SurfaceProp> m_Props;
	std::vector<int> m_WorldMaterials;
	bool m_bManifestTried = false;
};
