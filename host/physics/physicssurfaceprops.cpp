// The host's surface properties.
#include "host/physics/physicssurfaceprops.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/ifilesystem.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"

namespace
{
// The position in this array is the sound's slot: SoundKey returns it, ParseSurfaceData stores the
// name under it and GetSurfaceSounds hands it out under the same number. "impacthard" is slot 3,
// so reordering the keys would change the sound a caller finds in a slot.
const char *const SOUND_KEYS[SURFACE_SOUND_COUNT] = {"stepleft", "stepright", "impactsoft", "impacthard",
	"scrapesmooth", "scraperough", "bulletimpact", "rolling", "break", "strain"};
// Longest sound name kept; a longer one is refused.
const size_t MAX_SOUND_NAME = 127;

// Serves twice: as the base of a parsed block while no "default" is defined, and as
// GetPhysicsProperties' answer while the table is empty.
CPhysicsSurfaceProps::SurfaceProp BuiltInDefault()
{
	CPhysicsSurfaceProps::SurfaceProp prop;
	prop.m_Name = "default";
	prop.m_flDensity = 2000.0f;
	prop.m_flThickness = 0.0f;
	prop.m_flFriction = 0.8f;
	prop.m_flElasticity = 0.25f;
	prop.m_nGameMaterial = 0;
	return prop;
}

// Ignores case; -1 lets the key chain in ParseSurfaceData go on to its remaining keys.
int SoundKey(const char *keyName)
{
	for (int i = 0; i < SURFACE_SOUND_COUNT; ++i)
	{
		if (!strcasecmp(keyName, SOUND_KEYS[i]))
			return i;
	}
	return -1;
}

// A decimal number and nothing else (blanks around it allowed), finite.
bool ReadDecimal(const char *text, float *out)
{
	const char *p = text;
	while (*p == ' ' || *p == '\t')
		++p;
	const char *start = p;
	if (*p == '+' || *p == '-')
		++p;
	// Demanding a digit, or a point followed by one, keeps out the words "inf" and "nan", which
	// strtod would accept. "-.5" passes; "." and an empty text do not.
	if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9')))
		return false;
	// strtod would read "0x10" as 16.
	if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
		return false;
	char *end = nullptr;
	// Starts from the sign, not from p, which has moved past it. Exponents are allowed: "1e3"
	// gives 1000.
	const double value = strtod(start, &end);
	while (*end == ' ' || *end == '\t')
		++end;
	// Anything left over refuses the whole text, as the "kg" in "12kg" does. The 3.0e38 bound lies
	// below the largest float (about 3.4e38), so the narrowing cannot overflow.
	if (*end != '\0' || !std::isfinite(value) || std::fabs(value) > 3.0e38)
		return false;
	*out = static_cast<float>(value);
	return true;
}

// Reads one value of a property into its field when it is sound.
void ReadValue(const char *fileName, const char *propName, KeyValues *key, float *field, bool mustBePositive)
{
	const char *text = key->ReadString(nullptr, "");
	float value;
	// The range is tested on the float, after narrowing: a density of "1e-60" has become 0 by then
	// and is refused. A refused value leaves the field as it was, so the property keeps what it
	// inherited.
	if (!ReadDecimal(text, &value) || value < 0.0f || (mustBePositive && value <= 0.0f))
	{
		Warning("%s: surface property \"%s\" has a bad %s \"%.64s\"\n", fileName, propName, key->GetKeyNameText(),
			text);
		return;
	}
	*field = value;
}
} // namespace

const CPhysicsSurfaceProps::SurfaceProp *CPhysicsSurfaceProps::GetProp(int index) const
{
	// The pointer leads into m_Props and holds only until the next property is added or the table
	// is cleared.
	if (index < 0 || index >= static_cast<int>(m_Props.size()))
		return nullptr;
	return &m_Props[static_cast<size_t>(index)];
}

