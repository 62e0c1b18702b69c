/*
 * Links factory records into one list as they are constructed and makes controls from it by class
 * name. Lookups walk from the newest record and return null when no name matches.
 */
#include "panels/buildfactory.h"

#include "tier0/dbg.h"
#include "tier1/strtools.h"

// A reference to a function-local static, so records constructed during static initialization in
// any file find the list head ready.
CBuildFactoryHelper *&CBuildFactoryHelper::Head()
{
	static CBuildFactoryHelper *s_pHead = nullptr;
	return s_pHead;
}

CBuildFactoryHelper *CBuildFactoryHelper::Find(const char *className)
{
	if (!className)
		return nullptr;
	for (CBuildFactoryHelper *record = Head(); record; record = record->m_pNext)
	{
		if (V_CompareNoCase(record->m_pClassName, className) == 0)
			return record;
	}
	return nullptr;
}

CBuildFactoryHelper::CBuildFactoryHelper(const char *className, CreateFunc create)
	: m_pNext(nullptr), m_pClassName(className), m_pCreate(create)
{
	// The search must come before the linking, or the record would find itself.
	if (Find(className))
	{
		Error("CBuildFactoryHelper:  Factory for '%s' already exists!!!!\n", className);
		return;
	}
	m_pNext = Head();
	Head() = this;
}

bool CBuildFactoryHelper::Exists(const char *className)
{
	return Find(className) != nullptr;
}

vgui::Panel *CBuildFactoryHelper::CreateByName(const char *className)
{
	CBuildFactoryHelper *record = Find(className);
	// A record registered without a function gives null, like an unknown name, though Exists
	// answers true for it.
	return record && record->m_pCreate ? record->m_pCreate() : nullptr;
}

void CBuildFactoryHelper::ListClassNames(CUtlVector<const char *> &names)
{
	names.RemoveAll();
	for (CBuildFactoryHelper *record = Head(); record; record = record->m_pNext)
		names.AddToTail(record->m_pClassName);
}
