// The activity registry (the shared list itself is in activitylist.cpp).
#include "game_shared/animation/activityregistry.h"

#include "game_shared/animation/nameregistry.h"
#include "tier0/dbg.h"
#include "tier1/appsystems.h"
#include "tier1/keyvalues.h"
#include "tier1/strtools.h"

namespace
{
// One remap file's records as the cache keeps them.
struct CachedRemapFile
{
	CUtlVector<ActivityRemapRecord> m_Records;
};

struct ActivityRegistryState : CNameNumberRegistry<ActivityEntry>
{
	// Remap file name -> position in m_RemapFiles.
	StringIdDictionary m_RemapFileNames;
	CUtlVector<CachedRemapFile *> m_RemapFiles;

	~ActivityRegistryState() { EmptyRemapCache(); }

	void EmptyRemapCache()
	{
		m_RemapFileNames.RemoveAll();
		for (int i = 0; i < m_RemapFiles.Count(); i++)
			delete m_RemapFiles[i];
		m_RemapFiles.Purge();
	}
};

ActivityRegistryState &Registry()
{
	static ActivityRegistryState s_Registry;
	return s_Registry;
}

KeyValues *CopyOf(const KeyValues *block)
{
	return block ? block->Duplicate() : nullptr;
}
} // namespace

ActivityRemapRecord::ActivityRemapRecord(const ActivityRemapRecord &other)
	: m_nActivity(other.m_nActivity), m_nMappedActivity(other.m_nMappedActivity), m_pExtra(CopyOf(other.m_pExtra))
{
}

ActivityRemapRecord &ActivityRemapRecord::operator=(const ActivityRemapRecord &other)
{
	if (this != &other)
	{
		KeyValues *extra = CopyOf(other.m_pExtra);
		if (m_pExtra)
			m_pExtra->Destroy();
		m_nActivity = other.m_nActivity;
		m_nMappedActivity = other.m_nMappedActivity;
		m_pExtra = extra;
	}
	return *this;
}

ActivityRemapRecord::~ActivityRemapRecord()
{
	if (m_pExtra)
		m_pExtra->Destroy();
}

void ResetActivityNumbering()
{
	Registry().m_nHighest = 0;
}

void FreeActivityRegistry()
{
	// The remap cache, then the names and entries; the version moves on.
	ActivityRegistryState &registry = Registry();
	registry.EmptyRemapCache();
	registry.Free();
}

void RegisterSharedActivities()
{
	// Into an empty registry no name or number of the list can collide (the
	// list's are unique): the entries go in without the checks, whose number
	// scan would cost a pass over the entries for every name.
	const bool empty = Registry().Count() == 0;
	for (int number = 0; number < SHARED_ACTIVITY_COUNT; number++)
	{
		if (empty)
			AddActivityEntry(SharedActivityName(number), number, false);
		else
			RegisterSharedActivity(SharedActivityName(number), number);
	}
}

bool RegisterSharedActivity(const char *name, int number)
{
	ActivityRegistryState &registry = Registry();
	if (!name)
		return false;
	const ActivityEntry *found = registry.EntryOfName(name);
	if (!found)
		found = registry.EntryOfNumber(number);
	if (found)
	{
		Warning("***\nShared activity collision! %s<->%s\n***\n", name, registry.NameOf(*found));
		return false;
	}
	AddActivityEntry(name, number, false);
	return true;
}

int RegisterPrivateActivity(const char *name)
{
	return Registry().RegisterPrivate(name, "***\nShared<->Private Activity collision!\n***\n");
}

ActivityEntry *AddActivityEntry(const char *name, int number, bool isPrivate)
{
	return Registry().Add(name, number, isPrivate);
}

int ActivityNumberOfName(const char *name)
{
	const ActivityEntry *entry = Registry().EntryOfName(name);
	return entry ? entry->m_nNumber : -1;
}

const char *ActivityNameOfNumber(int number)
{
	const ActivityRegistryState &registry = Registry();
	const ActivityEntry *entry = registry.EntryOfNumber(number);
	return entry ? registry.NameOf(*entry) : nullptr;
}

int32 ActivityListVersion()
{
	return Registry().m_nListVersion;
}

void LoadActivityRemapFile(const char *fileName, const char *sectionName, CUtlVector<ActivityRemapRecord> &records)
{
	ActivityRegistryState &registry = Registry();
	if (fileName)
	{
		const int32 cached = registry.m_RemapFileNames.IdOf(fileName);
		if (cached >= 0 && cached < registry.m_RemapFiles.Count())
		{
			const CUtlVector<ActivityRemapRecord> &fileRecords = registry.m_RemapFiles[cached]->m_Records;
			for (int i = 0; i < fileRecords.Count(); i++)
				records.AddToTail(fileRecords[i]);
			return;
		}
	}

	KeyValues *tree = new KeyValues(sectionName ? sectionName : "");
	if (!fileName || !tree->ReadFromFile(g_pFullFileSystem, fileName, nullptr))
	{
		tree->Destroy();
		return;
	}

	// The cache keeps this file's records only (not whatever the caller's
	// list held before), each record owning its own copy of its extra block.
	CachedRemapFile *file = new CachedRemapFile();
	for (KeyValues *key = tree->FirstChild(); key; key = key->NextSibling())
	{
		const int activity = ActivityNumberOfName(key->GetKeyNameText());
		if (activity == -1)
			continue;
		ActivityRemapRecord record;
		record.m_nActivity = activity;
		for (KeyValues *sub = key->FirstChild(); sub; sub = sub->NextSibling())
		{
			if (!V_CompareNoCase(sub->GetKeyNameText(), "remapactivity"))
			{
				const char *mapped = sub->ReadString(nullptr, "");
				int number = ActivityNumberOfName(mapped);
				if (number == -1)
					number = RegisterPrivateActivity(mapped);
				record.m_nMappedActivity = number;
			}
			else if (!V_CompareNoCase(sub->GetKeyNameText(), "extra"))
			{
				if (record.m_pExtra)
					record.m_pExtra->Destroy();
				record.m_pExtra = sub->Duplicate();
			}
		}
		records.AddToTail(record);
		file->m_Records.AddToTail(record);
	}
	tree->Destroy();

	const int position = registry.m_RemapFiles.AddToTail(file);
	registry.m_RemapFileNames.AddString(fileName, position);
}
