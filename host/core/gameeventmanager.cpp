// The host's game-event manager: definitions read from key-value files.
#include "host/core/gameeventmanager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/ifilesystem.h"
#include "host/core/journal.h"
#include "tier0/dbg.h"
#include "tier1/bitbuf.h"
#include "tier1/keyvalues.h"

namespace
{
const char *const s_TypeNames[CGameEventManager::TYPE_COUNT] = {
	"local", "string", "float", "long", "short", "byte", "bool",
};

bool NameFits(const char *name)
{
	return name && *name && strlen(name) < static_cast<size_t>(CGameEventManager::MAX_EVENT_NAME_LENGTH);
}
} // namespace

CGameEventManager::CGameEventManager(IFileSystem *fileSystem) : m_pFileSystem(fileSystem)
{
}

const char *CGameEventManager::GetTypeName(int type)
{
	if (type < 0 || type >= TYPE_COUNT)
		return nullptr;
	return s_TypeNames[type];
}

void CGameEventManager::Reset()
{
	m_Events.clear();
}

const CGameEventManager::EventDescriptor *CGameEventManager::FindEventDescriptor(const char *name) const
{
	if (!name)
		return nullptr;
	for (const EventDescriptor &event : m_Events)
	{
		if (strcasecmp(event.name.c_str(), name) == 0)
			return &event;
	}
	return nullptr;
}

const CGameEventManager::EventDescriptor *CGameEventManager::GetEventDescriptor(int eventid) const
{
	if (eventid < 0 || eventid >= static_cast<int>(m_Events.size()))
		return nullptr;
	return &m_Events[static_cast<size_t>(eventid)];
}

int CGameEventManager::LoadEventsFromFile(const char *filename)
{
	FileHandle_t file = (m_pFileSystem && filename) ? m_pFileSystem->Open(filename, "rb") : FILESYSTEM_INVALID_HANDLE;
	if (!file)
	{
		Warning("Game events file \"%s\" could not be read\n", filename ? filename : "");
		return 0;
	}
	const unsigned int size = m_pFileSystem->Size(file);
	if (size > static_cast<unsigned int>(MAX_FILE_SIZE))
	{
		m_pFileSystem->Close(file);
		Warning("Game events file \"%s\" is larger than %d bytes\n", filename, MAX_FILE_SIZE);
		return 0;
	}
	std::string text(size, '\0');
	const int read = size ? m_pFileSystem->Read(text.data(), static_cast<int>(size), file) : 0;
	m_pFileSystem->Close(file);
	if (read != static_cast<int>(size))
	{
		Warning("Game events file \"%s\" could not be read\n", filename);
		return 0;
	}
	return LoadEventsFromBuffer(filename, text.c_str());
}

int CGameEventManager::LoadEventsFromBuffer(const char *resourceName, const char *text)
{
	if (!resourceName)
		resourceName = "";
	KeyValues *root = new KeyValues("gameevents");
	// Syntax errors are reported by the reader; what parsed is kept.
	root->LoadFromText(resourceName, text ? text : "", m_pFileSystem);
	const int count = LoadFromKeyValues(resourceName, root);
	root->Destroy();
	return count;
}

int CGameEventManager::LoadFromKeyValues(const char *resourceName, KeyValues *root)
{
	int count = 0;
	for (KeyValues *top = root; top; top = top->NextSibling())
	{
		for (KeyValues *block = top->FirstChild(); block; block = block->NextSibling())
		{
			if (DefineEvent(resourceName, block))
				++count;
		}
	}
	return count;
}