int CPhysicsSurfaceProps::ParseSurfaceData(const char *fileName, const char *text)
{
	if (!fileName)
		fileName = "";
	if (!text)
		return 0;
	KeyValues *root = new KeyValues(fileName);
	// A failed parse does not end the call; the loop below still takes the blocks that were read.
	if (!root->LoadFromText(fileName, text))
		Warning("%s: the surface properties hold a syntax error; the properties read before it are kept\n", fileName);

	int added = 0;
	// Top-level blocks are siblings, with root itself as the first, so the walk starts at root and
	// not at its children.
	for (KeyValues *block = root; block; block = block->NextSibling())
	{
		const char *name = block->GetKeyNameText();
		// A block has no value of its own; a top-level key with a value, such as "friction" "0.8",
		// is reported here.
		if (block->GetValueType() != KeyValues::TYPE_NONE || !name || !name[0])
		{
			Warning("%s: \"%.64s\" is not a surface property block\n", fileName, name ? name : "");
			continue;
		}
		if (strlen(name) > static_cast<size_t>(MAX_NAME_LENGTH))
		{
			Warning("%s: the surface property name \"%.64s...\" is too long\n", fileName, name);
			continue;
		}
		// Tested before the table's limit, so repeating a known name in a full table neither warns
		// nor ends the parse.
		if (GetSurfaceIndex(name) >= 0)
			continue;
		if (static_cast<int>(m_Props.size()) >= MAX_SURFACE_PROPS)
		{
			Warning("%s: more than %d surface properties; \"%s\" and the rest are skipped\n", fileName,
				MAX_SURFACE_PROPS, name);
			break;
		}

		// Looked up anew for each block, so a "default" in this very file serves the blocks after
		// it but not those before. The copy carries over its sounds, game factors and material
		// too: with a default friction of 0.6, a block without "friction" gets 0.6 rather than
		// 0.8.
		const int defaultIndex = GetSurfaceIndex("default");
		SurfaceProp prop = defaultIndex >= 0 ? m_Props[static_cast<size_t>(defaultIndex)] : BuiltInDefault();
		prop.m_Name = name;
		for (KeyValues *key = block->FirstValueChild(); key; key = key->NextValueSibling())
		{
			const char *keyName = key->GetKeyNameText();
			if (!strcasecmp(keyName, "density"))
				ReadValue(fileName, name, key, &prop.m_flDensity, true);
			else if (!strcasecmp(keyName, "thickness"))
				ReadValue(fileName, name, key, &prop.m_flThickness, false);
			else if (!strcasecmp(keyName, "friction"))
				ReadValue(fileName, name, key, &prop.m_flFriction, false);
			else if (!strcasecmp(keyName, "elasticity"))
				ReadValue(fileName, name, key, &prop.m_flElasticity, false);
			else if (!strcasecmp(keyName, "audiohardness"))
				ReadValue(fileName, name, key, &prop.m_flHardness, false);
			else if (!strcasecmp(keyName, "audiohardthreshold"))
				ReadValue(fileName, name, key, &prop.m_flHardThreshold, false);
			else if (!strcasecmp(keyName, "audiohardvelocity"))
				ReadValue(fileName, name, key, &prop.m_flHardVelocityThreshold, false);
			else if (const int sound = SoundKey(keyName); sound >= 0)
			{
				const char *text = key->ReadString(nullptr, "");
				// A name of 127 characters is kept; one of 128 leaves the inherited sound in
				// place.
				if (strlen(text) <= MAX_SOUND_NAME)
					prop.m_SoundNames[sound] = text;
				else
					Warning("%s: surface property \"%s\" has a %s sound name that is too long\n", fileName, name,
						keyName);
			}
			else if (!strcasecmp(keyName, "jumpfactor"))
				ReadValue(fileName, name, key, &prop.m_Game.m_flJumpFactor, false);
			else if (!strcasecmp(keyName, "maxspeedfactor"))
				ReadValue(fileName, name, key, &prop.m_Game.m_flMaxSpeedFactor, false);
			else if (!strcasecmp(keyName, "climbable"))
				prop.m_Game.m_bClimbable = key->ReadInt(nullptr, 0) != 0;
			else if (!strcasecmp(keyName, "gamematerial"))
			{
				const char *text = key->ReadString(nullptr, "");
				// Exactly one character from '!' to '~'; "C" is stored as 67. Bytes of 0x80 and
				// above fail whether char is signed or not.
				if (text && text[0] > ' ' && text[0] < 0x7F && text[1] == '\0')
					prop.m_nGameMaterial = text[0];
				else
					Warning("%s: surface property \"%s\" has a bad game material \"%.32s\"\n", fileName, name,
						text ? text : "");
			}
		}
		// The copied default may carry handles written through the pointer GetSurfaceSounds gives
		// out; they belong to its sounds, not to this property's.
		for (uint16 &handle : prop.m_Sounds.handles)
			handle = 0xFFFF;
		// Set after the key loop so that it follows the final material, parsed or inherited; the
		// check above keeps that within a byte.
		prop.m_Game.m_chMaterial = static_cast<uint8>(prop.m_nGameMaterial);
		// Read before the push, the size is the index this property is about to get.
		prop.m_Game.m_nIndex = static_cast<int32>(m_Props.size());
		m_Props.push_back(prop);
		++added;
	}
	root->Destroy();
	return added;
}

