// vgui::Panel's messages: its message map, dispatch through the class maps
// and the static table, posting, and the action-signal targets.
#include <cstring>

#include "panels/controls.h"
#include "panels/panel.h"
#include "tier0/icommandline.h"
#include "tier1/keyvalues.h"

using namespace vgui;

namespace
{
const char *PanelClassName()
{
	return "Panel";
}

// The panel's static table; defined with vgui::Panel's other load-time data.
PanelMessageMapEntry s_RequestFocusEntry[] = {
	{"RequestFocus", PanelMessageFunc(&Panel::RequestFocusHere), 1, DATATYPE_INT, "direction", DATATYPE_VOID, nullptr, 0, 0, 0},
};
// The count must match the entry array above. The base is null because a walk through the static
// tables ends here.
PanelStaticMessageTable s_PanelStaticTable = {s_RequestFocusEntry, 1, "Panel", nullptr, false};

// Whether "-vguimessages" is on the command line: asked once, on the first
// unhandled message.
bool ReportUnhandledMessages()
{
	// -1 means not asked yet, so the command line is searched once and later calls reuse the
	// answer.
	static int s_State = -1;
	if (s_State < 0)
		s_State = CommandLine_Tier0()->FindParm("-vguimessages") ? 1 : 0;
	return s_State == 1;
}

// Where a parameter is read: the message's sub-key of that symbol, or the
// message record itself (which answers the type's default).
KeyValues *ParamRecord(KeyValues *message, int symbol)
{
	// A negative symbol stands for a parameter the entry does not name. The result is not null for
	// a valid message, unlike that of NamedParam below.
	if (symbol >= 0)
	{
		if (KeyValues *key = message->FindChildBySymbol(symbol))
			return key;
	}
	return message;
}

// A parameter read by name from the static table's message.
KeyValues *NamedParam(KeyValues *message, const char *name)
{
	// A null result is allowed: the As functions below turn it into an empty string, zero or a
	// null pointer.
	if (!name)
		return nullptr;
	return message->LookupKey(name);
}

// Borrows pointers into the message for the length of one handler call and owns nothing. The whole
// message is kept beside the record because a KeyValues handler without a parameter name receives
// the message itself.
struct ParamSource
{
	KeyValues *m_pMessage;
	KeyValues *m_pRecord; // null: the type's default
	bool m_bNamed;        // true: a named parameter of the message (a KeyValues pointer by that name)
};

// Reading with a null key takes the record's own value. The text may belong to that record, so a
// handler that needs it after the message is gone must copy it.
const char *AsText(const ParamSource &p)
{
	return p.m_pRecord ? p.m_pRecord->ReadString(nullptr, "") : "";
}
int AsInt(const ParamSource &p)
{
	return p.m_pRecord ? p.m_pRecord->ReadInt(nullptr, 0) : 0;
}
void *AsPointer(const ParamSource &p)
{
	return p.m_pRecord ? p.m_pRecord->ReadPointer(nullptr, nullptr) : nullptr;
}
const wchar *AsWide(const ParamSource &p)
{
	return p.m_pRecord ? p.m_pRecord->ReadWideString(nullptr, u"") : u"";
}

// The form a handler must have for an entry's parameter count and types;
// FORM_NONE when the types make no form.
PanelMessageFunc::Form ExpectedForm(const PanelMessageMapEntry &entry)
{
	// The order of a pair counts: a pointer followed by an int has a form, an int followed by a
	// pointer has none. For a single parameter the second type is ignored. Counts outside 0 to 2
	// would fall through to the pair tests, so CallHandler turns them away first.
	typedef PanelMessageFunc F;
	if (entry.m_ParamCount == 0)
		return F::FORM_VOID;
	if (entry.m_ParamCount == 1)
	{
		switch (entry.m_FirstType)
		{
		case DATATYPE_CONSTCHARPTR:
			return F::FORM_TEXT;
		case DATATYPE_INT:
			return F::FORM_INT;
		case DATATYPE_FLOAT:
			return F::FORM_FLOAT;
		case DATATYPE_PTR:
			return F::FORM_PTR;
		case DATATYPE_BOOL:
			return F::FORM_BOOL;
		case DATATYPE_KEYVALUES:
			return F::FORM_KEYVALUES;
		case DATATYPE_CONSTWCHARPTR:
			return F::FORM_WIDE;
		case DATATYPE_UINT64:
			return F::FORM_UINT64;
		default:
			return F::FORM_NONE;
		}
	}
	const int a = entry.m_FirstType, b = entry.m_SecondType;
	if (a == DATATYPE_INT && b == DATATYPE_INT)
		return F::FORM_INT_INT;
	if (a == DATATYPE_PTR && b == DATATYPE_INT)
		return F::FORM_PTR_INT;
	if (a == DATATYPE_CONSTCHARPTR && b == DATATYPE_INT)
		return F::FORM_TEXT_INT;
	if (a == DATATYPE_CONSTCHARPTR && b == DATATYPE_CONSTCHARPTR)
		return F::FORM_TEXT_TEXT;
	if (a == DATATYPE_INT && b == DATATYPE_CONSTCHARPTR)
		return F::FORM_INT_TEXT;
	if (a == DATATYPE_PTR && b == DATATYPE_CONSTCHARPTR)
		return F::FORM_PTR_TEXT;
	if (a == DATATYPE_PTR && b == DATATYPE_CONSTWCHARPTR)
		return F::FORM_PTR_WIDE;
	return F::FORM_NONE;
}

enum CallResult
{
	CALL_DONE,
	CALL_INVALID_TYPE,  // one parameter of a type the table does not know
	CALL_INVALID_TYPES, // a pair of types with no handler form
};

// Calls an entry's handler with its parameters. A single parameter of an
// unknown type calls nothing: handled for a class map, reported for the
// static table (which does not know 64-bit values either).
CallResult CallHandler(Panel *panel, const PanelMessageMapEntry &entry, const ParamSource &first,
	const ParamSource &second, bool classMap)
{
	// Such an entry calls nothing, yet the message counts as handled and nothing is reported.
	if (entry.m_ParamCount > 2 || entry.m_ParamCount < 0)
		return CALL_DONE;
	PanelMessageFunc::Form form = ExpectedForm(entry);
	if (entry.m_ParamCount == 1 && (form == PanelMessageFunc::FORM_NONE || (!classMap && form == PanelMessageFunc::FORM_UINT64)))
		return classMap ? CALL_DONE : CALL_INVALID_TYPE;
	// The handler was stored under one form, and calling it through another member of m_Fn would
	// use the wrong signature. An entry declared with an int but given a text handler therefore
	// ends here and is reported, not called.
	if (form == PanelMessageFunc::FORM_NONE || form != entry.m_pHandler.m_Form)
		return CALL_INVALID_TYPES;
	const auto &fn = entry.m_pHandler.m_Fn;
	switch (form)
	{
	case PanelMessageFunc::FORM_VOID:
		(panel->*fn.m_Void)();
		break;
	case PanelMessageFunc::FORM_TEXT:
		(panel->*fn.m_Text)(AsText(first));
		break;
	case PanelMessageFunc::FORM_INT:
		(panel->*fn.m_Int)(AsInt(first));
		break;
	case PanelMessageFunc::FORM_FLOAT:
		(panel->*fn.m_Float)(first.m_pRecord ? first.m_pRecord->ReadFloat(nullptr, 0.0f) : 0.0f);
		break;
	case PanelMessageFunc::FORM_PTR:
		(panel->*fn.m_Ptr)(AsPointer(first));
		break;
	// A bool travels as an int, and any value other than 0 is true.
	case PanelMessageFunc::FORM_BOOL:
		(panel->*fn.m_Bool)(AsInt(first) != 0);
		break;
	// With a parameter name the handler gets the KeyValues pointer stored under it; without one it
	// gets the whole message. In both cases the handler is lent the record, and nothing here
	// passes ownership on.
	case PanelMessageFunc::FORM_KEYVALUES:
		(panel->*fn.m_KeyValues)(entry.m_pFirstName ? static_cast<KeyValues *>(AsPointer(first)) : first.m_pMessage);
		break;
	case PanelMessageFunc::FORM_WIDE:
		(panel->*fn.m_Wide)(AsWide(first));
		break;
	case PanelMessageFunc::FORM_UINT64:
		(panel->*fn.m_Uint64)(first.m_pRecord ? first.m_pRecord->ReadUint64(nullptr, 0) : 0);
		break;
	case PanelMessageFunc::FORM_INT_INT:
		(panel->*fn.m_IntInt)(AsInt(first), AsInt(second));
		break;
	case PanelMessageFunc::FORM_PTR_INT:
		(panel->*fn.m_PtrInt)(AsPointer(first), AsInt(second));
		break;
	case PanelMessageFunc::FORM_TEXT_INT:
		(panel->*fn.m_TextInt)(AsText(first), AsInt(second));
		break;
	case PanelMessageFunc::FORM_TEXT_TEXT:
	{
		// The first text may live in a value that reading the second converts: copy it.
		char firstText[1024];
		// strncpy adds no terminator when the source fills the count, hence the explicit zero. A
		// text longer than 1023 characters reaches the handler cut to its first 1023.
		strncpy(firstText, AsText(first), sizeof(firstText) - 1);
		firstText[sizeof(firstText) - 1] = '\0';
		(panel->*fn.m_TextText)(firstText, AsText(second));
		break;
	}
	case PanelMessageFunc::FORM_INT_TEXT:
		(panel->*fn.m_IntText)(AsInt(first), AsText(second));
		break;
	case PanelMessageFunc::FORM_PTR_TEXT:
		(panel->*fn.m_PtrText)(AsPointer(first), AsText(second));
		break;
	case PanelMessageFunc::FORM_PTR_WIDE:
		(panel->*fn.m_PtrWide)(AsPointer(first), AsWide(second));
		break;
	case PanelMessageFunc::FORM_NONE:
		break;
	}
	return CALL_DONE;
}
} // namespace

