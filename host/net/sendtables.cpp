#include "host/net/sendtables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "game/receivetable.h"
#include "game/sendtable.h"
#include "host/core/foldedname.h"
#include "host/net/propertycodec.h"
#include "tier1/bitbuf.h"

// SendProp is the server library's polymorphic type: its type information
// is not the host's to check.
#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace SendTables
{
namespace
{
constexpr int MAX_DEPTH = 16;

typedef std::vector<std::pair<std::string, std::string>> Exclusions;

NO_DYNAMIC_TYPE_CHECK void GatherExclusions(const SendPropTable *table, Exclusions &out, int depth)
{
	if (!table || depth > MAX_DEPTH)
		return;
	for (int i = 0; i < table->m_nProps; i++)
	{
		const SendProp &prop = table->m_pProps[i];
		if (prop.m_nFlags & SPROP_EXCLUDE)
			out.emplace_back(prop.m_pszExcludeOrParentName ? prop.m_pszExcludeOrParentName : "",
				prop.m_pszName ? prop.m_pszName : "");
		else if (prop.m_Type == SPT_DataTable)
			GatherExclusions(prop.m_pNestedTable, out, depth + 1);
	}
}

bool IsExcluded(const Exclusions &exclusions, const char *table, const char *name)
{
	for (const auto &entry : exclusions)
	{
		if (entry.first == table && entry.second == name)
			return true;
	}
	return false;
}

// The element description of the array at index i: the one the array
// names, or else the value property just before it (the builders' form).
NO_DYNAMIC_TYPE_CHECK const SendProp *SendArrayElement(const SendPropTable *table, int i)
{
	const SendProp &array = table->m_pProps[i];
	const SendProp *element = array.m_pElementProp;
	if (!element && i > 0)
		element = &table->m_pProps[i - 1];
	return element && element->m_Type != SPT_Array && element->m_Type != SPT_DataTable ? element : nullptr;
}

// Whether the property at index i only describes the elements of the array
// after it.
NO_DYNAMIC_TYPE_CHECK bool DescribesNextSendArray(const SendPropTable *table, int i)
{
	if (i + 1 >= table->m_nProps || table->m_pProps[i + 1].m_Type != SPT_Array)
		return false;
	return SendArrayElement(table, i + 1) == &table->m_pProps[i];
}

const ReceiveProp *ReceiveArrayElement(const ReceivePropTable *table, int i)
{
	const ReceiveProp *array = table->GetProp(i);
	const ReceiveProp *element = array->GetArrayProp();
	if (!element && i > 0)
		element = table->GetProp(i - 1);
	return element && element->GetType() != RPT_Array && element->GetType() != RPT_DataTable ? element : nullptr;
}

bool DescribesNextReceiveArray(const ReceivePropTable *table, int i)
{
	if (i + 1 >= table->GetNumProps() || table->GetProp(i + 1)->GetType() != RPT_Array)
		return false;
	return ReceiveArrayElement(table, i + 1) == table->GetProp(i);
}

NO_DYNAMIC_TYPE_CHECK void WalkSend(const SendPropTable *table, std::vector<const SendProp *> &path,
	const Exclusions &exclusions, bool inAnimTime, std::vector<FlatSendProp> groups[3])
{
	if (!table || static_cast<int>(path.size()) > MAX_DEPTH)
		return;
	const char *tableName = table->m_pszName ? table->m_pszName : "";
	for (int i = 0; i < table->m_nProps; i++)
	{
		const SendProp &prop = table->m_pProps[i];
		const char *name = prop.m_pszName ? prop.m_pszName : "";
		if ((prop.m_nFlags & SPROP_EXCLUDE) || IsExcluded(exclusions, tableName, name))
			continue;
		if (prop.m_Type == SPT_DataTable)
		{
			path.push_back(&prop);
			WalkSend(prop.m_pNestedTable, path, exclusions, inAnimTime || !strcmp(name, "AnimTimeMustBeFirst"),
				groups);
			path.pop_back();
			continue;
		}
		if (DescribesNextSendArray(table, i))
			continue;
		const SendProp *element = nullptr;
		if (prop.m_Type == SPT_Array && !(element = SendArrayElement(table, i)))
			continue;
		const int group = inAnimTime ? 0 : (prop.m_nFlags & SPROP_CHANGES_OFTEN) ? 1 : 2;
		groups[group].push_back(FlatSendProp{&prop, path, tableName, element});
	}
}

void WalkReceive(const ReceivePropTable *table, std::vector<const ReceiveProp *> &path,
	std::vector<FlatReceiveProp> &out)
{
	if (!table || static_cast<int>(path.size()) > MAX_DEPTH)
		return;
	const char *tableName = table->GetName() ? table->GetName() : "";
	for (int i = 0; i < table->GetNumProps(); i++)
	{
		const ReceiveProp *prop = table->GetProp(i);
		if (prop->GetType() == RPT_DataTable)
		{
			path.push_back(prop);
			WalkReceive(prop->GetDataTable(), path, out);
			path.pop_back();
		}
		else if (prop->GetType() == RPT_Array)
		{
			if (const ReceiveProp *element = ReceiveArrayElement(table, i))
				out.push_back(FlatReceiveProp{prop, path, tableName, element});
		}
		else if (!DescribesNextReceiveArray(table, i))
			out.push_back(FlatReceiveProp{prop, path, tableName});
	}
}
} // namespace

void FlattenSendTable(const SendPropTable *root, std::vector<FlatSendProp> &out)
{
	Exclusions exclusions;
	GatherExclusions(root, exclusions, 0);
	std::vector<FlatSendProp> groups[3];
	std::vector<const SendProp *> path;
	WalkSend(root, path, exclusions, false, groups);
	out.clear();
	out.reserve(groups[0].size() + groups[1].size() + groups[2].size());
	for (auto &group : groups)
		out.insert(out.end(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
}

void FlattenReceiveTable(const ReceivePropTable *root, std::vector<FlatReceiveProp> &out)
{
	out.clear();
	std::vector<const ReceiveProp *> path;
	WalkReceive(root, path, out);
}

NO_DYNAMIC_TYPE_CHECK std::vector<int> MatchProps(const std::vector<FlatSendProp> &send,
	const std::vector<FlatReceiveProp> &receive)
{
	// One table can be reached more than once (each element of a growable
	// vector of tables is the same table under another index): the k-th send
	// property of a table and name pairs with the k-th receive property of
	// them, so that element 3's fields land in element 3, not in element 0.
	// The receive properties are grouped by table (its name folded to lower
	// case) and name, in their order; each send property takes the next one
	// of its group. A class has hundreds of properties and every level start
	// matches every class: one pass over each list, not a scan per property.
	struct Group
	{
		std::vector<int> receive;
		size_t taken = 0;
	};
	// Built in one buffer: a lookup allocates nothing.
	std::string text;
	auto key = [&text](const std::string &table, const char *name) -> const std::string & {
		text.assign(table);
		FoldName(text);
		text += '\0';
		text += name ? name : "";
		return text;
	};
	std::unordered_map<std::string, Group> groups;
	groups.reserve(receive.size());
	for (size_t j = 0; j < receive.size(); j++)
		groups[key(receive[j].m_TableName, receive[j].m_pProp->GetName())].receive.push_back(static_cast<int>(j));
	std::vector<int> matches(send.size(), -1);
	for (size_t i = 0; i < send.size(); i++)
	{
		const auto found = groups.find(key(send[i].m_TableName, send[i].m_pProp->m_pszName));
		if (found == groups.end())
			continue;
		Group &group = found->second;
		if (group.taken < group.receive.size())
			matches[i] = group.receive[group.taken];
		group.taken++;
	}
	return matches;
}

bool PackValue(const FlatSendProp &flat, const void *object, int objectID, NetPropValue &out,
	SendProxyRecipients *recipientsOut)
{
	// One property alone: its path walked by a resolver of its own.
	SendPathResolver resolver;
	resolver.Begin(object, objectID);
	const SendProxyRecipients *chosen = nullptr;
	const void *base = resolver.Resolve(flat, chosen);
	if (recipientsOut)
	{
		for (int word = 0; word < 8; word++)
			recipientsOut->m_Bits[word] &= chosen->m_Bits[word];
	}
	if (!base)
		return false;
	PackValueAt(flat, base, objectID, out);
	return true;
}

namespace
{
NO_DYNAMIC_TYPE_CHECK void PackOne(const SendProp &prop, const void *base, const void *data, int element,
	int objectID, NetPropValue &out)
{
	SendProxyValue value = {};
	if (prop.m_pfnValueProxy)
		prop.m_pfnValueProxy(&prop, base, data, &value, element, objectID);
	out.m_Int = 0;
	out.m_Float[0] = out.m_Float[1] = out.m_Float[2] = 0.0f;
	switch (prop.m_Type)
	{
	case SPT_Int:
		out.m_Int = value.m_Int;
		break;
	case SPT_Float:
		out.m_Float[0] = value.m_Float;
		break;
	case SPT_Vector:
		memcpy(out.m_Float, value.m_Vector, sizeof(out.m_Float));
		break;
	case SPT_String:
		out.m_String.assign(value.m_pString ? value.m_pString : "",
			value.m_pString ? strnlen(value.m_pString, PropertyCodec::MAX_STRING_LENGTH) : 0);
		return;
	default:
		break;
	}
	out.m_String.clear();
}
} // namespace

NO_DYNAMIC_TYPE_CHECK void PackValueAt(const FlatSendProp &flat, const void *base, int objectID, NetPropValue &out)
{
	const SendProp &prop = *flat.m_pProp;
	if (prop.m_Type != SPT_Array)
	{
		out.m_Elements.clear();
		PackOne(prop, base, static_cast<const char *>(base) + prop.m_nOffset, 0, objectID, out);
		return;
	}
	out.m_Int = 0;
	out.m_Float[0] = out.m_Float[1] = out.m_Float[2] = 0.0f;
	out.m_String.clear();
	const SendProp *element = flat.m_pElement;
	const int size = prop.m_nElements > 0 ? prop.m_nElements : 0;
	int count = prop.m_pfnArrayLengthProxy ? prop.m_pfnArrayLengthProxy(base, objectID) : size;
	count = count < 0 ? 0 : count > size ? size : count;
	if (!element)
		count = 0;
	out.m_Elements.resize(static_cast<size_t>(count));
	// The elements lie where their description says, a stride apart.
	for (int e = 0; e < count; e++)
	{
		const void *data = static_cast<const char *>(base) + element->m_nOffset +
						   static_cast<ptrdiff_t>(e) * prop.m_nElementStride;
		PackOne(*element, base, data, e, objectID, out.m_Elements[static_cast<size_t>(e)]);
	}
}

std::vector<uint8> SharesPreviousPath(const std::vector<FlatSendProp> &props)
{
	std::vector<uint8> shares(props.size(), 0);
	for (size_t i = 1; i < props.size(); i++)
	{
		const std::vector<const SendProp *> &path = props[i].m_Path;
		shares[i] = path.size() <= static_cast<size_t>(SendPathResolver::MAX_LEVELS) && path == props[i - 1].m_Path;
	}
	return shares;
}

void SendPathResolver::Begin(const void *object, int objectID)
{
	m_pObject = object;
	m_nObjectID = objectID;
	m_nLevels = 0;
	m_All.SetAllRecipients();
}

NO_DYNAMIC_TYPE_CHECK const void *SendPathResolver::Resolve(const FlatSendProp &flat,
	const SendProxyRecipients *&recipients)
{
	const int depth = static_cast<int>(flat.m_Path.size());
	const void *base = m_pObject;
	const SendProxyRecipients *chosen = &m_All;
	for (int level = 0; level < depth; level++)
	{
		const SendProp *table = flat.m_Path[static_cast<size_t>(level)];
		if (level < m_nLevels && m_Levels[level].m_pTable == table)
		{
			base = m_Levels[level].m_pBase;
			chosen = m_Levels[level].m_pRecipients;
		}
		else
		{
			// A new branch of the tree from here: what was kept below is
			// another table's.
			if (level < m_nLevels)
				m_nLevels = level;
			const void *data = static_cast<const char *>(base) + table->m_nOffset;
			SendProxyRecipients own;
			if (table->m_pfnTableProxy)
			{
				own.SetAllRecipients();
				base = table->m_pfnTableProxy(table, base, data, &own, m_nObjectID);
				for (int word = 0; word < 8; word++)
					own.m_Bits[word] &= chosen->m_Bits[word];
			}
			else
				base = data;
			if (level >= MAX_LEVELS)
			{
				// Too deep to keep: this property's path is walked alone.
				if (table->m_pfnTableProxy)
				{
					m_Deep = own;
					chosen = &m_Deep;
				}
			}
			else
			{
				Level &kept = m_Levels[level];
				kept.m_pTable = table;
				kept.m_pBase = base;
				if (table->m_pfnTableProxy)
				{
					kept.m_Own = own;
					kept.m_pRecipients = &kept.m_Own;
				}
				else
					kept.m_pRecipients = chosen;
				chosen = kept.m_pRecipients;
				m_nLevels = level + 1;
			}
		}
		if (!base)
		{
			recipients = chosen;
			return nullptr;
		}
	}
	recipients = chosen;
	return base;
}

namespace
{
// One value through a receive property's proxy into out (element: its index
// within its array, 0 for a value of its own).
void ApplyElement(const ReceiveProp &prop, const NetPropValue &value, int element, void *base, void *out);
} // namespace

void ApplyValue(const FlatReceiveProp &flat, const NetPropValue &value, void *object, int objectID)
{
	void *base = object;
	for (const ReceiveProp *table : flat.m_Path)
	{
		void *nested = static_cast<char *>(base) + table->GetOffset();
		if (ReceiveTableProxyFn proxy = table->GetDataTableProxyFn())
			proxy(table, &nested, static_cast<char *>(base) + table->GetOffset(), objectID);
		if (!nested)
			return;
		base = nested;
	}
	const ReceiveProp &prop = *flat.m_pProp;
	if (prop.GetType() == RPT_Array)
	{
		// The length first, then each element through the element
		// description's proxy, a stride apart from where it lies.
		const ReceiveProp *element = flat.m_pElement;
		if (!element)
			return;
		const int size = prop.GetNumElements() > 0 ? prop.GetNumElements() : 0;
		const int count = std::min(static_cast<int>(value.m_Elements.size()), size);
		if (ReceiveArrayLengthProxyFn length = prop.GetArrayLengthProxy())
			length(base, objectID, count);
		for (int e = 0; e < count; e++)
		{
			void *out = static_cast<char *>(base) + element->GetOffset() +
						static_cast<ptrdiff_t>(e) * prop.GetElementStride();
			ApplyElement(*element, value.m_Elements[static_cast<size_t>(e)], e, base, out);
		}
		return;
	}
	ApplyElement(prop, value, 0, base, static_cast<char *>(base) + prop.GetOffset());
}

namespace
{
void ApplyElement(const ReceiveProp &prop, const NetPropValue &value, int element, void *base, void *out)
{
	ReceiveVarProxyFn proxy = prop.GetProxyFn();
	if (!proxy)
		return;
	ReceiveProxyData data = {};
	data.m_pRecvProp = &prop;
	data.m_iElement = element;
	switch (prop.GetType())
	{
	case RPT_Int:
		data.m_Value.m_Int = value.m_Int;
		break;
	case RPT_Float:
		data.m_Value.m_Float = value.m_Float[0];
		break;
	case RPT_Vector:
		memcpy(data.m_Value.m_Vector, value.m_Float, sizeof(value.m_Float));
		break;
	case RPT_String:
		data.m_Value.m_pString = value.m_String.c_str();
		break;
	default:
		return;
	}
	proxy(&data, base, out);
}
} // namespace
} // namespace SendTables
