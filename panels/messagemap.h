// Panel message maps: per class, the messages it handles, with the handler
// and the names and types of up to two parameters, in a process-wide
// dictionary keyed by class name. Class names drop a leading "vgui::" and
// compare without regard to case, so "vgui::Button" and "button" name one
// map. A message is dispatched by walking from the panel's own class map
// through its base maps; names are turned into key-value symbols once, on
// the first dispatch through a map, and matched as symbols after that.
//
// Registering a class (once per process, in its first constructor):
//   static bool s_Chained = ChainPanelMessageMap("MyPanel", "Panel", &MyPanel::StaticClassName);
//   AddPanelMessageEntry(FindOrAddPanelMessageMap("MyPanel"), "Activate", &MyPanel::HandleActivate, 1,
//       DATATYPE_INT, "code");
// and override vgui::Panel::ClassMessageMap to return the class's map.
#pragma once

#include "tier0/platform.h"
#include "tier1/utlvector.h"

class KeyValues;

namespace vgui
{
class Panel;

// Parameter type codes.
enum PanelMessageDataType
{
	DATATYPE_VOID = 0,
	DATATYPE_CONSTCHARPTR = 1,
	DATATYPE_INT = 2,
	DATATYPE_FLOAT = 3,
	DATATYPE_PTR = 4,
	DATATYPE_BOOL = 5,
	DATATYPE_KEYVALUES = 6,
	DATATYPE_CONSTWCHARPTR = 7,
	DATATYPE_UINT64 = 8,
};

// A handler: a member function of the class in one of the forms a message
// can call (no parameter, one of each type, or one of the seven accepted
// pairs). The form it was stored with is kept, and a handler is only called
// through that form; a virtual handler calls the most derived override.
class PanelMessageFunc
{
public:
	enum Form
	{
		FORM_NONE,
		FORM_VOID,
		FORM_TEXT,
		FORM_INT,
		FORM_FLOAT,
		FORM_PTR,
		FORM_BOOL,
		FORM_KEYVALUES,
		FORM_WIDE,
		FORM_UINT64,
		FORM_INT_INT,
		FORM_PTR_INT,
		FORM_TEXT_INT,
		FORM_TEXT_TEXT,
		FORM_INT_TEXT,
		FORM_PTR_TEXT,
		FORM_PTR_WIDE,
	};

	PanelMessageFunc() : m_Form(FORM_NONE) { m_Fn.m_Void = nullptr; }
#define ZYR_PANEL_MESSAGE_FORM(form, member, ...)                                                                    \
	template <class C>                                                                                                 \
	PanelMessageFunc(void (C::*fn)(__VA_ARGS__)) : m_Form(form)                                                        \
	{                                                                                                                  \
		m_Fn.member = static_cast<void (Panel::*)(__VA_ARGS__)>(fn);                                                   \
	}
	ZYR_PANEL_MESSAGE_FORM(FORM_VOID, m_Void)
	ZYR_PANEL_MESSAGE_FORM(FORM_TEXT, m_Text, const char *)
	ZYR_PANEL_MESSAGE_FORM(FORM_INT, m_Int, int)
	ZYR_PANEL_MESSAGE_FORM(FORM_FLOAT, m_Float, float)
	ZYR_PANEL_MESSAGE_FORM(FORM_PTR, m_Ptr, void *)
	ZYR_PANEL_MESSAGE_FORM(FORM_BOOL, m_Bool, bool)
	ZYR_PANEL_MESSAGE_FORM(FORM_KEYVALUES, m_KeyValues, KeyValues *)
	ZYR_PANEL_MESSAGE_FORM(FORM_WIDE, m_Wide, const wchar *)
	ZYR_PANEL_MESSAGE_FORM(FORM_UINT64, m_Uint64, uint64)
	ZYR_PANEL_MESSAGE_FORM(FORM_INT_INT, m_IntInt, int, int)
	ZYR_PANEL_MESSAGE_FORM(FORM_PTR_INT, m_PtrInt, void *, int)
	ZYR_PANEL_MESSAGE_FORM(FORM_TEXT_INT, m_TextInt, const char *, int)
	ZYR_PANEL_MESSAGE_FORM(FORM_TEXT_TEXT, m_TextText, const char *, const char *)
	ZYR_PANEL_MESSAGE_FORM(FORM_INT_TEXT, m_IntText, int, const char *)
	ZYR_PANEL_MESSAGE_FORM(FORM_PTR_TEXT, m_PtrText, void *, const char *)
	ZYR_PANEL_MESSAGE_FORM(FORM_PTR_WIDE, m_PtrWide, void *, const wchar *)
#undef ZYR_PANEL_MESSAGE_FORM

	Form m_Form;
	union
	{
		void (Panel::*m_Void)();
		void (Panel::*m_Text)(const char *);
		void (Panel::*m_Int)(int);
		void (Panel::*m_Float)(float);
		void (Panel::*m_Ptr)(void *);
		void (Panel::*m_Bool)(bool);
		void (Panel::*m_KeyValues)(KeyValues *);
		void (Panel::*m_Wide)(const wchar *);
		void (Panel::*m_Uint64)(uint64);
		void (Panel::*m_IntInt)(int, int);
		void (Panel::*m_PtrInt)(void *, int);
		void (Panel::*m_TextInt)(const char *, int);
		void (Panel::*m_TextText)(const char *, const char *);
		void (Panel::*m_IntText)(int, const char *);
		void (Panel::*m_PtrText)(void *, const char *);
		void (Panel::*m_PtrWide)(void *, const wchar *);
	} m_Fn;
};

struct PanelMessageMapEntry
{
	const char *m_pMessageName;
	PanelMessageFunc m_pHandler;
	int m_ParamCount;
	int m_FirstType;
	const char *m_pFirstName;
	int m_SecondType;
	const char *m_pSecondName;
	int m_MessageSymbol;
	int m_FirstSymbol;
	int m_SecondSymbol;
};

struct PanelMessageMap
{
	CUtlVector<PanelMessageMapEntry> m_Entries;
	bool m_bProcessed = false;
	PanelMessageMap *m_pBaseMap = nullptr;
	const char *(*m_pClassNameFunc)() = nullptr;
};

// The static message table of vgui::Panel: one entry, "RequestFocus".
struct PanelStaticMessageTable
{
	PanelMessageMapEntry *m_pEntries;
	int m_Count;
	const char *m_pClassName;
	// The base table; the placeholder value 1 stands for vgui::Panel's own
	// table until the chain is first processed.
	PanelStaticMessageTable *m_pBase;
	bool m_bProcessed;
};

// The class's map, created empty when absent.
PanelMessageMap *FindOrAddPanelMessageMap(const char *className);
// Gives the class's map its name function and its base map; answers true
// (for a static guard).
bool ChainPanelMessageMap(const char *className, const char *baseClassName, const char *(*classNameFunc)());
// Appends one entry to a map (symbols resolved on the first dispatch).
void AddPanelMessageEntry(PanelMessageMap *map, const char *message, PanelMessageFunc handler, int paramCount,
	int firstType = DATATYPE_VOID, const char *firstName = nullptr, int secondType = DATATYPE_VOID,
	const char *secondName = nullptr);
// Resolves the symbols of a map chain, up to the first map already done.
void ProcessPanelMessageMapChain(PanelMessageMap *map);
void ProcessPanelStaticMessageTable(PanelStaticMessageTable *table);
} // namespace vgui