// Entries land in the map named "Panel" whatever the class of the object it is called on. A
// derived class adds its own through AddPanelMessageEntry with its own map, as PanelListPanel
// does.
void Panel::AddMessageMapEntry(const char *message, PanelMessageFunc handler, int paramCount, int firstType,
	const char *firstName, int secondType, const char *secondName)
{
	AddPanelMessageEntry(FindOrAddPanelMessageMap("Panel"), message, handler, paramCount, firstType, firstName,
		secondType, secondName);
}

void Panel::RegisterPanelMessages()
{
	static bool s_bRegistered = false;
	if (s_bRegistered)
		return;
	// Set before the entries are added, so a second call at any point adds no duplicates.
	s_bRegistered = true;
	// The null base ends the chain here. In the entries that follow, the declared count and types
	// must agree with the handler's signature, or CallHandler reports the message and does not
	// call it.
	ChainPanelMessageMap("Panel", nullptr, &PanelClassName);
	AddMessageMapEntry("Repaint", &Panel::Repaint, 0);
	AddMessageMapEntry("Command", &Panel::HandleCommand, 1, DATATYPE_CONSTCHARPTR, "command");
	AddMessageMapEntry("MouseCaptureLost", &Panel::HandleMouseCaptureLost, 0);
	AddMessageMapEntry("SetFocus", &Panel::HandleSetFocus, 0);
	AddMessageMapEntry("KillFocus", &Panel::HandleKillFocus, 0);
	AddMessageMapEntry("Delete", &Panel::HandleDelete, 0);
	AddMessageMapEntry("Tick", &Panel::HandleTick, 0);
	// This message and "CursorMoved" below differ in handler and also in key names: "x" and "y"
	// here, "xpos" and "ypos" there. A sender has to use the keys of the message it names, since
	// the parameters are found by them.
	AddMessageMapEntry("OnCursorMoved", &Panel::HandleCursorMoved, 2, DATATYPE_INT, "x", DATATYPE_INT, "y");
	AddMessageMapEntry("OnMouseFocusTicked", &Panel::HandleMouseFocusTicked, 0);
	AddMessageMapEntry("OnRequestFocus", &Panel::HandleRequestFocusMessage, 2, DATATYPE_INT, "subFocus", DATATYPE_INT,
		"defaultPanel");
	AddMessageMapEntry("OnScreenSizeChanged", &Panel::HandleScreenSizeChanged, 2, DATATYPE_INT, "oldwide",
		DATATYPE_INT, "oldtall");
	AddMessageMapEntry("CursorMoved", &Panel::DispatchCursorMoved, 2, DATATYPE_INT, "xpos", DATATYPE_INT, "ypos");
	AddMessageMapEntry("CursorEntered", &Panel::DispatchCursorEntered, 0);
	AddMessageMapEntry("CursorExited", &Panel::DispatchCursorExited, 0);
	AddMessageMapEntry("MousePressed", &Panel::DispatchMousePressed, 1, DATATYPE_INT, "code");
	AddMessageMapEntry("MouseDoublePressed", &Panel::DispatchMouseDoublePressed, 1, DATATYPE_INT, "code");
	AddMessageMapEntry("MouseTriplePressed", &Panel::DispatchMouseTriplePressed, 1, DATATYPE_INT, "code");
	AddMessageMapEntry("MouseReleased", &Panel::DispatchMouseReleased, 1, DATATYPE_INT, "code");
	AddMessageMapEntry("MouseWheeled", &Panel::DispatchMouseWheeled, 1, DATATYPE_INT, "delta");
	AddMessageMapEntry("KeyCodePressed", &Panel::DispatchKeyCodePressed, 1, DATATYPE_INT, "code");
	AddMessageMapEntry("KeyCodeTyped", &Panel::DispatchKeyCodeTyped, 1, DATATYPE_INT, "code");
	AddMessageMapEntry("KeyTyped", &Panel::DispatchKeyTypedCode, 1, DATATYPE_INT, "unichar");
	AddMessageMapEntry("KeyCodeReleased", &Panel::DispatchKeyCodeReleased, 1, DATATYPE_INT, "code");
	AddMessageMapEntry("KeyFocusTicked", &Panel::DispatchKeyFocusTicked, 0);
	AddMessageMapEntry("MouseFocusTicked", &Panel::DispatchMouseFocusTicked, 0);
	AddMessageMapEntry("Invalidate", &Panel::HandleInvalidate, 0);
	AddMessageMapEntry("Move", &Panel::HandleMove, 0);
}

