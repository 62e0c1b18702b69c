/*
 * Moves declared panel variables between the panels' member fields and KeyValues records, with one
 * converter per type name, and keeps the process-wide dictionaries of class maps and converters. A
 * caller takes an entry from a class's map, finds the converter by the entry's type name and hands
 * it the panel; the converter reaches the member through the entry's accessor. The converters hold
 * no state, so one instance serves every panel. Creating the first map registers the standard
 * converters, so declaring a class is enough to have them. Both dictionaries are built on first
 * use, so declarations made by static initializers elsewhere need no particular order.
 */
#include "panels/animvars.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "panels/classmapdictionary.h"
#include "panels/controls.h"
#include "panels/panel.h"
#include "tier0/dbg.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace vgui
{
namespace
{

// Class name -> map, in creation order (the listing of every map keeps it).
CClassMapDictionary<PanelAnimVarMap> &Maps()
{
	static CClassMapDictionary<PanelAnimVarMap> s_Maps;
	return s_Maps;
}

// Type name -> converter; the registry owns its name copies, not the
// converters (stateless singletons).
class CConverterDictionary
{
public:
	~CConverterDictionary()
	{
		for (Entry &entry : m_Entries)
			delete[] entry.m_pKey;
	}

	IPanelAnimationPropertyConverter *Find(const char *typeName)
	{
		// A null name finds nothing, although Add files a null name under the empty string.
		if (!typeName)
			return nullptr;
		for (Entry &entry : m_Entries)
		{
			if (V_CompareNoCase(entry.m_pKey, typeName) == 0)
				return entry.m_pConverter;
		}
		return nullptr;
	}

	// Makes no check for duplicates itself: RegisterPropertyConverter asks Find first, and Find
	// answers with the earliest entry of a name.
	void Add(const char *typeName, IPanelAnimationPropertyConverter *converter)
	{
		m_Entries.AddToTail(Entry{V_DuplicateN(typeName ? typeName : "", -1), converter});
	}

private:
	struct Entry
	{
		char *m_pKey;
		IPanelAnimationPropertyConverter *m_pConverter;
	};
	CUtlVector<Entry> m_Entries;
};

CConverterDictionary &Converters()
{
	static CConverterDictionary s_Converters;
	return s_Converters;
}

// The accessor returns an untyped pointer and nothing checks T against it. The entry's type name
// selects the converter and so T; a "float" entry on an int member would read the int's bytes as a
// float.
template <class T> T &Member(Panel *panel, const PanelAnimVarEntry *entry)
{
	return *static_cast<T *>(entry->m_pAccessor(panel));
}

// From scheme units, as written in layout records, to the screen size for the panel's scheme.
// Normalized goes the other way.
int Scaled(Panel *panel, int value)
{
	return SchemeService()->GetProportionalScaledValue(panel->SchemeHandle(), value);
}

int Normalized(Panel *panel, int value)
{
	return SchemeService()->GetProportionalNormalizedValue(panel->SchemeHandle(), value);
}

// Null without a scheme manager or a scheme; the colour and font converters then leave the member
// or record as it was.
IScheme *PanelScheme(Panel *panel)
{
	ISchemeManager *schemes = SchemeService();
	return schemes ? schemes->GetIScheme(panel->SchemeHandle()) : nullptr;
}

// Plain numbers: "int" and "float".
void WriteNumber(KeyValues *record, const char *key, int value)
{
	record->WriteInt(key, value);
}
void WriteNumber(KeyValues *record, const char *key, float value)
{
	record->WriteFloat(key, value);
}
void ReadNumber(KeyValues *record, const char *key, int &value)
{
	value = record->ReadInt(key, 0);
}
void ReadNumber(KeyValues *record, const char *key, float &value)
{
	value = record->ReadFloat(key, 0.0f);
}
void ParseNumber(const char *text, int &value)
{
	value = V_ParseInt(text);
}
void ParseNumber(const char *text, float &value)
{
	value = V_ParseFloat(text);
}

template <class T> class CNumberProperty final : public IPanelAnimationPropertyConverter
{
public:
	void StoreValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		WriteNumber(record, entry->m_pScriptName, Member<T>(panel, entry));
	}
	// A key missing from the record sets the member to 0, not to the declared default; only
	// LoadDefault uses that.
	void LoadValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		ReadNumber(record, entry->m_pScriptName, Member<T>(panel, entry));
	}
	void LoadDefault(Panel *panel, const PanelAnimVarEntry *entry) override
	{
		ParseNumber(entry->m_pDefaultValue, Member<T>(panel, entry));
	}
};
using CIntProperty = CNumberProperty<int>;
using CFloatProperty = CNumberProperty<float>;