bool CGameEventManager::DefineEvent(const char *resourceName, KeyValues *block)
{
	const char *name = block->GetKeyNameText();
	if (block->GetValueType() != KeyValues::TYPE_NONE)
	{
		Warning("%s: \"%s\" is not an event block, skipped\n", resourceName, name);
		return false;
	}
	if (!NameFits(name))
	{
		Warning("%s: event name \"%s\" is empty or longer than %d characters, skipped\n", resourceName, name,
			MAX_EVENT_NAME_LENGTH - 1);
		return false;
	}

	std::vector<EventKey> keys;
	for (KeyValues *field = block->FirstChild(); field; field = field->NextSibling())
	{
		const char *key = field->GetKeyNameText();
		if (field->GetValueType() == KeyValues::TYPE_NONE)
		{
			Warning("%s: event \"%s\": \"%s\" is not a field, skipped\n", resourceName, name, key);
			continue;
		}
		if (!NameFits(key))
		{
			Warning("%s: event \"%s\": field name \"%s\" is empty or longer than %d characters, skipped\n",
				resourceName, name, key, MAX_EVENT_NAME_LENGTH - 1);
			continue;
		}
		const char *typeName = field->ReadString(nullptr, "");
		int type = 0;
		while (type < TYPE_COUNT && strcasecmp(typeName, s_TypeNames[type]) != 0)
			++type;
		if (type == TYPE_COUNT)
		{
			Warning("%s: event \"%s\": field \"%s\" has unknown type \"%s\", skipped\n", resourceName, name, key,
				typeName);
			continue;
		}
		bool duplicate = false;
		for (const EventKey &existing : keys)
			duplicate = duplicate || strcasecmp(existing.name.c_str(), key) == 0;
		if (duplicate)
		{
			Warning("%s: event \"%s\": field \"%s\" defined twice, the second skipped\n", resourceName, name, key);
			continue;
		}
		if (static_cast<int>(keys.size()) == MAX_EVENT_KEYS)
		{
			Warning("%s: event \"%s\": more than %d fields, \"%s\" skipped\n", resourceName, name, MAX_EVENT_KEYS,
				key);
			continue;
		}
		keys.push_back(EventKey{key, static_cast<EventKeyType_t>(type)});
	}

	for (EventDescriptor &event : m_Events)
	{
		if (strcasecmp(event.name.c_str(), name) == 0)
		{
			event.keys.swap(keys);
			return true;
		}
	}
	if (static_cast<int>(m_Events.size()) == MAX_EVENT_NUMBER)
	{
		Warning("%s: more than %d game events, \"%s\" skipped\n", resourceName, MAX_EVENT_NUMBER, name);
		return false;
	}
	m_Events.push_back(EventDescriptor{name, static_cast<int>(m_Events.size()), std::move(keys)});
	return true;
}

const std::string *CGameEventManager::CGameEvent::Find(const char *key) const
{
	for (const auto &entry : m_Values)
	{
		if (key && strcasecmp(entry.first.c_str(), key) == 0)
			return &entry.second;
	}
	return nullptr;
}

void CGameEventManager::CGameEvent::SetString(const char *key, const char *value)
{
	if (!key)
		return;
	for (auto &entry : m_Values)
	{
		if (strcasecmp(entry.first.c_str(), key) == 0)
		{
			entry.second = value ? value : "";
			return;
		}
	}
	m_Values.emplace_back(key, value ? value : "");
}

void CGameEventManager::CGameEvent::SetInt(const char *key, int value)
{
	SetString(key, std::to_string(value).c_str());
}

int CGameEventManager::CGameEvent::GetInt(const char *key, int defaultValue) const
{
	const std::string *value = Find(key);
	return value ? atoi(value->c_str()) : defaultValue;
}

const char *CGameEventManager::CGameEvent::GetString(const char *key, const char *defaultValue) const
{
	const std::string *value = Find(key);
	return value ? value->c_str() : defaultValue;
}

void CGameEventManager::CGameEvent::SetFloat(const char *key, float value)
{
	// Nine significant digits give the same float back.
	char text[32];
	snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
	SetString(key, text);
}

float CGameEventManager::CGameEvent::GetFloat(const char *key, float defaultValue) const
{
	const std::string *value = Find(key);
	return value ? strtof(value->c_str(), nullptr) : defaultValue;
}