PanelMessageMap *Panel::ClassMessageMap()
{
	static PanelMessageMap *s_pMap = FindOrAddPanelMessageMap("Panel");
	return s_pMap;
}

PanelStaticMessageTable *Panel::StaticMessageTable()
{
	return &s_PanelStaticTable;
}

// Searches from the most derived class to the base, and the first entry with the message's symbol
// ends the search, so a derived entry hides the base's. A match answers true even if its types
// were refused, which keeps DispatchThroughStaticTable from being tried.
bool Panel::DispatchThroughMaps(KeyValues *message)
{
	PanelMessageMap *map = ClassMessageMap();
	// This has to come before the loop, which compares the entries' symbols and follows the base
	// links.
	if (map && !map->m_bProcessed)
		ProcessPanelMessageMapChain(map);
	const int symbol = message->GetNameSymbol();
	// Bounded: a base chain can never be longer than the maps that exist.
	for (int depth = 0; map && depth < 256; map = map->m_pBaseMap, ++depth)
	{
		for (const PanelMessageMapEntry &entry : map->m_Entries)
		{
			if (entry.m_MessageSymbol != symbol)
				continue;
			ParamSource first{message, ParamRecord(message, entry.m_FirstSymbol), false};
			ParamSource second{message, ParamRecord(message, entry.m_SecondSymbol), false};
			if (CallHandler(this, entry, first, second, true) != CALL_DONE)
				CoreService()->DebugPrint("Message '%s', sent to '%s', has invalid parameter types\n",
					message->GetKeyNameText(), PanelName());
			return true;
		}
	}
	return false;
}

