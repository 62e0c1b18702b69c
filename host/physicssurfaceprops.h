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
//         "stepleft"    "Concrete.StepLeft"   // footstep sound names
//         "stepright"   "Concrete.StepRight"
//     }
// A value that is missing (or is not a sound decimal number in its range,
// which is reported) comes from "default" when that is already defined, else
// from the built-in defaults (2000, 0, 0.8, 0.25, no material, factors 1, not
// climbable, no step sounds). A game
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
#include "host/hostapi.h"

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
		SurfaceGameProps m_Game;  // jump and speed factors, climbable flag, step sounds
	};

	// Reads the manifest and every file it lists from the path id "GAME".
	// False (with a warning) when the manifest cannot be read; a listed file
	// that cannot be read or a key other than "file" is reported and skipped.
	bool LoadManifest(IFileSystem *fileSystem, const char *manifestPath = MANIFEST_PATH);
	// Forgets every property.
	void Clear()
	{
		m_Props.clear();
		m_SoundNames.assign(1, std::string());
	}
	const SurfaceProp *GetProp(int index) const;

	int ParseSurfaceData(const char *fileName, const char *text) override;
	int SurfacePropCount() const override { return static_cast<int>(m_Props.size()); }
	int GetSurfaceIndex(const char *name) const override;
	const char *GetPropName(int index) const override;
	void GetPhysicsProperties(int index, float *density, float *thickness, float *friction,
		float *elasticity) const override;
	int GetGameMaterial(int index) const override;
	const SurfaceGameProps *GetSurfaceGameProps(int index) const override;
	const char *GetSoundName(int index) const override;

private:
	bool LoadFile(IFileSystem *fileSystem, const char *fileName, const char *manifestPath);

	// The step-sound index of a name (added when new; 0 for an empty name).
	uint16 SoundIndex(const char *name);

	std::vector<SurfaceProp> m_Props;
	// Step-sound names; index 0 stands for none.
	std::vector<std::string> m_SoundNames{std::string()};
};
