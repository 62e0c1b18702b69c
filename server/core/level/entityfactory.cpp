// The entity factory dictionary and its two listing commands.
#include "server/core/level/entityfactory.h"

#include "server/core/util/textformat.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "tier1/strtools.h"

namespace
{
// How a missing classname is shown in the warnings.
const char *PrintableClassname(const char *classname)
{
	return classname ? classname : "(null)";
}
} // namespace

CEntityFactoryDictionary::CEntityFactoryDictionary() : m_Factories(0, 128, ClassnameLess)
{
}

CEntityFactoryDictionary::~CEntityFactoryDictionary()
{
	for (unsigned short i = m_Factories.FirstInorder(); i != m_Factories.InvalidIndex(); i = m_Factories.NextInorder(i))
		delete[] m_Factories.Key(i);
	m_Factories.Purge();
}

// Case-insensitive order in the C runtime's sense (letters folded to lower
// case), so that a listing in tree order is alphabetical ignoring case.
bool CEntityFactoryDictionary::ClassnameLess(const char *const &a, const char *const &b)
{
	return V_CompareNoCaseCrt(a, b) < 0;
}

unsigned short CEntityFactoryDictionary::Lookup(const char *classname) const
{
	if (!classname)
		return m_Factories.InvalidIndex();
	return m_Factories.Find(classname);
}

void CEntityFactoryDictionary::AddFactory(IEntityFactory *factory, const char *classname)
{
	char *copy = DuplicateString(classname);
	if (!copy)
	{
		// A factory without a classname could never be found again.
		Assert(copy);
		return;
	}
	m_Factories.Insert(copy, factory);
}

IServerNetworkable *CEntityFactoryDictionary::CreateByClassname(const char *classname)
{
	IEntityFactory *factory = FactoryForClassname(classname);
	if (!factory)
	{
		Warning("Attempted to create unknown entity type %s!\n", PrintableClassname(classname));
		return nullptr;
	}
	return factory->CreateEntity(classname);
}

void CEntityFactoryDictionary::DestroyByClassname(const char *classname, IServerNetworkable *networkable)
{
	IEntityFactory *factory = FactoryForClassname(classname);
	if (!factory)
	{
		Warning("Attempted to destroy unknown entity type %s!\n", PrintableClassname(classname));
		return;
	}
	factory->DestroyEntity(networkable);
}

IEntityFactory *CEntityFactoryDictionary::FactoryForClassname(const char *classname)
{
	const unsigned short i = Lookup(classname);
	return i != m_Factories.InvalidIndex() ? m_Factories[i] : nullptr;
}

const char *CEntityFactoryDictionary::StoredClassname(const char *classname)
{
	const unsigned short i = Lookup(classname);
	return i != m_Factories.InvalidIndex() ? m_Factories.Key(i) : nullptr;
}

void CEntityFactoryDictionary::DumpNames() const
{
	for (unsigned short i = m_Factories.FirstInorder(); i != m_Factories.InvalidIndex(); i = m_Factories.NextInorder(i))
		Warning("%s\n", m_Factories.Key(i));
}

void CEntityFactoryDictionary::DumpSizes() const
{
	for (unsigned short i = m_Factories.FirstInorder(); i != m_Factories.InvalidIndex(); i = m_Factories.NextInorder(i))
		Msg(" %s: %d", m_Factories.Key(i), static_cast<int>(m_Factories[i]->EntityObjectSize()));
}

namespace
{
CEntityFactoryDictionary *TheDictionary()
{
	// Built on first use, so that it exists for the first static
	// registration; destroyed at unload.
	static CEntityFactoryDictionary s_Dictionary;
	return &s_Dictionary;
}

void DumpEntityFactories_f()
{
	TheDictionary()->DumpNames();
}

void DumpEntitySizes_f()
{
	TheDictionary()->DumpSizes();
}
} // namespace

IEntityFactoryDictionary *GetEntityFactoryDictionary()
{
	return TheDictionary();
}

static ConCommand dumpentityfactories("dumpentityfactories", DumpEntityFactories_f, "Lists all entity factory names.",
	FCVAR_GAMEDLL | FCVAR_CHEAT);
static ConCommand dump_entity_sizes("dump_entity_sizes", DumpEntitySizes_f, "Print sizeof(entclass)", FCVAR_CHEAT);
