// Animatable panel variables: a panel class declares named variables that
// live in its own member fields ("alpha" in m_Opacity, "TextFont" ...), each
// with a type name. A converter registered for that type moves the value
// between the member and a KeyValues record, so layout records, information
// requests and the animation controller can read and set any declared
// variable of any panel without knowing its class.
//
// Class maps live in one process-wide dictionary keyed by class name (a
// leading "vgui::" dropped, compared without regard to case); each map
// links to its base class's map. Converters live in a second dictionary
// keyed by type name; the standard ones arrive with the first map.
//
// Declaring (load-time, once per class):
//   static bool s_Declared = DeclarePanelAnimClass("MyPanel", "Panel", &MyPanel::StaticClassName);
//   AddPanelAnimVar("MyPanel", {"bar_xpos", "m_BarX", "proportional_int", "8", &AccessBarX});
// and override vgui::Panel::ClassAnimationMap to return the class's map.
#pragma once

#include "tier1/utlvector.h"

class KeyValues;

namespace vgui
{
class Panel;

// One declared variable. The capacity is the size in bytes of a character
// array member (the string converter copies at most capacity - 1
// characters and terminates); other types leave it 0.
struct PanelAnimVarEntry
{
	const char *m_pScriptName;
	const char *m_pMemberName;
	const char *m_pTypeName;
	const char *m_pDefaultValue;
	void *(*m_pAccessor)(Panel *panel);
	int m_Capacity = 0;
};

// The accessor of a variable that is a member of a panel class:
// &PanelAnimVarMember<&CMyPanel::m_flAlpha> gives the member of the panel
// it is called with, which must be of that class.
template <class MemberPointer>
struct PanelAnimVarOwner;
template <class Owner, class T>
struct PanelAnimVarOwner<T Owner::*>
{
	using Type = Owner;
};
template <auto Member>
void *PanelAnimVarMember(Panel *panel)
{
	using Owner = typename PanelAnimVarOwner<decltype(Member)>::Type;
	return &(static_cast<Owner *>(panel)->*Member);
}

struct PanelAnimVarMap
{
	CUtlVector<PanelAnimVarEntry> m_Entries;
	PanelAnimVarMap *m_pBaseMap = nullptr;
	const char *(*m_pClassNameFunc)() = nullptr;
};

class IPanelAnimationPropertyConverter
{
public:
	// Writes the member's current value into the record under the script name.
	virtual void StoreValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) = 0;
	// Reads the record's sub-key named by the script name into the member.
	virtual void LoadValue(Panel *panel, KeyValues *record, const PanelAnimVarEntry *entry) = 0;
	// Parses the default text into the member.
	virtual void LoadDefault(Panel *panel, const PanelAnimVarEntry *entry) = 0;

protected:
	~IPanelAnimationPropertyConverter() = default;
};

// The class's map, created empty when missing (the first one registers the
// standard converters).
PanelAnimVarMap *FindOrAddPanelAnimationMap(const char *className);
// The same lookup without creating.
PanelAnimVarMap *LookupPanelAnimationMap(const char *className);
// Keeps the first converter of a type name; a second prints
// "Already have converter for type %s, ignoring...\n".
void RegisterPropertyConverter(const char *typeName, IPanelAnimationPropertyConverter *converter);
// The converter of a type name, null when none is registered.
IPanelAnimationPropertyConverter *FindPropertyConverter(const char *typeName);
// The eleven standard names; works only on its first call.
void RegisterStandardPropertyConverters();
// Console listing of a class chain's variables, or of every map (null).
void PrintPanelAnimationVars(const char *className);

// Gives the class's map its name function and base map; answers true (for a static guard).
bool DeclarePanelAnimClass(const char *className, const char *baseClassName, const char *(*classNameFunc)());
// Appends a variable to the class's map; answers true (for a static guard).
bool AddPanelAnimVar(const char *className, const PanelAnimVarEntry &entry);
} // namespace vgui