bool Panel::DispatchThroughStaticTable(KeyValues *message)
{
	PanelStaticMessageTable *table = StaticMessageTable();
	if (table && !table->m_bProcessed)
	{
		// The placeholder base stands for vgui::Panel's own table.
		for (PanelStaticMessageTable *t = table; t; t = t->m_pBase)
		{
			// The placeholder must be replaced before the loop steps to the base, because it is
			// not an address that can be read. Panel's own table gets null instead of itself,
			// otherwise the walk would circle on one table forever.
			if (t->m_pBase == reinterpret_cast<PanelStaticMessageTable *>(1))
				t->m_pBase = (t == &s_PanelStaticTable) ? nullptr : &s_PanelStaticTable;
		}
		ProcessPanelStaticMessageTable(table);
	}
	const int symbol = message->GetNameSymbol();
	for (int depth = 0; table && depth < 256; table = table->m_pBase, ++depth)
	{
		for (int i = 0; i < table->m_Count; ++i)
		{
			const PanelMessageMapEntry &entry = table->m_pEntries[i];
			if (entry.m_MessageSymbol != symbol)
				continue;
			// Parameters are looked up by name here, and a missing one stays null, whereas the
			// class maps fall back to the message record.
			ParamSource first{message, NamedParam(message, entry.m_pFirstName), true};
			ParamSource second{message, NamedParam(message, entry.m_pSecondName), true};
			CallResult result = CallHandler(this, entry, first, second, false);
			if (result != CALL_DONE)
				CoreService()->DebugPrint(result == CALL_INVALID_TYPE
											  ? "Message '%s', sent to '%s', has an invalid parameter type\n"
											  : "Message '%s', sent to '%s', has invalid parameter types\n",
					message->GetKeyNameText(), PanelName());
			return true;
		}
	}
	return false;
}