bool CGameEventManager::WriteEvent(const CGameEvent &event, CBitWriter &writer) const
{
	const EventDescriptor *descriptor = FindEventDescriptor(event.m_Name.c_str());
	if (!descriptor)
	{
		Warning("Game event \"%s\" has no definition and is not sent\n", event.m_Name.c_str());
		return false;
	}
	const int start = writer.m_iCurBit;
	writer.WriteUBits(static_cast<uint32>(descriptor->eventid), EVENT_ID_BITS);
	for (const EventKey &key : descriptor->keys)
	{
		const char *name = key.name.c_str();
		switch (key.type)
		{
		case TYPE_STRING:
			writer.WriteText(event.GetString(name, ""));
			break;
		case TYPE_FLOAT:
			writer.WriteFloat(event.GetFloat(name, 0.0f));
			break;
		case TYPE_LONG:
			writer.WriteLong(event.GetInt(name, 0));
			break;
		case TYPE_SHORT:
			writer.WriteShort(static_cast<int16_t>(event.GetInt(name, 0)));
			break;
		case TYPE_BYTE:
			writer.WriteByte(event.GetInt(name, 0) & 0xFF);
			break;
		case TYPE_BOOL:
			writer.WriteOneBit(event.GetInt(name, 0) != 0 ? 1 : 0);
			break;
		default: // "local" stays on the server
			break;
		}
	}
	if (writer.IsOverflowed() || writer.m_iCurBit - start > MAX_EVENT_BYTES * 8)
	{
		Warning("Game event \"%s\" is larger than %d bytes and is not sent\n", event.m_Name.c_str(),
			MAX_EVENT_BYTES);
		return false;
	}
	return true;
}

CGameEventManager::CGameEvent *CGameEventManager::ReadEvent(CBitReader &reader) const
{
	const EventDescriptor *descriptor = GetEventDescriptor(static_cast<int>(reader.ReadUBits(EVENT_ID_BITS)));
	if (reader.IsOverflowed() || !descriptor)
		return nullptr;
	CGameEvent *event = new CGameEvent(descriptor->name);
	char text[MAX_EVENT_STRING_LENGTH + 1];
	for (const EventKey &key : descriptor->keys)
	{
		const char *name = key.name.c_str();
		switch (key.type)
		{
		case TYPE_STRING:
		{
			if (!reader.ReadText(text, sizeof(text)))
			{
				delete event;
				return nullptr;
			}
			event->SetString(name, text);
			break;
		}
		case TYPE_FLOAT:
			event->SetFloat(name, reader.ReadFloat());
			break;
		case TYPE_LONG:
			event->SetInt(name, reader.ReadLong());
			break;
		case TYPE_SHORT:
			event->SetInt(name, reader.ReadShort());
			break;
		case TYPE_BYTE:
			event->SetInt(name, reader.ReadByte());
			break;
		case TYPE_BOOL:
			event->SetInt(name, reader.ReadOneBit());
			break;
		default:
			break;
		}
	}
	if (reader.IsOverflowed())
	{
		delete event;
		return nullptr;
	}
	return event;
}

CGameEventManager::~CGameEventManager()
{
	for (CGameEvent *event : m_FreeEvents)
		delete event;
}

CGameEventManager::CGameEvent *CGameEventManager::NewEvent(const std::string &name)
{
	if (m_FreeEvents.empty())
		return new CGameEvent(name);
	CGameEvent *event = m_FreeEvents.back();
	m_FreeEvents.pop_back();
	event->m_Name = name;
	return event;
}

void CGameEventManager::ReleaseEvent(CGameEvent *event)
{
	if (m_FreeEvents.size() >= MAX_FREE_EVENTS)
	{
		delete event;
		return;
	}
	if (m_FreeEvents.capacity() < MAX_FREE_EVENTS)
		m_FreeEvents.reserve(MAX_FREE_EVENTS);
	event->m_Values.clear();
	m_FreeEvents.push_back(event);
}

IGameEvent *CGameEventManager::CreateEvent(const char *name)
{
	const EventDescriptor *descriptor = name ? FindEventDescriptor(name) : nullptr;
	if (!descriptor)
		return nullptr;
	return NewEvent(descriptor->name);
}