int CPhysicsSurfaceProps::GetSurfaceIndex(const char *name) const
{
	// Indices are positions in m_Props; as properties are only appended, an index stays valid
	// until Clear.
	if (!name)
		return -1;
	for (size_t i = 0; i < m_Props.size(); ++i)
	{
		if (!strcasecmp(m_Props[i].m_Name.c_str(), name))
			return static_cast<int>(i);
	}
	return -1;
}

const char *CPhysicsSurfaceProps::GetPropName(int index) const
{
	const SurfaceProp *prop = GetProp(index);
	return prop ? prop->m_Name.c_str() : nullptr;
}

void CPhysicsSurfaceProps::GetPhysicsProperties(int index, float *density, float *thickness, float *friction,
	float *elasticity) const
{
	static const SurfaceProp builtIn = BuiltInDefault();
	const SurfaceProp *prop = GetProp(index);
	// An index out of range falls back to the first property defined, whatever its name, and to
	// the built-in values only when there is none.
	if (!prop)
		prop = m_Props.empty() ? &builtIn : &m_Props[0];
	if (density)
		*density = prop->m_flDensity;
	if (thickness)
		*thickness = prop->m_flThickness;
	if (friction)
		*friction = prop->m_flFriction;
	if (elasticity)
		*elasticity = prop->m_flElasticity;
}

bool CPhysicsSurfaceProps::LoadFile(IFileSystem *fileSystem, const char *fileName, const char *manifestPath)
{
	FileHandle_t file = fileSystem->Open(fileName, "rb", "GAME");
	if (!file)
	{
		Warning("Surface properties: cannot read \"%s\" (listed in \"%s\")\n", fileName, manifestPath);
		return false;
	}
	const unsigned int size = fileSystem->Size(file);
	// Checked before the buffer is allocated, and it keeps the later casts of the size to int in
	// range.
	if (size > static_cast<unsigned int>(MAX_FILE_SIZE))
	{
		fileSystem->Close(file);
		Warning("Surface properties: \"%s\" is larger than %d bytes\n", fileName, MAX_FILE_SIZE);
		return false;
	}
	std::string text(size, '\0');
	const int read = size ? fileSystem->Read(text.data(), static_cast<int>(size), file) : 0;
	fileSystem->Close(file);
	// A short read drops the whole file, so no half-read block gets into the table.
	if (read != static_cast<int>(size))
	{
		Warning("Surface properties: cannot read \"%s\" (listed in \"%s\")\n", fileName, manifestPath);
		return false;
	}
	if (text.find('\0') != std::string::npos)
		text.resize(text.find('\0'));
	ParseSurfaceData(fileName, text.c_str());
	// True means the file was read; syntax errors in it are only warned about.
	return true;
}