// The class maps come first and the static table is a fallback, so an entry found in a map shadows
// one of the same name in the table. The message is not destroyed here and stays with whoever
// dispatched it.
void Panel::DispatchMessage(KeyValues *message, EnginePanel sender)
{
	if (!message)
		return;
	if (DispatchThroughMaps(message) || DispatchThroughStaticTable(message))
		return;
	if (ReportUnhandledMessages())
		CoreService()->DebugPrint("Message '%s' not handled by panel '%s'\n", message->GetKeyNameText(), PanelName());
}

// The caller gives the message away in either case: it is destroyed when there is no target and
// handed to the core otherwise. It must not be touched after the call.
void Panel::PostMessageToPanel(Panel *target, KeyValues *message, float delaySeconds)
{
	if (!target)
	{
		if (message)
			message->Destroy();
		return;
	}
	CoreService()->PostMessage(target->GetEnginePanel(), message, m_EnginePanel, delaySeconds);
}

void Panel::PostMessageToHandle(EnginePanel target, KeyValues *message, float delaySeconds)
{
	CoreService()->PostMessage(target, message, m_EnginePanel, delaySeconds);
}

// Takes over the message just as PostMessageToPanel does, and destroys it when no child has that
// name.
void Panel::SendMessageToChild(const char *childName, KeyValues *message)
{
	if (Panel *child = FindChildNamed(childName, false))
		PostMessageToPanel(child, message);
	else if (message)
		message->Destroy();
}

// The question is answered at once and in place: the child writes into the request, which the
// caller keeps and reads afterwards. False means there was no such child, or that nobody it asked
// could answer.
bool Panel::AskChildForInfo(const char *childName, KeyValues *request)
{
	Panel *child = FindChildNamed(childName, false);
	return child && child->AnswerInfoRequest(request);
}