IGameEvent *CGameEventManager::DuplicateEvent(IGameEvent *event)
{
	if (!event)
		return nullptr;
	return new CGameEvent(*static_cast<CGameEvent *>(event));
}

bool CGameEventManager::FireEvent(IGameEvent *event)
{
	if (!event)
		return false;
	CGameEvent *own = static_cast<CGameEvent *>(event);
	if (m_pJournal)
	{
		CHostJournal::Entry &entry = m_pJournal->Add("event");
		entry.Set("name", own->m_Name);
		for (const auto &value : own->m_Values)
			entry.Set(value.first.c_str(), value.second);
	}
	if (m_ClientSink)
		m_ClientSink(*own);
	Dispatch(own, true);
	ReleaseEvent(own);
	return true;
}

bool CGameEventManager::FireEventClientSide(IGameEvent *event)
{
	if (!event)
		return false;
	CGameEvent *own = static_cast<CGameEvent *>(event);
	Dispatch(own, false);
	ReleaseEvent(own);
	return true;
}

void CGameEventManager::Dispatch(CGameEvent *event, bool serverSide)
{
	const EventDescriptor *descriptor = FindEventDescriptor(event->m_Name.c_str());
	if (!descriptor)
		return;
	// Listeners registered while the event is handed out hear the next one.
	// The listeners of one event fit on the stack (a listener may fire
	// another event, so no kept list would do); only a longer list than
	// that goes to the heap.
	constexpr size_t kStackTargets = 32;
	IGameEventListener2 *stackTargets[kStackTargets];
	std::vector<IGameEventListener2 *> heapTargets;
	size_t targetCount = 0;
	const size_t count = m_Listeners.size();
	for (size_t i = 0; i < count; ++i)
	{
		if (m_Listeners[i].eventid != descriptor->eventid || m_Listeners[i].serverSide != serverSide)
			continue;
		if (targetCount < kStackTargets)
			stackTargets[targetCount] = m_Listeners[i].listener;
		else
		{
			if (heapTargets.empty())
				heapTargets.assign(stackTargets, stackTargets + kStackTargets);
			heapTargets.push_back(m_Listeners[i].listener);
		}
		++targetCount;
	}
	IGameEventListener2 *const *targets = targetCount <= kStackTargets ? stackTargets : heapTargets.data();
	for (size_t t = 0; t < targetCount; ++t)
	{
		IGameEventListener2 *target = targets[t];
		// One that was removed by an earlier listener hears nothing more.
		bool still = false;
		for (const Listener &entry : m_Listeners)
			still = still || (entry.listener == target && entry.eventid == descriptor->eventid && entry.serverSide == serverSide);
		if (still)
			target->FireGameEvent(event);
	}
}

bool CGameEventManager::AddListener(IGameEventListener2 *listener, const char *name, bool serverSide)
{
	const EventDescriptor *descriptor = name ? FindEventDescriptor(name) : nullptr;
	if (!listener || !descriptor)
		return false;
	for (const Listener &entry : m_Listeners)
	{
		if (entry.listener == listener && entry.eventid == descriptor->eventid && entry.serverSide == serverSide)
			return true;
	}
	m_Listeners.push_back({listener, descriptor->eventid, serverSide});
	return true;
}

void CGameEventManager::RemoveListener(IGameEventListener2 *listener)
{
	for (size_t i = m_Listeners.size(); i-- > 0;)
	{
		if (m_Listeners[i].listener == listener)
			m_Listeners.erase(m_Listeners.begin() + static_cast<std::ptrdiff_t>(i));
	}
}

bool CGameEventManager::FindListener(IGameEventListener2 *listener, const char *name)
{
	const EventDescriptor *descriptor = name ? FindEventDescriptor(name) : nullptr;
	if (!descriptor)
		return false;
	for (const Listener &entry : m_Listeners)
	{
		if (entry.listener == listener && entry.eventid == descriptor->eventid)
			return true;
	}
	return false;
}

void CGameEventManager::FreeEvent(IGameEvent *event)
{
	if (event)
		ReleaseEvent(static_cast<CGameEvent *>(event));
}
