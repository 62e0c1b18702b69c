// The host's surface properties.
#include "host/physicssurfaceprops.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/ifilesystem.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"

namespace
{
// Reads surface properties from key-value text into m_Props, where a property's position is the
// index the getters take. LoadManifest passes each listed file to LoadFile, which checks and reads
// it whole and hands the text to ParseSurfaceData. The first block of a name wins and a new
// property starts from "default", so the order of files and blocks decides the result. Step sounds
// are stored once each in m_SoundNames, and the properties hold only their indices.
const CPhysicsSurfaceProps::SurfaceProp BUILT_IN_DEFAULT = {"default", 2000.0f, 0.0f, 0.8f, 0.25f, 0, {}};

// A decimal number and nothing else (blanks around it allowed), finite.
bool ReadDecimal(const char *text, float *out)
{
	const char *p = text;
	while (*p == ' ' || *p == '\t')
		++p;
	const char *start = p;
	if (*p == '+' || *p == '-')
		++p;
	// strtod would also take words such as "inf" and "nan", so a digit must come first, or a point
	// with a digit after it: "-.5" goes on, "." and "-" do not.
	if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9')))
		return false;
	// strtod reads hexadecimal too and would turn "0x10" into 16.
	if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
		return false;
	char *end = nullptr;
	const double value = strtod(start, &end);
	while (*end == ' ' || *end == '\t')
		++end;
	// Text left after the number fails the whole value, as in "0.8abc". The bound lies just under
	// the largest float (about 3.4e38), so the cast below cannot overflow: 1e39 is a finite double
	// but is refused.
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
	// ReadDecimal must be tested first, as value is not set when it fails. A refused value leaves
	// the field with what the property started from.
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
	if (!root->LoadFromText(fileName, text))
		Warning("%s: the surface properties hold a syntax error; the properties read before it are kept\n", fileName);

	int added = 0;
	// The walk starts at root itself: the first block of the text is read into it and the later
	// blocks are its siblings.
	for (KeyValues *block = root; block; block = block->NextSibling())
	{
		const char *name = block->GetKeyNameText();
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
		// A name already known, in whatever case, drops the whole block without a warning; its
		// values are not merged into the earlier property.
		if (GetSurfaceIndex(name) >= 0)
			continue;
		if (static_cast<int>(m_Props.size()) >= MAX_SURFACE_PROPS)
		{
			Warning("%s: more than %d surface properties; \"%s\" and the rest are skipped\n", fileName,
				MAX_SURFACE_PROPS, name);
			break;
		}

		// Looked up again for each block, so a "default" read earlier in the same text already
		// counts. If it sets friction 0.6 and a later block gives only a density, that property
		// has friction 0.6 too; blocks ahead of it start from the built-in values.
		const int defaultIndex = GetSurfaceIndex("default");
		SurfaceProp prop = defaultIndex >= 0 ? m_Props[static_cast<size_t>(defaultIndex)] : BUILT_IN_DEFAULT;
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
			else if (!strcasecmp(keyName, "jumpfactor"))
				ReadValue(fileName, name, key, &prop.m_Game.m_flJumpFactor, false);
			else if (!strcasecmp(keyName, "maxspeedfactor"))
				ReadValue(fileName, name, key, &prop.m_Game.m_flMaxSpeedFactor, false);
			else if (!strcasecmp(keyName, "climbable"))
				prop.m_Game.m_bClimbable = key->ReadInt(nullptr, 0) != 0;
			else if (!strcasecmp(keyName, "stepleft"))
				prop.m_Game.m_nStepLeft = SoundIndex(key->ReadString(nullptr, ""));
			else if (!strcasecmp(keyName, "stepright"))
				prop.m_Game.m_nStepRight = SoundIndex(key->ReadString(nullptr, ""));
			else if (!strcasecmp(keyName, "gamematerial"))
			{
				const char *text = key->ReadString(nullptr, "");
				// Exactly one printable character is taken, and it is stored as its character
				// code: "7" gives 55, not 7, and "77" is refused.
				if (text && text[0] > ' ' && text[0] < 0x7F && text[1] == '\0')
				{
					prop.m_nGameMaterial = text[0];
					prop.m_Game.m_chMaterial = static_cast<uint8>(text[0]);
				}
				else
					Warning("%s: surface property \"%s\" has a bad game material \"%.32s\"\n", fileName, name,
						text ? text : "");
			}
		}
		m_Props.push_back(prop);
		++added;
	}
	root->Destroy();
	return added;
}