bool Panel::AnswerInfoRequest(KeyValues *request)
{
	// A variable of the class chain answers; anything else goes to the parent.
	if (request)
	{
		// The request's own name selects the variable. A variable whose type has no converter is
		// treated like an unknown one and the question moves up.
		PanelAnimVarEntry *entry = FindAnimVarEntry(request->GetKeyNameText(), ClassAnimationMap());
		IPanelAnimationPropertyConverter *converter = entry ? FindPropertyConverter(entry->m_pTypeName) : nullptr;
		if (converter)
		{
			converter->StoreValue(this, request, entry);
			return true;
		}
	}
	// Each parent repeats the same lookup on its own class chain, so the nearest ancestor that
	// knows the variable answers. The climb ends with false at a panel without a parent.
	EnginePanel parent = ParentHandle();
	if (!parent)
		return false;
	IClientPanel *client = PanelService()->GetClientPanel(parent, ModuleName());
	return client && client->AnswerInfoRequest(request);
}

// The message is delivered during this call and not queued, which is why it can be destroyed right
// after. It is consumed even when there is no parent, so the caller must not use it again.
void Panel::SendToParentNow(KeyValues *message)
{
	EnginePanel parent = ParentHandle();
	if (parent && message)
		PanelService()->SendMessage(parent, message, m_EnginePanel);
	if (message)
		message->Destroy();
}

void Panel::AddActionTarget(Panel *target)
{
	if (target)
		AddActionTargetHandle(target->GetEnginePanel());
}

void Panel::AddActionTargetHandle(EnginePanel target)
{
	// The list keeps core handles and not pointers, so SignalActionTargets can notice a target
	// that has gone. A target already listed is not added twice, as it would then get each signal
	// twice.
	CorePanel handle = CoreService()->CoreHandleOf(target);
	if (handle == CORE_PANEL_NONE || m_ActionTargets.Find(handle) != m_ActionTargets.InvalidIndex())
		return;
	m_ActionTargets.AddToTail(handle);
}

void Panel::RemoveActionTarget(Panel *target)
{
	if (!target)
		return;
	m_ActionTargets.FindAndRemove(CoreService()->CoreHandleOf(target->GetEnginePanel()));
}

void Panel::SignalActionTargets(KeyValues *message)
{
	if (!message)
		return;
	// Written before any copy is made, so every target learns which panel sent the signal.
	message->WritePointer("panel", this);
	IVGuiCore *core = CoreService();
	// Each posted message is given away, so every target needs its own. With three targets, copies
	// go to indices 2 and 1 and the original to index 0, which saves one duplicate.
	for (int i = m_ActionTargets.Count() - 1; i >= 1; --i)
	{
		EnginePanel target = core->PanelOfCoreHandle(m_ActionTargets[i]);
		if (target)
			core->PostMessage(target, message->Duplicate(), m_EnginePanel, 0.0f);
	}
	// If the first target is gone, or there are none, the original has no taker and is destroyed
	// here. The caller gives the message up in every case.
	EnginePanel first = m_ActionTargets.Count() > 0 ? core->PanelOfCoreHandle(m_ActionTargets[0]) : 0;
	if (first)
		core->PostMessage(first, message, m_EnginePanel, 0.0f);
	else
		message->Destroy();
}

void Panel::HandleCommand(const char *command)
{
	// The command text becomes the name of the message the targets receive, so they match it as a
	// message and not as a parameter. A null command becomes an empty name.
	SignalActionTargets(new KeyValues(command ? command : ""));
}

void Panel::HandleMove()
{
	HandleMoved();
	// Only direct children are told from here; this loop does not go down to their own children.
	int count = ChildCount();
	for (int i = 0; i < count; ++i)
	{
		if (Panel *child = ChildAt(i))
			child->HandleMoved();
	}
}