// The member holds screen units and the record scheme units. With a scheme that scales by 2, a
// record's 8 becomes 16 in the member and is stored as 8 again.
class CProportionalIntProperty final : public IPanelAnimationPropertyConverter
{
public:
	void StoreValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		record->WriteInt(entry->m_pScriptName, Normalized(panel, Member<int>(panel, entry)));
	}
	void LoadValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		Member<int>(panel, entry) = Scaled(panel, record->ReadInt(entry->m_pScriptName, 0));
	}
	void LoadDefault(Panel *panel, const PanelAnimVarEntry *entry) override
	{
		Member<int>(panel, entry) = Scaled(panel, V_ParseInt(entry->m_pDefaultValue));
	}
};

// A float cut toward zero to an int; values outside the int range saturate.
int TruncateFloat(float value)
{
	// Only NaN differs from itself. It must be caught here, as must the values out of range below,
	// because casting them to int is undefined.
	if (!(value == value))
		return 0;
	// As a float this constant rounds to 2147483648, so everything from there up saturates. The
	// next float below it is 2147483520, which fits an int.
	if (value >= 2147483647.0f)
		return 2147483647;
	// Written as a subtraction because the literal 2147483648 does not fit an int before the minus
	// sign is applied.
	if (value <= -2147483648.0f)
		return -2147483647 - 1;
	return static_cast<int>(value);
}

// The scheme scales whole numbers only, so the fraction is cut before scaling in both directions:
// a default of "7.8" is scaled as 7.
class CProportionalFloatProperty final : public IPanelAnimationPropertyConverter
{
public:
	void StoreValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		int value = TruncateFloat(Member<float>(panel, entry));
		record->WriteFloat(entry->m_pScriptName, static_cast<float>(Normalized(panel, value)));
	}
	void LoadValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		int value = TruncateFloat(record->ReadFloat(entry->m_pScriptName, 0.0f));
		Member<float>(panel, entry) = static_cast<float>(Scaled(panel, value));
	}
	void LoadDefault(Panel *panel, const PanelAnimVarEntry *entry) override
	{
		int value = TruncateFloat(V_ParseFloat(entry->m_pDefaultValue));
		Member<float>(panel, entry) = static_cast<float>(Scaled(panel, value));
	}
};

class CColorProperty final : public IPanelAnimationPropertyConverter
{
public:
	void StoreValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		record->WriteColor(entry->m_pScriptName, Member<Color>(panel, entry));
	}
	void LoadValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		IScheme *scheme = PanelScheme(panel);
		// Without a scheme the member keeps its value, even when the record holds a plain colour
		// that would need no lookup.
		if (!scheme)
			return;
		// Text goes through the scheme, which can resolve colour names; without text the value is
		// read as a colour, the form StoreValue writes. Transparent black is the fallback handed
		// to the scheme.
		const char *text = record->ReadString(entry->m_pScriptName, "");
		if (text && *text)
			Member<Color>(panel, entry) = scheme->GetColor(text, Color(0, 0, 0, 0));
		else
			Member<Color>(panel, entry) = record->ReadColor(entry->m_pScriptName);
	}
	void LoadDefault(Panel *panel, const PanelAnimVarEntry *entry) override
	{
		if (IScheme *scheme = PanelScheme(panel))
			Member<Color>(panel, entry) = scheme->GetColor(entry->m_pDefaultValue, Color(0, 0, 0, 0));
	}
};

class CBoolProperty final : public IPanelAnimationPropertyConverter
{
public:
	void StoreValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		record->WriteInt(entry->m_pScriptName, Member<bool>(panel, entry) ? 1 : 0);
	}
	void LoadValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		Member<bool>(panel, entry) = record->ReadInt(entry->m_pScriptName, 0) != 0;
	}
	void LoadDefault(Panel *panel, const PanelAnimVarEntry *entry) override
	{
		const char *text = entry->m_pDefaultValue;
		// Accepts "true" in any letter case or a number other than zero, so "TRUE" and "1" set the
		// member and "0" clears it.
		Member<bool>(panel, entry) = V_CompareNoCase(text, "true") == 0 || V_ParseInt(text) != 0;
	}
};