int CPhysicsSurfaceProps::GetSurfaceIndex(const char *name) const
{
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
	const SurfaceProp *prop = GetProp(index);
	// An unknown index still fills the outputs, from the first property loaded, whatever its name,
	// or from the built-in values when there is none.
	if (!prop)
		prop = m_Props.empty() ? &BUILT_IN_DEFAULT : &m_Props[0];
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
	// Checked before the buffer is made, and it also keeps the size within the int that Read
	// takes.
	if (size > static_cast<unsigned int>(MAX_FILE_SIZE))
	{
		fileSystem->Close(file);
		Warning("Surface properties: \"%s\" is larger than %d bytes\n", fileName, MAX_FILE_SIZE);
		return false;
	}
	std::string text(size, '\0');
	// An empty file skips the read and counts as read in full, since 0 equals its size.
	const int read = size ? fileSystem->Read(text.data(), static_cast<int>(size), file) : 0;
	fileSystem->Close(file);
	if (read != static_cast<int>(size))
	{
		Warning("Surface properties: cannot read \"%s\" (listed in \"%s\")\n", fileName, manifestPath);
		return false;
	}
	if (text.find('\0') != std::string::npos)
		text.resize(text.find('\0'));
	ParseSurfaceData(fileName, text.c_str());
	return true;
}

bool CPhysicsSurfaceProps::LoadManifest(IFileSystem *fileSystem, const char *manifestPath)
{
	if (!fileSystem || !manifestPath)
		return false;
	KeyValues *manifest = new KeyValues(manifestPath);
	// A manifest that fails partway is still used when it holds anything.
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
		// The result is not looked at: an unreadable file is warned about in LoadFile, the others
		// still load and the manifest still counts as loaded.
		LoadFile(fileSystem, key->ReadString(nullptr, ""), manifestPath);
	}
	manifest->Destroy();
	return true;
}

int CPhysicsSurfaceProps::GetGameMaterial(int index) const
{
	const SurfaceProp *prop = GetProp(index);
	return prop ? prop->m_nGameMaterial : 0;
}

const SurfaceGameProps *CPhysicsSurfaceProps::GetSurfaceGameProps(int index) const
{
	const SurfaceProp *prop = GetProp(index);
	return prop ? &prop->m_Game : nullptr;
}

const char *CPhysicsSurfaceProps::GetSoundName(int index) const
{
	// Index 0 stands for no sound, which is what SoundIndex returns for an empty name.
	if (index <= 0 || index >= static_cast<int>(m_SoundNames.size()))
		return nullptr;
	return m_SoundNames[static_cast<size_t>(index)].c_str();
}

uint16 CPhysicsSurfaceProps::SoundIndex(const char *name)
{
	if (!name || !name[0])
		return 0;
	// Starts at 1 because 0 means no sound. Slot 0 must already be filled before the first name is
	// added, or that name would itself get index 0.
	for (size_t i = 1; i < m_SoundNames.size(); ++i)
	{
		if (!strcasecmp(m_SoundNames[i].c_str(), name))
			return static_cast<uint16>(i);
	}
	// The last index given out is 65534, which fits in 16 bits. Once the table is full, new names
	// get 0 while known ones are still found above.
	if (m_SoundNames.size() >= 0xFFFF)
		return 0;
	m_SoundNames.emplace_back(name);
	return static_cast<uint16>(m_SoundNames.size() - 1);
}
