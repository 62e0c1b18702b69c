/*
 * Keeps activity names and numbers in one list searched from the front, and saves activity fields
 * through it. Saving turns a field's number into a name with NameOf; restoring turns the name back
 * with Find. Both work on the single registry from GetActivityRegistry, so names must be
 * registered before fields that use them are restored.
 */
#include "server/animation/activityregistry.h"

#include <cstring>

#include "server/core/save/saverestore.h"
#include "tier1/strtools.h"

ActivityRegistry::ActivityRegistry() : m_iHighestActivity(0)
{
}

ActivityRegistry::~ActivityRegistry()
{
	Clear();
}

void ActivityRegistry::Register(const char *name, int number)
{
	if (!name)
		return;
	// A known name keeps its first number; registering it again can still raise the highest number
	// below.
	if (Find(name) < 0)
		m_Entries.AddToTail({V_DuplicateN(name, V_StrLen(name)), number});
	if (number > m_iHighestActivity)
		m_iHighestActivity = number;
}

int ActivityRegistry::RegisterByName(const char *name)
{
	int existing = Find(name);
	if (existing >= 0)
		return existing;
	// With a highest number of 41 a new name gets 42, and Register then raises the highest to 42.
	int number = m_iHighestActivity + 1;
	Register(name, number);
	return number;
}

int ActivityRegistry::Find(const char *name) const
{
	if (!name)
		return -1;
	for (int i = 0; i < m_Entries.Count(); i++)
	{
		if (!V_CompareNoCase(m_Entries[i].name, name))
			return m_Entries[i].number;
	}
	return -1;
}

const char *ActivityRegistry::NameOf(int number) const
{
	for (int i = 0; i < m_Entries.Count(); i++)
	{
		if (m_Entries[i].number == number)
			return m_Entries[i].name;
	}
	return nullptr;
}

void ActivityRegistry::Clear()
{
	// The list holds its own copies of the names, so they are freed before the entries go.
	for (int i = 0; i < m_Entries.Count(); i++)
		delete[] m_Entries[i].name;
	m_Entries.Purge();
	m_iHighestActivity = 0;
}

ActivityRegistry &GetActivityRegistry()
{
	// Built on first use, so it is ready even for code that runs during static construction.
	static ActivityRegistry s_Registry;
	return s_Registry;
}

void ResetHighestActivityNumber()
{
	GetActivityRegistry().m_iHighestActivity = 0;
}

namespace
{
// Activity-number fields are saved by activity name, since private activity
// numbers depend on the order in which a level meets names: a word holding
// 0x80800000 OR the name's size with its terminator, then the name. A word
// without that tag is an activity number saved bare.
class CActivityDataOps : public CDefSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo &fieldInfo, ISave *save) override
	{
		const ActivityRegistry &registry = GetActivityRegistry();
		const char *name = registry.NameOf(*static_cast<const int32 *>(fieldInfo.pField));
		if (!name)
			name = registry.NameOf(0);
		if (!name)
			name = "";
		int32 tag = static_cast<int32>(0x80800000u | static_cast<uint32>(strlen(name) + 1));
		save->WriteInt(&tag, 1);
		save->WriteString(name);
	}
	void Restore(const SaveRestoreFieldInfo &fieldInfo, IRestore *restore) override
	{
		int32 word = restore->ReadInt();
		int32 *activity = static_cast<int32 *>(fieldInfo.pField);
		// The upper half tells the two forms apart: 0x80800009 announces a name of 9 bytes, while
		// 0x00000009 is activity 9 itself.
		if ((static_cast<uint32>(word) & 0xFFFF0000u) != 0x80800000u)
		{
			*activity = word;
			return;
		}
		char name[1024];
		name[0] = '\0';
		restore->ReadString(name, sizeof(name), word & 0xFFFF);
		int number = GetActivityRegistry().Find(name);
		*activity = number < 0 ? 0 : number;
	}
	bool IsEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		return *static_cast<const int32 *>(fieldInfo.pField) == 0;
	}
	void MakeEmpty(const SaveRestoreFieldInfo &fieldInfo) override
	{
		*static_cast<int32 *>(fieldInfo.pField) = 0;
	}
};

CActivityDataOps g_ActivityDataOps;
} // namespace

ISaveRestoreOps *GetActivityDataOps()
{
	return &g_ActivityDataOps;
}