// The entry carries the member's capacity: the copy is cut to it and
// always terminated. A member of unknown capacity is left alone.
class CStringProperty final : public IPanelAnimationPropertyConverter
{
public:
	void StoreValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		// The accessor gives the address of the array, so the address of its first character is
		// the whole string.
		if (entry->m_Capacity > 0)
			record->WriteString(entry->m_pScriptName, &Member<char>(panel, entry));
	}
	void LoadValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		Copy(panel, entry, record->ReadString(entry->m_pScriptName, ""));
	}
	void LoadDefault(Panel *panel, const PanelAnimVarEntry *entry) override
	{
		Copy(panel, entry, entry->m_pDefaultValue);
	}

private:
	static void Copy(Panel *panel, const PanelAnimVarEntry *entry, const char *text)
	{
		if (entry->m_Capacity <= 0)
			return;
		// Null text empties the member instead of leaving the old string in place.
		V_CopyString(&Member<char>(panel, entry), text ? text : "", entry->m_Capacity);
	}
};

// Records carry the font's name, not its id. The id is looked up again in the scheme of the panel
// being loaded, with that panel's proportional flag, so a record can be applied to a panel with
// another scheme.
class CHFontProperty final : public IPanelAnimationPropertyConverter
{
public:
	void StoreValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		if (IScheme *scheme = PanelScheme(panel))
			record->WriteString(entry->m_pScriptName, scheme->GetFontName(Member<FontId>(panel, entry)));
	}
	void LoadValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		if (IScheme *scheme = PanelScheme(panel))
		{
			Member<FontId>(panel, entry) =
				scheme->GetFont(record->ReadString(entry->m_pScriptName, ""), panel->IsProportionalLayout());
		}
	}
	void LoadDefault(Panel *panel, const PanelAnimVarEntry *entry) override
	{
		if (IScheme *scheme = PanelScheme(panel))
			Member<FontId>(panel, entry) = scheme->GetFont(entry->m_pDefaultValue, panel->IsProportionalLayout());
	}
};

class CTextureIdProperty final : public IPanelAnimationPropertyConverter
{
public:
	void StoreValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		char file[512];
		file[0] = '\0';
		TextureId id = Member<TextureId>(panel, entry);
		// With no texture, or when the surface cannot name the file, an empty string is written.
		// Bind turns that back into -1, so "no texture" survives a store and a load.
		if (id == -1 || !SurfaceService()->DrawGetTextureFile(id, file, sizeof(file)))
			file[0] = '\0';
		record->WriteString(entry->m_pScriptName, file);
	}
	void LoadValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) override
	{
		Member<TextureId>(panel, entry) = Bind(record->ReadString(entry->m_pScriptName, ""));
	}
	void LoadDefault(Panel *panel, const PanelAnimVarEntry *entry) override
	{
		Member<TextureId>(panel, entry) = Bind(entry->m_pDefaultValue);
	}

private:
	// The id bound to the file (created when none is), bound again with
	// hardware filtering off and a forced reload; -1 for no file.
	static TextureId Bind(const char *file)
	{
		if (!file || !*file)
			return -1;
		ISurface *surface = SurfaceService();
		// Asking for an existing id first keeps repeated loads of one file on one id instead of
		// making a new one each time.
		TextureId id = surface->DrawGetTextureId(file);
		if (id == -1)
			id = surface->CreateNewTextureID(false);
		surface->DrawSetTextureFile(id, file, false, true);
		return id;
	}
};
} // namespace

PanelAnimVarMap *LookupPanelAnimationMap(const char *className)
{
	return Maps().Find(className);
}

PanelAnimVarMap *FindOrAddPanelAnimationMap(const char *className)
{
	if (PanelAnimVarMap *map = Maps().Find(className))
		return map;
	// True only before the first map is added, so the standard converters are in place before any
	// class has variables to convert.
	if (Maps().Count() == 0)
		RegisterStandardPropertyConverters();
	// Base links keep the returned pointer, so a map must stay at its address while others are
	// added.
	return Maps().Add(className);
}