void CPhysicsSurfaceProps::LoadManifestOnce(IFileSystem *fileSystem)
{
	if (m_bManifestTried)
		return;
	// Set before loading, so a failed attempt is not repeated either. Calling LoadManifest
	// directly does not set it.
	m_bManifestTried = true;
	LoadManifest(fileSystem);
}

bool CPhysicsSurfaceProps::LoadManifest(IFileSystem *fileSystem, const char *manifestPath)
{
	if (!fileSystem || !manifestPath)
		return false;
	KeyValues *manifest = new KeyValues(manifestPath);
	// A manifest that fails partway is still used when some of it was read; only an empty one is
	// given up.
	if (!manifest->ReadFromFile(fileSystem, manifestPath, "GAME") && manifest->IsEmpty())
	{
		manifest->Destroy();
		Warning("Surface properties: cannot read the manifest \"%s\"\n", manifestPath);
		return false;
	}
	for (KeyValues *key = manifest->FirstChild(); key; key = key->NextSibling())
	{
		if (strcasecmp(key->GetKeyNameText(), "file") != 0 || key->GetValueType() == KeyValues::TYPE_NONE)
		{
			Warning("Surface properties: manifest \"%s\" holds \"%.64s\", expecting \"file\"\n", manifestPath,
				key->GetKeyNameText());
			continue;
		}
		// The result is ignored so that one unreadable file does not stop the rest. The order
		// counts: the first definition of a name wins, and a "default" affects only what is parsed
		// after it.
		LoadFile(fileSystem, key->ReadString(nullptr, ""), manifestPath);
	}
	manifest->Destroy();
	return true;
}

int CPhysicsSurfaceProps::GetGameMaterial(int index) const
{
	// 0 stands both for a bad index and for a property without a material.
	const SurfaceProp *prop = GetProp(index);
	return prop ? prop->m_nGameMaterial : 0;
}

SurfaceSoundData *CPhysicsSurfaceProps::GetSurfaceSounds(int index)
{
	if (index < 0 || index >= static_cast<int>(m_Props.size()))
		return nullptr;
	SurfaceProp &prop = m_Props[static_cast<size_t>(index)];
	// The name pointers are taken afresh on each call because growth of m_Props moves the strings
	// they point into. Callers should ask again after more properties are parsed rather than keep
	// the pointer.
	prop.m_Sounds.hardness = prop.m_flHardness;
	prop.m_Sounds.hardThreshold = prop.m_flHardThreshold;
	prop.m_Sounds.hardVelocityThreshold = prop.m_flHardVelocityThreshold;
	for (int i = 0; i < SURFACE_SOUND_COUNT; ++i)
		prop.m_Sounds.names[i] = prop.m_SoundNames[i].c_str();
	return &prop.m_Sounds;
}

const SurfaceGameProps *CPhysicsSurfaceProps::GetSurfaceGameProps(int index) const
{
	const SurfaceProp *prop = GetProp(index);
	return prop ? &prop->m_Game : nullptr;
}

void CPhysicsSurfaceProps::SetWorldMaterialIndexTable(const int *table, int size)
{
	// Cleared first, so a null table or a size of 0 or less leaves no slots and each lookup gives
	// -1. The entries are copied; the caller's array need not outlive the call.
	m_WorldMaterials.clear();
	if (table && size > 0)
		m_WorldMaterials.assign(table, table + size);
}

int CPhysicsSurfaceProps::GetWorldMaterialIndex(int slot) const
{
	// The stored entry is returned as it was given, without a check against the number of
	// properties.
	return slot >= 0 && slot < static_cast<int>(m_WorldMaterials.size()) ? m_WorldMaterials[static_cast<size_t>(slot)] : -1;
}
