// How the host sends a temp entity: while the server's playback call runs,
// the object's fields are encoded through its send table into bits (each
// property through its proxy, by its type, bit count, range and flags); the
// bits are later decoded with the same table into named values, as a client
// would receive them.
//
// Encoding, property by property in table order (exclusion entries are
// skipped; a property that only describes the elements of the array after
// it goes with the array). A negative field location is one element of a
// vector field, registered negated: the field lies at minus that location.
// Integers, floats, vectors and strings travel as the snapshots' values do
// (host/net/propertycodec.h); besides them:
//   array     the length proxy's count (bounded by the element count) in the
//             array's length bits, then each element, from the element
//             description's field on, one stride apart;
//   table     one bit: whether the table proxy gave data, then its fields.
// Decoded values are named by property (an array's elements "name[i]") and
// printed as the journal shows them: integers, "%g" floats, "x y z" vectors.
//
// A client takes the values into its receiver through the class's
// flattened properties (host/net/sendtables.h): MapValues numbers the
// table's values in the order Encode writes them (a table's values counted
// whether or not it is sent) and finds each one's flattened property;
// DecodeValues reads the bits and hands over each value with it.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/core/hostapi.h"
#include "tier0/platform.h"

struct SendPropTable;
struct FlatSendProp;
struct NetPropValue;
class SendProp;
class CBitWriter;
class CBitReader;

namespace TempEntityCodec
{
// Nesting of tables and the number of decoded values are bounded.
constexpr int MAX_DEPTH = 16;
constexpr int MAX_FIELDS = 1024;

using Fields = std::vector<std::pair<std::string, std::string>>;

// False when the table nests too deeply or the writer overflowed.
HOST_API bool Encode(const SendPropTable *table, const void *object, int objectID, CBitWriter &writer);
// Appends the decoded values; false (keeping what decoded before) when the
// bits run out, nest too deeply or hold too many values.
HOST_API bool Decode(const SendPropTable *table, CBitReader &reader, Fields &fields);
// The same handing each field to the sink in order (name and value last
// only for the call): decoding this way allocates nothing.
using FieldSink = void (*)(void *context, std::string_view name, std::string_view value);
HOST_API bool DecodeEach(const SendPropTable *table, CBitReader &reader, FieldSink sink, void *context);

// Per value of the table in encoding order, the index of its flattened
// property in `flat` (the same property reached through the same tables),
// -1 for one that flattening leaves out.
HOST_API void MapValues(const SendPropTable *table, const std::vector<FlatSendProp> &flat, std::vector<int> &order);
// Called with the flattened property's index (-1: none) and the value.
using TakeValue = void (*)(void *context, int flatIndex, const NetPropValue &value);
// Reads the values written by Encode, each into `scratch` and handed to
// take; false (with the reason in *error) when the bits run out, a value is
// bad (a raw float must be finite), the tables nest too deeply or `order`
// does not fit the table. Values handed before a failure stay taken.
HOST_API bool DecodeValues(const SendPropTable *table, CBitReader &reader, const std::vector<int> &order,
	NetPropValue &scratch, TakeValue take, void *context, const char **error);
} // namespace TempEntityCodec
