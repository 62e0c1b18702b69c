// The host's view of a networked class: the server's send table flattened
// into one list of value properties, each matched with the client's receive
// property of the same table and name.
//
// Flattening walks the table tree depth first. Exclusion entries
// (SPROP_EXCLUDE) name a (table, property) pair that is left out wherever it
// appears; data tables contribute their properties, reached through the
// table properties on the way (their proxies give the object the nested
// properties read from); an array is one property with its element
// description (the one it names, or else the property just before it, which
// is then not a property of its own), and is left out without one. The
// order is: the properties of "AnimTimeMustBeFirst" first, then those
// flagged SPROP_CHANGES_OFTEN, then the rest, each group in table order.
//
// Values are packed here (PackValue) and travel through the property codec
// (host/net/propertycodec.h), which the temp entities use too.
#pragma once

#include <string>
#include <vector>

#include "host/core/hostapi.h"
#include "game/sendtable.h"
#include "host/net/propertycodec.h"
#include "tier0/platform.h"

class ReceiveProp;
struct ReceivePropTable;
class CBitWriter;
class CBitReader;

struct FlatSendProp
{
	const SendProp *m_pProp;
	std::vector<const SendProp *> m_Path; // table properties from the root
	std::string m_TableName;              // the table holding the property
	const SendProp *m_pElement = nullptr; // an array's element description
};

struct FlatReceiveProp
{
	const ReceiveProp *m_pProp;
	std::vector<const ReceiveProp *> m_Path;
	std::string m_TableName;
	const ReceiveProp *m_pElement = nullptr; // an array's element description
};

namespace SendTables
{
HOST_API void FlattenSendTable(const SendPropTable *root, std::vector<FlatSendProp> &out);
HOST_API void FlattenReceiveTable(const ReceivePropTable *root, std::vector<FlatReceiveProp> &out);
// For each send property, the index of the receive property of the same
// table and name (the k-th of a table and name reached k times, as the
// elements of a vector of tables are); -1 when the client has none (decoded
// and dropped). Table
// names are compared ignoring case, as the two libraries may spell one table
// in two ways (the server's "DT_WORLD" is the client's "DT_World").
HOST_API std::vector<int> MatchProps(const std::vector<FlatSendProp> &send,
	const std::vector<FlatReceiveProp> &receive);

// The property's value from the object through its table path and value
// proxy; false when a table proxy sends nothing. With recipients, the
// recipients each table proxy on the path leaves are taken out of them.
HOST_API bool PackValue(const FlatSendProp &prop, const void *object, int objectID, NetPropValue &out,
	SendProxyRecipients *recipients = nullptr);
// The value of a property read from the object its table path leads to
// (the path already walked): through its value proxy; an array's elements
// (as many as its length proxy gives, within its size) each through the
// element description's proxy.
HOST_API void PackValueAt(const FlatSendProp &prop, const void *base, int objectID, NetPropValue &out);

// Walks the table paths of one object's properties. The flattened properties
// of one table share their path, so a packing that walks them through one
// resolver calls each table proxy once per object, not once per property;
// a path is reused up to where it differs from the last one walked.
class HOST_API SendPathResolver
{
public:
	// The deepest path kept; deeper ones are walked every time.
	static constexpr int MAX_LEVELS = 32;

	void Begin(const void *object, int objectID);
	// The object the property is read from; null when a table proxy on the
	// path sends nothing. recipients: what the path's table proxies left
	// (every client when none chose).
	const void *Resolve(const FlatSendProp &prop, const SendProxyRecipients *&recipients);

private:
	struct Level
	{
		const SendProp *m_pTable;
		const void *m_pBase;
		const SendProxyRecipients *m_pRecipients;
		SendProxyRecipients m_Own;
	};
	const void *m_pObject = nullptr;
	int m_nObjectID = 0;
	int m_nLevels = 0;
	SendProxyRecipients m_All;
	SendProxyRecipients m_Deep;
	Level m_Levels[MAX_LEVELS];
};
// Per property of a flattened list: 1 when its table path is the one of the
// property before it and short enough for a resolver to keep (the resolver
// then gives both the same object and recipients, calling no proxy again),
// else 0.
HOST_API std::vector<uint8> SharesPreviousPath(const std::vector<FlatSendProp> &props);
// Stores the value into the client object through the receive path's table
// proxies and the property's value proxy.
HOST_API void ApplyValue(const FlatReceiveProp &prop, const NetPropValue &value, void *object, int objectID);
} // namespace SendTables