IPanelAnimationPropertyConverter *FindPropertyConverter(const char *typeName)
{
	return Converters().Find(typeName);
}

void RegisterPropertyConverter(const char *typeName, IPanelAnimationPropertyConverter *converter)
{
	// The first registration wins: a later one for the same name changes nothing, so standard
	// converters cannot be replaced once they are in. A null name skips this check.
	if (typeName && Converters().Find(typeName))
	{
		Msg("Already have converter for type %s, ignoring...\n", typeName);
		return;
	}
	Converters().Add(typeName, converter);
}

void RegisterStandardPropertyConverters()
{
	static bool s_Registered = false;
	if (s_Registered)
		return;
	s_Registered = true;
	// Static because the dictionary stores only their addresses and keeps them to the end of the
	// process.
	static CFloatProperty s_Float;
	static CIntProperty s_Int;
	static CColorProperty s_Color;
	static CBoolProperty s_Bool;
	static CStringProperty s_String;
	static CHFontProperty s_Font;
	static CProportionalFloatProperty s_ProportionalFloat;
	static CProportionalIntProperty s_ProportionalInt;
	static CTextureIdProperty s_TextureId;
	RegisterPropertyConverter("float", &s_Float);
	RegisterPropertyConverter("int", &s_Int);
	RegisterPropertyConverter("Color", &s_Color);
	RegisterPropertyConverter("bool", &s_Bool);
	RegisterPropertyConverter("char", &s_String);
	// Some converters serve two names. Lookup ignores case, so "color" finds the converter
	// registered as "Color".
	RegisterPropertyConverter("string", &s_String);
	RegisterPropertyConverter("HFont", &s_Font);
	RegisterPropertyConverter("vgui::HFont", &s_Font);
	RegisterPropertyConverter("proportional_float", &s_ProportionalFloat);
	RegisterPropertyConverter("proportional_int", &s_ProportionalInt);
	RegisterPropertyConverter("textureid", &s_TextureId);
}

namespace
{
void PrintMapEntries(PanelAnimVarMap *map)
{
	// A map made only as somebody's base, or by AddPanelAnimVar before its class was declared, has
	// no name function yet; its entries are then listed without a heading.
	if (map->m_pClassNameFunc)
		Msg("%s\n", map->m_pClassNameFunc());
	for (const PanelAnimVarEntry &entry : map->m_Entries)
		Msg("  %s %s\n", entry.m_pTypeName, entry.m_pScriptName);
}
} // namespace

void PrintPanelAnimationVars(const char *className)
{
	if (!className)
	{
		// Base links are not followed here: each base map is in the dictionary itself and gets its
		// own turn.
		for (int i = 0; i < Maps().Count(); ++i)
			PrintMapEntries(Maps().At(i));
		return;
	}
	PanelAnimVarMap *map = LookupPanelAnimationMap(className);
	if (!map)
	{
		Msg("No such Panel Animation class %s\n", className);
		return;
	}
	// A base chain that loops back stops at the map it started from.
	for (PanelAnimVarMap *walk = map; walk; walk = walk->m_pBaseMap)
	{
		PrintMapEntries(walk);
		if (walk->m_pBaseMap == map)
			break;
	}
}

// Works in any load order. A base that is not declared yet gets an empty map, and its own
// declaration later fills in that same map, so the link stays good. Declaring a class again
// replaces its name function and base but keeps its entries.
bool DeclarePanelAnimClass(const char *className, const char *baseClassName, const char *(*classNameFunc)())
{
	PanelAnimVarMap *map = FindOrAddPanelAnimationMap(className);
	map->m_pClassNameFunc = classNameFunc;
	map->m_pBaseMap = baseClassName ? FindOrAddPanelAnimationMap(baseClassName) : nullptr;
	return true;
}

// The entry is copied, but its texts are not: they must live as long as the map, as string
// literals do. Entries keep the order in which they are added, and a repeated script name is added
// again.
bool AddPanelAnimVar(const char *className, const PanelAnimVarEntry &entry)
{
	FindOrAddPanelAnimationMap(className)->m_Entries.AddToTail(entry);
	return true;
}
} // namespace vgui
